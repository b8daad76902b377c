/*
 * Runs the AI drill inside the test process and as the airacesim command, and checks the text it
 * returns. Equal options must give equal text, and the closing CRC line must match everything
 * before it. Most checks split the text into lines and count those containing a phrase, so a
 * change to the wording or layout of the drill's output shows up here. The command's output is
 * compared whole with an in-process run of the same length.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "airacesim/Drill.h"
#include "platform/mem/Memory.h"
#include "toolio/ToolIo.h"

namespace {

// Uses the same offset and size as the command, so both run the drill in an equal block.
AiraceSim::DrillOptions Options(int ticks) {
  AiraceSim::DrillOptions o;
  o.ticks = ticks;
  o.heap = Host::Mem::MainMemory() + 0x100000;
  o.heapSize = 16 << 20;
  return o;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts lines, not occurrences, and matches anywhere in a line: "tick 1" would also match "tick
// 10".
int Count(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const std::string& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

TEST(Drill, Crc32OfTheCheckString) {
  // 0xCBF43926 is the published check value of the common CRC-32 for these nine digits.
  EXPECT_EQ(ToolIo::Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(ToolIo::Crc32(0, "", 0), 0u);
  // Continued over two pieces: the same as over the whole.
  EXPECT_EQ(ToolIo::Crc32(ToolIo::Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

TEST(Drill, RunsTheThreeTreesToTheirEndTheSameWayTwice) {
  std::string first, second, error;
  ASSERT_TRUE(AiraceSim::RunDrill(Options(900), &first, &error)) << error;
  ASSERT_TRUE(AiraceSim::RunDrill(Options(900), &second, &error)) << error;
  EXPECT_EQ(first, second);

  const std::vector<std::string> lines = Lines(first);
  ASSERT_FALSE(lines.empty());
  // The last line is the CRC of everything before it.
  const std::string body = first.substr(0, first.size() - lines.back().size() - 1);
  // The body above ends with the newline before the CRC line; the extra 1 taken off is the CRC
  // line's own newline.
  char crc[32];
  std::snprintf(crc, sizeof crc, "crc32 %08X", ToolIo::Crc32(0, body.data(), body.size()));
  EXPECT_EQ(lines.back(), crc);

  // The traced first ticks: each root, its spray and the units it steps.
  EXPECT_EQ(lines[4], "tick 0");
  EXPECT_EQ(lines[5], "  USAMedium:  Drill");
  EXPECT_EQ(lines[6], "    Accelerate");
  EXPECT_EQ(Count(lines, "  SwedenDifficult:  Drill"), 2);
  // As this is a substring match, a count of 1 also shows that none of the ticks 10 to 19 is
  // traced.
  EXPECT_EQ(Count(lines, "tick 1"), 1);
  EXPECT_EQ(Count(lines, "    Chase"), 0);  // the first ticks still accelerate

  // A line per craft per second, every tree finished by the end.
  EXPECT_EQ(Count(lines, "s USAMedium "), 30);
  // 900 ticks at 30 a second make 30 lines for each craft.
  EXPECT_EQ(Count(lines, "s SwedenDifficult "), 30);
  EXPECT_EQ(Count(lines, "s JapanEasy "), 30);
  const size_t n = lines.size();
  // Indices n - 4 to n - 2 are the three lines just above the CRC line, one per craft for the last
  // second.
  for (size_t i = n - 4; i < n - 1; ++i) EXPECT_NE(lines[i].find(" 30s "), std::string::npos) << lines[i];
  for (size_t i = n - 4; i < n - 1; ++i) EXPECT_NE(lines[i].find("_true_"), std::string::npos) << lines[i];

  // The injected events reach the AI's side.
  EXPECT_EQ(Count(lines, "SwedenDifficult: in the air"), 1);
  EXPECT_EQ(Count(lines, "SwedenDifficult: back on the water"), 1);
  EXPECT_EQ(Count(lines, "JapanEasy: sinking, craft reset"), 1);
  EXPECT_EQ(Count(lines, "USAMedium: trick failed"), 1);
}

TEST(Drill, RefusesAMissingOrSmallBlock) {
  std::string text, error;
  AiraceSim::DrillOptions none = Options(10);
  none.heap = nullptr;
  EXPECT_FALSE(AiraceSim::RunDrill(none, &text, &error));
  EXPECT_NE(error.find("at least"), std::string::npos) << error;
  AiraceSim::DrillOptions small = Options(10);
  small.heapSize = 4096;
  EXPECT_FALSE(AiraceSim::RunDrill(small, &text, &error));
  // Checked after both refusals, so neither of them may leave any text behind.
  EXPECT_TRUE(text.empty());
}

TEST(Drill, ShortRunsAreAPrefixOfTheirEvents) {
  std::string shortRun, error;
  ASSERT_TRUE(AiraceSim::RunDrill(Options(60), &shortRun, &error)) << error;
  const std::vector<std::string> lines = Lines(shortRun);
  // 60 ticks are two seconds, hence two lines.
  EXPECT_EQ(Count(lines, "s USAMedium "), 2);
  EXPECT_EQ(lines.back().rfind("crc32 ", 0), 0u);
}

struct CommandRun {
  int status = -1;
  std::string out;
};

// The status stays -1 when the command cannot be started or does not exit normally. Standard error
// is dropped, so out can be compared with the drill's text byte for byte.
CommandRun Command(const std::string& args) {
  CommandRun r;
  const std::string cmd = std::string(AIRACESIM_PATH) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  // Reads until the pipe is empty before pclose waits, because the drill's output may be larger
  // than a pipe can hold.
  for (size_t got; (got = fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), got);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Drill, TheCommandPrintsTheDrill) {
  std::string expected, error;
  ASSERT_TRUE(AiraceSim::RunDrill(Options(900), &expected, &error)) << error;
  const CommandRun run = Command("--drill --ticks 900");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

}  // namespace
