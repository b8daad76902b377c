/*
 * Takes courses from text to binary image to inflated map and checks each stage. The writer turns
 * a course into two images, a path map and a zone map; the loader checks an image in main memory
 * and inflates it in place. Because inflation changes the bytes, maps that are used together sit
 * in separate slots, and damaged images are compared byte for byte after a refusal. Some tests
 * skip the course text and write an image from a hand-made graph, which lets them reach layouts
 * that the course builder refuses.
 */
#include <cmath>
#include <functional>

#include "MapTestKit.h"

namespace {

using maptest::Build;
using maptest::kFork;
using maptest::Load;

TEST(AiMapWriter, RoundTripKeepsTheCourse) {
  std::vector<uint8_t> mp, mpz;
  Build(kFork, &mp, &mpz);
  AI::Map* map = Load(mp, 0);
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->getName(), "FORK");
  // Inflation replaces the image's first word, which is how a second attempt can be recognised.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(maptest::ImageSlot(0))[0], AI::kMapImageInflated);
  // Four course segments and the run-out after the finish node.
  ASSERT_EQ(map->getNumberSegments(), 6);
  // The six segments are approach, left, right, cut, home and the run-out. The five nodes are the
  // four named in the course and the one that ends the run-out.
  ASSERT_EQ(map->getNumberNodes(), 5);
  EXPECT_STREQ(map->getStartNode()->getName(), "ainodestart");
  EXPECT_STREQ(map->getFinishNode()->getName(), "ainodefinish");
  ASSERT_EQ(map->getFinishNode()->getNumberOut(), 1);
  AI::Segment* runout = map->getFinishNode()->getSegmentOut(0);
  EXPECT_TRUE(runout->getEndNode()->terminalNode());
  // The zone map has no run-out, so there is no zone segment to name here.
  EXPECT_EQ(runout->zoneSegmentName.get(), nullptr);

  AI::Segment* start = map->getStartSegment();
  EXPECT_STREQ(start->getName(), "approach");
  EXPECT_EQ(map->getNumberStartPaths(), 2);
  EXPECT_STREQ(start->zoneSegmentName.get(), "approach");
  // The start segment has two paths, approach and approachleft, so index 2 is the first one past
  // the end and gives null.
  EXPECT_EQ(start->getPath(2), nullptr);
  AI::SegmentNode* fork = start->getEndNode();
  ASSERT_EQ(fork->getNumberOut(), 3);
  EXPECT_EQ(fork->getSegmentOut(3), nullptr);
  // Out-segments keep the order of the course text: left is 0, right 1 and cut 2.
  EXPECT_EQ(fork->getSegmentOut(2)->attrs->shortcut, 1);
  EXPECT_EQ(fork->getSegmentOut(1)->attrs->frequency, 40);
  EXPECT_EQ(start->nominalTime, 5.0f);
  // Recovery finds a failure route out of every node that has out-segments.
  for (int k = 0; k < map->getNumberNodes(); ++k) {
    AI::SegmentNode* n = map->getNode(k);
    int failures = 0;
    for (int j = 0; j < n->getNumberOut(); ++j) failures += n->getSegmentOut(j)->attrs->successRoute == 0;
    // Exactly one out-segment of each node that has any must have successRoute 0, even at the fork
    // with its three choices.
    EXPECT_EQ(failures, n->terminalNode() ? 0 : 1) << n->getName();
  }

