#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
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

// A built map image copied into main memory at `offset` and inflated there,
// as the race loader does; null with `check` saying why.
AI::Map* InflateAt(const std::vector<uint8_t>& image, uint32_t offset, AI::MapCheck& check) {
  uint8_t* at = Host::Mem::MainMemory() + offset;
  std::memcpy(at, image.data(), image.size());
  return AI::InflateMapImage(at, static_cast<uint32_t>(image.size()), check);
}

AI::Segment* SegmentNamed(AI::Map* map, const std::string& name) {
  for (int i = 0; i < map->getNumberSegments(); ++i)
    if (name == map->getSegment(i)->getName()) return map->getSegment(i);
  return nullptr;
}

class ResetPlace : public testing::Test {
 protected:
  ResetPlace() : w(1, 0), ai(1, 0) {}
  void SetUp() override {
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(AiMapWriter::ParseCourse(kCourse, &course, &error)) << error;
    std::vector<uint8_t> paths, zones;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
    AI::MapCheck check;
    map = InflateAt(paths, 0x1000000, check);
    ASSERT_NE(map, nullptr) << check.message;
    ai.race->setMap(map);
    mode = w.Mode<HyRace>();
    mode->aiRace = ai.race;
    racer = &ai.race->racers[0];
  }
  AI::Segment* Seg(const char* name) {
    AI::Segment* s = SegmentNamed(map, name);
    if (!s) ADD_FAILURE() << name;
    return s;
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
  AI::MapCheck check;
  AI::Map* zoneMap = InflateAt(zones, 0x1400000, check);
  ASSERT_NE(zoneMap, nullptr) << check.message;
  AI::Segment* main = SegmentNamed(zoneMap, "main");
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

// On LAKE and ATLANTIS (their AI map sources, assets/ai), a craft reset
// anywhere on the racing line of any segment, its zone having followed it
// there, is put back at a pylon behind it on the way it came, within 300 m:
// not ahead of it, not on another branch, not far back up the course. The
// search measures a pylon by its distance before the exit gate of the
// craft's segment, so a segment that winds back on itself sends a craft to
// whichever earlier stretch lies just before that gate, or ahead of it
// (ATLANTIS's way down was one such segment). Before the course's first
// pylon the place is the grid or that pylon. The other courses' maps still
// have such segments (docs/RACE.md).
TEST_F(ResetPlace, ACourseResetGoesBackAlongTheWayItCame) {
  constexpr float kFarthest = 300.0f;
  for (const char* name : {"LAKE", "ATLANTIS"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(KYR_SOURCE_DIR) + "/assets/ai/" + name + ".aimap");
    std::stringstream source;
    source << in.rdbuf();
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(AiMapWriter::ParseCourse(source.str(), &course, &error)) << error;
    std::vector<uint8_t> paths, zones;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
    ASSERT_LT(paths.size(), 0x400000u);
    ASSERT_LT(zones.size(), 0x400000u);
    AI::MapCheck check;
    map = InflateAt(paths, 0x1000000, check);
    ASSERT_NE(map, nullptr) << check.message;
    AI::Map* zoneMap = InflateAt(zones, 0x1400000, check);
    ASSERT_NE(zoneMap, nullptr) << check.message;
    ai.race->setMap(map);

    // Distances along a segment's racing line, and how far back along the
    // way (through the segments leading into it, three deep) a pylon lies
    // from a place `along` metres into segment s; < 0 when it is not behind.
    auto lengthTo = [](const AiMapWriter::SourceSegment& s, float x, float y) {
      float along = 0.0f, best = 1e30f, at = 0.0f;
      const std::vector<AiMapWriter::SourcePoint>& pts = s.paths[0].points;
      for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0) along += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        const float d = std::hypot(pts[i].x - x, pts[i].y - y);
        if (d < best) best = d, at = along;
      }
      return best < 0.5f ? at : -1.0f;
    };
    auto total = [&](const AiMapWriter::SourceSegment& s) {
      return lengthTo(s, s.paths[0].points.back().x, s.paths[0].points.back().y);
    };
    auto behind = [&](auto&& self, size_t seg, float along, Vector2 pylon, int depth) -> float {
      const AiMapWriter::SourceSegment& s = course.segments[seg];
      const float at = lengthTo(s, pylon.x, pylon.y);
      float best = -1.0f;
      if (at >= 0.0f && at <= along) best = along - at;
      if (depth > 0)
        for (size_t k = 0; k < course.segments.size(); ++k)
          if (course.segments[k].to == s.from) {
            const float back = self(self, k, total(course.segments[k]), pylon, depth - 1);
            if (back >= 0.0f && (best < 0.0f || along + back < best)) best = along + back;
          }
      return best;
    };

    for (size_t k = 0; k < course.segments.size(); ++k) {
      const AiMapWriter::SourceSegment& s = course.segments[k];
      SCOPED_TRACE(s.name);
      AI::Segment* zone = SegmentNamed(zoneMap, s.name);
      ASSERT_NE(zone, nullptr);
      // The racer's zone follows it along the line as in a race (a zone
      // steps one gate an update), from the segment's first point.
      const std::vector<AiMapWriter::SourcePoint>& pts = s.paths[0].points;
      Vector2 start(pts[0].x, pts[0].y);
      AI::Zone follow;
      follow.init(zone, start);
      for (size_t i = 0; i < pts.size(); ++i) {
        const AiMapWriter::SourcePoint& p = pts[i];
        if (i > 0) {
          const float leg = std::hypot(p.x - pts[i - 1].x, p.y - pts[i - 1].y);
          for (float t = 1.0f; t <= leg; t += 1.0f) {
            Vector2 on(pts[i - 1].x + (p.x - pts[i - 1].x) * t / leg, pts[i - 1].y + (p.y - pts[i - 1].y) * t / leg);
            follow.update(on, nullptr);
          }
        }
        Vector2 at(p.x, p.y);
        follow.update(at, nullptr);
        racer->zone = follow;
        racer->inZone = true;
        w.human[0].resetPosition = KyrMath::Vector3(p.x, p.y, 0.0f);
        Vector2 pos, dir;
        ASSERT_TRUE(mode->GetResetPos(&w.human[0], &pos, &dir));
        const float along = lengthTo(s, p.x, p.y);
        // Before the first pylon of the course, the grid or that pylon.
        if (s.from == "ainodestart" && along <= lengthTo(s, s.pylons[0].pos.x, s.pylons[0].pos.y) &&
            (std::hypot(pos.x - Slot().x, pos.y - Slot().y) < 1e-3f ||
             std::hypot(pos.x - s.pylons[0].pos.x, pos.y - s.pylons[0].pos.y) < 1e-3f))
          continue;
        const float back = behind(behind, k, along, pos, 3);
        EXPECT_TRUE(back >= 0.0f && back <= kFarthest)
            << name << " " << s.name << ": reset at (" << p.x << ", " << p.y << ") goes to (" << pos.x << ", "
            << pos.y << "), " << (back < 0.0f ? "not behind it" : std::to_string(back) + " m back");
      }
    }
  }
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
