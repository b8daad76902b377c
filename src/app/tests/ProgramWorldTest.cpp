// The program loads its race world from the sample disc: the input script
// of tests/input starts a race at LakeLevel, the load report says what the
// world holds and the stand-in race ends with its results; without the
// course's water archive the load fails, naming it, and the front end
// comes back. The front end's background loads without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// Frames enough for the script's race to end (the stand-in race ends near
// frame 900), and for a failed load to be back in the front end (near frame
// 250).
constexpr int kRaceFrames = 950;
constexpr int kFailedLoadFrames = 300;

std::string StartScript() { return (TestPaths::SourceDir() / "tests" / "input" / "start.txt").string(); }

TestPaths::DemoRun RunRace(int frames, const std::string& disc, const std::string& scratch) {
  return TestPaths::RunProgram(KYR_RIPTYD,
                               "--no-movies --log --frames " + std::to_string(frames) + " --input " + StartScript() +
                                   (disc.empty() ? "" : " --disc " + disc),
                               scratch);
}

TEST(ProgramWorld, StartingARaceLoadsTheLakeAndTheStandInRaceEndsTheSameEachRun) {
  const TestPaths::DemoRun a = RunRace(kRaceFrames, "", "riptyd-lake-a");
  ASSERT_EQ(a.status, 0) << a.err;
  const char* const report =
      "world LakeLevel loaded\n"
      "  water: loaded\n"
      "  players: 6 (1 human)\n"
      "  shots: 5\n"
      "  start: found\n"
      "  finish: found\n";
  EXPECT_NE(a.err.find(report), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("race over: 6 results\n"), std::string::npos) << a.err;
  // The race loader read LAKE's AI maps and built the AI race.
  EXPECT_NE(a.err.find("..file: LAKE.mpz\n  ..sizeAIHeaps = "), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find("no aiMap"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("feAppState = cPostGameState"), std::string::npos) << a.err;
  EXPECT_EQ(a.err.find("riptyd: the world LakeLevel"), std::string::npos) << "no required file missing";

  const TestPaths::DemoRun b = RunRace(kRaceFrames, "", "riptyd-lake-b");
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