  // Paths: legs of 5 units, a zero-length closing leg, points chaining up.
  AI::Path* approach = start->getPath(0);
  // 50 units in legs of 5 make 10 legs, and the closing leg makes 11 stored elements.
  // getNumberElements() leaves the closing leg out, but getPathElement(10) still reaches it.
  EXPECT_EQ(approach->numberElements, 11);
  EXPECT_EQ(approach->getNumberElements(), 10);
  EXPECT_EQ(approach->getPathElement(11), nullptr);
  EXPECT_FLOAT_EQ(approach->arcLength, 50.0f);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(approach->getPathElement(i)->getLength(), 5.0f);
  EXPECT_EQ(approach->getPathElement(10)->getLength(), 0.0f);
  EXPECT_TRUE(approach->getEndPos().Equals(AI::Vector2(0.0f, 50.0f), 1e-4f));
  EXPECT_TRUE(approach->getStartDir().Equals(AI::Vector2(0.0f, 1.0f), 1e-6f));
  EXPECT_EQ(approach->curvatureSteps.get(), nullptr);  // a null field stays null
  AI::Path* left = fork->getSegmentOut(0)->getPath(0);
  // Walking the legs from the start must arrive at the stored end, which ties directions and
  // lengths together. The tolerance allows for rounding that adds up over the legs.
  AI::Vector2 p = left->getStartPos();
  for (int i = 0; i < left->getNumberElements(); ++i)
    p += left->getPathElement(i)->getDir() * left->getPathElement(i)->getLength();
  EXPECT_TRUE(p.Equals(left->getEndPos(), 1e-3f));
  EXPECT_EQ(map->numberStartingPositions, 8);

  // The zone map: the same course without the run-out, path 0 only.
  AI::Map* zones = Load(mpz, 1);
  // The zone image uses slot 1 because the path map in slot 0 is still read below.
  ASSERT_NE(zones, nullptr);
  EXPECT_EQ(zones->getNumberSegments(), 5);
  EXPECT_TRUE(zones->getFinishNode()->terminalNode());
  EXPECT_EQ(zones->getNumberStartPaths(), 1);
  // The two maps are linked by name: a path map segment's zoneSegmentName is the name of its zone
  // map counterpart.
  EXPECT_STREQ(zones->getStartSegment()->getName(), start->zoneSegmentName.get());
}

