// Number, ordinal and ratio formatting; measuring, justifying and formatted
// text at the graphics port's pen (with a font whose texture is not loaded:
// the pen moves as if it drew).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZFont.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "dbwriter/AdbWriter.h"
#include "platform/mem/Memory.h"

namespace {

std::string Number(int32_t n) {
  char b[cUxNumberBufferSize];
  UxTextMgr_FormatNumber(b, n);
  return b;
}
std::string Ordinal(int32_t n) {
  char b[cUxNumberBufferSize];
  UxTextMgr_FormatOrdinal(b, n);
  return b;
}
std::string Ratio(int32_t num, int32_t den, int d) {
  char b[cUxNumberBufferSize];
  std::memset(b, 'x', sizeof b);
  UxTextMgr_FormatRatio(b, num, den, d);
  return b;
}

TEST(Format, Numbers) {
  const struct {
    int32_t n;
    const char* text;
  } cases[] = {{0, "0"},          {7, "7"},           {-12, "-12"},        {100, "100"},
               {1000005, "1000005"}, {9999999, "9999999"}, {123456789, "9999999"}, {-123456789, "-9999999"},
               {INT32_MIN, "-9999999"}};
  for (const auto& c : cases) EXPECT_EQ(Number(c.n), c.text) << c.n;
}

TEST(Format, Ordinals) {
  const struct {
    int32_t n;
    const char* text;
  } cases[] = {{0, "0th"},   {1, "1st"},     {2, "2nd"},    {3, "3rd"},   {4, "4th"},     {11, "11th"},
               {12, "12th"}, {13, "13th"},   {21, "21st"},  {22, "22nd"}, {101, "101st"}, {112, "112th"},
               {-1, "-1st"}, {-9999999, "-9999999th"}};
  for (const auto& c : cases) EXPECT_EQ(Ordinal(c.n), c.text) << c.n;
}

TEST(Format, Ratios) {
  const struct {
    int32_t num, den;
    int decimals;
    const char* text;
  } cases[] = {
      {1, 3, 2, "0.33"},       {2, 3, 1, "0.7"},         {100, 1, 3, "100"},        {5, 0, 0, "0"},
      {998, 1, 0, "998"},      {999, 1, 2, ""},          {2, 3, 0, "1"},            {1, 8, 3, "0.125"},
      {1, 8, 9, "0.125"},      {7, 2, -1, "4"},          {9995, 10000, 3, "1.000"},  {19, 20, 1, "1.0"},
      {99999, 1000, 2, "100.00"},
      {-1, 4, 2, "-0.25"},     {1, -4, 2, "-0.25"},      {-1, -4, 2, "0.25"},
      // Products beyond 32 bits: num times 10000 must not wrap.
      {2000000000, 2100000000, 3, "0.952"}, {INT32_MAX, INT32_MAX, 2, "1.00"},
      {INT32_MIN, -1, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Ratio(c.num, c.den, c.decimals), c.text) << c.num << "/" << c.den;
}

// Glyphs 10 texels wide, blanks 5, cells 20 high.
class FixedMetrics : public KyrEngine::ZFontMetrics {
 public:
  unsigned CellHeight() const override { return 20; }
  unsigned NumChars() const override { return 96; }
  unsigned FirstChar() const override { return 32; }
  unsigned SpaceWidth() const override { return 5; }
  unsigned Descent() const override { return 4; }
  const char* TextureName() const override { return "fixed"; }
  const char* KtiFileName() const override { return "fixed.kti"; }
  const KyrEngine::FontMetricsRect* GetMetrics(unsigned) const override { return &rect; }
  KyrEngine::FontMetricsRect rect{10.0f, 0, 0, 0, 0};
};

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    UxFontMgr_Init();
    UxStringMgr_Init();
    std::memset(fonts, 0, sizeof fonts);
    fonts[0].scaleX = fonts[0].scaleY = 1.0f;
    fonts[0].kyrFont = &font;
    fonts[1].scaleX = fonts[1].scaleY = 2.0f;
    fonts[1].kyrFont = &font;
    UxFontMgr_SetFontTable(fonts, 2);
    UxGraphicsMgr_MoveTo(100, 50);
  }
  void TearDown() override {
    UxAssetMgr_Init(nullptr);
    UxStringMgr_Init();
    UxFontMgr_Init();
  }

  FixedMetrics metrics;
  KyrEngine::ZFont font{&metrics};
  UxFont fonts[2];
};

