// Start-up from the command line, headless (no display needed): the devices
// connected, virtual time, the screenshot folder made, the input chosen; and
// the start-up errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/console/Console.h"
#include "platform/gif/Gif.h"
#include "platform/gs/Gs.h"
#include "platform/gs/Vsync.h"
#include "platform/host/options/Options.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/PadSource.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vsync::Reset();
    Gif::SetGs(nullptr);
  }
  void TearDown() override {
    Video::Shutdown();
    Pad::SetSource(nullptr);
    Gif::SetGs(nullptr);
  }
};

TEST_F(ConsoleTest, HeadlessStart) {
  Options o;
  o.headless = true;
  o.screenshots = {5};
  o.screenshotDir = (TestPaths::ScratchDir("console_start") / "a" / "b").string();
  Clock::SetMode(Clock::Mode::Real);
  std::string error;
  ASSERT_TRUE(Console::Start(o, &error)) << error;
  EXPECT_EQ(Gif::Gs(), &Gs::Instance());
  EXPECT_EQ(Clock::GetMode(), Clock::Mode::Virtual);
  EXPECT_EQ(Clock::Cycles(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(o.screenshotDir));
  ASSERT_TRUE(Video::GetPresenter());
  EXPECT_FALSE(Video::GetPresenter()->Interactive());
  // Headless without a script: pad 0 plugged in and idle.
  ASSERT_TRUE(Pad::GetSource());
  Pad::Sample pad0 = Pad::GetSource()->Get(0, 0, false);
  EXPECT_TRUE(pad0.connected);
  EXPECT_EQ(pad0.buttons, 0);
}

TEST_F(ConsoleTest, StartErrorsNameTheirCause) {
  auto scratch = TestPaths::ScratchDir("console_start_errors");
  std::ofstream(scratch / "f") << "x";
  std::ofstream(scratch / "bad.txt") << "0 0 Jump\n";
  struct Case {
    std::string screenshotDir, input, message;
  } cases[] = {
      {(scratch / "f").string(), "", "--screenshot-dir"},
      {"", (scratch / "missing.txt").string(), "cannot open"},
      {"", (scratch / "bad.txt").string(), "bad.txt:1: unknown button: Jump"},
  };
  for (const Case& c : cases) {
    Options o;
    o.headless = true;
    if (!c.screenshotDir.empty()) {
      o.screenshots = {1};
      o.screenshotDir = c.screenshotDir;
    }
    o.input = c.input;
    std::string error;
    EXPECT_FALSE(Console::Start(o, &error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    Video::Shutdown();
  }
}

}  // namespace
