/*
 * Builds a box tree over a course's regions and answers which region boxes overlap a query box.
 * The build first cuts an empty partition of cells, then hangs one node per region into it; a
 * query walks sibling lists and goes down only where a node's bounds overlap. It tests the bounds
 * stored in the nodes at build time, so moving a region later does not move it in the tree.
 */
#include "common/KyrEngine/CollisionRegionTree.h"

#include <algorithm>
#include <new>

#include "common/KyrCore/ZAllocator.h"

using KyrMath::Box3;

CollisionRegionNode::CollisionRegionNode() : collisionRegion(nullptr) {}

CollisionRegionNode::CollisionRegionNode(CollisionRegion* region) : collisionRegion(region) {}

namespace {

CollisionRegionNode* NewNode(KyrCore::ZAllocator* alloc, CollisionRegion* region) {
  return new (alloc->zmallocAligned(sizeof(CollisionRegionNode), 4)) CollisionRegionNode(region);
}

float Extent(float mn, float mx) { return std::max(0.0f, mx - mn); }

}  // namespace

CollisionRegionNode* CollisionRegionNode::CreateCollisionRegionTree(CollisionRegion** collisionRegions,
                                                                   int nCollisionRegions, float containerSize,
                                                                   KyrCore::ZAllocator* alloc) {
  Box3 treeBox = Box3::cEmpty;
  for (int i = 0; i < nCollisionRegions; ++i) treeBox += collisionRegions[i]->boundingBox;
  CollisionRegionNode* root = NewNode(alloc, nullptr);
  if (nCollisionRegions > 0) {
    // The margin keeps a region on the edge of the union strictly inside the root, as filing
    // requires.
    treeBox.ExpandBy(1.0f);
    root->SetBounds(treeBox);
  }
  // However far the regions spread, the partition stays bounded.
  const float longer = std::max(Extent(treeBox.mn.x, treeBox.mx.x), Extent(treeBox.mn.y, treeBox.mx.y));
  // With a container size of 10 and a tree box 5120 long, 5120 / 256 = 20 wins, so cutting stops
  // at cells of 20.
  root->SplitNode(std::max(containerSize, longer / float(kMaxCollisionTreeCuts)), alloc);

  ZAABBNode* list = root;
  for (int i = 0; i < nCollisionRegions; ++i) {
    CollisionRegionNode* node = NewNode(alloc, collisionRegions[i]);
    node->SetBounds(collisionRegions[i]->boundingBox);
    node->AddTo(list);
  }
  return root;
}

// Recurses into the lower half and loops on the upper one, so the stack grows only with the number
// of halvings.
void CollisionRegionNode::SplitNode(float maxSize, KyrCore::ZAllocator* alloc) {
  CollisionRegionNode* cell = this;
  for (;;) {
    const float wx = Extent(cell->bounds.mn.x, cell->bounds.mx.x);
    const float wy = Extent(cell->bounds.mn.y, cell->bounds.mx.y);
    if (!(wx > maxSize || wy > maxSize)) return;
    CollisionRegionNode* a = NewNode(alloc, nullptr);
    CollisionRegionNode* b = NewNode(alloc, nullptr);
    a->bounds = b->bounds = cell->bounds;
    a->area = b->area = cell->area * 0.5f;
    const int axis = wx > wy ? 0 : 1;
    const float mid = (cell->bounds.mn[axis] + cell->bounds.mx[axis]) * 0.5f;
    a->bounds.mx[axis] = mid;
    b->bounds.mn[axis] = mid;
    cell->firstChild = a;
    b->InsertBefore(a);
    a->SplitNode(maxSize, alloc);
    cell = b;
  }
}

void CollisionRegionNode::FindIntersectingRegions(const Box3& bbox, CollisionRegion** regions, int& nRegions,
                                                  int maxRegions) {
  auto solid = [](const Box3& b) { return b.mx.x > b.mn.x && b.mx.y > b.mn.y && b.mx.z > b.mn.z; };
  if (!solid(bbox)) return;
  for (CollisionRegionNode* node = this; node; node = node->NextSibling()) {
    // Skipping a node drops its whole subtree; a box without volume, such as the root of an empty
    // tree, is skipped too.
    if (!solid(node->bounds) || !node->bounds.Intersects(bbox)) continue;
    if (node->collisionRegion && nRegions < maxRegions) regions[nRegions++] = node->collisionRegion;
    if (node->firstChild) node->FirstChild()->FindIntersectingRegions(bbox, regions, nRegions, maxRegions);
  }
}
