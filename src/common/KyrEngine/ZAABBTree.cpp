#include "common/KyrEngine/ZAABBTree.h"

#include <algorithm>

using KyrMath::Box3;

void ZAABBNode::MakeEmpty() {
  firstChild = nullptr;
  nextSibling = nullptr;
  prevSibling = this;
  parent = nullptr;
  bounds = Box3::cEmpty;
  area = 0.0f;
}

void ZAABBNode::SetBounds(const Box3& bbox) {
  bounds = bbox;
  area = std::max(0.0f, bbox.mx.x - bbox.mn.x) * std::max(0.0f, bbox.mx.y - bbox.mn.y);
}

bool ZAABBNode::StrictlyContains(const ZAABBNode* n) const {
  for (int i = 0; i < 3; ++i)
    if (!(n->bounds.mn[i] > bounds.mn[i] && n->bounds.mx[i] < bounds.mx[i])) return false;
  return true;
}

void ZAABBNode::InsertBefore(ZAABBNode* sibling) {
  prevSibling = sibling->prevSibling;
  sibling->prevSibling = this;
  nextSibling = prevSibling->nextSibling;
  prevSibling->nextSibling = this;
}

void ZAABBNode::RemoveFrom(ZAABBNode*& eldest) {
  parent = nullptr;
  if (prevSibling == this) {
    eldest = nullptr;
  } else {
    ZAABBNode* head = eldest;
    if (this == head)
      eldest = nextSibling;
    else
      prevSibling->nextSibling = nextSibling;
    if (nextSibling)
      nextSibling->prevSibling = prevSibling;
    else
      eldest->prevSibling = prevSibling;  // the new last node
  }
  prevSibling = this;
  nextSibling = nullptr;
}

void ZAABBNode::AddChild(ZAABBNode* child) {
  if (!child) return;
  child->parent = this;
  child->AddTo(firstChild);
}

void ZAABBNode::AddTo(ZAABBNode*& eldest) {
  if (!eldest) {
    eldest = this;
    return;
  }
  // Smaller siblings this node strictly contains become its children.
  ZAABBNode* c = eldest;
  while (c && c->area < area) {
    ZAABBNode* next = c->nextSibling;
    if (StrictlyContains(c)) {
      c->RemoveFrom(eldest);
      AddChild(c);
    }
    c = next;
  }
  if (!c) {
    if (!eldest)
      eldest = this;
    else
      InsertBefore(eldest);  // at the end
    return;
  }
  // The first larger sibling that strictly contains this node takes it.
  for (ZAABBNode* s = c; s; s = s->nextSibling) {
    if (s->StrictlyContains(this)) {
      s->AddChild(this);
      return;
    }
  }
  const bool newHead = c == eldest;
  InsertBefore(c);
  if (newHead) {
    // InsertBefore put it after the last node; make it the head instead.
    ZAABBNode* last = prevSibling;
    nextSibling = c;
    last->nextSibling = nullptr;
    eldest = this;
  }
}

ZAABBNode* ZAABBNode::FindBestContainerFor(ZAABBNode* node) {
  ZAABBNode* at = this;
  for (;;) {
    ZAABBNode* next = nullptr;
    float best = 0.0f;
    for (ZAABBNode* c = at->firstChild; c; c = c->nextSibling) {
      if (c->StrictlyContains(node)) {
        next = c;
        break;
      }
      const float ox = std::min(c->bounds.mx.x, node->bounds.mx.x) - std::max(c->bounds.mn.x, node->bounds.mn.x);
      const float oy = std::min(c->bounds.mx.y, node->bounds.mx.y) - std::max(c->bounds.mn.y, node->bounds.mn.y);
      const float overlap = (ox > 0.0f && oy > 0.0f) ? ox * oy : 0.0f;
      if (overlap > best) {
        best = overlap;
        next = c;
      }
    }
    if (!next) return at;
    at = next;
  }
}

void ZAABBTree::Add(ZAABBNode* node) {
  if (!root)
    root = node;
  else
    node->AddTo(root);
}

void ZAABBTree::Add(ZAABBTree* tree) {
  ZAABBNode* list = tree->root;
  tree->root = nullptr;
  if (!list) return;
  if (!root) {
    root = list;
    return;
  }
  while (list) {
    ZAABBNode* n = list;
    n->RemoveFrom(list);
    root->AddChild(n);
  }
}
