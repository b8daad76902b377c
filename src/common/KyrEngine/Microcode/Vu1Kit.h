// Building blocks of the VU1 routines: the vector unit's arithmetic rules
// (division by zero, float-to-fixed conversion, the clip judgement), row-vector
// transforms by register matrices, the routine's view of its input buffer and
// the writer of its GS output.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/vu/Vu.h"

namespace KyrEngine::Vu1 {

using Host::Vu::Qword;
using Host::Vu::Unit;

constexpr uint32_t kAdc = 0x8000;  // top word: the vertex enters the primitive without drawing
constexpr uint32_t kEop = 0x8000;  // GIF tag: end of packet

// Results beyond the float range saturate at the largest float, as on the
// vector unit (which has no infinities).
inline float Sat(float r) { return std::fabs(r) <= FLT_MAX ? r : std::copysign(FLT_MAX, r); }
inline float Mul(float a, float b) { return Sat(a * b); }
// DIV: a division by zero gives the largest float with the sign of a / b;
// zero times it stays zero.
inline float Div(float a, float b) {
  if (b == 0.0f) {
    const bool neg = std::signbit(a) != std::signbit(b);
    return neg ? -FLT_MAX : FLT_MAX;
  }
  return Sat(a / b);
}
// FTOI0 / FTOI4: truncation toward zero, saturating at the integer range.
inline int32_t Ftoi(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return int32_t(f);
}
inline int32_t Ftoi4(float f) { return Ftoi(f * 16.0f); }
inline float Itof12(int32_t v) { return float(v) * (1.0f / 4096.0f); }

struct V4 {
  float x, y, z, w;
  float& operator[](int k) { return (&x)[k]; }
  float operator[](int k) const { return (&x)[k]; }
};

// p x M for the four rows M[0..3] (row-vector convention), summed in row order.
inline V4 Xform(const Qword* M, float x, float y, float z, float w) {
  V4 r;
  for (int k = 0; k < 4; ++k)
    r[k] = Sat(M[0].f[k] * x + M[1].f[k] * y + M[2].f[k] * z + M[3].f[k] * w);
  return r;
}
inline V4 Xform(const Qword* M, const V4& p) { return Xform(M, p.x, p.y, p.z, p.w); }
// The 3x3 part: n x M for rows 0-2 (x, y, z only).
inline V4 Xform3(const Qword* M, float x, float y, float z) {
  V4 r;
  for (int k = 0; k < 4; ++k) r[k] = Sat(M[0].f[k] * x + M[1].f[k] * y + M[2].f[k] * z);
  return r;
}
// Rows of R = A x B (R row k = A row k transformed by B); R may alias neither.
inline void MatMul(Qword* R, const Qword* A, const Qword* B) {
  for (int k = 0; k < 4; ++k) {
    V4 v = Xform(B, A[k].f[0], A[k].f[1], A[k].f[2], A[k].f[3]);
    std::memcpy(R[k].f, &v, 16);
  }
}

// Clips a convex polygon of n vertices in `a` against the view volume
// -w <= x, y, z <= w, one plane at a time (Sutherland-Hodgman: near and far,
// then x, then y), using `b` as the other buffer; both hold at least 16
// vertices. The result is back in `a` and its count returned (below 3 when
// nothing is left). V has a member `clip` (V4); lerp(a, b, t, r) fills the
// rest of the new vertex r = a + (b - a) t, whose clip it then sets.
template <class V, class Lerp>
int ClipToViewVolume(V* a, V* b, int n, Lerp lerp) {
  auto pass = [&lerp](const V* in, int count, V* out, auto dist) {
    int m = 0;
    for (int k = 0; k < count; ++k) {
      const V& p = in[k];
      const V& q = in[(k + 1) % count];
      const float dp = dist(p.clip), dq = dist(q.clip);
      if (dp >= 0.0f) out[m++] = p;
      if ((dp >= 0.0f) != (dq >= 0.0f)) {
        const float t = dp / (dp - dq);
        V& r = out[m++];
        lerp(p, q, t, r);
        for (int j = 0; j < 4; ++j) r.clip[j] = p.clip[j] + (q.clip[j] - p.clip[j]) * t;
      }
    }
    return m;
  };
  n = pass(a, n, b, [](const V4& p) { return p.w + p.z; });
  n = pass(b, n, a, [](const V4& p) { return p.w - p.z; });
  n = pass(a, n, b, [](const V4& p) { return p.w + p.x; });
  n = pass(b, n, a, [](const V4& p) { return p.w - p.x; });
  n = pass(a, n, b, [](const V4& p) { return p.w + p.y; });
  return pass(b, n, a, [](const V4& p) { return p.w - p.y; });
}

// The CLIP judgement of (x, y, z) against |w|: 1 +x, 2 -x, 4 +y, 8 -y,
// 16 +z, 32 -z.
inline uint32_t ClipFlags(const V4& p) {
  const float aw = std::fabs(p.w);
  return (p.x > aw ? 1u : 0u) | (p.x < -aw ? 2u : 0u) | (p.y > aw ? 4u : 0u) | (p.y < -aw ? 8u : 0u) |
         (p.z > aw ? 16u : 0u) | (p.z < -aw ? 32u : 0u);
}

// The XYZF2/XYZ2 qword of a screen position already divided by w.
inline void PutXyz(Qword& o, const V4& s, uint32_t top) {
  o.i[0] = Ftoi4(s.x);
  o.i[1] = Ftoi4(s.y);
  o.i[2] = Ftoi4(s.z);
  o.u[3] = top;
}

// GIF tag fields.
inline uint32_t TagNloop(const Qword& t) { return t.u[0] & 0x7FFFu; }
inline uint32_t TagNreg(const Qword& t) {
  const uint32_t n = t.u[1] >> 28;
  return n ? n : 16;
}

// Where a routine reads its input and builds its output.
//
// The input packet lies at TOPS. Its output goes to TOPS + outOffset (256, or
// 110 in the particle program) and never past the end of the routine's own
// input buffer (TOPS + VIF1 OFFSET, or the end of data memory when no double
// buffer is set): the other buffer may already hold the next packet, and qwords
// 0-27 the draw context. When the output does not fit behind the input (the
// buffers are smaller after a bone upload, or the output is larger than the
// area) the input is taken aside and the output is built from TOPS on; what
// still does not fit is sent in several kicks (see GifOut).
struct Frame {
  const Qword* in = nullptr;
  uint32_t top = 0;
  uint32_t outBegin = 0, outEnd = 0;
};
// False (diagnosed) when the input does not lie within its buffer or not even
// minOut qwords of output fit.
bool SetupFrame(Unit& vu, uint32_t inQwords, uint32_t outOffset, uint32_t outQwords, uint32_t minOut, Frame& f,
                const char* routine);

// Writes GIF packets into the output area and kicks them.
//
// A primitive is opened with its tag (PRE and PRIM as given), grows one loop
// (NREG qwords) at a time, and is closed with NLOOP = the loops written and
// EOP. When the area is full the part written so far is closed and kicked and
// the primitive goes on under a tag without PRE, so the GS sees the same
// register writes as from one packet. A prefix (a texture context) goes ahead
// of the first tag, in the same kick.
class GifOut {
 public:
  GifOut(Unit& vu, const Frame& f) : mem_(vu.Data()), vu_(vu), begin_(f.outBegin), end_(f.outEnd), cur_(f.outBegin) {}
  void Prefix(const Qword* q, uint32_t n) {
    std::memcpy(static_cast<void*>(mem_ + cur_), q, size_t(n) * 16);
    cur_ += n;
  }
  void Open(const Qword& tag, uint32_t loopQwords) {
    tag_ = tag;
    loopQw_ = loopQwords;
    loops_ = 0;
    first_ = true;
    StartTag();
  }
  Qword* Loop() {
    if (cur_ + loopQw_ > end_) {
      Flush();
      cur_ = begin_;
      tag_.u[1] &= ~(1u << 14);  // PRE off: the primitive goes on
      StartTag();
    }
    Qword* at = mem_ + cur_;
    cur_ += loopQw_;
    ++loops_;
    return at;
  }
  void Close() {
    if (loops_ || first_) Flush();
    cur_ = begin_;
  }
  uint32_t Room() const { return end_ - begin_; }

