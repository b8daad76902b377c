// The craft sandbox run as a user runs it: every phase meets its mark, two
// runs print the same lines (the same trajectory), and the drawn run shows
// the craft and its spray on the water.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

struct SandboxRun {
  int status = -1;
  std::string out;
};

// Sends output and errors to one file, so a failure message shows both. Each caller passes its own
// scratch name, so runs do not share an out.txt.
SandboxRun RunSandbox(const std::string& args, const std::string& scratch) {
  const auto dir = TestPaths::ScratchDir(scratch);
  const auto program = TestPaths::BinaryDir() / "tools/craftsandbox/craftsandbox";
  const std::string cmd = program.string() + " " + args + " > " + (dir / "out.txt").string() + " 2>&1";
  const int raw = std::system(cmd.c_str());
  SandboxRun r;
  // A signal or a shell that did not start gives -1, which no test takes for an exit status.
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(dir / "out.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  r.out = ss.str();
  return r;
}

TEST(CraftSandbox, EveryPhaseMeetsItsMarkTheSameEachRun) {
  const SandboxRun a = RunSandbox("", "craftsandbox-a");
  const SandboxRun b = RunSandbox("", "craftsandbox-b");
  EXPECT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  // The added newline lets the first line match too, so a phase name is found only where a line
  // begins.
  const std::string lines = "\n" + a.out;
  for (const char* phase : {"rest", "throttle", "turn", "wall", "ramp", "roll", "landing", "spray"})
    EXPECT_NE(lines.find(std::string("\n") + phase + " "), lines.npos) << phase << "\n" << a.out;
  EXPECT_NE(a.out.find("trajectory crc32 "), a.out.npos);
}

TEST(CraftSandbox, TheDrawnRunShowsTheCraftAndItsSpray) {
  // Field 300 is game frame 150: at full throttle, spraying.
  const auto r = TestPaths::RunProgram(TestPaths::BinaryDir() / "tools/craftsandbox/craftsandbox",
                                       "--frames 301 --screenshot 300", "craftsandbox-drawn");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("frame 300 crc32 "), r.out.npos);
  EXPECT_NE(r.out.find("trajectory crc32 "), r.out.npos);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r.Frame(300, &px, &w, &h));
  int water = 0, hull = 0, spray = 0;
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* p = &px[size_t(i) * 4];
    // The limits follow the colours drawn: the sea texture has red up to 50 and blue from 110, the
    // human hull is 255, 200, 40 and the spray 240, 248, 255. A CPU craft's hull, with green 60,
    // is not counted.
    if (p[2] > p[0] + 40 && p[2] > 90 && p[0] < 90) ++water;
    if (p[0] > 200 && p[1] > 140 && p[2] < 100) ++hull;
    if (p[0] > 215 && p[1] > 225 && p[2] > 235) ++spray;
  }
  EXPECT_GT(water, w * h / 3);
  EXPECT_GT(hull, 10);
  EXPECT_GT(spray, 5);
}

TEST(CraftSandbox, BadUsageIsRefused) {
  EXPECT_EQ(RunSandbox("--cpu 9", "craftsandbox-bad").status, 2);
  // An unknown option goes to the host console, so this refusal comes from its start and not from
  // main.
  EXPECT_EQ(RunSandbox("--bogus", "craftsandbox-bogus").status, 2);
}

}  // namespace
