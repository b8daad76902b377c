// The particle VU1 program: screen, group and texture parameters, and the
// expansion of each particle into a camera-facing, motion-stretched quad.
#include <cmath>

#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/Microcode/Vu1Kit.h"

namespace KyrEngine::Vu1 {
namespace {

constexpr uint32_t kOut = 110;
constexpr uint32_t kTagQw = 18;       // the particles' GIF tag
constexpr uint32_t kParticles = 43;   // per packet
// Registers: VF1-VF4 screen, VF5-VF8 clip, VF9 viewpoint, VF10 birth colour,
// VF11 fade - birth, VF12 (size.x, size.y, blur, growth), VF13.x maxAge,
// VF14-VF17 the corner texture coordinates.

void KickTag(Unit& vu) { vu.Xgkick(kTagQw); }

void LoadRows(Unit& vu, int firstVf, uint32_t fromQw, int rows) {
  for (int r = 0; r < rows; ++r) vu.vf[firstVf + r] = vu.Mem(fromQw + r);
}

void UploadScreenParameters(Unit& vu) {
  const uint32_t top = vu.vi[1];
  LoadRows(vu, 1, top, 9);
  KickTag(vu);
}

void UploadModelParameters(Unit& vu) {
  const uint32_t top = vu.vi[1];
  Qword M[4], S[4], K[4];
  for (int r = 0; r < 4; ++r) M[r] = vu.Mem(top + r), S[r] = vu.Mem(top + 4 + r), K[r] = vu.Mem(top + 8 + r);
  MatMul(&vu.vf[1], M, S);
  MatMul(&vu.vf[5], M, K);
  KickTag(vu);
}

void UploadGiftagParameters(Unit& vu) {
  vu.Mem(kTagQw) = vu.Mem(vu.vi[1]);
  KickTag(vu);
}

void UploadUVParameters(Unit& vu) {
  LoadRows(vu, 14, vu.vi[1], 4);
  KickTag(vu);
}

void UploadParticleParameters(Unit& vu) {
  const uint32_t top = vu.vi[1];
  const Qword& b = vu.Mem(top);
  const Qword& fade = vu.Mem(top + 1);
  for (int k = 0; k < 4; ++k) {
    vu.vf[10].f[k] = float(b.i[k]);
    vu.vf[11].f[k] = float(fade.i[k]) - float(b.i[k]);
  }
  vu.vf[12] = vu.Mem(top + 2);
  vu.vf[13].f[0] = float(vu.Mem(top + 3).i[2]);
  KickTag(vu);
}

struct P3 {
  float x, y, z;
};
inline P3 Sub(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 Scale(const P3& a, float s) { return {Mul(a.x, s), Mul(a.y, s), Mul(a.z, s)}; }
inline P3 Add(const P3& a, const P3& b) { return {Sat(a.x + b.x), Sat(a.y + b.y), Sat(a.z + b.z)}; }
inline P3 Cross(const P3& a, const P3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Len(const P3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

void PipeParticle(Unit& vu) {
  Frame f;
  if (!SetupFrame(vu, 2 * kParticles, kOut, 1 + 9 * kParticles, 10, f, "particles")) return;
  const Qword* S = &vu.vf[1];
  const Qword* K = &vu.vf[5];
  const P3 view{vu.vf[9].f[0], vu.vf[9].f[1], vu.vf[9].f[2]};
  const float* b = vu.vf[10].f;
  const float* fade = vu.vf[11].f;
  const float sizeX = vu.vf[12].f[0], sizeY = vu.vf[12].f[1], blur = vu.vf[12].f[2], growth = vu.vf[12].f[3];
  const float invMaxAge = Div(1.0f, vu.vf[13].f[0]);
  GifOut out(vu, f);
  out.Open(vu.Mem(kTagQw), 9);
  for (uint32_t k = 0; k < kParticles; ++k) {
    const Qword& a = f.in[2 * k];
    const Qword& b2 = f.in[2 * k + 1];
    const float age = a.f[3];
    if (std::signbit(sizeX * age)) break;
    const float t = Mul(age, invMaxAge);
    const float g = Sat(1.0f + growth * age);
    const float W = Mul(sizeX, g), H = Mul(sizeY, g);
    const P3 P{a.f[0], a.f[1], a.f[2]};
    auto outside = [&](const P3& c) { return ClipFlags(Xform(K, c.x, c.y, c.z, 1.0f)) != 0; };
    if (outside(P)) continue;
    const P3 vel{b2.f[0], b2.f[1], b2.f[2]};
    const float speed = Len(vel);
    const P3 d = Scale(vel, Div(1.0f, speed));
    const P3 toView = Sub(view, P);
    const P3 e = Scale(toView, Div(1.0f, Len(toView)));
    const P3 s = Cross(d, e);
    const float sLen = Len(s);
    const P3 sh = Scale(s, Div(1.0f, sLen));
    const P3 u = Cross(e, sh);
    float L = Mul(Mul(blur, sLen), Sat(speed + H));
    if (!(L > H)) L = H;
    const P3 corner[4] = {Add(P, Scale(u, H)), Add(P, Scale(sh, W)), Sub(P, Scale(sh, W)), Sub(P, Scale(u, L))};
    if (outside(corner[0]) || outside(corner[1]) || outside(corner[2]) || outside(corner[3])) continue;
    Qword* o = out.Loop();
    Qword& c = o[1];
    for (int j = 0; j < 4; ++j) c.i[j] = Ftoi(Sat(b[j] + Mul(fade[j], t)));
    // ST 0, RGBAQ, XYZ2 C, ST 1, XYZ2 A, ST 2, XYZ2 B, ST 3, XYZ2 D.
    static constexpr int kSlot[4] = {2, 4, 6, 8};
    static constexpr int kSt[4] = {0, 3, 5, 7};
    for (int j = 0; j < 4; ++j) {
      o[kSt[j]] = vu.vf[14 + j];
      const V4 p = Xform(S, corner[j].x, corner[j].y, corner[j].z, 1.0f);
      const float q = Div(1.0f, p.w);
      const V4 sp{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), Mul(p.w, q)};
      PutXyz(o[kSlot[j]], sp, uint32_t(Ftoi4(sp.w)) | (j < 2 ? kAdc : 0u));
    }
  }
  out.Close();
}

}  // namespace

const Host::Vu::Entry kParticleEntries[] = {
    {cMpgParticleMaterialUpload, &MaterialUpload},
    {cMpgUpload_ScreenParameters, &UploadScreenParameters},
    {cMpgUpload_ModelParameters, &UploadModelParameters},
    {cMpgUpload_GiftagParameters, &UploadGiftagParameters},
    {cMpgUpload_UVParameters, &UploadUVParameters},
    {cMpgUpload_ParticleParameters, &UploadParticleParameters},
    {cMpgPipe_Particle, &PipeParticle},
};
const size_t kParticleEntryCount = sizeof kParticleEntries / sizeof kParticleEntries[0];

}  // namespace KyrEngine::Vu1
