#include "common/fw/UxTextMgr.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/ZFont.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxStringMgr.h"

using KyrCore::zprintf;

UxFont* gFontTable = nullptr;
UxColor* gFontColorTable = nullptr;

namespace {

uint32_t gFontCount = 0;
uint32_t gColorCount = 0;

// count -1 (or any negative count) is the whole string; a larger count stops
// at the terminator.
int TextLength(const char* text, int count) {
  if (!text) return 0;
  const size_t len = std::strlen(text);
  if (count < 0 || static_cast<size_t>(count) > len) return static_cast<int>(len);
  return count;
}

// The port font's engine font with the port's spacing and the entry's scales
// (times the port's under flag 0x800 when `portScale`); null without one.
KyrEngine::ZFont* PrepareFont(const UxFont* f, bool portScale) {
  if (!f || !f->kyrFont) return nullptr;
  KyrEngine::ZFont* font = f->kyrFont;
  font->SetIntercharacterSpacing(static_cast<float>(gPort->spaceAfter));
  float sx = f->scaleX, sy = f->scaleY;
  if (portScale) {
    sx *= gPort->fontScaleX;
    sy *= gPort->fontScaleY;
  }
  font->SetFontScale(sx, sy);
  return font;
}

int MeasureWithTableScales(const char* text, int n) {
  KyrEngine::ZFont* font = PrepareFont(UxFontMgr_GetFont(gPort->font), false);
  if (!font || n <= 0) return 0;
  return static_cast<int>(font->MeasureString(text, n).x);
}

void Justify(int room, int used, uint32_t flags) {
  if (flags & cTextRightJustify)
    gPort->penLoc.x = static_cast<int16_t>(gPort->penLoc.x + (room - used));
  else if (flags & cTextCenter)
    gPort->penLoc.x = static_cast<int16_t>(gPort->penLoc.x + (static_cast<int16_t>(room - used) >> 1));
}

}  // namespace

// ---- Font manager ----

void UxFontMgr_Init() {
  gFontTable = nullptr;
  gFontCount = 0;
  gFontColorTable = nullptr;
  gColorCount = 0;
}

void UxFontMgr_SetFontTable(UxFont* table, uint32_t count) {
  gFontTable = table;
  gFontCount = table ? count : 0;
}

UxFont* UxFontMgr_GetFont(UxID id) {
  if (!gFontTable || id < 0 || static_cast<uint32_t>(id) >= gFontCount) return nullptr;
  return &gFontTable[id];
}

UxColor UxFontMgr_GetColor(UxID id) {
  if (!gFontColorTable || id < 0 || static_cast<uint32_t>(id) >= gColorCount) return gPort->textColorRGBA;
  return gFontColorTable[id];
}

bool UxFontMgr_InitFontAsset(UxID id, float scaleX, float scaleY) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  if (!h || h->type != cAssetFont) return false;
  UxFont* f = UxFontMgr_GetFont(id);
  if (!f) {
    zprintf("<< err: font asset %d lies outside the font table of %u entries\n", id, gFontCount);
    return false;
  }
  const auto* a = reinterpret_cast<const UxFontAsset*>(h);
  f->fontID = id;
  f->header.firstChar = a->firstChar;
  f->header.spaceWidth = a->spaceWidth;
  f->header.spaceAfter = a->spaceAfter;
  f->header.monoWidth = a->monoWidth;
  f->header.dropWidth = a->dropWidth;
  f->header.baseLineSpace = a->baseLineSpace;
  f->scaleX = scaleX;
  f->scaleY = scaleY;
  return true;
}

void UxFontMgr_SyncFontAsset(UxID id, KyrEngine::ZFont* font) {
  if (UxFont* f = UxFontMgr_GetFont(id)) f->kyrFont = font;
}

void UxFontMgr_SetFontColorTable(UxID id) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  if (!h) return;
  if (h->type != cAssetColorTable) {
    zprintf("<< err: asset %d is not a colour table (type %u)\n", id, h->type);
    return;
  }
  auto* ct = reinterpret_cast<UxColorTableAsset*>(h);
  gFontColorTable = ct->Colors();
  gColorCount = ct->numColors;
}

// ---- Text manager ----

void UxTextMgr_Init(void*, int, int) {}

