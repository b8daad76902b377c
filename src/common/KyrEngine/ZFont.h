// Bitmap fonts: one texture holding every glyph and a metrics object giving
// each glyph's advance and texture rectangle. Text is measured in drawing
// units and drawn as font sprite packets (ZFTS), one sprite per visible
// character, at most ZFTS::maxSprites a packet.
//
// White space is the C library's (space, tab, line feed, vertical tab, form
// feed, carriage return); each such byte advances like a blank. Codes are
// unsigned bytes. A text position given for drawing is on the baseline.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/KyrEngine/ZFontMetrics.h"
#include "common/Math/La.h"

namespace KyrEngine {

class RenderContext;
class TextureManager;
class VifDmaConstructor;
struct ZFTS;

class ZFont {
 public:
  explicit ZFont(ZFontMetrics* metrics);

  void SetFontScale(float s) { fontScaleX = fontScaleY = s; }
  void SetFontScale(float sx, float sy) {
    fontScaleX = sx;
    fontScaleY = sy;
  }
  void SetIntercharacterSpacing(float gap) { nominalCharGap = gap; }
  void CalculateDerivedQuantities() {}
  // The folder put in front of the texture file's name (kept, not copied).
  void SetFontDir(const char* dir) { fontDir = dir ? dir : ""; }

  // Reads fontDir + KtiFileName() from the files root, relocates it, loads
  // its textures into the store and finds the font's texture there. False,
  // with a diagnostic, when the file is missing or unsound or the texture is
  // not in it: the font then stays unloaded and draws nothing.
  bool LoadTexture(KyrCore::ZFileSystem* fs, TextureManager* txMan, KyrCore::ZAllocator* allocator);
  // The same, the store reading the file by its device path.
  bool LoadTexture(TextureManager* txMan, KyrCore::ZAllocator* allocator);
  bool Loaded() const { return txMan != nullptr; }

  // Width and height of the first `length` bytes (the whole text when
  // length < 0).
  KyrMath::Vector2 MeasureString(const char* text, int length) const;
  // How much of the text fits maxWidth: *length becomes the number of bytes
  // taken (from *length bytes, or the whole text when negative); returns
  // their width and the height.
  KyrMath::Vector2 LimitString(const char* text, int* length, float maxWidth) const;
  // Draws the text into the list under construction and the data writer;
  // returns the pen position after it. Before the texture is loaded nothing
  // is drawn (the pen still moves over the text).
  KyrMath::Vector2 AddString(const KyrMath::Vector2& position, RGBA8 colour, const char* text, int length,
                             RenderContext* rc, VifDmaConstructor* data);
  // Fills one packet with the n bytes (visible ones as sprites, at most the
  // packet's count); returns the pen position after them.
  KyrMath::Vector2 WriteStringToPacket(const KyrMath::Vector2& position, RGBA8 colour, const char* text, int n,
                                       ZFTS* packet) const;
  // Bytes among the first n that are not white space.
  static int CountNonBlank(const char* text, int n);

  // Fields, in order.
  ZFontMetrics* metrics;
  TextureManager* txMan;  // null until loaded
  int32_t txIndex;
  uint32_t TW, TH;
  float fontScaleX, fontScaleY;
  float nominalCharGap;
  const char* fontDir;

 private:
  float Advance(unsigned char byte) const;
  bool Bind(TextureManager* store);
};

// The engine's built-in debug font metrics (20-texel cells, codes 33-141,
// texture "font" in "font.kti"), a new object from the allocator.
ZFontMetrics* NewDebugFontMetrics(KyrCore::ZAllocator* allocator);

}  // namespace KyrEngine
