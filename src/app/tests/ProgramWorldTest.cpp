// The program loads its race world from the sample disc: the drive script
// of tests/input starts a race at LakeLevel, the load report says what the
// world holds, the race is drawn from behind the human craft and the
// stand-in race logs the gates the craft crosses; without the course's water
// archive the load fails, naming it, and the front end comes back. The front
// end's background loads without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// Frames enough for the drive to pass the canal's turbo gate, the start
// line and the open start gate (GO near frame 600), and for a failed load to
// be back in the front end (near frame 250).
constexpr int kRaceFrames = 1100;
constexpr int kFailedLoadFrames = 300;
// The drive's pictures: just after GO (the column of racers ahead), in the
// canal (spray), before the open start gate.
constexpr int kAtGo = 640, kInCanal = 780, kAtGate = 1000;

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

// Pixels of the picture's rows y0..y1 that pass the test.
template <class Test>
int CountPixels(const std::vector<uint8_t>& rgba, int width, int y0, int y1, Test test) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      n += test(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
    }
  return n;
}

TEST(ProgramWorld, ADriveOnTheLakeIsDrawnAndLogsEachCrossingOnceTheSameEachRun) {
  const std::string shots = " --screenshot " + std::to_string(kAtGo) + "," + std::to_string(kInCanal) + "," +
                            std::to_string(kAtGate);
  const TestPaths::DemoRun a = RunRace(kRaceFrames, "", "riptyd-lake-a", "lake-drive.txt", shots);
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
  // One call a gate pass, whatever the frames the gate's test hits; the
  // start and finish lines on every frame that theirs hits.
  EXPECT_EQ(Count(a.err, "ProcessTurboGate player 0\n"), 1u) << a.err;
  EXPECT_EQ(Count(a.err, "ProcessMultiplier player 0\n"), 1u) << a.err;
  EXPECT_GE(Count(a.err, "ProcessFinishLine player 0\n"), 1u) << a.err;
  EXPECT_GE(Count(a.err, "ProcessStartLine player 0\n"), 1u) << a.err;
  EXPECT_EQ(Count(a.err, "player 1\n"), 0u) << "the computer racers wait and cross nothing";

  // Each picture: the sky over the top rows, water below; at the gate the
  // raised red barrier.
  for (const int frame : {kAtGo, kInCanal, kAtGate}) {
    SCOPED_TRACE(frame);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(a.Frame(frame, &rgba, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 448);
    const int sky = CountPixels(rgba, width, 0, 40, [](int r, int g, int b) { return r > 50 && b >= r && b - r < 60; });
    EXPECT_GT(sky, 640 * 41 * 9 / 10) << "sky over the top";
    const int water =
        CountPixels(rgba, width, 260, 447, [](int r, int g, int b) { return b > r + 25 && b > g + 15 && b > 40; });
    EXPECT_GT(water, 640 * 188 / 4) << "water below";
  }
  std::vector<uint8_t> gate;
  int width = 0, height = 0;
  ASSERT_TRUE(a.Frame(kAtGate, &gate, &width, &height));
  EXPECT_GT(CountPixels(gate, width, 100, 224, [](int r, int g, int b) { return r > 60 && r > 2 * g && r > 2 * b; }), 2000)
      << "the open start gate above the water";

  const TestPaths::DemoRun b = RunRace(kRaceFrames, "", "riptyd-lake-b", "lake-drive.txt", shots);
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
