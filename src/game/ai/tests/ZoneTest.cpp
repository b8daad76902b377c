/*
 * Checks the distances to the finish that ZoneMap::init stores in the segments, and how a Zone
 * then follows a position along one path. Apart from the fork map taken from the kit, the tests
 * build a small graph in memory, write it as a map image and load it back, so the expected
 * distances can be worked out from the points given here. ZoneMap::init has to run before a Zone
 * is used, since the Zone's finish distance builds on the segment's.
 */
#include "MapTestKit.h"

namespace {

using maptest::Build;
using maptest::FindSegment;
using maptest::Load;

// Makes a segment with a single path through the given points; from and to are indices into the
// graph's node list.
AiMapWriter::ImageSegment Seg(const char* name, int from, int to, std::vector<AI::Vector2> points,
                              bool shortcut = false) {
  AiMapWriter::ImageSegment s;
  s.name = name;
  s.zoneName = name;
  s.from = from;
  s.to = to;
  s.attrs.shortcut = shortcut ? 1 : 0;
  s.paths.push_back(maptest::Polyline(points));
  return s;
}

// Measures the loaded path, so the fork test can state its expectations as sums without knowing
// the coordinates of kFork.
float Length(AI::Map* map, const char* segment) { return FindSegment(map, segment)->getPath(0)->arcLength; }

TEST(AiZoneMap, FinishDistancesIgnoreShortcutsWhileAnotherChoiceExists) {
  std::vector<uint8_t> mp, mpz;
  Build(maptest::kFork, &mp, &mpz);
  AI::Map* zones = Load(mpz);
  ASSERT_NE(zones, nullptr);
  AI::ZoneMap zoneMap;
  zoneMap.init(zones);
  const float approach = Length(zones, "approach"), left = Length(zones, "left"), right = Length(zones, "right"),
              home = Length(zones, "home");
  ASSERT_LT(Length(zones, "cut"), left);  // the shortcut is the shortest way
  ASSERT_LT(left, right);
  AI::Segment* start = zones->getStartSegment();
  EXPECT_FLOAT_EQ(start->minFinishDist, approach + left + home);
  EXPECT_FLOAT_EQ(start->maxFinishDist, approach + right + home);
  // The shortcut is left out of the start's choices but still gets distances of its own.
  EXPECT_FLOAT_EQ(FindSegment(zones, "cut")->minFinishDist, Length(zones, "cut") + home);
  EXPECT_FLOAT_EQ(FindSegment(zones, "home")->minFinishDist, home);
  EXPECT_FLOAT_EQ(FindSegment(zones, "home")->maxFinishDist, home);
}

TEST(AiZoneMap, OnlyShortcutsOutTakeOutSegmentZero) {
  AiMapWriter::ImageGraph g;
  g.name = "CUTS";
  g.nodes = {"ainodestart", "fork", "ainodefinish"};
  g.finishNode = 2;
  // With nothing but shortcuts leaving the fork, the first one listed counts for both bounds: 10 +
  // 40 through "a" gives 50, although "b" would give 10 + 10 = 20.
  g.segments = {Seg("s", 0, 1, {{0, 0}, {0, 10}}), Seg("a", 1, 2, {{0, 10}, {0, 50}}, true),
                Seg("b", 1, 2, {{0, 10}, {0, 20}}, true)};
  AI::Map* map = Load(AiMapWriter::WriteMapImage(g));
  ASSERT_NE(map, nullptr);
  AI::ZoneMap zoneMap;
  zoneMap.init(map);
  EXPECT_FLOAT_EQ(map->getStartSegment()->minFinishDist, 50.0f);
  EXPECT_FLOAT_EQ(map->getStartSegment()->maxFinishDist, 50.0f);

  // A start segment that ends at the finish: its own length both ways.
  g.nodes = {"ainodestart", "ainodefinish"};
  g.finishNode = 1;
  g.segments = {Seg("s", 0, 1, {{0, 0}, {0, 30}, {30, 30}})};
  map = Load(AiMapWriter::WriteMapImage(g), 1);
  ASSERT_NE(map, nullptr);
  zoneMap.init(map);
  EXPECT_FLOAT_EQ(map->getStartSegment()->minFinishDist, 60.0f);
  EXPECT_FLOAT_EQ(map->getStartSegment()->maxFinishDist, 60.0f);

  AI::ZoneMap none;
  none.init(nullptr);  // a null map computes nothing
  EXPECT_EQ(none.map, nullptr);
}

// Thirty branches in series: 2^30 routes, each segment computed once.
TEST(AiZoneMap, ChainedBranchesAreComputedOncePerSegment) {
  AiMapWriter::ImageGraph g;
  g.name = "CHAIN";
  const int kStages = 30;
  g.nodes.push_back("ainodestart");
  for (int i = 1; i <= kStages; ++i) g.nodes.push_back("n" + std::to_string(i));
  g.nodes.push_back("ainodefinish");
  g.finishNode = kStages + 1;
  g.segments.push_back(Seg("in", 0, 1, {{0, -10}, {0, 0}}));
  for (int i = 1; i <= kStages; ++i) {
    // Stage i starts at this height. Its short way is 10 long and its long way 10 + 10 + 10 = 30,
    // so with the 10 of "in" the bounds are 310 and 910.
    float y = 10.0f * static_cast<float>(i - 1);
    g.segments.push_back(Seg("short", i, i + 1, {{0, y}, {0, y + 10}}));
    g.segments.push_back(Seg("long", i, i + 1, {{0, y}, {10, y}, {10, y + 10}, {0, y + 10}}));
  }
  AI::Map* map = Load(AiMapWriter::WriteMapImage(g));
  ASSERT_NE(map, nullptr);
  AI::ZoneMap zoneMap;
  zoneMap.init(map);
  EXPECT_FLOAT_EQ(map->getStartSegment()->minFinishDist, 10.0f + 10.0f * kStages);
  EXPECT_FLOAT_EQ(map->getStartSegment()->maxFinishDist, 10.0f + 30.0f * kStages);
  // Segment 0 is "in", and stage i adds its short one at index 2i - 1 and its long one at 2i, so
  // stage 30 has its short one at 59.
  AI::Segment* last = map->getSegment(2 * kStages - 1);  // the last short one
  EXPECT_FLOAT_EQ(last->minFinishDist, 10.0f);
}

TEST(AiZone, FollowsARacerOneElementPerCall) {
  AiMapWriter::ImageGraph g;
  g.name = "LINE";
  g.nodes = {"ainodestart", "ainodefinish"};
  g.finishNode = 1;
  g.segments = {Seg("s", 0, 1, {{0, 0}, {0, 10}, {0, 20}})};
  // The path is 20 long, so a nominal time of 5 gives the nominal speed of 4 expected below.
  g.segments[0].nominalTime = 5.0f;
  AI::Map* map = Load(AiMapWriter::WriteMapImage(g));
  ASSERT_NE(map, nullptr);
  AI::ZoneMap zoneMap;
  zoneMap.init(map);
  AI::Segment* s = map->getStartSegment();
  AI::Zone zone;
  AI::Vector2 pos(0.0f, 0.0f);  // on the entry gate: inside
  ASSERT_TRUE(zone.init(s, pos));
  EXPECT_FLOAT_EQ(zone.nominalSpeed, 4.0f);
  EXPECT_FLOAT_EQ(zone.distToCurrentGate, 10.0f);
  EXPECT_FLOAT_EQ(zone.distToExit, 20.0f);
  EXPECT_FLOAT_EQ(zone.distToFinish, 20.0f);
  EXPECT_FLOAT_EQ(zone.distToExitAfterCurrentZone, 0.0f);

  pos = AI::Vector2(1.0f, 10.0f);  // exactly on the current gate: keeps element 0
  EXPECT_TRUE(zone.update(pos));
  EXPECT_EQ(zone.currentPathElement, 0);
  EXPECT_FLOAT_EQ(zone.distToFinish, 10.0f);

  pos = AI::Vector2(0.0f, 25.0f);  // past the exit: one element a call, the closing one included
  EXPECT_TRUE(zone.update(pos));
  EXPECT_EQ(zone.currentPathElement, 1);
  // The gate at 10 lies 15 behind the position at 25, and the element after it adds 10: -15 + 10 =
  // -5.
  EXPECT_FLOAT_EQ(zone.distToFinish, -5.0f);  // still measured from the old gate
  EXPECT_TRUE(zone.update(pos));
  EXPECT_EQ(zone.currentPathElement, 2);
  EXPECT_FALSE(zone.update(pos));

  pos = AI::Vector2(0.0f, -0.5f);  // behind the entry gate
  EXPECT_FALSE(zone.init(s, pos));

  // Without a nominal time there is no speed to derive from the length, so the default must be
  // used.
  s->nominalTime = 0.0f;
  pos = AI::Vector2(0.0f, 3.0f);
  EXPECT_TRUE(zone.init(s, pos));
  EXPECT_FLOAT_EQ(zone.nominalSpeed, AI::cDefaultNominalSpeed);
}

}  // namespace
