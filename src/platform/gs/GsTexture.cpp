// Decoded-texture cache: textures are turned into plain RGBA arrays once and
// sampled from there until a page they were read from is written again.
#include <algorithm>
#include <cstring>

#include "platform/gs/GsRaster.h"

namespace Host {
namespace {

// Counts texels at four bytes each, without the kGsTexelPad tail, so real memory use is slightly
// higher.
constexpr size_t kCacheBytes = size_t{192} << 20;
// Distinct CLUTs remembered; past this the table starts again (new numbers,
// so textures keyed on the old ones are only reached through the LRU).
constexpr size_t kMaxCluts = 4096;

struct Texa {
  uint32_t ta0, ta1;
  bool aem;
};

// Each 5-bit channel goes to the top of its byte with the low three bits zero, so 31 becomes 248.
// Bit 15 picks ta1 or ta0 as alpha; with aem set, a pixel that is zero in all 16 bits gets alpha 0
// instead of ta0.
inline uint32_t From16(uint32_t p, const Texa& ta) {
  const uint32_t rgb = ((p & 0x1F) << 3) | (((p >> 5) & 0x1F) << 11) | (((p >> 10) & 0x1F) << 19);
  uint32_t a;
  if (p & 0x8000) a = ta.ta1;
  else a = (ta.aem && (p & 0x7FFF) == 0) ? 0 : ta.ta0;
  return rgb | (a << 24);
}

inline uint32_t From24(uint32_t p, const Texa& ta) {
  const uint32_t rgb = p & 0xFFFFFF;
  return rgb | (((ta.aem && rgb == 0) ? 0 : ta.ta0) << 24);
}

}  // namespace

// Frees the arrays that earlier GsTexLevel results point into. The CLUT table and its counter
// stay, so numbers already given out keep their meaning.
void GsTextureCache::Clear() {
  map_.clear();
  lru_.clear();
  bytes_ = 0;
}

// Gives equal CLUT contents the same number. The hash only narrows the search; the memcmp decides,
// so two CLUTs that collide still get different numbers.
uint32_t GsTextureCache::ClutId(const uint16_t* clut) {
  uint64_t h = 0xCBF29CE484222325ull;
  uint64_t w[128];
  std::memcpy(w, clut, sizeof w);
  for (uint64_t v : w) h = (h ^ v) * 0x100000001B3ull ^ (h >> 31);
  auto [first, last] = cluts_.equal_range(h);
  for (auto it = first; it != last; ++it)
    if (std::memcmp(it->second.halves, clut, sizeof it->second.halves) == 0) return it->second.id;
  // nextClutId_ is not reset here: restarting it could give an old number to different colours,
  // and a cached key would then match the wrong texture.
  if (cluts_.size() >= kMaxCluts) cluts_.clear();
  Clut c;
  std::memcpy(c.halves, clut, sizeof c.halves);
  c.id = nextClutId_++;
  cluts_.emplace(h, c);
  return c.id;
}

// If nothing in memory has changed since the decode, one comparison settles it; otherwise each
// page the texture lies on is checked. A page whose generation equals e.gen counts as unchanged.
bool GsTextureCache::Valid(const GsMemory& mem, const Entry& e) const {
  if (mem.Generation() == e.gen) return true;
  for (uint16_t p : e.pages)
    if (mem.PageGen(p) > e.gen) return false;
  return true;
}

// clutId has to be the number ClutId gave for this same clut, since the key holds only the number
// while Decode reads the colours. The returned pointer belongs to the cache: a later call may
// evict the entry or decode it again in place.
GsTexLevel GsTextureCache::Get(const GsMemory& mem, const uint16_t* clut, uint32_t clutId, uint32_t tbp,
                               uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, uint64_t texa,
                               uint32_t cpsm, uint32_t csa) {
  const bool indexed = psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
  const bool usesTexa = !(psm == PSMCT32 || psm == PSMZ32) && !(indexed && (cpsm == PSMCT32 || cpsm == PSMCT24));
  // TEXA is packed into 24 bits: TA0 and AEM stay in the low 16, TA1 moves from bit 32 to bit 16,
  // so 0x8000008040 becomes 0x808040. Direct formats store zero for the CLUT fields, so a palette
  // change does not split their entries.
  GsTexKey key{tbp, tbw, psm, tw, th, usesTexa ? static_cast<uint32_t>((texa & 0xFFFF) | ((texa >> 16) & 0xFF0000)) : 0,
               indexed ? cpsm : 0, indexed ? csa : 0, indexed ? clutId : 0};
  auto it = map_.find(key);
  if (it != map_.end()) {
    Entry& e = it->second;
    // splice moves the list node without copying it, so e.lru stays valid.
    lru_.splice(lru_.begin(), lru_, e.lru);
    if (!Valid(mem, e)) Decode(mem, clut, e, texa);
    return GsTexLevel{e.texels.data(), 1 << tw, 1 << th, static_cast<int>(tw)};
  }
  const size_t need = (size_t{4} << tw) << th;
  // Evicts from the least recently used end. An empty list also ends the loop, so a texture larger
  // than the whole budget is still admitted.
  while (bytes_ + need > kCacheBytes && !lru_.empty()) {
    auto victim = map_.find(lru_.back());
    // Takes off exactly what was added as need on insertion; the pad was never counted.
    bytes_ -= (victim->second.texels.size() - kGsTexelPad) * 4;
    map_.erase(victim);
    lru_.pop_back();
  }
  lru_.push_front(key);
  Entry& e = map_[key];
  e.key = key;
  e.lru = lru_.begin();
  // Pages the texture lies on.
  uint32_t pw, ph;
  GsPageSize(psm, &pw, &ph);
  // tbw counts 64 pixels, but PSMT8 and PSMT4 pages are 128 wide: a tbw of 8 is 512 pixels, or
  // four pages a row.
  const uint32_t perRow = (psm == PSMT8 || psm == PSMT4) ? tbw >> 1 : tbw;
  const uint32_t w = 1u << tw, h = 1u << th;
  for (uint32_t py = 0; py < (h + ph - 1) / ph; ++py)
    for (uint32_t px = 0; px < (w + pw - 1) / pw; ++px) {
      // tbp counts blocks, 32 to a page. A start inside a page makes every page's worth of texels
      // spill into the next one, so both are watched: tbp 40 gives pages 1 and 2. The mask wraps
      // addresses past the end of memory.
      const uint32_t p = (tbp >> 5) + py * perRow + px;
      e.pages.push_back(static_cast<uint16_t>(p & (GsMemory::kPages - 1)));
      if (tbp & 31) e.pages.push_back(static_cast<uint16_t>((p + 1) & (GsMemory::kPages - 1)));
    }
  // Unaligned textures list most pages twice; unique removes only neighbours, hence the sort
  // first.
  std::sort(e.pages.begin(), e.pages.end());
  e.pages.erase(std::unique(e.pages.begin(), e.pages.end()), e.pages.end());
  e.texels.resize(w * h + kGsTexelPad);
  bytes_ += need;
  Decode(mem, clut, e, texa);
  return GsTexLevel{e.texels.data(), static_cast<int>(w), static_cast<int>(h), static_cast<int>(tw)};
}

// Fills the existing array from e.key, so e.texels must already be sized. Stamping e.gen is what
// makes the entry valid again.
void GsTextureCache::Decode(const GsMemory& mem, const uint16_t* clut, Entry& e, uint64_t texaReg) {
  const GsTexKey& k = e.key;
  e.gen = mem.Generation();
  ++decodes_;
  const uint32_t w = 1u << k.tw, h = 1u << k.th;
  const Texa ta{Bits(texaReg, 0, 8), Bits(texaReg, 32, 8), Bits(texaReg, 15, 1) != 0};
  const uint32_t* words = mem.Words();
  const uint16_t* halves = reinterpret_cast<const uint16_t*>(words);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);

