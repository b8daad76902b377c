/*
 * Turns RGBA images into GS texel values and lays them out as a .kti file image. AddTexture checks
 * the image, makes the mip levels, builds a palette where the format needs one, and hands the
 * result to AddEncoded, the one place that appends to textures_. Build then packs textures_ in the
 * order of adding: header, pointer tables, textures, CLUTs. Colours stay 8-bit RGBA until the last
 * step, so palette matching runs at full precision and EncodeColor rounds afterwards.
 */
#include "ktiwriter/KtiWriter.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>

#include "common/KyrEngine/Texture/KtiFile.h"

namespace KtiTool {

using namespace KyrEngine;

// Build copies these structs into the file byte for byte, so a shifted field would change the file
// format; these checks stop the compilation instead.
static_assert(offsetof(KtiHeader, texture) == 16 && offsetof(KtiHeader, clut) == 24);
static_assert(offsetof(PSTexHeader, psm) == 68 && offsetof(PSTexHeader, dataOffset) == 84 &&
              offsetof(PSTexHeader, clutIndex) == 112 && offsetof(PSTexHeader, flags) == 120);

namespace {

bool IsPalettised(KyrPixelFormat psm) { return psm == cTexPSMT8 || psm == cTexPSMT8H || psm == cTexPSMT4; }

// v & (v - 1) clears the lowest set bit, so anything left means v is not a power of two: 64 gives
// 6, while 48 and 0 give -1.
int Log2Exact(uint32_t v) {
  if (v == 0 || (v & (v - 1))) return -1;
  int l = 0;
  while ((1u << l) < v) ++l;
  return l;
}

Image Downsample(const Image& src) {
  Image dst;
  dst.width = std::max(1u, src.width / 2);
  dst.height = std::max(1u, src.height / 2);
  dst.texels.resize(size_t{dst.width} * dst.height);
  // A side already 1 texel long is not halved, so only one texel is read along it: 8x1 becomes 4x1
  // from pairs. Longer sides must be even, which AddTexture's power-of-two check ensures.
  const uint32_t sx = src.width > 1 ? 2 : 1, sy = src.height > 1 ? 2 : 1;
  for (uint32_t y = 0; y < dst.height; ++y)
    for (uint32_t x = 0; x < dst.width; ++x) {
      unsigned sum[4] = {};
      for (uint32_t j = 0; j < sy; ++j)
        for (uint32_t i = 0; i < sx; ++i) {
          const Rgba c = src.At(x * sx + i, y * sy + j);
          sum[0] += c.r; sum[1] += c.g; sum[2] += c.b; sum[3] += c.a;
        }
      const unsigned n = sx * sy;
      dst.texels[size_t{y} * dst.width + x] = Rgba{static_cast<uint8_t>((sum[0] + n / 2) / n),
                                                   static_cast<uint8_t>((sum[1] + n / 2) / n),
                                                   static_cast<uint8_t>((sum[2] + n / 2) / n),
                                                   static_cast<uint8_t>((sum[3] + n / 2) / n)};
    }
  return dst;
}

// Red is the low byte; MedianCut takes keys apart in the same order. Alpha is widened first
// because as an int its top bit would be shifted into the sign.
uint32_t Key(Rgba c) { return c.r | (c.g << 8) | (c.b << 16) | (uint32_t{c.a} << 24); }
uint8_t Chan(Rgba c, int k) { return k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a; }

// Median cut over the distinct colours of an image, weighted by their counts.
std::vector<Rgba> MedianCut(const std::map<uint32_t, unsigned>& counts, size_t n) {
  struct Item { Rgba c; unsigned count; };
  std::vector<Item> items;
  for (const auto& [key, count] : counts)
    items.push_back({Rgba{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key >> 16),
                          static_cast<uint8_t>(key >> 24)},
                     count});
  struct Box { size_t begin, end; };
  // Boxes are half-open ranges of items that together cover it without overlap, so one box can be
  // sorted without touching another.
  std::vector<Box> boxes{{0, items.size()}};
  auto range = [&](const Box& b, int* channel) {
    int best = -1;
    for (int k = 0; k < 4; ++k) {
      int lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min<int>(lo, Chan(items[i].c, k));
        hi = std::max<int>(hi, Chan(items[i].c, k));
      }
      if (hi - lo > best) { best = hi - lo; *channel = k; }
    }
    return best;
  };
  while (boxes.size() < n) {
    size_t pick = boxes.size();
    int pickRange = 0, pickChannel = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      int ch = 0;
      const int r = range(boxes[b], &ch);
      // The box with the widest channel is split next. Colours are distinct, so a box of two or
      // more has a range of at least 1, and pick stays unset only when every box holds a single
      // colour.
      if (r > pickRange) { pickRange = r; pick = b; pickChannel = ch; }
    }
    if (pick == boxes.size()) break;
    Box box = boxes[pick];
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(box.begin), items.begin() + static_cast<std::ptrdiff_t>(box.end),
              [&](const Item& x, const Item& y) { return Chan(x.c, pickChannel) < Chan(y.c, pickChannel); });
    uint64_t total = 0, half = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += items[i].count;
    size_t mid = box.begin + 1;
    // Cuts where the running count reaches half the total, stopping one short of the end so that
    // neither half is empty. Counts 5, 1, 1 cut after the first (10 >= 7); 1, 1, 6 cut after the
    // second.
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      half += items[i].count;
      mid = i + 1;
      if (half * 2 >= total) break;
    }
    boxes[pick] = {box.begin, mid};
    boxes.push_back({mid, box.end});
  }
  std::vector<Rgba> palette;
  for (const Box& b : boxes) {
    uint64_t sum[4] = {}, total = 0;
    for (size_t i = b.begin; i < b.end; ++i) {
      for (int k = 0; k < 4; ++k) sum[k] += uint64_t{Chan(items[i].c, k)} * items[i].count;
      total += items[i].count;
    }
    palette.push_back(Rgba{static_cast<uint8_t>((sum[0] + total / 2) / total), static_cast<uint8_t>((sum[1] + total / 2) / total),
                           static_cast<uint8_t>((sum[2] + total / 2) / total),
                           static_cast<uint8_t>((sum[3] + total / 2) / total)});
  }
  return palette;
}

