#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ModeTestKit.h"
#include "aimapwriter/AiMapWriter.h"

namespace {

using modetest::World;
using KyrMath::Vector2;

// A lead-in without pylons, then a main line with two pylons and a shortcut
// beside it without any.
const char kCourse[] = R"(
map RESET
grid 2.5 0 0
runout 20
node ainodestart
node a
node ainodefinish
segment lead ainodestart a
path lead 10 10
point 0 0
point 0 40
segment main a ainodefinish
path main 10 10
point 0 40
point 0 80
pylon 0 50 0 1
pylon 0 70 0 1
segment cut a ainodefinish shortcut
path cut 10 10
point 10 40
point 10 80
)";

class ResetPlace : public testing::Test {
 protected:
  ResetPlace() : w(1, 0), ai(1, 0) {}
  void SetUp() override {
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(AiMapWriter::ParseCourse(kCourse, &course, &error)) << error;
    std::vector<uint8_t> paths, zones;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
    uint8_t* at = Host::Mem::MainMemory() + 0x1000000;
    std::memcpy(at, paths.data(), paths.size());
    AI::MapCheck check;
    map = AI::InflateMapImage(at, static_cast<uint32_t>(paths.size()), check);
    ASSERT_NE(map, nullptr) << check.message;
    ai.race->setMap(map);
    mode = w.Mode<HyRace>();
    mode->aiRace = ai.race;
    racer = &ai.race->racers[0];
  }
  AI::Segment* Seg(const char* name) {
    for (int i = 0; i < map->getNumberSegments(); ++i)
      if (std::strcmp(map->getSegment(i)->getName(), name) == 0) return map->getSegment(i);
    ADD_FAILURE() << name;
    return nullptr;
  }
  AI::SegmentNode* Node(const char* name) {
    for (int i = 0; i < map->getNumberNodes(); ++i)
      if (std::strcmp(map->getNode(i)->getName(), name) == 0) return map->getNode(i);
    ADD_FAILURE() << name;
    return nullptr;
  }
  // The racer in the zone of `segment` at (x, y), the craft there too.
  void InZone(const char* segment, float x, float y) {
    Vector2 at(x, y);
    racer->zone.init(Seg(segment), at);
    racer->inZone = true;
    w.human[0].resetPosition = KyrMath::Vector3(x, y, 0.0f);
  }
  Vector2 Slot() const {
    const int slot = AI::Race::guyIndexToStartingSlot(0);
    return Vector2(map->startingPositions[slot][0], map->startingPositions[slot][1]);
  }

  World w;
  modetest::AiRace ai;
  AI::Map* map = nullptr;
  std::unique_ptr<HyRace> mode;
  AI::Racer* racer = nullptr;
};

TEST_F(ResetPlace, PlacesFromPylonsShortcutsAndTheGrid) {
  struct Case {
    const char* what;
    const char* segment;
    float x, y;
    Vector2 pos;  // NaN x: the racer's grid slot
  } cases[] = {
      {"the nearest pylon more than 3 behind", "main", 0.0f, 60.0f, {0.0f, 50.0f}},
      {"near the exit, the nearest pylon before it", "main", 0.0f, 78.0f, {0.0f, 70.0f}},
      {"on a shortcut, the pylon beside and behind", "cut", 10.0f, 65.0f, {0.0f, 50.0f}},
      {"no pylon before the place: the grid slot", "lead", 0.0f, 20.0f, {NAN, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InZone(c.segment, c.x, c.y);
    Vector2 pos(-1.0f, -1.0f), dir(0.0f, 0.0f);
    ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
    const Vector2 want = std::isnan(c.pos.x) ? Slot() : c.pos;
    EXPECT_NEAR(pos.x, want.x, 1e-4f);
    EXPECT_NEAR(pos.y, want.y, 1e-4f);
    if (!std::isnan(c.pos.x)) {
      EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
    }
  }
}

TEST_F(ResetPlace, OutsideAZoneTheSearchGoesBackFromTheNode) {
  racer->inZone = false;
  racer->zone.segment = nullptr;
  racer->zoneNode = Node("ainodefinish");
  w.human[0].resetPosition = KyrMath::Vector3(5.0f, 90.0f, 0.0f);
  Vector2 pos, dir;
  ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
  EXPECT_NEAR(pos.y, 70.0f, 1e-4f);
  EXPECT_EQ(racer->zone.segment, Seg("main"));  // the winning pylon's zone is kept
}

// Off the zones in a segment whose search back finds no pylon (the lead-in
// before it has none), the pylon behind the craft in the segment of its last
// zone, not the grid slot; a craft before all of that segment's pylons goes
// to the grid.
TEST_F(ResetPlace, OffTheZonesWithNothingBehindThroughTheMapThePylonBehindInTheLastZone) {
  InZone("main", 0.0f, 75.0f);
  racer->inZone = false;
  racer->zoneNode = Node("ainodestart");
  w.human[0].resetPosition = KyrMath::Vector3(6.0f, 75.0f, 0.0f);
  Vector2 pos, dir;
  ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
  EXPECT_NEAR(pos.x, 0.0f, 1e-4f);
  EXPECT_NEAR(pos.y, 70.0f, 1e-4f);
  EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
  w.human[0].resetPosition = KyrMath::Vector3(6.0f, 42.0f, 0.0f);
  ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
  EXPECT_NEAR(pos.x, Slot().x, 1e-4f);
  EXPECT_NEAR(pos.y, Slot().y, 1e-4f);
}

TEST_F(ResetPlace, TheRaceZonesCarryThePylons) {
  // In a race the racer's zone is a segment of the zone map, not of the path
  // map: its pylons give the place, not the grid beside the finish line.
  AiMapWriter::Course course;
  std::string error;
  ASSERT_TRUE(AiMapWriter::ParseCourse(kCourse, &course, &error)) << error;
  std::vector<uint8_t> paths, zones;
  ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
  uint8_t* at = Host::Mem::MainMemory() + 0x1400000;
  std::memcpy(at, zones.data(), zones.size());
  AI::MapCheck check;
  AI::Map* zoneMap = AI::InflateMapImage(at, static_cast<uint32_t>(zones.size()), check);
  ASSERT_NE(zoneMap, nullptr) << check.message;
  AI::Segment* main = nullptr;
  for (int i = 0; i < zoneMap->getNumberSegments(); ++i)
    if (std::strcmp(zoneMap->getSegment(i)->getName(), "main") == 0) main = zoneMap->getSegment(i);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->numberPylons, 2);
  Vector2 place(0.0f, 60.0f);
  racer->zone.init(main, place);
  racer->inZone = true;
  w.human[0].resetPosition = KyrMath::Vector3(0.0f, 60.0f, 0.0f);
  Vector2 pos, dir;
  ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
  EXPECT_NEAR(pos.x, 0.0f, 1e-4f);
  EXPECT_NEAR(pos.y, 50.0f, 1e-4f);
}

TEST_F(ResetPlace, ACycleWithoutPylonsEndsAtTheGrid) {
  // The start node made its own predecessor: lead runs from it to a, and a
  // search from a goes back through lead to the start node, and round again.
  AI::SegmentNode* start = Node("ainodestart");
  start->numberInSegments = 1;
  start->inSegments[0] = Seg("lead");
  racer->inZone = false;
  racer->zoneNode = Node("a");
  Vector2 pos, dir;
  ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
  EXPECT_NEAR(pos.x, Slot().x, 1e-4f);
  EXPECT_NEAR(pos.y, Slot().y, 1e-4f);
}

}  // namespace