 private:
  void StartTag() {
    tagAt_ = cur_++;
    loops_ = 0;
  }
  void Flush() {
    Qword& t = mem_[tagAt_];
    t = tag_;
    t.u[0] = (t.u[0] & ~0xFFFFu) | (loops_ & 0x7FFFu) | kEop;
    vu_.Xgkick(begin_);
    first_ = false;
  }

  Qword* mem_;
  Unit& vu_;
  uint32_t begin_, end_, cur_;
  uint32_t tagAt_ = 0, loops_ = 0, loopQw_ = 1;
  bool first_ = true;
  Qword tag_{};
};

// The draw context (VU1 qwords 0-27).
enum DrawContext : uint32_t {
  kScreenMtx = 0, kClipMtx = 4, kInvClipScreenMtx = 8, kModelMtx = 12, kScale = 16, kOffset = 17, kCameraPos = 18,
  kLightDir = 20, kLightColor = 23, kViewportClipMtx = 23, kModelWord = 27
};

// C: the model matrix (qwords 12-15) with rows 0-2 scaled by qword 16 and
// row 3 = qword 17 x the model matrix (the decompression of stored positions).
void CompressedModelMatrix(const Unit& vu, Qword C[4]);

// Entry 0 of every program: copies the GIF tag at TOPS and the NLOOP qwords
// after it to the output area and kicks them.
void MaterialUpload(Unit& vu);

// The entry tables.
extern const Host::Vu::Entry kMainEntries[];
extern const size_t kMainEntryCount;
extern const Host::Vu::Entry kSkinEntries[];
extern const size_t kSkinEntryCount;
extern const Host::Vu::Entry kParticleEntries[];
extern const size_t kParticleEntryCount;

}  // namespace KyrEngine::Vu1
