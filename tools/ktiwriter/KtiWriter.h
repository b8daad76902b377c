// Builds .kti texture files from RGBA images: for tests, the sample disc and
// the png2kti converter.
//
// Direct formats store the colour as the GS does: PSMCT32 with alpha halved
// to the GS scale (255 -> 128), PSMCT24 without alpha, PSMCT16 as 5:5:5 with
// the alpha bit set from alpha 128 up. Palettised formats (PSMT8, PSMT8H,
// PSMT4) get a CLUT of 256 or 16 entries in PSMCT32 or PSMCT16, laid out in
// the GS's CSM1 order; an image with more colours than the CLUT holds is
// reduced by median cut. Mip levels are made by 2 x 2 box filtering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/KyrEngine/Hw/KyrPixelFormat.h"

namespace KtiTool {

using KyrEngine::KyrPixelFormat;

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<Rgba> texels;  // row by row
  Rgba At(uint32_t x, uint32_t y) const { return texels[y * width + x]; }
};

// A texture as it is stored: for each level the GS value of every texel
// (the colour word, the low 24 bits, the 16-bit colour, or the CLUT index),
// and for palettised formats the CLUT's GS values in entry order.
struct EncodedTexture {
  std::string name;
  KyrPixelFormat psm = KyrEngine::cTexPSMCT32;
  uint32_t tw = 0, th = 0;                 // log2 size of level 0
  std::vector<std::vector<uint32_t>> levels;
  KyrPixelFormat clutPsm = KyrEngine::cTexPSMCT32;
  std::vector<uint32_t> clut;              // empty for direct formats
  uint32_t flags = 0;                      // PSTexHeaderFlags
};

struct TextureOptions {
  unsigned maxMip = 0;                     // last mip level (at most 6 and log2 of the smaller side)
  KyrPixelFormat clutPsm = KyrEngine::cTexPSMCT32;
};

// The GS value of a colour in a direct format (PSMCT32, PSMCT24, PSMCT16).
uint32_t EncodeColor(KyrPixelFormat psm, Rgba c);
// The formats the writer produces.
bool IsWritableFormat(KyrPixelFormat psm);
// Parses "PSMCT32", "ct32", "t8" ...; false when unknown.
bool ParseFormat(const std::string& text, KyrPixelFormat* psm);
// Writes the bytes as the file at path; false with *error when it cannot.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

class KtiWriter {
 public:
  // Converts an image (power-of-two sides of 1 to 1024 texels) and adds it.
  // False, with the reason in *error, when it cannot.
  bool AddTexture(const std::string& name, KyrPixelFormat psm, const Image& image, const TextureOptions& options,
                  std::string* error);
  // Adds a texture already in stored form.
  bool AddEncoded(const EncodedTexture& texture, std::string* error);

  const std::vector<EncodedTexture>& Textures() const { return textures_; }

  // The file image, its pointers relative to target.
  std::vector<uint8_t> Build(uint32_t target = 0) const;
  bool Write(const std::string& path, std::string* error, uint32_t target = 0) const;

 private:
  std::vector<EncodedTexture> textures_;
};

}  // namespace KtiTool
