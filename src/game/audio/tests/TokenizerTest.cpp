// The tokenizer's readers over buffers that are not terminated, long
// tokens, and the file-name trimming.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/audio/Tokenizer.h"

namespace audio_test {

TEST(Tokenizer, NumbersAndTokensStopAtWhiteSpaceAndTheBuffersEnd) {
  const std::string text = "  12\t-3.5\r\nword 7";
  // The buffer ends inside "7"'s successor: read only max characters.
  const int max = int(text.size());
  int i = 0;
  EXPECT_EQ(GetNextInt(text.data(), i, max), 12);
  EXPECT_FLOAT_EQ(GetNextFloat(text.data(), i, max), -3.5f);
  char token[8];
  EXPECT_EQ(getNextToken(text.data(), i, max, token, sizeof token), 1);
  EXPECT_STREQ(token, "word");
  EXPECT_EQ(GetNextInt(text.data(), i, max), 7);
  EXPECT_EQ(i, max);
  EXPECT_EQ(GetNextInt(text.data(), i, max), 0);  // nothing left
  EXPECT_EQ(i, max);

  // A token that does not fit the caller's buffer: 0, empty, index kept.
  i = 10;  // before "word"
  char tiny[4];
  EXPECT_EQ(getNextToken(text.data(), i, max, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "");
  EXPECT_EQ(i, 10);
}

TEST(Tokenizer, ANumberTokenOver127CharactersReadsAsZeroAndStays) {
  const std::string digits127(127, '1'), digits128(128, '2');
  std::string text = "5 " + digits128 + " 6";
  int i = 0;
  EXPECT_EQ(GetNextInt(text.data(), i, int(text.size())), 5);
  const int before = i;
  EXPECT_EQ(GetNextInt(text.data(), i, int(text.size())), 0);
  EXPECT_EQ(GetNextFloat(text.data(), i, int(text.size())), 0.0f);
  EXPECT_EQ(i, before + 1);  // at the long token's start
  EXPECT_EQ(TokenLength(text.data(), i, int(text.size())), 128);

  text = digits127;
  i = 0;
  EXPECT_NE(GetNextFloat(text.data(), i, int(text.size())), 0.0f);
  EXPECT_EQ(i, 127);
}

TEST(Tokenizer, LinesAndComparisonsIgnoreCaseAndTrailingBlanks) {
  const std::string text = "  <ES v1.1>  \r\nNext Line\nend";
  int i = 0;
  char line[32];
  getNextLine(text.data(), i, int(text.size()), line, sizeof line);
  EXPECT_STREQ(line, "<ES v1.1>");
  EXPECT_TRUE(nextLineEquals(text.data(), i, int(text.size()), "next line"));
  EXPECT_FALSE(expectNextToken(text.data(), i, int(text.size()), "start"));
  EXPECT_TRUE(TokenEquals("LAKE", "lake"));
  EXPECT_FALSE(TokenEquals("LAKE", nullptr));

  const std::string pairs = "depth 4 name Cliff";
  i = 0;
  char value[16];
  EXPECT_EQ(GetKeyValue("NAME", pairs.data(), i, int(pairs.size()), value, sizeof value), 1);
  EXPECT_STREQ(value, "Cliff");
  i = 0;
  EXPECT_EQ(GetKeyValue("colour", pairs.data(), i, int(pairs.size()), value, sizeof value), 0);
}

TEST(Tokenizer, SetFilenameFromPathKeepsTheNameWithoutItsExtension) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"\\RIPTYD\\SOUND\\LAKE.ES;", "LAKE"},  // the last four characters go
      {"D:\\art\\water.kti", "water"},
      {"plain.dat", "plain"},
      {"\\dir\\.kti", ""},
      {"\\dir\\ab", ""},  // shorter than an extension: empty
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::strcpy(buf, c.path);
    SetFilenameFromPath(buf, sizeof buf);
    EXPECT_STREQ(buf, c.name) << c.path;
  }
}

}  // namespace audio_test
