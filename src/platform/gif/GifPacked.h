// The decode of a GIF tag's PACKED data into GS register writes, as a
// template over where the writes go: the GIF's own decoder sends them through
// the GsPort interface, and a GS may decode its own PACKED data with the
// writes made straight into its state (GsPort::WritePacked), the same writes
// in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Host {

// The counters of a PACKED tag's loops, carried from one send to the next.
struct GifPackedLoop {
  uint64_t regs = 0;   // REGS field: descriptor i in bits 4i-4i+3
  uint32_t nreg = 0;   // descriptors a loop (1-16)
  uint32_t reg = 0;    // next descriptor within the loop
  uint32_t nloop = 0;  // loops left
  uint32_t q = 0;      // Q from the tag's last ST (float bits)
};

namespace GifPacked {

// GS register numbers the decode produces itself.
enum : uint32_t {
  kRegPrim = 0x00, kRegRgbaq = 0x01, kRegSt = 0x02, kRegUv = 0x03, kRegXyzf2 = 0x04, kRegXyz2 = 0x05,
  kRegFog = 0x0A, kRegXyzf3 = 0x0C, kRegXyz3 = 0x0D, kRegHwreg = 0x54, kRegLastGeneral = 0x63
};

// Register descriptors of the REGS field.
enum : unsigned {
  kDescPrim = 0x0, kDescRgbaq = 0x1, kDescSt = 0x2, kDescUv = 0x3, kDescXyzf2 = 0x4, kDescXyz2 = 0x5,
  kDescFog = 0xA, kDescXyzf3 = 0xC, kDescXyz3 = 0xD, kDescAd = 0xE, kDescNop = 0xF
};

inline uint32_t Word(const uint8_t* q, int i) {
  uint32_t w;
  std::memcpy(&w, q + 4 * i, 4);
  return w;
}
inline uint64_t Dword(const uint8_t* q, int i) {
  uint64_t d;
  std::memcpy(&d, q + 8 * i, 8);
  return d;
}
inline uint64_t XyzfValue(const uint8_t* q) {
  return (Word(q, 0) & 0xFFFFu) | uint64_t(Word(q, 1) & 0xFFFFu) << 16 |
         uint64_t((Word(q, 2) >> 4) & 0xFFFFFFu) << 32 | uint64_t((Word(q, 3) >> 4) & 0xFFu) << 56;
}
inline uint64_t XyzValue(const uint8_t* q) {
  return (Word(q, 0) & 0xFFFFu) | uint64_t(Word(q, 1) & 0xFFFFu) << 16 | uint64_t(Word(q, 2)) << 32;
}
inline bool Adc(const uint8_t* q) { return (Word(q, 3) >> 15) & 1u; }

// One qword for descriptor d. reg(r, v) writes a register whose number is a
// constant here; any(r, v) one whose number comes from the data (A+D, the
// TEX0 and CLAMP descriptors); image(p, bytes) takes an HWREG write.
template <class Reg, class Any, class Image>
inline __attribute__((always_inline)) void Qword(uint32_t& lastQ, unsigned d, const uint8_t* q, Reg&& reg,
                                                 Any&& any, Image&& image) {
  switch (d) {
    case kDescPrim: reg(kRegPrim, Word(q, 0) & 0x7FFu); break;
    case kDescRgbaq:
      reg(kRegRgbaq, (Word(q, 0) & 0xFFu) | (Word(q, 1) & 0xFFu) << 8 | (Word(q, 2) & 0xFFu) << 16 |
                         uint64_t(Word(q, 3) & 0xFFu) << 24 | uint64_t(lastQ) << 32);
      break;
    case kDescSt:
      lastQ = Word(q, 2);
      reg(kRegSt, Dword(q, 0));
      break;
    case kDescUv: reg(kRegUv, (Word(q, 0) & 0x3FFFu) | uint64_t(Word(q, 1) & 0x3FFFu) << 16); break;
    case kDescXyzf2:
      if (Adc(q)) reg(kRegXyzf3, XyzfValue(q));
      else reg(kRegXyzf2, XyzfValue(q));
      break;
    case kDescXyz2:
      if (Adc(q)) reg(kRegXyz3, XyzValue(q));
      else reg(kRegXyz2, XyzValue(q));
      break;
    case kDescFog: reg(kRegFog, uint64_t((Word(q, 3) >> 4) & 0xFFu) << 56); break;
    case kDescXyzf3: reg(kRegXyzf3, XyzfValue(q)); break;
    case kDescXyz3: reg(kRegXyz3, XyzValue(q)); break;
    case kDescAd: {
      const uint32_t addr = Word(q, 2) & 0xFFu;
      if (addr == kRegHwreg) {
        image(q, 8);
      } else if (addr <= kRegLastGeneral) {
        any(addr, Dword(q, 0));
      }  // NOP (0x7F) and addresses above the general registers write nothing
      break;
    }
    case kDescNop: break;
    case 0xB: break;  // reserved
    default: any(d, Dword(q, 0)); break;  // TEX0_1, TEX0_2, CLAMP_1, CLAMP_2
  }
}

// Decodes the tag's loops from up to n qwords at p; returns the qwords
// consumed (all n, or fewer when the loops end: loop.nloop is then 0).
template <class Reg, class Any, class Image>
inline size_t Loops(GifPackedLoop& loop, const uint8_t* p, size_t n, Reg&& reg, Any&& any, Image&& image) {
  const uint64_t regs = loop.regs;
  const uint32_t nreg = loop.nreg;
  uint32_t r = loop.reg, nloop = loop.nloop, lastQ = loop.q;
  size_t i = 0;
  while (i < n && nloop != 0) {
    Qword(lastQ, unsigned(regs >> (4 * r)) & 0xFu, p + 16 * i, reg, any, image);
    ++i;
    if (++r == nreg) {
      r = 0;
      --nloop;
    }
  }
  loop.reg = r;
  loop.nloop = nloop;
  loop.q = lastQ;
  return i;
}

}  // namespace GifPacked
}  // namespace Host