// Squared distance over all four channels, alpha included; at most 4 * 255 * 255 = 260100, well
// below the starting bestD. On a tie the lower index wins.
uint32_t Nearest(const std::vector<Rgba>& palette, Rgba c) {
  uint32_t best = 0;
  int bestD = 1 << 30;
  for (uint32_t i = 0; i < palette.size(); ++i) {
    int d = 0;
    for (int k = 0; k < 4; ++k) {
      const int e = Chan(palette[i], k) - Chan(c, k);
      d += e * e;
    }
    if (d < bestD) { bestD = d; best = i; }
  }
  return best;
}

size_t Align16(size_t v) { return (v + 15) & ~size_t{15}; }

// Packs GS values at the transfer size of the format (low bits first).
std::vector<uint8_t> Pack(const std::vector<uint32_t>& values, unsigned bits) {
  // The byte count is rounded up for an odd number of 4-bit values, then to 16. The zero fill
  // matters: the 4-bit branch ORs nibbles in, so values 3 and 10 make the byte 0xA3.
  std::vector<uint8_t> out(Align16((values.size() * bits + 7) / 8), 0);
  if (bits == 4) {
    for (size_t i = 0; i < values.size(); ++i) out[i / 2] |= static_cast<uint8_t>((values[i] & 15) << ((i & 1) * 4));
  } else {
    const size_t bytes = bits / 8;
    for (size_t i = 0; i < values.size(); ++i)
      for (size_t b = 0; b < bytes; ++b) out[i * bytes + b] = static_cast<uint8_t>(values[i] >> (8 * b));
  }
  return out;
}

// The CLUT image in CSM1 order: 8 x 2 for 16 entries; 16 x 16 for 256 with
// bits 3 and 4 of each entry's position swapped.
std::vector<uint32_t> ClutImage(const std::vector<uint32_t>& clut) {
  std::vector<uint32_t> image(clut.size());
  for (size_t i = 0; i < clut.size(); ++i) {
    // Entry 8 goes to position 16 and entry 16 to position 8, while 24, with both bits set, stays
    // put.
    const size_t pos = clut.size() == 256 ? ((i & ~size_t{0x18}) | ((i & 8) << 1) | ((i & 16) >> 1)) : i;
    image[pos] = clut[i];
  }
  return image;
}

}  // namespace

uint32_t EncodeColor(KyrPixelFormat psm, Rgba c) {
  switch (psm) {
    case cTexPSMCT24:
      return c.r | (c.g << 8) | (c.b << 16);
    case cTexPSMCT16:
      return (c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10) | (c.a >= 128 ? 0x8000u : 0u);
    default:
      // Halves alpha rounding up, so 255 gives 128, 1 gives 1 and 0 stays 0. Any format other than
      // the two above ends here.
      return c.r | (c.g << 8) | (c.b << 16) | (uint32_t{static_cast<uint8_t>((c.a + 1) / 2)} << 24);
  }
}

