// The program loads its race world from the sample disc and plays a race
// on it: the race script of tests/input starts a race at LakeLevel against
// five computer racers, the load report says what the world holds, the race
// is drawn from behind the human craft, every racer finishes once with its
// time, the results list the times and trick scores, and two runs are the
// same; without the course's water archive the load fails, naming it, and
// the front end comes back. The front end's background loads without a
// fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// Frames enough for the race to end (the human, who sets off a second after
// "GO!", finishes sixth and last in 0:48) and the results to show, and for a failed load to be back
// in the front end (near frame 670). The intro's check of the memory card
// takes the first 160 fields.
// The way from the title to the loading screen (Start, the mode, race-type
// and players menus, the rider select with its select animation cut short,
// the craft and track selects) takes 500.
constexpr int kIntroCardCheckFields = 160;
constexpr int kFrontEndPathFields = 500;
constexpr int kRaceFrames = 4804 + kIntroCardCheckFields + kFrontEndPathFields;
constexpr int kFailedLoadFrames = 300 + kIntroCardCheckFields + kFrontEndPathFields;
// The race's pictures: just after "GO!" (the human craft waiting on the
// grid under the start banner, the computer racers setting off), on the east
// bank by its ramp, the finish taunt after the race, the results.
constexpr int kAtStart = 812 + kIntroCardCheckFields + kFrontEndPathFields,
              kOnEastBank = 1880 + kIntroCardCheckFields + kFrontEndPathFields,
              kFinishTaunt = 4224 + kIntroCardCheckFields + kFrontEndPathFields,
              kResults = 4464 + kIntroCardCheckFields + kFrontEndPathFields;

std::string Script(const char* name) { return (TestPaths::SourceDir() / "tests" / "input" / name).string(); }

TestPaths::DemoRun RunRace(int frames, const std::string& disc, const std::string& scratch,
                           const char* script = "start.txt", const std::string& extra = "") {
  return TestPaths::RunProgram(KYR_RIPTYD,
                               "--no-movies --log --frames " + std::to_string(frames) + " --input " + Script(script) +
                                   (disc.empty() ? "" : " --disc " + disc) + extra,
                               scratch);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Pixels of the picture's rows y0..y1 (columns x0..x1, all by default) that
// pass the test.
template <class Test>
int CountPixels(const std::vector<uint8_t>& rgba, int width, int y0, int y1, Test test, int x0 = 0, int x1 = -1) {
  return TestPaths::CountPixels(rgba, width, x0, y0, x1 < 0 ? width - 1 : x1, y1, test);
}

// The lines of the log that begin with prefix, in order.
std::vector<std::string> Lines(const std::string& log, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    if (at == 0 || log[at - 1] == '\n') lines.push_back(log.substr(at, log.find('\n', at) - at));
  return lines;
}

TEST(ProgramWorld, ALakeRaceAgainstFiveComputerRacersIsPlayedToItsResultsTheSameEachRun) {
  const std::string shots = " --screenshot " + std::to_string(kAtStart) + "," + std::to_string(kOnEastBank) + "," +
                            std::to_string(kFinishTaunt) + "," +
                            std::to_string(kResults);
  const TestPaths::DemoRun a = RunRace(kRaceFrames, "", "riptyd-lake-a", "lake_race.txt", shots);
  ASSERT_EQ(a.status, 0) << a.err;
  const char* const report =
      "world LakeLevel loaded\n"
      "  water: loaded\n"
      "  players: 6 (1 human)\n"
      "  shots: 5\n"
      "  start: found\n"
      "  finish: found\n";
  EXPECT_NE(a.err.find(report), std::string::npos) << a.err;
  // The race loader read LAKE's AI maps and built the AI race.
  EXPECT_NE(a.err.find("..file: LAKE.mpz\n  ..sizeAIHeaps = "), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find("no aiMap"), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find("riptyd: the world LakeLevel"), std::string::npos) << "no required file missing";

  // Every racer finishes once, the human (player 0) among them, each with
  // its time; then the results of all six and the race's end.
  const std::vector<std::string> finishes = Lines(a.err, "finish: player ");
  ASSERT_EQ(finishes.size(), 6u) << a.err;
  for (int id = 0; id < 6; ++id)
    EXPECT_EQ(Count(a.err, "finish: player " + std::to_string(id) + " ("), 1u) << "player " << id;
  for (const std::string& line : finishes) EXPECT_NE(line.find(" 0:"), std::string::npos) << "within a minute: " << line;
  EXPECT_EQ(Count(a.err, "finish: player 0 (USA) 0:4"), 1u) << "the human finishes in the forties";
  const std::vector<std::string> results = Lines(a.err, "result: player ");
  ASSERT_EQ(results.size(), 6u) << a.err;
  EXPECT_EQ(results[0].find("result: player 0 (USA) 0:4"), 0u) << results[0];
  for (size_t i = 1; i < results.size(); ++i)
    EXPECT_EQ(results[i].find(" score 0"), std::string::npos) << "a computer racer's trick score: " << results[i];
  const size_t over = a.err.find("\nrace over\n");
  ASSERT_NE(over, std::string::npos);
  EXPECT_GT(over, a.err.rfind("result: player "));
  EXPECT_NE(a.err.find("feAppState = cPostGameState", over), std::string::npos);

  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  auto water = [](int r, int g, int b) { return b > r + 25 && b > g + 15 && b > 40; };
  // Blue sky or white cloud, bright: not the dull grey of an untextured dome.
  auto sky = [](int r, int g, int b) { return r > 50 && b >= r && b >= g && b > 140; };
  // The start and the east bank: water below, the human craft (dark grey) in
  // the middle of the bottom rows, larger at rest on the grid than under way
  // (on the east bank seen half from the side, turning);
  // on the east bank sky over the top (at the start the banner hangs there).
  for (const int frame : {kAtStart, kOnEastBank}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(a.Frame(frame, &rgba, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 448);
    if (frame == kOnEastBank) {
      EXPECT_GT(CountPixels(rgba, width, 0, 40, sky), 640 * 41 * 9 / 10) << "sky over the top";
    }
    EXPECT_GT(CountPixels(rgba, width, 300, 447, water, 0, 200), 201 * 148 / 3) << "water left of the craft";
    EXPECT_GT(CountPixels(rgba, width, 330, 447, [](int r, int g, int b) { return r < 110 && std::abs(r - b) < 20 && std::abs(r - g) < 20; },
                          260, 380), 121 * 118 / (frame == kAtStart ? 2 : 5))
        << "the craft from behind";
  }
  // The finish taunt: the human's rider on the bank's grass by the finish
  // line, its head above the screen's panel.
  ASSERT_TRUE(a.Frame(kFinishTaunt, &rgba, &width, &height));
  EXPECT_GT(CountPixels(rgba, width, 310, 447, [](int r, int g, int b) { return g > r + 20 && g > b + 20; }),
            640 * 138 * 9 / 10)
      << "the bank";
  EXPECT_GT(CountPixels(rgba, width, 158, 176, [](int r, int g, int b) { return r < 70 && g < 70 && b < 90; }, 300, 340),
            100)
      << "the rider's head";
  // The results: the panel with the finish order's times and the trick
  // scores; the human, sixth, is not among the five rows shown, so no row is
  // highlighted.
  ASSERT_TRUE(a.Frame(kResults, &rgba, &width, &height));
  EXPECT_EQ(CountPixels(rgba, width, 139, 246, [](int r, int g, int b) { return r > 180 && g > 120 && b < 80; }), 0)
      << "no highlighted row";
  EXPECT_GT(CountPixels(rgba, width, 140, 245, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }), 700)
      << "the other rows' white text";

  const TestPaths::DemoRun b = RunRace(kRaceFrames, "", "riptyd-lake-b", "lake_race.txt", shots);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out) << "the same frames";
  EXPECT_EQ(a.err, b.err) << "the same log";
}

