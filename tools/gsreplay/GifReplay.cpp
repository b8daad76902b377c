/*
 * Walks a stream of GIF packets tag by tag, turning each into register writes or image uploads on
 * a GS port, and reads a finished picture back out of GS memory as RGBA bytes. The replay checks
 * the full size of a data block before it sends any of that block, so a truncated stream leaves
 * the GS with just the effects of the complete packets before it. Reading back goes straight to GS
 * memory and shares no state with the replay beyond what the packets drew there.
 */
#include "gsreplay/GifReplay.h"

#include <cstdio>
#include <cstring>

#include "platform/gs/GsMemory.h"
#include "platform/gs/GsRaster.h"
#include "platform/gs/GsRegs.h"

namespace Host {
namespace {

// Copies instead of casting, because the pointer need not be 8-byte aligned. The bytes are taken
// in host order, so the host must be little-endian like the stream.
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

std::string At(size_t offset) {
  char buf[48];
  std::snprintf(buf, sizeof buf, " at byte %zu (0x%zx)", offset, offset);
  return buf;
}

}  // namespace

GifReplayResult ReplayGifPackets(GsPort& gs, const uint8_t* data, size_t size) {
  GifReplayResult res;
  size_t pos = 0;
  while (pos < size) {
    // pos never passes size, since every block is measured before it is skipped, so this
    // subtraction cannot wrap.
    if (size - pos < 16) {
      res.ok = false;
      res.error = "truncated GIF tag: " + std::to_string(size - pos) + " bytes left" + At(pos);
      return res;
    }
    const uint64_t lo = Load64(data + pos), hi = Load64(data + pos + 8);
    // Errors found in the data name the tag they belong to, and pos has moved on by then.
    const size_t tagPos = pos;
    pos += 16;
    ++res.tags;
    // The end-of-packet bit, bit 15, is not looked at: the loop runs until the bytes run out.
    const uint32_t nloop = lo & 0x7FFF;
    const bool pre = (lo >> 46) & 1;
    const uint32_t prim = (lo >> 47) & 0x7FF;
    const uint32_t flg = (lo >> 58) & 3;
    uint32_t nreg = (lo >> 60) & 0xF;
    // The four-bit field cannot hold 16, so 0 stands for it.
    if (nreg == 0) nreg = 16;
    if (flg == 0) {
      const size_t need = static_cast<size_t>(nloop) * nreg * 16;
      if (size - pos < need) {
        res.ok = false;
        res.error = "truncated PACKED data of the GIF tag" + At(tagPos) + ": " + std::to_string(need) +
                    " bytes needed, " + std::to_string(size - pos) + " left";
        return res;
      }
      if (pre) gs.WriteRegister(GsReg::PRIM, prim);
      // Q starts at 1 for each tag. An ST item replaces it, and later RGBAQ items of the same tag
      // pick it up, so ST has to come before the colour it belongs to.
      float q = 1.0f;
      for (uint32_t l = 0; l < nloop; ++l)
        for (uint32_t r = 0; r < nreg; ++r, pos += 16) {
          // Descriptors are read from the low nibble up: 0x412 with three registers gives 2 (ST),
          // 1 (RGBAQ), then 4 (XYZF2), and repeats for each loop.
          const uint32_t desc = (hi >> (r * 4)) & 0xF;
          const uint64_t d0 = Load64(data + pos), d1 = Load64(data + pos + 8);
          switch (desc) {
            case 0x0: gs.WriteRegister(GsReg::PRIM, d0 & 0x7FF); break;
            case 0x1: {
              uint32_t qb;
              std::memcpy(&qb, &q, 4);
              const uint64_t v = (d0 & 0xFF) | (((d0 >> 32) & 0xFF) << 8) | ((d1 & 0xFF) << 16) |
                                 (((d1 >> 32) & 0xFF) << 24) | (static_cast<uint64_t>(qb) << 32);
              gs.WriteRegister(GsReg::RGBAQ, v);
              break;
            }
            case 0x2: {
              const uint32_t qb = static_cast<uint32_t>(d1);
              std::memcpy(&q, &qb, 4);
              gs.WriteRegister(GsReg::ST, d0);
              break;
            }
            case 0x3:
              gs.WriteRegister(GsReg::UV, (d0 & 0x3FFF) | (((d0 >> 32) & 0x3FFF) << 16));
              break;
            case 0x4: case 0xC: {
              // Descriptor 0xC or the ADC bit selects the register that queues the vertex without
              // drawing it.
              const bool adc = desc == 0xC || ((d1 >> 47) & 1);
              const uint64_t v = (d0 & 0xFFFF) | (((d0 >> 32) & 0xFFFF) << 16) | (((d1 >> 4) & 0xFFFFFF) << 32) |
                                 (((d1 >> 36) & 0xFF) << 56);
              gs.WriteRegister(adc ? GsReg::XYZF3 : GsReg::XYZF2, v);
              break;
            }
            case 0x5: case 0xD: {
              const bool adc = desc == 0xD || ((d1 >> 47) & 1);
              const uint64_t v = (d0 & 0xFFFF) | (((d0 >> 32) & 0xFFFF) << 16) | ((d1 & 0xFFFFFFFF) << 32);
              gs.WriteRegister(adc ? GsReg::XYZ3 : GsReg::XYZ2, v);
              break;
            }
            case 0xA: gs.WriteRegister(GsReg::FOG, ((d1 >> 36) & 0xFF) << 56); break;
            case 0xE: {
              // In an A+D item the upper half holds the register address and the lower half the
              // value. Address 0x7F is a no-op and passes without a warning.
              const uint32_t reg = d1 & 0xFF;
              if (reg < GsReg::kCount) gs.WriteRegister(reg, d0);
              else if (reg != 0x7F)
              {
                char buf[64];
                std::snprintf(buf, sizeof buf, "A+D write to unknown register 0x%02x ignored", reg);
                if (res.warnings.size() < 16) res.warnings.push_back(buf + At(pos));
              }
              break;
            }
            case 0xF: break;
            default: gs.WriteRegister(desc, d0); break;  // TEX0_1 ... CLAMP_2, 0x0B
          }
        }
    } else if (flg == 1) {
      const size_t words = static_cast<size_t>(nloop) * nreg;
      // Values are 8 bytes each and the block is padded to 16: three values need (3 + 1) / 2 * 16
      // = 32 bytes, and the last 8 are skipped.
      const size_t need = (words + 1) / 2 * 16;
      if (size - pos < need) {
        res.ok = false;
        res.error = "truncated REGLIST data of the GIF tag" + At(tagPos) + ": " + std::to_string(need) +
                    " bytes needed, " + std::to_string(size - pos) + " left";
        return res;
      }
      if (pre) gs.WriteRegister(GsReg::PRIM, prim);
      for (size_t i = 0; i < words; ++i) {
        const uint32_t desc = (hi >> ((i % nreg) * 4)) & 0xF;
        const uint64_t v = Load64(data + pos + i * 8);
        if (desc == 0xE) {
          if (res.warnings.size() < 16) res.warnings.push_back("A+D descriptor in REGLIST mode ignored" + At(tagPos));
        } else if (desc != 0xF) {
          gs.WriteRegister(desc, v);
        }
      }
      pos += need;
    } else {
      // Modes 2 and 3 both land here. NLOOP alone gives the length, in 16-byte units; NREG and PRE
      // play no part.
      const size_t need = static_cast<size_t>(nloop) * 16;
      if (size - pos < need) {
        res.ok = false;
        res.error = "truncated IMAGE data of the GIF tag" + At(tagPos) + ": " + std::to_string(need) +
                    " bytes needed, " + std::to_string(size - pos) + " left";
        return res;
      }
      if (need) gs.WriteImage(data + pos, need);
      pos += need;
    }
  }
  return res;
}

bool ReadFrameRgba(const GsMemory& mem, uint32_t fbp, uint32_t fbw, uint32_t psm, int w, int h,
                   std::vector<uint8_t>* rgba) {
  switch (psm) {
    case PSMCT32: case PSMCT24: case PSMCT16: case PSMCT16S:
    case PSMZ32: case PSMZ24: case PSMZ16: case PSMZ16S: break;
    default: return false;
  }
  rgba->assign(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // ReadPixel is given the base in 64-word blocks, and a 2048-word page holds 32 of them.
      const uint32_t p = mem.ReadPixel(psm, fbp * 32, fbw, x, y);
      uint32_t c;
      if (psm == PSMCT32 || psm == PSMZ32) c = p;
      else if (psm == PSMCT24 || psm == PSMZ24) c = p | 0xFF000000u;
      else c = GsExpand16(p);
      // Red sits in the lowest byte of c: 0x80112233 is stored as 33, 22, 11, 80.
      uint8_t* o = &(*rgba)[(static_cast<size_t>(y) * w + x) * 4];
      o[0] = static_cast<uint8_t>(c);
      o[1] = static_cast<uint8_t>(c >> 8);
      o[2] = static_cast<uint8_t>(c >> 16);
      o[3] = static_cast<uint8_t>(c >> 24);
    }
  return true;
}

}  // namespace Host
