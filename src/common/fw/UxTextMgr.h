// The UI framework's text: the font manager (the font table indexed by font
// id and the colour table indexed by colour id) and the text manager, which
// measures, justifies and draws strings at the graphics port's pen with the
// port's font, colour, spacing and scales, and formats integers, ordinals and
// ratios into text.
//
// Font ids and colour ids come from data: one outside its table draws
// nothing (the font) or draws in the port's own colour (the colour), and a
// count beyond a string's end is cut at its terminator.
#pragma once

#include <cstdint>

#include "common/fw/UxGraphicsMgr.h"

namespace KyrEngine {
class ZFont;
}

// Text flags.
enum UxTextFlags : uint32_t {
  cTextRightJustify = 0x1,
  cTextCenter = 0x2,
  cTextBaseLineOffset = 0x400,
  cTextPortFontScale = 0x800,
  cTextPortColor = 0x1000,
};

struct UxFontHeader {
  uint8_t numChars, firstChar, spaceWidth, spaceAfter, monoWidth, maxCharWidth, maxCharHeight, dropWidth;
  int8_t baseLineSpace;
  uint8_t pad[3];
};
static_assert(sizeof(UxFontHeader) == 12);

// One entry of the font table.
struct UxFont {
  UxFontHeader header;
  float scaleX, scaleY, height;
  KyrEngine::ZFont* kyrFont;
  UxID fontID;
};

struct UxFormattedTextRun;

extern UxFont* gFontTable;
extern UxColor* gFontColorTable;

// Results of the formatters fit this (terminator included).
constexpr int cUxNumberBufferSize = 16;
// Runs of a formatted text that are drawn.
constexpr uint32_t cUxMaxFormattedRuns = 32;

// Font manager.
void UxFontMgr_Init();
// Installs the font table of `count` entries.
void UxFontMgr_SetFontTable(UxFont* table, uint32_t count);
// Fills the table entry `id` from the font asset with that id in the current
// database; false when the asset is absent (or the id lies outside the table).
bool UxFontMgr_InitFontAsset(UxID id, float scaleX, float scaleY);
// Stores the engine font in entry id.
void UxFontMgr_SyncFontAsset(UxID id, KyrEngine::ZFont* font);
// The colours of that colour-table asset become the colour table; nothing
// changes when the asset is absent.
void UxFontMgr_SetFontColorTable(UxID id);
// The font table's entry, null outside the table.
UxFont* UxFontMgr_GetFont(UxID id);
// The colour table's entry; the port's colour outside the table.
UxColor UxFontMgr_GetColor(UxID id);

// Text manager.
void UxTextMgr_Init(void* buffer, int, int);
// Draws at the pen and advances it; returns the new pen x.
int16_t UxTextMgr_DrawString(const char* text, int count, uint32_t flags);
// Right-justifies (flag 1) or centres (flag 2) within width, then draws.
int16_t UxTextMgr_DrawText(const char* text, int count, int width, uint32_t flags);
int16_t UxTextMgr_DrawChar(char c, uint32_t flags);
int16_t UxTextMgr_DrawNumber(int32_t n, int width, uint32_t flags);
int16_t UxTextMgr_DrawOrdinal(int32_t n, int width, uint32_t flags);
int16_t UxTextMgr_DrawRatio(int32_t num, int32_t den, int width, uint32_t flags, int decimals);
// Draws as much as fits in width, followed by the suffix when it was cut.
int16_t UxTextMgr_DrawLimitText(const char* text, int count, int width, uint32_t flags, const char* suffix);
// Draws nothing.
void UxTextMgr_DrawTextBox(const char* text, int count, const UxRect* rect, uint32_t flags);
// Draws the formatted-text asset's runs as one line.
void UxTextMgr_DrawFormattedText(UxID id, int width, uint32_t flags);
// The text's width in pixels with the port's spacing and the font table's
// scales; its length into *length when given.
int UxTextMgr_GetWidth(const char* text, int* length, uint32_t flags);
// The port font's cell height times the engine font's vertical scale.
int UxTextMgr_GetHeight(const char* text);

// Formatting into a buffer of at least cUxNumberBufferSize bytes.
void UxTextMgr_FormatNumber(char* buffer, int32_t n);
void UxTextMgr_FormatOrdinal(char* buffer, int32_t n);
void UxTextMgr_FormatRatio(char* buffer, int32_t num, int32_t den, int decimals);