bool IsWritableFormat(KyrPixelFormat psm) {
  return psm == cTexPSMCT32 || psm == cTexPSMCT24 || psm == cTexPSMCT16 || IsPalettised(psm);
}

bool ParseFormat(const std::string& text, KyrPixelFormat* psm) {
  static const struct { const char* name; KyrPixelFormat psm; } kNames[] = {
      {"ct32", cTexPSMCT32}, {"ct24", cTexPSMCT24}, {"ct16", cTexPSMCT16},
      {"t8", cTexPSMT8},     {"t4", cTexPSMT4},     {"t8h", cTexPSMT8H}};
  std::string s = text;
  if (s.size() > 3 && strncasecmp(s.c_str(), "psm", 3) == 0) s = s.substr(3);
  for (const auto& n : kNames)
    if (strcasecmp(s.c_str(), n.name) == 0) {
      *psm = n.psm;
      return true;
    }
  return false;
}

bool KtiWriter::AddTexture(const std::string& name, KyrPixelFormat psm, const Image& image,
                           const TextureOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "texture \"" + name + "\": " + why;
    return false;
  };
  const int tw = Log2Exact(image.width), th = Log2Exact(image.height);
  if (tw < 0 || th < 0 || tw > 10 || th > 10)
    return fail("size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " is not a power of two from 1 to 1024 on each side");
  if (image.texels.size() != size_t{image.width} * image.height) return fail("image data does not match its size");
  if (!IsWritableFormat(psm)) return fail("pixel format " + std::to_string(psm) + " cannot be written");
  // Keeps each level exactly half of the one before on both sides: 64x16 allows maxMip 4, ending
  // at 4x1.
  if (options.maxMip > 6 || static_cast<int>(options.maxMip) > std::min(tw, th))
    return fail("last mip level " + std::to_string(options.maxMip) + " is more than 6 or log2 of the smaller side");
  if (IsPalettised(psm) && options.clutPsm != cTexPSMCT32 && options.clutPsm != cTexPSMCT16)
    return fail("a CLUT is PSMCT32 or PSMCT16");

  std::vector<Image> levels{image};
  for (unsigned j = 1; j <= options.maxMip; ++j) levels.push_back(Downsample(levels.back()));

  EncodedTexture t;
  t.name = name;
  t.psm = psm;
  t.tw = static_cast<uint32_t>(tw);
  t.th = static_cast<uint32_t>(th);
  // Looking at level 0 is enough, since averaging opaque texels gives 255 again.
  for (const Rgba& c : image.texels)
    if (c.a != 255) t.flags |= cF_HasNonOpaqueAreas;
  if (IsPalettised(psm)) {
    const size_t n = psm == cTexPSMT4 ? 16 : 256;
    std::map<uint32_t, unsigned> counts;
    std::vector<Rgba> palette;
    // The first sight of a colour adds it to the palette, so an image with few enough colours
    // keeps them all exactly, in order of appearance; the counts serve as MedianCut's weights.
    for (const Rgba& c : image.texels)
      if (counts[Key(c)]++ == 0) palette.push_back(c);
    if (palette.size() > n) palette = MedianCut(counts, n);
    // AddEncoded accepts only a full CLUT, so spare entries become transparent black.
    palette.resize(n, Rgba{0, 0, 0, 0});
    std::map<uint32_t, uint32_t> exact;
    // emplace keeps the first index of a repeated colour.
    for (uint32_t i = 0; i < n; ++i) exact.emplace(Key(palette[i]), i);
    // Every level shares the palette made from level 0; averaged colours missing from it take the
    // nearest entry.
    for (const Image& level : levels) {
      std::vector<uint32_t> values;
      values.reserve(level.texels.size());
      for (const Rgba& c : level.texels) {
        auto it = exact.find(Key(c));
        values.push_back(it != exact.end() ? it->second : Nearest(palette, c));
      }
      t.levels.push_back(std::move(values));
    }
    t.clutPsm = options.clutPsm;
    for (const Rgba& c : palette) t.clut.push_back(EncodeColor(options.clutPsm, c));
  } else {
    for (const Image& level : levels) {
      std::vector<uint32_t> values;
      values.reserve(level.texels.size());
      for (const Rgba& c : level.texels) values.push_back(EncodeColor(psm, c));
      t.levels.push_back(std::move(values));
    }
  }
  return AddEncoded(t, error);
}

