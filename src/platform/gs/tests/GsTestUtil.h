// Helpers for driving the host GS register by register in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gs/Gs.h"
#include "platform/gs/GsRegs.h"

namespace GsTest {

using namespace Host;
namespace R = Host::GsReg;

constexpr uint32_t kOff = 2048 - 320;  // window offset used by the tests (pixels)

inline uint64_t PrimV(uint32_t type, bool iip = false, bool tme = false, bool fge = false, bool abe = false,
                      bool fst = false, bool ctxt = false) {
  return type | (iip << 3) | (tme << 4) | (fge << 5) | (abe << 6) | (uint64_t{fst} << 8) | (uint64_t{ctxt} << 9);
}
inline uint64_t RgbaV(uint32_t r, uint32_t g, uint32_t b, uint32_t a, float q = 1.0f) {
  uint32_t qb;
  std::memcpy(&qb, &q, 4);
  return r | (g << 8) | (b << 16) | (uint64_t{a} << 24) | (uint64_t{qb} << 32);
}
inline uint64_t StV(float s, float t) {
  uint32_t a, b;
  std::memcpy(&a, &s, 4);
  std::memcpy(&b, &t, 4);
  return a | (uint64_t{b} << 32);
}
// Window position in 1/16 pixel relative to the test's offset.
inline uint64_t XyzV16(int x16, int y16, uint32_t z) {
  return static_cast<uint32_t>(x16 + kOff * 16) | (static_cast<uint64_t>(y16 + kOff * 16) << 16) |
         (static_cast<uint64_t>(z) << 32);
}
inline uint64_t XyzV(double x, double y, uint32_t z = 0) {
  return XyzV16(static_cast<int>(x * 16), static_cast<int>(y * 16), z);
}
inline uint64_t UvV(double u, double v) {
  return static_cast<uint32_t>(u * 16) | (static_cast<uint64_t>(v * 16) << 16);
}
inline uint64_t FrameV(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t fbmsk = 0) {
  return fbp | (fbw << 16) | (uint64_t{psm} << 24) | (uint64_t{fbmsk} << 32);
}
inline uint64_t ZbufV(uint32_t zbp, uint32_t psm, bool zmsk = false) {
  return zbp | (uint64_t{psm & 15} << 24) | (uint64_t{zmsk} << 32);
}
inline uint64_t TestV(bool ate, uint32_t atst, uint32_t aref, uint32_t afail, bool date, bool datm, bool zte,
                      uint32_t ztst) {
  return ate | (atst << 1) | (aref << 4) | (afail << 12) | (date << 14) | (datm << 15) | (zte << 16) | (ztst << 17);
}
inline uint64_t AlphaV(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
  return a | (b << 2) | (c << 4) | (d << 6) | (uint64_t{fix} << 32);
}
inline uint64_t Tex0V(uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t tw, uint32_t th, bool tcc, uint32_t tfx,
                      uint32_t cbp = 0, uint32_t cpsm = 0, uint32_t csm = 0, uint32_t csa = 0, uint32_t cld = 0) {
  return tbp | (tbw << 14) | (uint64_t{psm} << 20) | (uint64_t{tw} << 26) | (uint64_t{th} << 30) |
         (uint64_t{tcc} << 34) | (uint64_t{tfx} << 35) | (uint64_t{cbp} << 37) | (uint64_t{cpsm} << 51) |
         (uint64_t{csm} << 55) | (uint64_t{csa} << 56) | (uint64_t{cld} << 61);
}

// A GS with a 64 x 64 CT32 frame at page 0, no depth test, scissor on the
// frame, window offset so that (0, 0) is the frame's corner.
inline void SetupGs(Gs& gs, uint32_t fpsm = PSMCT32, uint32_t fbw = 1) {
  gs.WriteRegister(R::FRAME_1, FrameV(0, fbw, fpsm));
  gs.WriteRegister(R::ZBUF_1, ZbufV(4, PSMZ32, true));
  gs.WriteRegister(R::XYOFFSET_1, (uint64_t{kOff * 16}) | (uint64_t{kOff * 16} << 32));
  gs.WriteRegister(R::SCISSOR_1, 0 | (uint64_t{63} << 16) | (uint64_t{0} << 32) | (uint64_t{63} << 48));
  gs.WriteRegister(R::TEST_1, TestV(false, 1, 0, 0, false, false, true, 1));
  gs.WriteRegister(R::PRMODECONT, 1);
  gs.WriteRegister(R::COLCLAMP, 1);
}

inline void Upload(Gs& gs, uint32_t bp, uint32_t bw, uint32_t psm, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                   const void* data, size_t bytes) {
  gs.WriteRegister(R::BITBLTBUF, (uint64_t{bp} << 32) | (uint64_t{bw} << 48) | (uint64_t{psm} << 56));
  gs.WriteRegister(R::TRXPOS, (uint64_t{x} << 32) | (uint64_t{y} << 48));
  gs.WriteRegister(R::TRXREG, w | (uint64_t{h} << 32));
  gs.WriteRegister(R::TRXDIR, 0);
  std::vector<uint8_t> padded(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
  padded.resize((bytes + 15) / 16 * 16);
  gs.WriteImage(padded.data(), padded.size());
}

inline uint32_t Px(const Gs& gs, int x, int y, uint32_t psm = PSMCT32, uint32_t fbw = 1) {
  return gs.Memory().ReadPixel(psm, 0, fbw, x, y);
}

inline void Sprite(Gs& gs, double x0, double y0, double x1, double y1, uint32_t z = 0) {
  gs.WriteRegister(R::XYZ2, XyzV(x0, y0, z));
  gs.WriteRegister(R::XYZ2, XyzV(x1, y1, z));
}

}  // namespace GsTest
