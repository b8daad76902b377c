// Start-up from the command line, headless (no display needed): the devices
// connected, virtual time, the screenshot folder made, the input chosen; and
// the start-up errors (folders the program would write into later are
// checked now).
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
#include "platform/mc/McCard.h"
#include "platform/pad/PadSource.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

// Clears the GIF's GS and resets the vertical blank count before each test, and takes down video
// and the pad source after it, because these are global and would carry over into the next test.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vsync::Reset();
    // Starts with no GS connected, so a test that finds one knows that Start connected it.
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
  // Two levels that do not exist yet, so the start has to create the parent as well.
  o.screenshotDir = (TestPaths::ScratchDir("console_start") / "a" / "b").string();
  // Set to real time first, so that finding virtual time afterwards shows that Start switched it.
  Clock::SetMode(Clock::Mode::Real);
  std::string error;
  ASSERT_TRUE(Console::Start(o, &error)) << error;
  EXPECT_EQ(Gif::Gs(), &Gs::Instance());
  EXPECT_EQ(Clock::GetMode(), Clock::Mode::Virtual);
  EXPECT_EQ(Clock::Cycles(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(o.screenshotDir));
  EXPECT_TRUE(std::filesystem::is_empty(o.screenshotDir)) << "the write check leaves nothing behind";
  o.memcard = (TestPaths::ScratchDir("console_memcard") / "card").string();
  ASSERT_TRUE(Console::OpenMemcard(o, &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(o.memcard) / "slot1")) << "a blank card in slot 1";
  ASSERT_TRUE(Video::GetPresenter());
  EXPECT_FALSE(Video::GetPresenter()->Interactive());
  // Headless without a script: pad 0 plugged in and idle.
  ASSERT_TRUE(Pad::GetSource());
  Pad::Sample pad0 = Pad::GetSource()->Get(0, 0, false);
  EXPECT_TRUE(pad0.connected);
  EXPECT_EQ(pad0.buttons, 0);
}

// Each case breaks one option and looks for its message inside the error.
TEST_F(ConsoleTest, StartErrorsNameTheirCause) {
  auto scratch = TestPaths::ScratchDir("console_start_errors");
  // A plain file, used both where a folder is wanted and as the parent of one that cannot be made.
  std::ofstream(scratch / "f") << "x";
  // "Jump" is no button name, and the message must give the script's file and line.
  std::ofstream(scratch / "bad.txt") << "0 0 Jump\n";
  const std::string file = (scratch / "f").string();
  struct Case {
    std::string screenshotDir, input, memcard, message;
  } cases[] = {
      {file, "", "", "--screenshot-dir: " + file + " is not a folder"},
      {file + "/sub", "", "", "--screenshot-dir: cannot make the folder " + file + "/sub"},
      // a folder that exists but takes no files (even for the superuser)
      {"/proc", "", "", "--screenshot-dir: cannot write into the folder /proc"},
      {"", (scratch / "missing.txt").string(), "", "cannot open"},
      {"", (scratch / "bad.txt").string(), "", "bad.txt:1: unknown button: Jump"},
      {"", "", file, "--memcard: " + file + " is not a folder"},
      {"", "", file + "/card", "--memcard: cannot make the folder " + file + "/card"},
      {"", "", "/proc", "--memcard: cannot write into the folder /proc"},
  };
  for (const Case& c : cases) {
    Options o;
    o.headless = true;
    // Start checks the folder only when there are screenshots, so one is listed along with it.
    if (!c.screenshotDir.empty()) {
      o.screenshots = {1};
      o.screenshotDir = c.screenshotDir;
    }
    o.input = c.input;
    o.memcard = c.memcard;
    std::string error;
    // A case with a memcard value tests OpenMemcard; the others test Start.
    EXPECT_FALSE(c.memcard.empty() ? Console::Start(o, &error) : Console::OpenMemcard(o, &error)) << c.message;
    // A substring search, since the system's own reason may follow the expected text.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The input cases fail after video has opened, so it is closed before the next case.
    Video::Shutdown();
  }
}

// The script removes a card at time 0, and the card library must then report that there is none.
TEST_F(ConsoleTest, ScriptCardLinesReachTheMemoryCard) {
  auto scratch = TestPaths::ScratchDir("console_card_script");
  std::ofstream(scratch / "card.txt") << "0 card 1 remove\n";
  Options o;
  o.headless = true;
  o.input = (scratch / "card.txt").string();
  o.memcard = (scratch / "memcard").string();
  std::string error;
  // Mounted before Start, which reads the script and schedules its card lines.
  ASSERT_TRUE(Console::OpenMemcard(o, &error)) << error;
  ASSERT_TRUE(Console::Start(o, &error)) << error;
  int result = 0;
  // The request only reports that it was accepted; its outcome arrives in result through
  // sceMcSync.
  ASSERT_EQ(sceMcGetInfo(0, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(sceMcSync(0, nullptr, &result), 1);
  EXPECT_EQ(result, kMcNoCard);
  // TearDown does not touch the card, so its schedule and mount are cleared here.
  Host::Mc::Schedule({});
  Host::Mc::Unmount();
}

}  // namespace
