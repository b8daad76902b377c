// The collision-region tree: the fixed partition, filing by strict
// containment, and the query's overlap and capacity rules.
#include <gtest/gtest.h>

#include <vector>

#include "common/KyrEngine/CollisionRegionTree.h"
#include "common/KyrEngine/tests/CollisionTestKit.h"
#include "crgwriter/CrgWriter.h"

using CollisionTest::MainArena;
using KyrMath::Box3;

namespace {

// Regions (cubes) whose boxes are exactly the given boxes.
struct Regions {
  std::vector<CollisionRegionParams> params;
  std::vector<CollisionRegion*> list;
  Regions(MainArena& arena, const std::vector<Box3>& boxes) : params(boxes.size()) {
    for (size_t i = 0; i < boxes.size(); ++i) {
      params[i] = CrgWriter::Params(kCollisionCube, 0, CrgWriter::BoxFrame(boxes[i]), 0.5f, 0.5f);
      CollisionRegion* r = CollisionRegion::CreateCollisionRegion(&arena.alloc, &params[i]);
      r->boundingBox = boxes[i];
      list.push_back(r);
    }
  }
};

std::vector<CollisionRegion*> Query(CollisionRegionNode* root, const Box3& box, int maxRegions = 30, int already = 0) {
  std::vector<CollisionRegion*> out(64, nullptr);
  int n = already;
  root->FindIntersectingRegions(box, out.data(), n, maxRegions);
  out.resize(n);
  return out;
}

}  // namespace

// A 250 x 90 tree box with container 100: two cuts in x into 62.5-wide
// cells, which are not cut further; a region across the middle cut stays
// directly under the root beside the halves.
TEST(CollisionRegionTree, PartitionAndFiling) {
  MainArena arena;
  // Union of the boxes: 248 x 88 (x from 1 to 249, y from 1 to 89); grown by 1.
  Regions r(arena, {Box3(1, 1, 1, 5, 5, 3), Box3(245, 85, 1, 249, 89, 3), Box3(120, 40, 1, 130, 50, 3)});
  CollisionRegionNode* root =
      CollisionRegionNode::CreateCollisionRegionTree(r.list.data(), int(r.list.size()), 100.0f, &arena.alloc);
  EXPECT_EQ(root->bounds, Box3(0, 0, 0, 250, 90, 4));
  EXPECT_FLOAT_EQ(root->area, 250.0f * 90.0f);

  // Children by area: the straddling region (100) first, then the halves.
  std::vector<CollisionRegionNode*> kids;
  for (CollisionRegionNode* c = root->FirstChild(); c; c = c->NextSibling()) kids.push_back(c);
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0]->collisionRegion, r.list[2]);
  const CollisionRegionNode* lower = kids[1];
  const CollisionRegionNode* upper = kids[2];
  EXPECT_EQ(lower->collisionRegion, nullptr);
  EXPECT_FLOAT_EQ(lower->bounds.mx.x, 125.0f);
  EXPECT_FLOAT_EQ(upper->bounds.mn.x, 125.0f);
  // Each half is cut once more in x, into 62.5 x 90 cells with no children
  // but their regions.
  const CollisionRegionNode* cell = lower->FirstChild();
  ASSERT_NE(cell, nullptr);
  EXPECT_FLOAT_EQ(cell->bounds.mx.x, 62.5f);
  EXPECT_FLOAT_EQ(cell->bounds.YLen(), 90.0f);
  ASSERT_NE(cell->FirstChild(), nullptr);
  EXPECT_EQ(cell->FirstChild()->collisionRegion, r.list[0]);
  EXPECT_EQ(cell->FirstChild()->NextSibling(), nullptr);
  EXPECT_EQ(cell->NextSibling()->FirstChild(), nullptr);

  // A square cell is cut in y.
  CollisionRegionNode square;
  square.SetBounds(Box3(0, 0, 0, 200, 200, 1));
  square.SplitNode(150.0f, &arena.alloc);
  EXPECT_FLOAT_EQ(square.FirstChild()->bounds.mx.y, 100.0f);
  EXPECT_FLOAT_EQ(square.FirstChild()->bounds.mx.x, 200.0f);
}

// The query finds positive-volume overlaps only: a touching face or a flat
// region box finds nothing; a full list takes no more.
TEST(CollisionRegionTree, QueryOverlapAndCapacity) {
  MainArena arena;
  std::vector<Box3> boxes = {Box3(10, 10, 0, 20, 20, 5), Box3(30, 10, 0, 40, 20, 0)};
  for (int i = 0; i < 40; ++i) boxes.push_back(Box3(50 + i * 0.1f, 50, 0, 60 + i * 0.1f, 60, 5));
  Regions r(arena, boxes);
  CollisionRegionNode* root =
      CollisionRegionNode::CreateCollisionRegionTree(r.list.data(), int(r.list.size()), 100.0f, &arena.alloc);

  EXPECT_EQ(Query(root, Box3(15, 15, 1, 16, 16, 2)), std::vector<CollisionRegion*>{r.list[0]});
  EXPECT_TRUE(Query(root, Box3(20, 10, 0, 25, 20, 5)).empty());   // touches a face
  EXPECT_TRUE(Query(root, Box3(30, 10, -1, 40, 20, 1)).empty());  // zero thickness
  EXPECT_TRUE(Query(root, Box3(15, 15, 1, 15, 16, 2)).empty());   // a flat query box
  EXPECT_EQ(Query(root, Box3(55, 55, 1, 56, 56, 2)).size(), 30u);
  EXPECT_EQ(Query(root, Box3(55, 55, 1, 56, 56, 2), 30, 30).size(), 30u);  // appends nothing
  EXPECT_EQ(Query(root, Box3(55, 55, 1, 56, 56, 2), 30, 25).size(), 30u);
}

// No regions: a root with an empty box that finds nothing. Regions spread
// absurdly wide: the partition still ends, in a bounded number of cells.
TEST(CollisionRegionTree, EmptyAndVeryWideTrees) {
  MainArena arena;
  CollisionRegionNode* empty = CollisionRegionNode::CreateCollisionRegionTree(nullptr, 0, 100.0f, &arena.alloc);
  EXPECT_TRUE(empty->bounds.IsEmpty());
  EXPECT_EQ(empty->firstChild, nullptr);
  EXPECT_TRUE(Query(empty, Box3(0, 0, 0, 1, 1, 1)).empty());

  Regions wide(arena, {Box3(-1e7f, 0, 0, -1e7f + 1, 1, 1), Box3(1e7f, 0, 0, 1e7f + 1, 1, 1)});
  const int32_t before = arena.heap.sizeUsed;
  CollisionRegionNode* root = CollisionRegionNode::CreateCollisionRegionTree(wide.list.data(), 2, 100.0f, &arena.alloc);
  const int32_t nodes = (arena.heap.sizeUsed - before) / int32_t(sizeof(CollisionRegionNode));
  EXPECT_LE(nodes, 2 * 2 * kMaxCollisionTreeCuts + 2);
  EXPECT_EQ(Query(root, Box3(1e7f, 0, 0, 1e7f + 1, 1, 1)).size(), 1u);
}
