/*
 * Walks cursors, location searches and the boundary scanner over small polylines whose lengths and
 * offsets can be worked out by hand. Along a path, s counts distance from its start and u is the
 * sideways offset, positive to the left of travel. Every test builds its paths through one Paths
 * object, which owns them, so it has to outlive the cursors that hold raw pointers to them. Where
 * a walk must go on past a path's end, a ListSwitcher supplies the next path and records the calls
 * it receives.
 */
#include <cmath>
#include <vector>

#include "MapTestKit.h"

namespace {

using AI::Vector2;

char kName[] = "test";

// Paths built at run time on element storage in main memory.
struct Paths {
  AI::DynamicPath* Make(std::vector<Vector2> points, float width = 10.0f) {
    auto* storage = reinterpret_cast<AI::PathElement*>(maptest::ImageSlot(5) + used);
    // The offset counts bytes and reserves the full capacity of 64 elements whatever the point
    // count, so paths made by the same object do not overlap.
    used += 64 * sizeof(AI::PathElement);
    paths.emplace_back(new AI::DynamicPath(storage, 64, kName));
    EXPECT_TRUE(paths.back()->init(points.data(), static_cast<int>(points.size()), width, width));
    return paths.back().get();
  }
  // Holding the paths by pointer keeps their addresses fixed when the vector grows, so pointers
  // returned by earlier Make calls stay valid.
  std::vector<std::unique_ptr<AI::DynamicPath>> paths;
  uint32_t used = 0;
};

// Turns a direction a quarter turn counter-clockwise: travel along (0, 1) gives (-1, 0), so a
// positive u there means a negative x.
Vector2 Left(const Vector2& d) { return Vector2(-d.y, d.x); }

// Hands out a list of paths one after the other; counts the calls.
struct ListSwitcher : AI::PathSwitcher {
  std::vector<AI::Path*> pending;
  int saves = 0, restores = 0;
  std::vector<std::pair<AI::Path*, AI::Path*>> switches;
  // Only peeks at the front of the list, so repeated questions get the same answer. The entry is
  // removed in switchingPathCB, when a cursor commits to the path; an empty list answers null,
  // which ends the walk.
  AI::Path* getPendingPathCB() override { return pending.empty() ? nullptr : pending.front(); }
  void switchingPathCB(AI::Path* from, AI::Path* to) override {
    switches.emplace_back(from, to);
    if (!pending.empty()) pending.erase(pending.begin());
  }
  void save() override { ++saves; }
  void restore() override { ++restores; }
};

TEST(AiDynamicPath, BuildsLegsAndRefusesBadCounts) {
  Paths paths;
  // The legs measure 5, 0 and 6, which gives the arc length of 11. Four points make four elements,
  // because a closing element of length zero follows the last leg.
  AI::DynamicPath* p = paths.Make({{0, 0}, {3, 4}, {3, 4}, {3, 10}}, 0.0f);
  EXPECT_EQ(p->numberElements, 4);
  EXPECT_FLOAT_EQ(p->arcLength, 11.0f);
  EXPECT_TRUE(p->getPathElement(0)->getDir().Equals(Vector2(0.6f, 0.8f), 1e-6f));
  EXPECT_EQ(p->getPathElement(1)->getLength(), 0.0f);  // two identical points
  EXPECT_EQ(p->getPathElement(1)->getDir(), Vector2(0.0f, 0.0f));
  EXPECT_EQ(p->getPathElement(3)->getLength(), 0.0f);  // the closing element
  EXPECT_EQ(p->getPathElement(0)->getLeftDist(), 1000000.0f);
  EXPECT_EQ(p->getEndPos(), Vector2(3.0f, 10.0f));
  EXPECT_EQ(p->getEndDir(), Vector2(0.0f, 1.0f));
  EXPECT_STREQ(p->getName(), "test");
  EXPECT_EQ(p->dynamic, 0);

  Vector2 one[1] = {{5, 5}};
  // One point has no leg and 65 points exceed the 64 reserved elements. A refused init must leave
  // the earlier path as it was.
  EXPECT_FALSE(p->init(one, 1, 1.0f, 1.0f));
  std::vector<Vector2> many(65, Vector2(0.0f, 0.0f));
  EXPECT_FALSE(p->init(many.data(), 65, 1.0f, 1.0f));
  EXPECT_EQ(p->numberElements, 4);  // unchanged
  EXPECT_FLOAT_EQ(p->arcLength, 11.0f);
}

TEST(AiPathCursor, AdvancesAlongAPathAndStopsAtItsEnd) {
  Paths paths;
  AI::Path* p = paths.Make({{0, 0}, {0, 10}, {0, 20}});
  AI::PathCursor c(p, 0.0f, 0.0f);
  EXPECT_TRUE(c.advance(5.0f, 0.0f));
  EXPECT_EQ(c.pos, Vector2(0.0f, 5.0f));
  EXPECT_TRUE(c.advance(10.0f, 0.0f));
  EXPECT_FALSE(c.ingap);
  EXPECT_EQ(c.gapLength, 0.0f);  // on the centre line a joint has no gap
  EXPECT_EQ(c.pos, Vector2(0.0f, 15.0f));
  EXPECT_FLOAT_EQ(c.sc, 15.0f);
  // From s 15 only 5 units remain before the end at 20, so a request for 10 stops there and
  // reports the other 5 as leftover.
  EXPECT_FALSE(c.advance(10.0f, 0.0f));
  EXPECT_FLOAT_EQ(c.leftover, 5.0f);
  EXPECT_EQ(c.pos, Vector2(0.0f, 20.0f));
  EXPECT_FLOAT_EQ(c.distanceLeft(), 0.0f);
  EXPECT_EQ(c.nextPE, nullptr);
}

// Through a 60-degree left turn at u 0, +3 (inside) and -3 (outside): out of
// a gap the cursor is always on its offset line, at the s of its position.
TEST(AiPathCursor, KeepsItsOffsetThroughAJoint) {
  Paths paths;
  const Vector2 b(-std::sin(1.0471976f), std::cos(1.0471976f));
  AI::Path* p = paths.Make({{0, 0}, {0, 20}, Vector2(0, 20) + b * 20.0f});
  for (float u : {0.0f, 3.0f, -3.0f}) {
    SCOPED_TRACE(u);
    AI::PathCursor c(p, u, 0.0f);
    EXPECT_EQ(c.pos, Vector2(-u, 0.0f));
    bool crossed = false;
    // Seventy steps of 0.5 travel 35 units, enough to cross the joint at s 20 while staying short
    // of the path's end.
    for (int step = 0; step < 70; ++step) {
      ASSERT_TRUE(c.advance(0.5f, 0.0f));
      if (c.ingap) continue;
      // The first leg runs along +y, so its offset line is x = -u. On the second leg the point is
      // the joint plus s - 20 along b plus u to its left: s 30 and u 3 give about (-10.16, 22.40).
      Vector2 expected = c.currentPE->pathElementId == 0 ? Vector2(-u, c.sc)
                                                         : Vector2(0, 20) + b * (c.sc - 20.0f) + Left(b) * u;
      ASSERT_TRUE(c.pos.Equals(expected, 1e-3f)) << step << ": " << c.pos.x << "," << c.pos.y;
      crossed |= c.currentPE->pathElementId == 1;
      if (u == 0.0f) {
        EXPECT_EQ(c.gapLength, 0.0f);
      }
    }
    EXPECT_TRUE(crossed);
  }
  // The inside line is shortened by |u tan 60| on both sides of the joint.
  AI::PathCursor inside(p, 3.0f, 0.0f);
  EXPECT_NEAR(inside.peInsideDeltaDist(3.0f), 3.0f * std::sqrt(3.0f), 1e-4f);
  EXPECT_TRUE(inside.leftOutside == false && inside.rightOutside);
  // The turn's cosine is 0.5. Between the limits 0.99 and 0 it lies 0.495 of the way, and that
  // share is mapped onto the range 0.5 to 1, giving about 0.747.
  EXPECT_NEAR(inside.curvatureLeft(0.99f, 0.0f), 0.5f + (0.5f - 0.99f) / (0.0f - 0.99f) / 2.0f, 1e-5f);
}

// At a right angle the shortening |u tan 90| is unbounded: it is held to the
// shorter leg and the cursor never moves backward or leaves the numbers.
TEST(AiPathCursor, ARightAngleInsideJointStaysFinite) {
  Paths paths;
  AI::Path* p = paths.Make({{0, 0}, {0, 10}, {-10, 10}, {-10, 30}});
  AI::PathCursor c(p, 3.0f, 0.0f);
  EXPECT_FLOAT_EQ(c.peInsideDeltaDist(3.0f), 10.0f);
  float lastSc = c.sc;
  bool more = true;
  // The bound of 200 steps, or 100 units, is far beyond the 40-unit centre line, so a cursor that
  // stops progressing fails the test instead of looping forever.
  for (int step = 0; step < 200 && more; ++step) {
    more = c.advance(0.5f, 0.0f);
    ASSERT_TRUE(std::isfinite(c.pos.x) && std::isfinite(c.pos.y) && std::isfinite(c.sc)) << step;
    ASSERT_GE(c.sc, lastSc) << step;
    lastSc = c.sc;
  }
  EXPECT_FALSE(more);
  EXPECT_TRUE(std::isfinite(c.leftover));
  EXPECT_TRUE(c.pos.Equals(Vector2(-13.0f, 30.0f), 1e-3f));
}

TEST(AiPathCursor, ContinuesOnThePendingPathAndMarksAStitch) {
  Paths paths;
  AI::Path* a = paths.Make({{0, 0}, {0, 10}});
  AI::Path* stitch = paths.Make({{0, 10}, {0, 15}});
  ListSwitcher switcher;
  switcher.pending = {stitch};
  AI::PathCursor c;
  c.setPathSwitcher(&switcher);
  c.init(a, 0.0f, 0.0f);
  EXPECT_TRUE(c.advance(12.0f, 0.0f));
  EXPECT_EQ(c.path, stitch);
  EXPECT_FLOAT_EQ(c.sc, 2.0f);
  EXPECT_EQ(c.pos, Vector2(0.0f, 12.0f));
  ASSERT_EQ(switcher.switches.size(), 1u);
  EXPECT_EQ(switcher.switches[0].first, a);
  EXPECT_EQ(switcher.switches[0].second, stitch);
  // Paths are built with dynamic 0, so this mark was set while the cursor moved on to the path.
  EXPECT_EQ(stitch->dynamic, AI::AiParams::stichPathIndicator);
  // The cursor stands at 2 on a 5-unit path and the list is now empty, so 3 of the 10 units are
  // used and 7 are left over.
  EXPECT_FALSE(c.advance(10.0f, 0.0f));
  EXPECT_FLOAT_EQ(c.leftover, 7.0f);
}

struct LocateCase {
  const char* name;
  Vector2 point;
  bool withCuller;
  bool inRange, culled, backwards;
  float sdelta, udelta;
};

TEST(AiPathCursor, LocatesForwardBackwardAndCulled) {
  Paths paths;
  std::vector<Vector2> pts;
  for (int i = 0; i <= 10; ++i) pts.emplace_back(0.0f, 5.0f * static_cast<float>(i));
  AI::Path* p = paths.Make(pts);
  AI::PathCursor c(p, 0.0f, 22.0f);
  // The last two points really lie 23 ahead and 17 behind the cursor at s 22. A culled search
  // reports the culler's limit of 10 with the matching sign, not the true distance.
  AI::LocateCuller culler(10.0f, 10.0f);
  const LocateCase cases[] = {
      {"forward", {1, 40}, false, true, false, false, 18.0f, -1.0f},
      {"backward", {-2, 7}, false, true, false, true, -15.0f, 2.0f},
      {"forward within the culler", {0, 27}, true, true, false, false, 5.0f, 0.0f},
      {"culled ahead", {0, 45}, true, false, true, false, 10.0f, 0.0f},
      {"culled behind", {0, 5}, true, false, true, false, -10.0f, 0.0f},
  };
  for (const LocateCase& t : cases) {
    SCOPED_TRACE(t.name);
    AI::PathCursor::PathLoc loc;
    Vector2 point = t.point;
    EXPECT_EQ(c.locate(point, loc, t.withCuller ? &culler : nullptr, 100.0f, 100.0f, false), t.inRange);
    EXPECT_EQ(loc.culled, t.culled);
    EXPECT_NEAR(loc.sdelta, t.sdelta, 1e-4f);
    if (t.inRange) {
      EXPECT_EQ(loc.backwardsSearch, t.backwards);
      EXPECT_NEAR(loc.udelta, t.udelta, 1e-4f);
      EXPECT_EQ(loc.path, p);
    }
  }
}

TEST(AiPathCursor, LocatesBehindInTheWedgeOfAJoint) {
  Paths paths;
  AI::Path* p = paths.Make({{0, 0}, {0, 10}, {10, 10}, {20, 10}, {30, 10}});
  AI::PathCursor c(p, 0.0f, 25.0f);
  // The point projects beyond the end of leg 0 and before the start of leg 1, so the joint at s 10
  // is taken: 10 - 25 = -15. The offset is the 3 units perpendicular to the leg, not the 4.24 to
  // the corner.
  Vector2 point(-3.0f, 13.0f);  // outside the right turn at (0,10)
  AI::PathCursor::PathLoc loc;
  EXPECT_TRUE(c.locate(point, loc, nullptr, 100.0f, 100.0f, false));
  EXPECT_TRUE(loc.backwardsSearch);
  EXPECT_NEAR(loc.sdelta, -15.0f, 1e-4f);
  EXPECT_NEAR(loc.udelta, 3.0f, 1e-4f);
  EXPECT_EQ(loc.pathElementId, 0);

  // With one leg in the history a backward search can only extrapolate.
  AI::PathCursor early(p, 0.0f, 2.0f);
  // On the first leg's line extended backward this point is at s -5, which is 7 behind the cursor
  // at 2, and x 1 lies to the right, hence u -1.
  Vector2 behind(1.0f, -5.0f);
  EXPECT_FALSE(early.locate(behind, loc, nullptr, 100.0f, 100.0f, false));
  EXPECT_TRUE(early.locate(behind, loc, nullptr, 100.0f, 100.0f, true));
  EXPECT_TRUE(loc.extrapolated);
  EXPECT_NEAR(loc.sdelta, -7.0f, 1e-4f);
  EXPECT_NEAR(loc.udelta, -1.0f, 1e-4f);
}

TEST(AiPathCursor, LocatesAheadPastAJunctionOnThePendingPath) {
  Paths paths;
  AI::Path* a = paths.Make({{0, 0}, {0, 10}, {0, 20}});
  AI::Path* b = paths.Make({{0, 20}, {10, 20}, {20, 20}, {30, 20}});
  ListSwitcher switcher;
  switcher.pending = {b};
  AI::PathCursor c;
  c.setPathSwitcher(&switcher);
  c.init(a, 0.0f, 5.0f);
  Vector2 point(15.0f, 21.0f);
  AI::PathCursor::PathLoc loc;
  ASSERT_TRUE(c.locate(point, loc, nullptr, 100.0f, 100.0f, false));
  // The 15 units left on the first path plus 15 along the second make 30. Travel there is along
  // +x, so y 21 is one unit to the left.
  EXPECT_NEAR(loc.sdelta, 30.0f, 1e-4f);
  EXPECT_NEAR(loc.udelta, 1.0f, 1e-4f);
  EXPECT_EQ(loc.path, b);
  EXPECT_EQ(loc.pathElementId, 1);
  EXPECT_EQ(switcher.saves, 1);
  EXPECT_EQ(switcher.restores, 1);
  EXPECT_TRUE(switcher.switches.empty());  // a look-ahead commits to nothing

  // Beyond the pending path's end the walk stops; extrapolation goes on from it.
  Vector2 far(45.0f, 25.0f);
  EXPECT_FALSE(c.locate(far, loc, nullptr, 100.0f, 100.0f, false));
  EXPECT_TRUE(c.locate(far, loc, nullptr, 100.0f, 100.0f, true));
  EXPECT_TRUE(loc.extrapolated);
  EXPECT_NEAR(loc.sdelta, 60.0f, 1e-4f);
  EXPECT_NEAR(loc.udelta, 5.0f, 1e-4f);
  EXPECT_EQ(loc.path, b);
}

TEST(AiBoundaryScanner, FindsTheNarrowingAndStaysInsideItsRings) {
  Paths paths;
  std::vector<Vector2> pts;
  for (int i = 0; i <= 60; ++i) pts.emplace_back(0.0f, 5.0f * static_cast<float>(i));
  AI::Path* p = paths.Make(pts, 10.0f);
  p->getPathElement(6)->leftDist = 2.0f;

  AI::PathBoundaryScanner s;
  s.init(50.0f, 5.0f);
  // Eleven samples 5 units apart span the range of 50, since both ends count.
  EXPECT_EQ(s.maxRangeNumber, 11);
  s.setPath(p);
  EXPECT_EQ(s.indexLeftFocus, 6);
  EXPECT_FLOAT_EQ(s.distLeftFocus(), 30.0f);
  EXPECT_FLOAT_EQ(s.uLeftFocus, 2.0f);
  EXPECT_EQ(s.indexRightFocus, s.indexLast);  // no narrowing: the far end
  EXPECT_TRUE(s.advance());
  EXPECT_FLOAT_EQ(s.distLeftFocus(), 25.0f);

  // A range beyond the rings is clamped to them.
  s.init(1000.0f, 5.0f);
  EXPECT_EQ(s.maxRangeNumber, AI::PathBoundaryScanner::kMaxSamples);
  s.setPath(p);
  EXPECT_EQ(s.indexLast, AI::PathBoundaryScanner::kMaxSamples - 1);
  EXPECT_EQ(s.indexLeftFocus, 6);
  int steps = 0;
  while (s.advance()) ++steps;
  // The 61 points make 60 legs, so 59 steps lead from the first leg to the last.
  EXPECT_EQ(steps, 59);  // keeps its last foci at the path's end

  // A window of one sample has no chord: its focus is the far end.
  s.init(0.0f, 5.0f);
  EXPECT_EQ(s.maxRangeNumber, 1);
  s.setPath(p);
  EXPECT_EQ(s.indexLeftFocus, 0);
  EXPECT_FLOAT_EQ(s.distRightFocus(), 0.0f);

  AI::BoundaryScan scan;
  scan.focus[0] = 4.0f;
  scan.focus[1] = 6.0f;
  float left, right;
  // The margin of 1 is added to each side, and the right side comes back negative because it is a
  // u coordinate: 5 - (-7) = 12.
  EXPECT_FLOAT_EQ(scan.gap(left, right, 1.0f), 5.0f + 7.0f);
  EXPECT_FLOAT_EQ(left, 5.0f);
  EXPECT_FLOAT_EQ(right, -7.0f);
}

}  // namespace