// The front end's background, the harbour of the sample disc, loads each
// time the front end is entered: its water, its ten dock shots, the eight
// presentation riders on the quay and the three presentation craft.
TEST(ProgramWorld, TheFrontEndsBackgroundLoadsWithItsPresentationRidersAndCraft) {
  const TestPaths::DemoRun run =
      TestPaths::RunProgram(KYR_RIPTYD, "--no-movies --log --frames " + std::to_string(kFailedLoadFrames), "riptyd-fe");
  ASSERT_EQ(run.status, 0) << run.err;
  const char* const report =
      "world FrontEndLevel loaded\n"
      "  water: loaded\n"
      "  players: 0 (0 human)\n"
      "  shots: 10\n"
      "  start: none\n"
      "  finish: none\n"
      "  presentation: 8 riders, 3 craft\n";
  EXPECT_NE(run.err.find(report), std::string::npos) << run.err;
  for (const char* fault : {"could not be loaded", "riptyd: the world FrontEndLevel", "LabWorldLoader::Load() failed",
                            "<< err", "<< error"})
    EXPECT_EQ(run.err.find(fault), std::string::npos) << fault;
}

TEST(ProgramWorld, WithoutTheLakesWaterArchiveTheLoadFailsNamingItAndTheFrontEndReturns) {
  namespace fs = std::filesystem;
  const fs::path disc = TestPaths::ScratchDir("riptyd-no-water");
  fs::copy(KYR_SAMPLE_DISC, disc, fs::copy_options::recursive);
  const fs::path water = disc / "RIPTYD" / "GOBS" / "LEVELS" / "LAKE" / "LAKEE.GOB";
  ASSERT_TRUE(fs::remove(water)) << "the easy difficulty's water archive of the sample disc";

  const TestPaths::DemoRun run = RunRace(kFailedLoadFrames, disc.string(), "riptyd-no-water-run");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string named = "riptyd: the world LakeLevel needs the file \\Gobs\\Levels\\LAKE\\LAKEE.GOB (cdrom0:";
  const size_t at = run.err.find(named);
  ASSERT_NE(at, std::string::npos) << run.err;
  const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
  EXPECT_NE(line.find((disc / "RIPTYD").string()), std::string::npos) << "the host file: " << line;
  EXPECT_NE(line.find("which cannot be read"), std::string::npos) << line;
  EXPECT_NE(run.err.find("riptyd: the world of level LakeLevel could not be loaded; back to the front end"),
            std::string::npos);
  EXPECT_EQ(run.err.find("world LakeLevel loaded"), std::string::npos);
  EXPECT_EQ(run.err.find("race over"), std::string::npos);
  const size_t failed = run.err.find("WorldLoader::Load() failed (world)!:  ABORT");
  ASSERT_NE(failed, std::string::npos);
  EXPECT_NE(run.err.find("feAppState = cFrontEndState", failed), std::string::npos) << "the front end returns";
}

}  // namespace
