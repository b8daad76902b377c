// The program through the option screens and the records from the title's
// mode menu (tests/input/fe_options.txt): every screen is a picture of its own at
// 640 x 448, and two runs give the same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {
namespace options {

// Fields of the script's screens: the sound options after the changes, the
// game options, the controller options, the records (first course, then the
// race tables of the next), the title again.
constexpr int kSound = 582, kGame = 732, kController = 972, kRecords = 1132, kRaceTables = 1212, kTitle = 1452;
constexpr int kFrames = 1462;

TestPaths::DemoRun RunOptions(const std::string& scratch, const std::string& shots) {
  const std::string script = (TestPaths::SourceDir() / "tests" / "input" / "fe_options.txt").string();
  return TestPaths::RunProgram(KYR_RIPTYD,
                               "--no-movies --log --input " + script + " --frames " + std::to_string(kFrames) +
                                   (shots.empty() ? "" : " --screenshot " + shots),
                               scratch);
}

TEST(ProgramOptions, TheOptionScreensAndRecordsAreScreensOfTheirOwnAndRunTheSameTwice) {
  const int shots[] = {kSound, kGame, kController, kRecords, kRaceTables, kTitle};
  std::string list;
  for (int f : shots) list += (list.empty() ? "" : ",") + std::to_string(f);
  const TestPaths::DemoRun a = RunOptions("riptyd-options-a", list);
  ASSERT_EQ(a.status, 0) << a.err;
  std::vector<std::vector<uint8_t>> pics;
  for (int f : shots) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(a.Frame(f, &rgba, &w, &h)) << f;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
    for (const auto& p : pics) EXPECT_NE(p, rgba) << f;
    pics.push_back(std::move(rgba));
  }
  const TestPaths::DemoRun b = RunOptions("riptyd-options-b", "");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out) << "the same frames";
}

}  // namespace options
}  // namespace
