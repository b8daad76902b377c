/*
 * Packs stored textures into one stretch of GS memory and saves that memory as a single upload.
 * AddTexture only assigns block addresses, advancing blocks_; Build later writes the texels at
 * those addresses into a host GS memory and reads the whole area back as PSMCT32, so the file
 * holds the texels in the GS's own order. textures_ and placements_ run in parallel by index.
 */
#include "ktiwriter/SwzWriter.h"

#include <cstring>
#include <memory>

#include "common/KyrEngine/Texture/KtiFile.h"
#include "platform/gs/GsMemory.h"
#include "platform/gs/libgraph.h"

namespace KtiTool {

using namespace KyrEngine;

namespace {

bool IsSwizzlable(KyrPixelFormat psm) {
  return psm == cTexPSMCT32 || psm == cTexPSMCT24 || psm == cTexPSMCT16 || psm == cTexPSMT8 || psm == cTexPSMT4;
}

uint32_t ClutBlocks(const EncodedTexture& t) {
  PS2TextureStats s;
  // Log2 sizes of the CLUT as an image: 8x2 for 16 entries, 16x16 for 256.
  s.BuildStats(t.clut.size() == 16 ? 3 : 4, t.clut.size() == 16 ? 1 : 4, t.clutPsm);
  return s.actualSizeInBlocks;
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

}  // namespace

bool SwzWriter::AddTexture(const EncodedTexture& t, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "texture \"" + t.name + "\": " + why;
    return false;
  };
  if (!IsSwizzlable(t.psm)) return fail("pixel format " + std::to_string(t.psm) + " cannot go into a swizzled set");
  KtiWriter check;  // the same shape rules as a .kti texture
  std::string why;
  // AddEncoded's reason already names the texture, so it is passed on without fail's prefix.
  if (!check.AddEncoded(t, &why)) {
    if (error) *error = why;
    return false;
  }
  Placement p;
  // A working copy of blocks_, so a refused texture leaves the set unchanged.
  uint32_t next = blocks_;
  if (!t.clut.empty()) {
    p.clutTbp = static_cast<int32_t>(next);
    next += ClutBlocks(t);
  }
  for (size_t j = 0; j < t.levels.size(); ++j) {
    PS2TextureStats s;
    s.BuildStats(static_cast<int>(t.tw - j), static_cast<int>(t.th - j), t.psm);
    p.tbp[j] = next;
    next += s.actualSizeInBlocks;
  }
  // Rounds up to pages of 32 blocks: 33 blocks take 2. At 8192 bytes a page, 63 pages are 32256
  // qwords; 64 would be 32768, one over the tag's limit.
  if ((next + 31) / 32 > kMaxPages)
    return fail("the set would take " + std::to_string((next + 31) / 32) + " pages, more than one transfer's " +
                std::to_string(kMaxPages));
  textures_.push_back(t);
  placements_.push_back(p);
  blocks_ = next;
  return true;
}

std::vector<uint8_t> SwzWriter::Build(uint32_t target) const {
  // Compose the set in a GS memory of its own, from block 0.
  auto gs = std::make_unique<Host::GsMemory>();
  for (size_t i = 0; i < textures_.size(); ++i) {
    const EncodedTexture& t = textures_[i];
    const Placement& p = placements_[i];
    if (p.clutTbp >= 0) {
      const uint32_t w = t.clut.size() == 16 ? 8 : 16;
      for (uint32_t e = 0; e < t.clut.size(); ++e) {
        const uint32_t pos = t.clut.size() == 256 ? PS2TextureStats::GetClut8Index(e) : e;
        gs->WritePixel(t.clutPsm, static_cast<uint32_t>(p.clutTbp), 1, pos % w, pos / w, t.clut[e]);
      }
    }
    for (size_t j = 0; j < t.levels.size(); ++j) {
      PS2TextureStats s;
      // Must get the same arguments as in AddTexture, or the texels could land outside the blocks
      // reserved there.
      s.BuildStats(static_cast<int>(t.tw - j), static_cast<int>(t.th - j), t.psm);
      for (uint32_t y = 0; y < s.H; ++y)
        for (uint32_t x = 0; x < s.W; ++x) gs->WritePixel(t.psm, p.tbp[j], s.TBW, x, y, t.levels[j][y * s.W + x]);
    }
  }
  // Read it out as a PSMCT32 image one page wide.
  const uint32_t h = PagesWritten() * 32;
  std::vector<uint32_t> image(size_t{64} * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < 64; ++x) image[size_t{y} * 64 + x] = gs->ReadPixel(Host::PSMCT32, 0, 1, x, y);

  const size_t texAt = 64;
  const size_t dmaAt = (texAt + 112 * textures_.size() + 15) & ~size_t{15};
  std::vector<uint8_t> out(dmaAt + sizeof(sceGsLoadImage) + image.size() * 4, 0);
  alignas(16) sceGsLoadImage li;
  sceGsSetDefLoadImage(&li, 0, 1, Host::PSMCT32, 0, 0, 64, static_cast<short>(h));
  std::memcpy(out.data() + dmaAt, &li, sizeof li);
  std::memcpy(out.data() + dmaAt + sizeof li, image.data(), image.size() * 4);

  for (size_t i = 0; i < textures_.size(); ++i) {
    const size_t at = texAt + 112 * i;
    // Copying at most 63 characters leaves the last byte of the zero-filled name field as the
    // terminator.
    std::strncpy(reinterpret_cast<char*>(out.data() + at), textures_[i].name.c_str(), 63);
    Put32(out, at + 64, textures_[i].psm);
    Put32(out, at + 68, textures_[i].tw);
    Put32(out, at + 72, textures_[i].th);
    // Levels the texture lacks keep the 0 from Placement; the level count follows at 104.
    for (size_t j = 0; j < 7; ++j) Put32(out, at + 76 + 4 * j, placements_[i].tbp[j]);
    Put32(out, at + 104, static_cast<uint32_t>(textures_[i].levels.size()));
    Put32(out, at + 108, static_cast<uint32_t>(placements_[i].clutTbp));
  }
  // Log2 of the height, rounded up: 96 rows give 7.
  uint32_t th = 0;
  while ((1u << th) < h) ++th;
  Put32(out, 0, static_cast<uint32_t>(out.size()));
  Put32(out, 4, 1);
  Put32(out, 8, target);
  Put32(out, 12, Host::PSMCT32);
  Put32(out, 16, 6);
  Put32(out, 20, th);
  Put32(out, 24, h);
  Put32(out, 28, PagesWritten() * 32);
  Put32(out, 32, target + static_cast<uint32_t>(dmaAt));
  // Counts the 96-byte head too: one page gives (96 + 8192) / 16 = 518.
  Put32(out, 36, static_cast<uint32_t>((out.size() - dmaAt) / 16));
  Put32(out, 40, static_cast<uint32_t>(textures_.size()));
  Put32(out, 44, target + static_cast<uint32_t>(texAt));
  Put32(out, 48, 0xFFFFFFFFu);
  Put32(out, 52, 0xFFFFFFFFu);
  return out;
}

bool SwzWriter::Write(const std::string& path, std::string* error, uint32_t target) const {
  return WriteFile(path, Build(target), error);
}

}  // namespace KtiTool
