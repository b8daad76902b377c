// The collision-region tree: finds the static regions of a course whose
// boxes overlap a query box without testing every region.
//
// The course's area (the union of the region boxes grown by 1) is cut into a
// fixed binary partition of cells (halves of the longer x or y side) until no
// cell is larger than a container size; each region is then filed, by the
// box tree's insertion, under the smallest node that strictly contains its
// box, so a region straddling a cut stays in the larger cell above it.
//
// Who calls it: the world builds it once from its static solid regions and
// hands the root to the water domain; the craft's collision set-up queries
// it with its travel box each frame.
//
// What it owns: its nodes, taken from the caller's allocator (16-byte
// aligned) and never freed singly. The regions are the caller's.
//
// How it fails: it does not. A full result list drops further regions
// silently; an empty region list gives a root with an empty box that finds
// nothing. However wide the regions spread (the loader refuses boxes beyond
// its world bound), the partition stops at kMaxCollisionTreeCuts cells along
// x and along y, so building always ends.
#pragma once

#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/ZAABBTree.h"

namespace KyrCore {
class ZAllocator;
}

class CollisionRegionNode : public ZAABBNode {
 public:
  // A partition cell: empty box, no region.
  CollisionRegionNode();
  // A node standing for one region; its bounds are set by the caller.
  explicit CollisionRegionNode(CollisionRegion* region);

  // Builds the tree over the regions (the world passes container size 100)
  // and returns its root.
  static CollisionRegionNode* CreateCollisionRegionTree(CollisionRegion** collisionRegions, int nCollisionRegions,
                                                        float containerSize, KyrCore::ZAllocator* alloc);

  // Cuts this cell into halves (x when wider than deep, else y) until no
  // cell is larger than maxSize in x and y. The children are [lower, upper].
  void SplitNode(float maxSize, KyrCore::ZAllocator* alloc);

  // Appends to regions[nRegions..] every region of this sibling list and
  // below whose box overlaps bbox with positive volume, depth first, never
  // letting nRegions pass maxRegions.
  void FindIntersectingRegions(const KyrMath::Box3& bbox, CollisionRegion** regions, int& nRegions,
                               int maxRegions);

  CollisionRegionNode* FirstChild() const { return static_cast<CollisionRegionNode*>(firstChild); }
  CollisionRegionNode* NextSibling() const { return static_cast<CollisionRegionNode*>(nextSibling); }

  CollisionRegion* collisionRegion;
};

// The partition's cells are never smaller than the tree box's longer x-y side
// over this count.
constexpr int kMaxCollisionTreeCuts = 256;
