// The per-font metrics interface of the bitmap fonts: a font's constant
// dimensions and, per character, its advance and texture rectangle. Each font
// implements it (the classes are generated from the font textures).
#pragma once

#include <cstdint>

namespace KyrEngine {

// One glyph: its advance in texels and its rectangle in the font texture in
// 1/16 texels (top-left, bottom-right), ready for the GS UV registers.
struct FontMetricsRect {
  float width;
  int16_t uv_tlx, uv_tly, uv_brx, uv_bry;
};
static_assert(sizeof(FontMetricsRect) == 12);

class ZFontMetrics {
 public:
  virtual unsigned CellHeight() const = 0;   // texels of a glyph cell
  virtual unsigned NumChars() const = 0;     // glyphs in the table
  virtual unsigned FirstChar() const = 0;    // code of the first glyph
  virtual unsigned SpaceWidth() const = 0;   // advance of a blank
  virtual unsigned Descent() const = 0;      // texels of the cell below the baseline
  virtual const char* TextureName() const = 0;  // the texture's name within its file
  virtual const char* KtiFileName() const = 0;  // the texture file
  // The record of a code; codes without a glyph answer with a fixed one.
  virtual const FontMetricsRect* GetMetrics(unsigned code) const = 0;
  virtual ~ZFontMetrics() = default;
};

}  // namespace KyrEngine
