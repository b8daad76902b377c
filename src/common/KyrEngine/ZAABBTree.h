// A containment tree of axis-aligned boxes: the base of the renderer's cull
// tree and of the collision-region tree.
//
// Each node has a child list and sits in a sibling list. A sibling list is
// held through a reference to its head pointer (a tree's root, or a node's
// firstChild); the head's prevSibling names the last node of its list, and a
// node alone (or in no list) points at itself. A child's box lies strictly
// inside its parent's on all three axes, and each sibling list is kept in
// ascending order of footprint area (the box's x-y area).
#pragma once

#include "common/Math/La.h"

class ZAABBNode {
 public:
  ZAABBNode() { MakeEmpty(); }

  // No children, no siblings, no parent, an empty box of area 0.
  void MakeEmpty();

  // bounds = bbox; area = max(0, x width) * max(0, y width).
  void SetBounds(const KyrMath::Box3& bbox);
  // Places the child in this node's child list (AddTo); nothing for null.
  void AddChild(ZAABBNode* child);
  // Files this node into the list headed by `eldest`: it takes as children
  // the smaller siblings it strictly contains, goes under the first larger
  // sibling that strictly contains it, or else stands before the first
  // sibling of an area not smaller than its own.
  void AddTo(ZAABBNode*& eldest);
  // Takes this node out of the list headed by `eldest`.
  void RemoveFrom(ZAABBNode*& eldest);
  // Links this node in front of `sibling` (before the head: at the end).
  void InsertBefore(ZAABBNode* sibling);
  // The deepest node under this one that strictly contains the node, or
  // failing that the child overlapping it the most in x and y.
  ZAABBNode* FindBestContainerFor(ZAABBNode* node);

  // True when n lies strictly inside this node's box on all three axes.
  bool StrictlyContains(const ZAABBNode* n) const;

  ZAABBNode* firstChild;
  ZAABBNode* nextSibling;
  ZAABBNode* prevSibling;
  ZAABBNode* parent;
  KyrMath::Box3 bounds;
  float area;
};

class ZAABBTree {
 public:
  ZAABBTree() : root(nullptr) {}

  // An empty tree takes the node as its root; otherwise node.AddTo(root).
  void Add(ZAABBNode* node);
  // Takes the other tree's whole top-level list (leaving it empty): as the
  // root list when this tree is empty, else each node as a child of this
  // tree's root.
  void Add(ZAABBTree* tree);

  ZAABBNode* root;
};
