/*
 * Checks what the log hands to its output, piece by piece, and how the shared log takes over
 * another log's settings; a recording output keeps the pieces so that they can be compared.
 */
#include <string>
#include <vector>

#include "game/ai/tests/AiTestKit.h"

namespace {

using aitest::RecordingOut;

TEST(LogTest, LinesAreIndentedAndWrittenInPieces) {
  RecordingOut out;
  ZAI::Log log(&out, 4);
  log("%s", "Arena");
  EXPECT_EQ(out.pieces, (std::vector<std::string>{" ", " ", " ", " ", "Arena", "\n"}));
  out.pieces.clear();
  log.pr("%s", "Arena");
  EXPECT_EQ(out.pieces, std::vector<std::string>{"Arena"});
  out.pieces.clear();
  log.newline(0);
  EXPECT_TRUE(out.pieces.empty());
  log.newline(2);
  log.indent();
  EXPECT_EQ(out.text(), "\n\n    ");
}

TEST(LogTest, WithoutAnOutputEveryCallIsDropped) {
  ZAI::Log log;
  log.currentIndent = 3;
  log("%d", 1);
  log.pr("x");
  log.newline(3);
  log.indent();
  EXPECT_EQ(log.logOut, nullptr);
}

TEST(LogTest, LongTextsAreCutTo999Characters) {
  RecordingOut out;
  ZAI::Log log(&out);
  std::string longText(1500, 'a');
  log.pr("%s", longText.c_str());
  // One piece, so the excess is dropped and not sent on in a second write.
  ASSERT_EQ(out.pieces.size(), 1u);
  EXPECT_EQ(out.pieces[0].size(), 999u);
}

TEST(LogTest, SetLogCopiesOutputAndIndentIntoTheSharedLog) {
  RecordingOut out;
  ZAI::Log mine(&out, 2);
  ZAI::Unit::setLog(mine);
  ZAI::Unit::log("%s", "x");
  EXPECT_EQ(out.text(), "  x\n");
  mine.logOut = nullptr;  // a copy: the shared log keeps its own reference
  EXPECT_EQ(ZAI::Log::none.logOut, &out);
  // Empties the shared log, which still points at out, before out goes out of scope.
  ZAI::Log::none = ZAI::Log();
}

TEST(LogTest, PauseCounts) {
  // The count is shared, so the test compares the difference and not an absolute value.
  int before = ZAI::pause.count;
  ZAI::pause();
  ZAI::pause();
  EXPECT_EQ(ZAI::pause.count, before + 2);
}

}  // namespace
