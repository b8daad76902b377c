// The craft sandbox run as a user runs it: every phase meets its mark, and
// two runs print the same lines (the same trajectory).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TestPaths.h"

namespace {

struct SandboxRun {
  int status = -1;
  std::string out;
};

SandboxRun RunSandbox(const std::string& args, const std::string& scratch) {
  const auto dir = TestPaths::ScratchDir(scratch);
  const auto program = TestPaths::BinaryDir() / "tools/craftsandbox/craftsandbox";
  const std::string cmd = program.string() + " " + args + " > " + (dir / "out.txt").string() + " 2>&1";
  const int raw = std::system(cmd.c_str());
  SandboxRun r;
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
  const std::string lines = "\n" + a.out;
  for (const char* phase : {"rest", "throttle", "turn", "wall", "ramp", "roll", "landing", "spray"})
    EXPECT_NE(lines.find(std::string("\n") + phase + " "), lines.npos) << phase << "\n" << a.out;
  EXPECT_NE(a.out.find("trajectory crc32 "), a.out.npos);
}

TEST(CraftSandbox, BadUsageIsRefused) {
  EXPECT_EQ(RunSandbox("--cpu 9", "craftsandbox-bad").status, 2);
  EXPECT_EQ(RunSandbox("--bogus", "craftsandbox-bogus").status, 2);
}

}  // namespace