TEST(AiMapWriter, RefusesCoursesItCannotWrite) {
  // In order: no node is called ainodestart; "dead" has no way on and is not the finish; segment b
  // leads back to the start; and the path has a single point.
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"map X\nnode first\nnode ainodefinish\nsegment a first ainodefinish\npath a 1 1\npoint 0 0\npoint 0 9\n",
       "ainodestart"},
      {"map X\nnode ainodestart\nnode dead\nnode ainodefinish\nsegment a ainodestart dead\npath a 1 1\npoint 0 0\n"
       "point 0 9\nsegment b ainodestart ainodefinish\npath b 1 1\npoint 0 0\npoint 9 9\n",
       "ends a route"},
      {"map X\nnode ainodestart\nnode n\nnode ainodefinish\nsegment a ainodestart n\npath a 1 1\npoint 0 0\n"
       "point 0 9\nsegment b n ainodestart\npath b 1 1\npoint 0 9\npoint 0 0\nsegment c n ainodefinish\n"
       "path c 1 1\npoint 0 9\npoint 0 20\n",
       "cycle"},
      {"map X\nnode ainodestart\nnode ainodefinish\nsegment a ainodestart ainodefinish\npath a 1 1\npoint 0 0\n",
       "2 or more points"},
  };
  for (const auto& c : cases) {
    AiMapWriter::Course course;
    std::string error;
    // The text has to parse, so that the refusal below comes from BuildMaps.
    ASSERT_TRUE(AiMapWriter::ParseCourse(c.text, &course, &error)) << error;
    std::vector<uint8_t> mp, mpz;
    EXPECT_FALSE(AiMapWriter::BuildMaps(course, &mp, &mpz, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  AiMapWriter::Course course;
  std::string error;
  EXPECT_FALSE(AiMapWriter::ParseCourse("map X\nsegment a b c speedy\n", &course, &error));
  // Nodes b and c are undeclared too, but the attribute is what gets reported.
  EXPECT_EQ(error, "line 2: bad segment attribute \"speedy\"");
}

TEST(AiMapWriter, ResamplesIntoFiveUnitLegsWithWidths) {
  // Each point is x, y, left width and right width.
  AiMapWriter::SourcePath src{"p", {{0, 0, 10, 4}, {0, 12, 10, 4}, {12, 12, 2, 4}}};
  AiMapWriter::ImagePath p = AiMapWriter::ResamplePath(src, 5.0f);
  // Chords of 5 units: (0,5), (0,10), (sqrt 21, 12), (5 + sqrt 21, 12), then
  // the rest to (12,12) and the closing leg.
  ASSERT_EQ(p.elements.size(), 6u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.elements[static_cast<size_t>(i)].length, 5.0f, 1e-4f);
  // From (0,10) a chord of 5 meets y = 12 after rising 2, so it moves sqrt(25 - 4), about 4.583,
  // in x. The leg cuts the corner at (0,12) and does not follow it. The next leg ends at x =
  // 9.583, which leaves 2.417 to reach 12.
  const float r21 = std::sqrt(21.0f);
  EXPECT_NEAR(p.elements[4].length, 7.0f - r21, 1e-4f);
  EXPECT_EQ(p.elements[5].length, 0.0f);
  EXPECT_NEAR(p.elements[2].dir.x, r21 / 5.0f, 1e-4f);
  EXPECT_NEAR(p.elements[2].dir.y, 0.4f, 1e-4f);
  // Widths follow the source points; a leg takes the narrower end.
  EXPECT_FLOAT_EQ(p.elements[0].leftDist, 10.0f);
  // The left width falls from 10 to 2 over 12 units of x, so at 4.583 it is about 6.945. That is
  // the narrower end of leg 2, whose start is still 10 wide.
  EXPECT_NEAR(p.elements[2].leftDist, 10.0f - 8.0f * r21 / 12.0f, 1e-4f);
  EXPECT_FLOAT_EQ(p.elements[4].leftDist, 2.0f);
  EXPECT_FLOAT_EQ(p.elements[5].leftDist, 2.0f);
  EXPECT_FLOAT_EQ(p.elements[3].rightDist, 4.0f);
}

// Offsets of an image's records as written, for damaging them.
struct Layout {
  // Holds a reference and asks for data() on each access, so the offsets still work after a case
  // has grown or cut the vector.
  explicit Layout(std::vector<uint8_t>& b) : bytes(b) {}
  uint32_t Word(uint32_t at) const {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
  }
  void Set(uint32_t at, uint32_t w) { std::memcpy(bytes.data() + at, &w, 4); }
  uint32_t MapAt() const { return Word(4); }
  // Two steps: the map record holds the offset of a table, and entry i of that table holds the
  // segment's offset. All offsets count from the start of the image.
  uint32_t SegmentAt(int i) const { return Word(Word(MapAt() + 20) + 4u * static_cast<uint32_t>(i)); }
  uint32_t NodeAt(int k) const { return Word(Word(MapAt() + 28) + 4u * static_cast<uint32_t>(k)); }
  // Path offsets sit in the segment record itself, without a table between: path 0 at +12, path 1
  // at +16.
  uint32_t PathAt(int segment, int j) const { return Word(SegmentAt(segment) + 12 + 4u * static_cast<uint32_t>(j)); }
  std::vector<uint8_t>& bytes;
};

TEST(AiMapCheck, RefusesEachDamageByNameAndLeavesTheImageAlone) {
  std::vector<uint8_t> good, mpz;
  Build(kFork, &good, &mpz);
  AI::MapCheck check;
  // Both undamaged images must pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(AI::CheckMapImage(good.data(), static_cast<uint32_t>(good.size()), check)) << check.message;
  ASSERT_TRUE(AI::CheckMapImage(mpz.data(), static_cast<uint32_t>(mpz.size()), check)) << check.message;

  // Each case spoils one thing, and "why" is a part of the expected message, so a refusal for a
  // different reason also fails the test.
  const struct {
    const char* name;
    std::function<void(Layout&)> damage;
    const char* why;
  } cases[] = {
      {"magic", [](Layout& l) { l.Set(0, 0x12345678); }, "bad magic"},
      {"map outside", [](Layout& l) { l.Set(4, static_cast<uint32_t>(l.bytes.size())); }, "outside the image"},
      {"misaligned segment", [](Layout& l) { l.Set(l.Word(l.MapAt() + 20), l.SegmentAt(0) + 2); }, "misaligned"},
      {"unterminated name",
       [](Layout& l) {
         // The letters go at the very end with no zero after them. They are added before the name
         // is redirected, because the offset is worked out from the new size.
         l.bytes.insert(l.bytes.end(), {'a', 'b', 'c', 'd'});
         l.Set(l.MapAt(), static_cast<uint32_t>(l.bytes.size() - 4));
       },
       "not terminated"},
      {"eleven paths", [](Layout& l) { l.Set(l.SegmentAt(1) + 8, 11); }, "11 paths"},
      {"no path", [](Layout& l) { l.Set(l.SegmentAt(1) + 8, 0); }, "0 paths"},
      {"one point", [](Layout& l) { l.Set(l.PathAt(1, 0) + 8, 1); }, "1 points"},
      {"elements outside", [](Layout& l) { l.Set(l.PathAt(1, 0) + 8, 100000); }, "outside"},
      {"segment twice",
       [](Layout& l) { l.Set(l.Word(l.MapAt() + 20) + 4, l.SegmentAt(0)); }, "segment 1 is listed twice"},
      {"node twice", [](Layout& l) { l.Set(l.Word(l.MapAt() + 28) + 4, l.NodeAt(0)); }, "node 1 is listed twice"},
      {"path shared", [](Layout& l) { l.Set(l.SegmentAt(2) + 12, l.PathAt(1, 0)); }, "listed twice"},
      {"out count", [](Layout& l) { l.Set(l.NodeAt(1) + 52, 11); }, "0 to 10"},
      {"link disagrees", [](Layout& l) { l.Set(l.SegmentAt(1) + 56, l.NodeAt(3)); }, "does not end here"},
      {"grid stored", [](Layout& l) { l.Set(l.MapAt() + 128, 8); }, "grid count"},
      {"elements over the path", [](Layout& l) { l.Set(l.PathAt(1, 0) + 12, l.PathAt(1, 0)); }, "overlap"},
      {"steps without room", [](Layout& l) { l.Set(l.SegmentAt(0) + 68, 3); }, "outside"},
      {"start without out-segment",
       [](Layout& l) { l.Set(l.MapAt() + 8, l.NodeAt(4)); }, "start node has no out-segment"},
      {"truncated", [](Layout& l) { l.bytes.resize(l.bytes.size() / 2); }, "outside"},
      {"short header", [](Layout& l) { l.bytes.resize(6); }, "no header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one damage from hiding the next.
    std::vector<uint8_t> bytes = good;
    Layout layout(bytes);
    c.damage(layout);
    AI::MapCheck result;
    EXPECT_FALSE(AI::CheckMapImage(bytes.data(), static_cast<uint32_t>(bytes.size()), result));
    EXPECT_NE(std::string(result.message).find(c.why), std::string::npos) << result.message;
    // The loader refuses it too and leaves the bytes as they were.
    uint8_t* at = maptest::Place(bytes, 2);
    EXPECT_EQ(AI::InflateMapImage(at, static_cast<uint32_t>(bytes.size()), result), nullptr);
    // Equal bytes show that the whole check comes before the first write of the inflation.
    EXPECT_EQ(std::memcmp(at, bytes.data(), bytes.size()), 0);
  }
}

TEST(AiMapCheck, RefusesACycleAndASecondInflation) {
  AiMapWriter::ImageGraph g;
  g.name = "LOOP";
  g.nodes = {"ainodestart", "a", "b", "ainodefinish"};
  auto seg = [](const char* name, int from, int to) {
    AiMapWriter::ImageSegment s;
    s.name = name;
    s.from = from;
    s.to = to;
    s.paths.push_back(maptest::Polyline({{0, 0}, {0, 10}}));
    return s;
  };
  // The numbers index g.nodes: "ab" goes from 1 to 2 and "ba" from 2 back to 1, which closes the
  // loop. WriteMapImage writes it anyway, so the refusal has to come from the image check.
  g.segments = {seg("s", 0, 1), seg("ab", 1, 2), seg("ba", 2, 1), seg("f", 2, 3)};
  g.finishNode = 3;
  std::vector<uint8_t> bytes = AiMapWriter::WriteMapImage(g);
  AI::MapCheck result;
  EXPECT_FALSE(AI::CheckMapImage(bytes.data(), static_cast<uint32_t>(bytes.size()), result));
  EXPECT_STREQ(result.message, "the segments form a cycle");

  // Removes "ba", leaving the chain 0, 1, 2, 3 that loads.
  g.segments.erase(g.segments.begin() + 2);
  bytes = AiMapWriter::WriteMapImage(g);
  AI::Map* map = Load(bytes, 3);
  ASSERT_NE(map, nullptr);
  // A copy of the inflated state, to show that the refused second call changes nothing.
  std::vector<uint8_t> inflated(maptest::ImageSlot(3), maptest::ImageSlot(3) + bytes.size());
  EXPECT_EQ(AI::InflateMapImage(maptest::ImageSlot(3), static_cast<uint32_t>(bytes.size()), result), nullptr);
  EXPECT_STREQ(result.message, "image is already inflated");
  EXPECT_EQ(std::memcmp(maptest::ImageSlot(3), inflated.data(), inflated.size()), 0);
  // Host memory has no console address: refused before anything is read.
  EXPECT_EQ(AI::InflateMapImage(bytes.data(), static_cast<uint32_t>(bytes.size()), result), nullptr);
}

TEST(AiMap, StartingInfoPutsTheGridAcrossTheStartGate) {
  std::vector<uint8_t> mp, mpz;
  Build(kFork, &mp, &mpz);
  AI::Map* map = Load(mp);
  ASSERT_NE(map, nullptr);
  AI::StartingInfo info;
  // Slot 0 is on the left of the grid direction (+y), slot 7 on the right.
  const float expected[8] = {8.75f, 6.25f, 3.75f, 1.25f, -1.25f, -3.75f, -6.25f, -8.75f};
  // Eight slots 2.5 apart and centred on the path give (3.5 - slot) * 2.5, so slot 0 is at 8.75
  // and slot 7 at -8.75. Left of +y is negative x, which is why pos.x has the opposite sign to u0.
  for (int slot = 0; slot < 8; ++slot) {
    ASSERT_TRUE(map->getStartingInfo(slot, info));
    EXPECT_EQ(info.map, map);
    EXPECT_EQ(info.segment, map->getStartSegment());
    EXPECT_EQ(info.path, map->getStartPath());
    EXPECT_NEAR(info.u0, expected[slot], 1e-4f) << slot;
    EXPECT_NEAR(info.pos.x, -expected[slot], 1e-4f);
    EXPECT_EQ(info.z, 0.0f);
    EXPECT_EQ(info.s0, 0.0f);
    EXPECT_TRUE(info.dir.Equals(AI::Vector2(0.0f, 1.0f), 1e-6f));
  }
  // 8 and -1 are the first indices beyond either end of the grid.
  EXPECT_FALSE(map->getStartingInfo(8, info));
  EXPECT_FALSE(map->getStartingInfo(-1, info));

  // A slot on the path's start point: u0 is (negative) zero.
  map->startingPositions[0][0] = map->getStartPath()->getStartPos().x;
  map->startingPositions[0][1] = map->getStartPath()->getStartPos().y;
  ASSERT_TRUE(map->getStartingInfo(0, info));
  // Negative zero compares equal to 0.0f, so either sign passes.
  EXPECT_EQ(info.u0, 0.0f);

  // Without a grid record no slot is handed out.
  AiMapWriter::ImageGraph g;
  g.name = "NOGRID";
  g.nodes = {"ainodestart", "ainodefinish"};
  AiMapWriter::ImageSegment s;
  s.name = "s";
  s.to = 1;
  s.paths.push_back(maptest::Polyline({{0, 0}, {0, 10}}));
  g.segments = {s};
  g.hasGrid = false;
  AI::Map* bare = Load(AiMapWriter::WriteMapImage(g), 1);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->numberStartingPositions, 0);
  // Even slot 0 is refused, because the map holds no starting positions.
  EXPECT_FALSE(bare->getStartingInfo(0, info));
}

}  // namespace