int16_t UxTextMgr_DrawString(const char* text, int count, uint32_t flags) {
  UxPort* p = gPort;
  const UxFont* f = UxFontMgr_GetFont(p->font);
  KyrEngine::ZFont* font = PrepareFont(f, (flags & cTextPortFontScale) != 0);
  const int n = TextLength(text, count);
  if (!font || n == 0) return p->penLoc.x;
  UxColor c = (flags & cTextPortColor) ? p->textColorRGBA : UxFontMgr_GetColor(p->textColor);
  c.a = static_cast<uint8_t>((static_cast<int32_t>(c.a) * p->alpha) >> 9);
  float y = p->penLoc.y;
  if (flags & cTextBaseLineOffset) y += f->header.baseLineSpace;
  const KyrEngine::RGBA8 colour{c.r, c.g, c.b, c.a};
  const KyrMath::Vector2 end = font->AddString(KyrMath::Vector2(static_cast<float>(p->penLoc.x), y), colour, text, n,
                                               p->kyrRc, p->kyrFrameVDC);
  p->penLoc.x = static_cast<int16_t>(end.x);
  return p->penLoc.x;
}

int16_t UxTextMgr_DrawText(const char* text, int count, int width, uint32_t flags) {
  const int n = TextLength(text, count);
  if (flags & (cTextRightJustify | cTextCenter)) Justify(width, MeasureWithTableScales(text, n), flags);
  return UxTextMgr_DrawString(text, n, flags);
}

int16_t UxTextMgr_DrawChar(char c, uint32_t flags) {
  const char s[2] = {c, 0};
  return UxTextMgr_DrawString(s, 1, flags);
}

int16_t UxTextMgr_DrawNumber(int32_t n, int width, uint32_t flags) {
  char buf[cUxNumberBufferSize];
  UxTextMgr_FormatNumber(buf, n);
  return UxTextMgr_DrawText(buf, -1, width, flags);
}

int16_t UxTextMgr_DrawOrdinal(int32_t n, int width, uint32_t flags) {
  char buf[cUxNumberBufferSize];
  UxTextMgr_FormatOrdinal(buf, n);
  return UxTextMgr_DrawText(buf, -1, width, flags);
}

int16_t UxTextMgr_DrawRatio(int32_t num, int32_t den, int width, uint32_t flags, int decimals) {
  char buf[cUxNumberBufferSize];
  UxTextMgr_FormatRatio(buf, num, den, decimals);
  return UxTextMgr_DrawText(buf, -1, width, flags);
}

int16_t UxTextMgr_DrawLimitText(const char* text, int count, int width, uint32_t flags, const char* suffix) {
  int n = TextLength(text, count);
  KyrEngine::ZFont* font = PrepareFont(UxFontMgr_GetFont(gPort->font), false);
  if (!font) return gPort->penLoc.x;
  const int suffixW = suffix ? static_cast<int>(font->MeasureString(suffix, -1).x) : 0;
  int room = width;
  if (suffix && static_cast<int>(font->MeasureString(text, n).x) > width) room = width - suffixW;
  const int whole = n;
  const int used = static_cast<int>(font->LimitString(text, &n, static_cast<float>(room < 0 ? 0 : room)).x);
  if (n <= 0) return gPort->penLoc.x;
  const bool cut = n < whole;
  Justify(width, used + (cut && suffix ? suffixW : 0), flags);
  UxTextMgr_DrawString(text, n, flags);
  if (cut && suffix) UxTextMgr_DrawString(suffix, -1, 0);
  return gPort->penLoc.x;
}

void UxTextMgr_DrawTextBox(const char*, int, const UxRect*, uint32_t) {}