  // The CLUT as 256 RGBA colours (indexed formats).
  uint32_t pal[256];
  const bool indexed = k.psm == PSMT8 || k.psm == PSMT4 || k.psm == PSMT8H || k.psm == PSMT4HL || k.psm == PSMT4HH;
  if (indexed) {
    const bool eight = k.psm == PSMT8 || k.psm == PSMT8H;
    const uint32_t n = eight ? 256 : 16;
    const uint32_t off = k.csa * 16;
    for (uint32_t i = 0; i < n; ++i) {
      if (k.cpsm == PSMCT32 || k.cpsm == PSMCT24) {
        // 32-bit colours are split: low halves in entries 0 to 255, high halves 256 further on.
        // With csa 1, index 3 reads clut[19] and clut[275], and the index wraps at 256. 16-bit
        // colours use all 512 entries.
        const uint32_t j = (off + i) & 255;
        uint32_t c = clut[j] | (static_cast<uint32_t>(clut[j + 256]) << 16);
        pal[i] = k.cpsm == PSMCT24 ? From24(c, ta) : c;
      } else {
        pal[i] = From16(clut[(off + i) & 511], ta);
      }
    }
  }

  for (uint32_t y = 0; y < h; ++y) {
    const RowAddr r = MakeRow(k.psm, k.tbp, k.tbw, y);
    uint32_t* out = &e.texels[y * w];
    switch (k.psm) {
      case PSMCT32: case PSMZ32:
        for (uint32_t x = 0; x < w; ++x) out[x] = words[r.At(x)];
        break;
      case PSMCT24: case PSMZ24:
        for (uint32_t x = 0; x < w; ++x) out[x] = From24(words[r.At(x)], ta);
        break;
      case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S:
        for (uint32_t x = 0; x < w; ++x) out[x] = From16(halves[r.At(x)], ta);
        break;
      case PSMT8:
        for (uint32_t x = 0; x < w; ++x) out[x] = pal[bytes[r.At(x)]];
        break;
      case PSMT4:
        for (uint32_t x = 0; x < w; ++x) {
          // The address counts nibbles: 7 means byte 3, high half.
          const uint32_t a = r.At(x);
          out[x] = pal[(bytes[a >> 1] >> ((a & 1) * 4)) & 15];
        }
        break;
      case PSMT8H:
        // The H formats keep their index in the top byte of a 32-bit word: all eight bits here,
        // bits 24 to 27 for PSMT4HL and 28 to 31 for PSMT4HH.
        for (uint32_t x = 0; x < w; ++x) out[x] = pal[words[r.At(x)] >> 24];
        break;
      case PSMT4HL:
        for (uint32_t x = 0; x < w; ++x) out[x] = pal[(words[r.At(x)] >> 24) & 15];
        break;
      case PSMT4HH:
        for (uint32_t x = 0; x < w; ++x) out[x] = pal[words[r.At(x)] >> 28];
        break;
      default:
        for (uint32_t x = 0; x < w; ++x) out[x] = words[r.At(x)];
        break;
    }
  }
}

}  // namespace Host
