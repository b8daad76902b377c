/*
 * Races computer racers on real course maps and judges each race by the text it prints. The
 * fixture builds LAKE's path and zone maps from their source and writes them to a temporary
 * folder, from which RunRace or the command loads them. Further tests do the same for the other
 * courses, or feed in a cut-off map, injected trouble and lab mode. The checks search the text for
 * names, places and event words or scan its per-second lines, so they depend on the output's
 * format.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "aimapwriter/AiMapWriter.h"
#include "airacesim/RaceSim.h"
#include "platform/mem/Memory.h"

namespace {

// LAKE's maps, written from the course source into a temporary folder.
class RaceSim : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(LAKE_AIMAP_PATH);
    std::stringstream text;
    text << in.rdbuf();
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(AiMapWriter::ParseCourse(text.str(), &course, &error)) << error;
    std::vector<uint8_t> paths, zones;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
    // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to
    // a literal.
    char folder[] = "/tmp/airacesimXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
    Write(dir + "/LAKE.mp", paths);
    Write(dir + "/LAKE.mpz", zones);
    // Halved only after the whole map has been written, so CUT.mp is the first half of a good path
    // map.
    paths.resize(paths.size() / 2);
    Write(dir + "/CUT.mp", paths);
  }
  void TearDown() override {
    for (const char* f : {"/LAKE.mp", "/LAKE.mpz", "/CUT.mp"}) std::remove((dir + f).c_str());
    // rmdir removes only an empty folder, so a test that writes more files has to delete them
    // itself.
    rmdir(dir.c_str());
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The zone map is LAKE's whatever path map is named; a test on another course has to replace
  // zonesPath too.
  AiraceSim::RaceOptions Options(const std::string& map, int ticks) const {
    AiraceSim::RaceOptions o;
    o.mapPath = dir + map;
    o.zonesPath = dir + "/LAKE.mpz";
    o.ticks = ticks;
    o.heap = Host::Mem::MainMemory() + 0x100000;
    o.heapSize = 16 << 20;
    return o;
  }
  static std::string OrderLine(const std::string& text) {
    size_t at = text.find("order:");
    // Returns the order line without its newline. If the text has no such line the result is
    // empty, and the searches made in it then fail.
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
  }
  std::string dir;
};

// The command's standard output and exit status.
std::string RunCommand(const std::string& args, int* status) {
  std::string cmd = std::string(AIRACESIM_PATH) + " " + args;
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  // When the command cannot be started, status keeps the caller's value, which is why callers set
  // it to -1 first. Otherwise it holds what pclose returned, where 0 means a normal exit with
  // status 0.
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  *status = pclose(p);
  return out;
}

TEST_F(RaceSim, RunsTheRaceTheSameWayTwiceAndOrdersEveryRacerOnce) {
  const std::string args =
      "--map " + dir + "/LAKE.mp --zones " + dir + "/LAKE.mpz --humans 1 --racers 5 --ticks 5400";
  int status1 = -1, status2 = -1;
  std::string first = RunCommand(args, &status1);
  std::string second = RunCommand(args, &status2);
  EXPECT_EQ(status1, 0);
  EXPECT_EQ(status2, 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.find("no aiMap"), std::string::npos);
  // Second 180 is the last one, 5400 / 30. Italy has id 5 because the human is 0 as USA, followed
  // by France 1, Sweden 2, Spain 3 and Russia 4.
  EXPECT_NE(first.find(" 180 5 Italy"), std::string::npos);  // a line per racer per second
  std::string order = OrderLine(first);
  for (const char* name : {"USA", "France", "Sweden", "Spain", "Russia", "Italy"}) {
    size_t at = order.find(std::string(" ") + name);
    ASSERT_NE(at, std::string::npos) << name;
    // Searching again from just past the first hit proves that the name stands in the order only
    // once.
    EXPECT_EQ(order.find(std::string(" ") + name, at + 1), std::string::npos) << name;
  }
  // Everyone finishes LAKE within three minutes, places 1 to 6 once each.
  for (const char* place : {"(1)", "(2)", "(3)", "(4)", "(5)", "(6)"}) EXPECT_NE(order.find(place), std::string::npos);
}

// Every computer racer of the text finishes and, until it does, is nearer the
// finish every 10 s.
void ExpectEveryoneFinishesWithoutStalling(const std::string& text) {
  for (const char* name : {"France", "Sweden", "Spain", "Russia", "Italy"}) {
    SCOPED_TRACE(name);
    float last = 1e9f;
    // 0 means that no distance has been kept yet, so the first sample is only stored and not
    // compared.
    int lastSecond = 0;
    bool finished = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      int second = 0, id = 0;
      char who[16] = {}, zone[64] = {};
      float dist = 0.0f;
      // Only lines with all five fields count as a racer's per-second line; events and the final
      // order are skipped. The widths 15 and 63 leave room for the closing null in the two
      // buffers.
      if (std::sscanf(line.c_str(), "%d %d %15s %63s dist %f", &second, &id, who, zone, &dist) != 5) continue;
      if (std::string(who) != name || second % 10 != 0) continue;
      // Tested before the distance is compared, so the samples end at the finish. As only every
      // tenth second is looked at, a racer finishing at 97 s is noticed at 100 s.
      if (line.find("finished") != std::string::npos) {
        finished = true;
        break;
      }
      if (lastSecond > 0) {
        // An EXPECT, so the scan goes on and every 10 s stretch without progress is reported.
        EXPECT_LT(dist, last) << "stalled between " << lastSecond << " and " << second << " s";
      }
      last = dist;
      lastSecond = second;
    }
    EXPECT_TRUE(finished);
    // The finish must also appear as an event of its own, apart from the per-second lines.
    EXPECT_NE(text.find(std::string(" ") + name + " finished"), std::string::npos);
  }
}

TEST_F(RaceSim, EveryDifficultyFinishesWithoutStalling) {
  for (const char* difficulty : {"Easy", "Medium", "Difficult"}) {
    SCOPED_TRACE(difficulty);
    // 3600 ticks give the racers 120 s to finish.
    AiraceSim::RaceOptions o = Options("/LAKE.mp", 3600);
    o.difficulty = difficulty;
    std::string text, error;
    ASSERT_TRUE(AiraceSim::RunRace(o, &text, &error)) << error;
    ExpectEveryoneFinishesWithoutStalling(text);
    EXPECT_NE(text.find("branch"), std::string::npos);
    EXPECT_NE(text.find("stitch"), std::string::npos);
    for (const char* place : {"place 1 ", "place 6 "}) EXPECT_NE(text.find(place), std::string::npos);
    // Estimated times are printed for racers still running, so their absence shows that everyone
    // finished, the human ghost included.
    EXPECT_EQ(text.find("(estimated)"), std::string::npos);
  }
}

// A course's AI map source (assets/ai/NAME.aimap), parsed.
bool ParseCourseSource(const char* name, AiMapWriter::Course* course, std::string* error) {
  std::ifstream in(std::string(AI_SOURCE_DIR) + "/" + name + ".aimap");
  std::stringstream source;
  source << in.rdbuf();
  return AiMapWriter::ParseCourse(source.str(), course, error);
}

// Every course of the disc (each AI map source in assets/ai): five computer
// racers run it to the finish at each difficulty, none stalling; on a map
// with a shortcut some racer takes it.
TEST_F(RaceSim, EveryCoursesMapIsRunToTheFinishAtEveryDifficulty) {
  for (const char* name : {"LAKE", "SWAMP", "CANYON", "JUNGLE", "ARCTIC", "HAWAII", "ATLANTIS", "CITY"}) {
    SCOPED_TRACE(name);
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(ParseCourseSource(name, &course, &error)) << error;
    std::vector<uint8_t> paths, zones;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &paths, &zones, &error)) << error;
    Write(dir + "/course.mp", paths);
    Write(dir + "/course.mpz", zones);
    // Holds the name of the course's last shortcut segment, and stays empty when it has none.
    std::string shortcut;
    for (const AiMapWriter::SourceSegment& s : course.segments)
      if (s.shortcut) shortcut = s.name;
    // Declared outside the difficulty loop: one racer taking the shortcut at one difficulty is
    // enough for the course.
    bool shortcutTaken = false;
    for (const char* difficulty : {"Easy", "Medium", "Difficult"}) {
      SCOPED_TRACE(difficulty);
      AiraceSim::RaceOptions o = Options("/course.mp", 3600);
      // Options has filled in LAKE's zones; the path map and the zone map must belong to the same
      // course.
      o.zonesPath = dir + "/course.mpz";
      o.difficulty = difficulty;
      std::string text;
      ASSERT_TRUE(AiraceSim::RunRace(o, &text, &error)) << error;
      ExpectEveryoneFinishesWithoutStalling(text);
      EXPECT_EQ(text.find("(estimated)"), std::string::npos);
      shortcutTaken |= !shortcut.empty() && text.find("branch " + shortcut) != std::string::npos;
    }
    // On a course without a shortcut the flag cannot be set, so both sides are false and the check
    // holds.
    EXPECT_EQ(shortcutTaken, !shortcut.empty());
    // Removed here because TearDown knows only the LAKE and CUT files and its rmdir needs an empty
    // folder.
    std::remove((dir + "/course.mp").c_str());
    std::remove((dir + "/course.mpz").c_str());
  }
}

// A human craft reset in the race (Select, out of bounds) is put back at
// the pylon behind it in its segment or the segments before; where a course
// has none it goes back to its starting slot on the grid, behind the finish
// line of a course that ends where it starts. Every segment of every course
// has pylons, each on its line (at one of its points) facing along it.
TEST(CourseMaps, EverySegmentHasResetPylonsOnItsLine) {
  for (const char* name : {"LAKE", "SWAMP", "CANYON", "JUNGLE", "ARCTIC", "HAWAII", "ATLANTIS", "CITY"}) {
    SCOPED_TRACE(name);
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(ParseCourseSource(name, &course, &error)) << error;
    for (const AiMapWriter::SourceSegment& s : course.segments) {
      SCOPED_TRACE(s.name);
      EXPECT_FALSE(s.pylons.empty());
      // An ASSERT, since paths[0] is read below and must exist.
      ASSERT_FALSE(s.paths.empty());
      for (const AI::Pylon& p : s.pylons) {
        // Starts far above the limit, so a path without points fails the distance check.
        float nearest = 1e30f;
        for (const AiMapWriter::SourcePoint& q : s.paths[0].points)
          nearest = std::min(nearest, std::hypot(q.x - p.pos.x, q.y - p.pos.y));
        // Measured to the path's points and not to the stretches between them, so a pylon halfway
        // between two distant points would fail.
        EXPECT_LT(nearest, 0.5f) << "pylon at " << p.pos.x << ", " << p.pos.y;
        // The direction must have length 1, within a hundredth.
        EXPECT_NEAR(std::hypot(p.dir.x, p.dir.y), 1.0f, 0.01f);
      }
    }
  }
}

TEST_F(RaceSim, PassingAvoidanceAndInjectedTroubleStillFinish) {
  AiraceSim::RaceOptions o = Options("/LAKE.mp", 3600);
  o.pass = o.avoid = true;
  std::string error;
  // With one human, id 3 is Spain and id 4 is Russia. Spain sinks 30 s after the start, and Russia
  // is held from 40 s to just past 43 s.
  ASSERT_TRUE(AiraceSim::ParseInjections("sink:3@900,collide:4@1200-1300", &o.injections, &error)) << error;
  std::string text;
  ASSERT_TRUE(AiraceSim::RunRace(o, &text, &error)) << error;
  // The stall check applies here too: both racers must recover fast enough to be nearer the finish
  // at each 10 s sample.
  ExpectEveryoneFinishesWithoutStalling(text);
  EXPECT_NE(text.find("Spain sinking"), std::string::npos);
  EXPECT_NE(text.find("Russia stuck: spring cut"), std::string::npos);
  EXPECT_NE(text.find("Russia put back on the course"), std::string::npos);
}

TEST_F(RaceSim, InjectionsAndLabModeByName) {
  std::vector<AiraceSim::Injection> in;
  std::string error;
  EXPECT_TRUE(AiraceSim::ParseInjections("sink:3@900,collide:4@1200-1300,trick:1@5", &in, &error)) << error;
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(in[1].kind, AiraceSim::Injection::kPinned);
  EXPECT_EQ(in[1].craft, 4);
  EXPECT_EQ(in[1].tick, 1200);
  // Both ends of a range count: 1300 - 1200 + 1 = 101 ticks.
  EXPECT_EQ(in[1].ticks, 101);
  // In turn: no id, no tick, an unknown kind, an id above 7, a range running backwards and text
  // left over after the tick.
  for (const char* bad : {"sink", "sink:3", "melt:3@5", "sink:9@5", "collide:4@1300-1200", "sink:3@5x"}) {
    std::vector<AiraceSim::Injection> none;
    EXPECT_FALSE(AiraceSim::ParseInjections(bad, &none, &error)) << bad;
  }
  AiraceSim::RaceOptions o = Options("/LAKE.mp", 60);
  // Filled in directly as tick, craft, kind and length. Craft 0 is the human's ghost, which takes
  // no craft events, so it is RunRace that refuses this one.
  o.injections = {{10, 0, AiraceSim::Injection::kSinking, 5}};  // the human
  std::string text;
  EXPECT_FALSE(AiraceSim::RunRace(o, &text, &error));
  // Without this the refused event would still be in the options and the lab run would fail as
  // well.
  o.injections.clear();
  o.lab = "France";
  ASSERT_TRUE(AiraceSim::RunRace(o, &text, &error)) << error;
  EXPECT_NE(text.find("F ("), std::string::npos);
  EXPECT_NE(text.find("PrimTarget{"), std::string::npos);
  EXPECT_NE(text.find(" F v("), std::string::npos);
  EXPECT_EQ(text.find(" S v("), std::string::npos);  // Sweden is not in the lab
  // A lab name that matches no racer makes the run fail instead of being ignored.
  o.lab = "Nobody";
  EXPECT_FALSE(AiraceSim::RunRace(o, &text, &error));
}

TEST_F(RaceSim, ADamagedMapIsNamedAndLeavesTheComputerRacersStill) {
  std::string text, error;
  // The run succeeds even though the map is unusable; the damage shows only in the text.
  ASSERT_TRUE(AiraceSim::RunRace(Options("/CUT.mp", 300), &text, &error)) << error;
  EXPECT_NE(text.find("no aiMap: mapName=" + dir + "/CUT.mp"), std::string::npos);
  // Second 10 is the last of the 300 ticks: France, id 1, still gets its line although it is not
  // active.
  EXPECT_NE(text.find(" 10 1 France"), std::string::npos);
  EXPECT_NE(text.find("radar 0/0/0"), std::string::npos);
}

}  // namespace