void UxTextMgr_DrawFormattedText(UxID id, int width, uint32_t flags) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  if (!h || h->type != cAssetFormattedText) return;
  const auto* ft = reinterpret_cast<const UxFormattedTextAsset*>(h);
  const uint32_t numRuns = ft->numRuns < cUxMaxFormattedRuns ? ft->numRuns : cUxMaxFormattedRuns;
  const UxFormattedTextRun* runs = ft->Runs();
  int widths[cUxMaxFormattedRuns];
  int lengths[cUxMaxFormattedRuns];
  int sum = 0;
  for (uint32_t i = 0; i < numRuns; ++i) {
    gPort->font = runs[i].fontID;
    widths[i] = UxTextMgr_GetWidth(UxStringMgr_GetString(runs[i].textID), &lengths[i], flags);
    sum += widths[i];
  }
  if (sum < 1) return;
  if (flags & cTextCenter) {
    gPort->penLoc.x = static_cast<int16_t>(gPort->penLoc.x + (width - sum) / 2);
    flags &= ~uint32_t(cTextCenter);
  } else if (flags & cTextRightJustify) {
    gPort->penLoc.x = static_cast<int16_t>(gPort->penLoc.x + (width - sum));
    flags &= ~uint32_t(cTextRightJustify);
  }
  for (uint32_t i = 0; i < numRuns; ++i) {
    gPort->font = runs[i].fontID;
    gPort->textColor = runs[i].textColorID;
    UxTextMgr_DrawText(UxStringMgr_GetString(runs[i].textID), lengths[i], width, flags);
  }
}

int UxTextMgr_GetWidth(const char* text, int* length, uint32_t) {
  const int n = TextLength(text, -1);
  if (length) *length = n;
  return MeasureWithTableScales(text, n);
}

int UxTextMgr_GetHeight(const char*) {
  const UxFont* f = UxFontMgr_GetFont(gPort->font);
  if (!f || !f->kyrFont) return 0;
  return static_cast<int>(static_cast<float>(f->kyrFont->metrics->CellHeight()) * f->kyrFont->fontScaleY);
}

// ---- Formatting ----

void UxTextMgr_FormatNumber(char* buffer, int32_t n) {
  if (n > 9999999) n = 9999999;
  if (n < -9999999) n = -9999999;
  char* p = buffer;
  if (n < 0) {
    *p++ = '-';
    n = -n;
  }
  static const int32_t kPowers[] = {1000000, 100000, 10000, 1000, 100, 10};
  bool started = false;
  for (int32_t pw : kPowers) {
    int digit = 0;
    while (n >= pw) {
      n -= pw;
      ++digit;
    }
    if (digit != 0) started = true;
    if (started) *p++ = static_cast<char>('0' + digit);
  }
  *p++ = static_cast<char>('0' + n);
  *p = 0;
}

void UxTextMgr_FormatOrdinal(char* buffer, int32_t n) {
  UxTextMgr_FormatNumber(buffer, n);
  const size_t len = std::strlen(buffer);
  const char* suffix = "th";
  if (!(len >= 2 && buffer[len - 2] == '1')) {
    switch (buffer[len - 1]) {
      case '1': suffix = "st"; break;
      case '2': suffix = "nd"; break;
      case '3': suffix = "rd"; break;
      default: break;
    }
  }
  std::memcpy(buffer + len, suffix, 3);
}

void UxTextMgr_FormatRatio(char* buffer, int32_t num32, int32_t den32, int decimals) {
  buffer[0] = 0;
  // In 64 bits: the products below overflow 32 bits for ordinary scores.
  int64_t num = num32, den = den32;
  if (den == 0) {
    num = 0;
    den = 1;
  }
  const bool negative = (num < 0) != (den < 0) && num != 0;
  if (num < 0) num = -num;
  if (den < 0) den = -den;
  const int64_t q = num / den;
  if (q >= 999) return;
  int d = q == 100 ? 0 : (decimals < 0 ? 0 : decimals > 3 ? 3 : decimals);
  int digits[7];
  digits[0] = static_cast<int>(q / 100 % 10);
  digits[1] = static_cast<int>(q / 10 % 10);
  digits[2] = static_cast<int>(q % 10);
  int64_t scale = 10;
  for (int i = 3; i < 7; ++i, scale *= 10) digits[i] = static_cast<int>(num * scale / den % 10);
  if (digits[d + 3] >= 5) {
    int i = d + 2;
    ++digits[i];
    while (i > 0 && digits[i] >= 10) {
      digits[i] -= 10;
      ++digits[--i];
    }
  }
  char* p = buffer;
  if (negative) *p++ = '-';
  if (digits[0] != 0) *p++ = static_cast<char>('0' + digits[0]);
  if (digits[0] != 0 || digits[1] != 0) *p++ = static_cast<char>('0' + digits[1]);
  *p++ = static_cast<char>('0' + digits[2]);
  if (d > 0) {
    *p++ = '.';
    for (int i = 0; i < d; ++i) *p++ = static_cast<char>('0' + digits[3 + i]);
  }
  *p = 0;
}