TEST_F(Text, JustifiesWithinTheWidthAndAdvancesThePen) {
  EXPECT_EQ(UxTextMgr_GetWidth("ABCD", nullptr, 0), 40);
  int len = 0;
  EXPECT_EQ(UxTextMgr_GetWidth("AB C", &len, 0), 35);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(UxTextMgr_GetHeight("x"), 20);

  const struct {
    uint32_t flags;
    int16_t start;
  } cases[] = {{0, 100}, {cTextRightJustify, 160}, {cTextCenter, 130}, {cTextRightJustify | cTextCenter, 160}};
  for (const auto& c : cases) {
    UxGraphicsMgr_MoveTo(100, 50);
    EXPECT_EQ(UxTextMgr_DrawText("ABCD", -1, 100, c.flags), c.start + 40) << c.flags;
    EXPECT_EQ(gPort->penLoc.y, 50);
  }
  // The port's spacing widens every glyph; its scales count only under 0x800.
  gPort->spaceAfter = 2;
  gPort->fontScaleX = 3.0f;
  UxGraphicsMgr_MoveTo(0, 0);
  EXPECT_EQ(UxTextMgr_DrawString("AB", -1, 0), 24);
  EXPECT_EQ(UxTextMgr_DrawString("AB", -1, cTextPortFontScale), 24 + 64);
  // A count beyond the string stops at its end; a font id outside the table draws nothing.
  UxGraphicsMgr_MoveTo(0, 0);
  EXPECT_EQ(UxTextMgr_DrawString("AB", 500, 0), 24);
  gPort->font = 7;
  EXPECT_EQ(UxTextMgr_DrawString("AB", -1, 0), 24);
  EXPECT_EQ(UxTextMgr_GetWidth("AB", nullptr, 0), 0);
}

TEST_F(Text, NumbersAreDrawnJustified) {
  EXPECT_EQ(UxTextMgr_DrawNumber(-12, 100, cTextRightJustify), 200);
  UxGraphicsMgr_MoveTo(0, 0);
  EXPECT_EQ(UxTextMgr_DrawOrdinal(3, 0, 0), 30);
}

TEST_F(Text, LimitedTextIsCutToTheRoomLeftForTheSuffix) {
  UxGraphicsMgr_MoveTo(0, 0);
  EXPECT_EQ(UxTextMgr_DrawLimitText("ABCDEFGH", -1, 55, 0, ".."), 50);  // "ABC" then ".."
  UxGraphicsMgr_MoveTo(0, 0);
  EXPECT_EQ(UxTextMgr_DrawLimitText("ABC", -1, 55, cTextRightJustify, ".."), 55);  // fits: no suffix
  UxGraphicsMgr_MoveTo(0, 0);
  EXPECT_EQ(UxTextMgr_DrawLimitText("ABCDEFGH", -1, 55, 0, nullptr), 50);
}

class FormattedTextDraw : public Text {
 protected:
  void SetUp() override {
    Text::SetUp();
    heap.SetHeap(Host::Mem::MainMemory() + 0x200000, 0x100000);
    alloc.Init(&heap);
    using namespace AdbWriter;
    const auto bytes = Write(0, {StringTable(500, {"AB", "CDE", "F"}),
                                 FormattedText(40, {{0, 1, 0}, {1, 2, 1}, {0, 3, 2}}),
                                 ColorTable(600, {{255, 0, 0, 255}, {0, 255, 0, 255}})});
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(bytes.size()), 6));
    std::memcpy(p, bytes.data(), bytes.size());
    table[0] = reinterpret_cast<UxAssetDef*>(p);
    UxAssetMgr_Init(table);
    UxStringMgr_SetTable(500);
    UxFontMgr_SetFontColorTable(600);
  }
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  UxAssetDef* table[4] = {};
};

TEST_F(FormattedTextDraw, RunsAreCentredAsOneLine) {
  // Runs: "AB" at scale 1 (20), "CDE" at scale 2 (60), "F" at scale 1 (10).
  UxTextMgr_DrawFormattedText(40, 300, cTextCenter);
  EXPECT_EQ(gPort->penLoc.x, 100 + (300 - 90) / 2 + 90);
  EXPECT_EQ(gPort->font, 0);
  EXPECT_EQ(gPort->textColor, 3);
  UxGraphicsMgr_MoveTo(100, 50);
  UxTextMgr_DrawFormattedText(40, 300, cTextRightJustify);
  EXPECT_EQ(gPort->penLoc.x, 100 + 300);
  UxGraphicsMgr_MoveTo(100, 50);
  UxTextMgr_DrawFormattedText(41, 300, cTextRightJustify);  // absent: nothing
  EXPECT_EQ(gPort->penLoc.x, 100);
  EXPECT_EQ(UxFontMgr_GetColor(1).g, 255);
  EXPECT_EQ(UxFontMgr_GetColor(5).r, gPort->textColorRGBA.r);  // outside the table: the port's colour
}

}  // namespace