bool KtiWriter::AddEncoded(const EncodedTexture& t, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "texture \"" + t.name + "\": " + why;
    return false;
  };
  if (t.name.size() > 63) return fail("name longer than 63 characters");
  // The level count is checked before the sizes below, whose shifts by t.tw - j and t.th - j need
  // j to be no larger than either. The empty test comes before size() - 1, which would wrap.
  if (t.tw > 10 || t.th > 10 || t.levels.empty() || t.levels.size() > 7 || t.levels.size() - 1 > std::min(t.tw, t.th))
    return fail("bad size or level count");
  for (size_t j = 0; j < t.levels.size(); ++j)
    if (t.levels[j].size() != (size_t{1} << (t.tw - j)) * (size_t{1} << (t.th - j))) return fail("level data does not match its size");
  if (IsPalettised(t.psm) != !t.clut.empty()) return fail("a CLUT goes with PSMT8, PSMT8H and PSMT4 only");
  if (!t.clut.empty() && t.clut.size() != (t.psm == cTexPSMT4 ? 16u : 256u)) return fail("CLUT of the wrong size");
  textures_.push_back(t);
  return true;
}

std::vector<uint8_t> KtiWriter::Build(uint32_t target) const {
  std::vector<uint8_t> out(32, 0);
  const uint32_t nTex = static_cast<uint32_t>(textures_.size());
  uint32_t nClut = 0;
  for (const auto& t : textures_) nClut += t.clut.empty() ? 0 : 1;
  const size_t texTable = out.size();
  const size_t clutTable = texTable + 4 * nTex;
  // With one texture and one CLUT the tables start at 32 and 36 and end at 40, and the first
  // texture starts at 48.
  out.resize(Align16(clutTable + 4 * nClut), 0);
  // Asks for out.data() on each call, because out grows and its storage may move.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };

  std::vector<std::vector<uint8_t>> clutData;
  for (uint32_t i = 0; i < nTex; ++i) {
    const EncodedTexture& t = textures_[i];
    const size_t at = out.size();
    put32(texTable + 4 * i, target + static_cast<uint32_t>(at));
    PSTexHeader h{};
    std::strncpy(h.name, t.name.c_str(), sizeof h.name - 1);
    h.psm = t.psm;
    h.tw = t.tw;
    h.th = t.th;
    h.maxMip = static_cast<uint32_t>(t.levels.size() - 1);
    h.flags = t.flags;
    h.clutIndex = -1;
    if (!t.clut.empty()) {
      // CLUTs are numbered in the order of their textures; the second loop below must walk
      // textures_ in the same order for clutData[c] to match.
      h.clutIndex = static_cast<int32_t>(clutData.size());
      clutData.push_back(Pack(ClutImage(t.clut), TransferBitsPerTexel(t.clutPsm)));
    }
    std::vector<uint8_t> data;
    for (size_t j = 0; j < t.levels.size(); ++j) {
      // Counted from the end of the texture's header. Pack pads each level to 16 bytes, so the
      // offsets are multiples of 16.
      h.dataOffset[j] = static_cast<uint32_t>(data.size());
      const std::vector<uint8_t> level = Pack(t.levels[j], TransferBitsPerTexel(t.psm));
      data.insert(data.end(), level.begin(), level.end());
    }
    h.size = static_cast<uint32_t>(sizeof h + data.size());
    out.resize(at + sizeof h);
    std::memcpy(out.data() + at, &h, sizeof h);
    out.insert(out.end(), data.begin(), data.end());
  }
  uint32_t c = 0;
  for (const auto& t : textures_) {
    if (t.clut.empty()) continue;
    const size_t at = out.size();
    put32(clutTable + 4 * c, target + static_cast<uint32_t>(at));
    PSClutHeader h{};
    h.nEntries = static_cast<uint32_t>(t.clut.size());
    h.psm = t.clutPsm;
    out.resize(at + sizeof h);
    std::memcpy(out.data() + at, &h, sizeof h);
    out.insert(out.end(), clutData[c].begin(), clutData[c].end());
    ++c;
  }
  // Filled in last, over the 32 bytes held back at the start, as fileSize is known only now.
  KtiHeader k{};
  k.fileSize = static_cast<uint32_t>(out.size());
  k.version = 1;
  k.target = target;
  k.nTextures = nTex;
  k.texture.addr = target + static_cast<uint32_t>(texTable);
  k.nCluts = nClut;
  k.clut.addr = target + static_cast<uint32_t>(clutTable);
  std::memcpy(out.data(), &k, sizeof k);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    if (error) *error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

bool KtiWriter::Write(const std::string& path, std::string* error, uint32_t target) const {
  return WriteFile(path, Build(target), error);
}

}  // namespace KtiTool
