// The skinned-model VU1 program: bone uploads, weighted skinning, diffuse and
// specular lighting and the environment map. No routine here culls or clips.
#include <algorithm>

#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/Microcode/Vu1Kit.h"

namespace KyrEngine::Vu1 {
namespace {

constexpr uint32_t kOut = 256;

// Registers the `_1_` entries leave for their twins, besides VF1-VF4.
constexpr int kVfNormal = 9;  // VF9-VF11: 3x3 part of the compressed model matrix (VF9-VF12: C for 38)
constexpr int kVfLight = 13;  // VF13-VF15: light directions (qwords 20-22)
constexpr int kVfColor = 16;  // VF16-VF19: light colours and ambient (qwords 23-26)

void LoadRows(Unit& vu, int firstVf, uint32_t fromQw, int rows) {
  for (int r = 0; r < rows; ++r) vu.vf[firstVf + r] = vu.Mem(fromQw + r);
}

void LoadLights(Unit& vu) {
  LoadRows(vu, kVfLight, kLightDir, 3);
  LoadRows(vu, kVfColor, kLightColor, 4);
}

// C into VF9-VF12 and C x the screen matrix into VF1-VF4.
void MergeModel(Unit& vu) {
  Qword C[4];
  CompressedModelMatrix(vu, C);
  for (int r = 0; r < 4; ++r) vu.vf[kVfNormal + r] = C[r];
  MatMul(&vu.vf[1], C, &vu.Mem(kScreenMtx));
}

// ---- bone uploads ----

template <int kBones>
void UploadBones(Unit& vu) {
  const uint32_t top = vu.vi[1];
  LoadRows(vu, 1, top + 1, 4 * kBones);
  vu.Xgkick(top);
}

// Entry 2: decompresses the matrices the packet placed in data memory.
void UploadBoneMatrixAll(Unit& vu) {
  const uint32_t top = vu.vi[1];
  const Qword& nb = vu.Mem(top + 1);
  const uint32_t count = std::min<uint32_t>(nb.u[0], 256);  // data memory holds no more
  const uint32_t addr = nb.u[1];
  const Qword s = vu.Mem(kScale);
  const Qword o = vu.Mem(kOffset);
  for (uint32_t m = 0; m < count; ++m) {
    Qword B[4];
    for (int r = 0; r < 4; ++r) B[r] = vu.Mem(addr + 4 * m + r);
    const V4 t = Xform(B, o.f[0], o.f[1], o.f[2], o.f[3]);
    for (int r = 0; r < 3; ++r) {
      Qword& row = vu.Mem(addr + 4 * m + r);
      for (int k = 0; k < 4; ++k) row.f[k] = Mul(B[r].f[k], s.f[r]);
    }
    std::memcpy(vu.Mem(addr + 4 * m + 3).f, &t, 16);
  }
  vu.Xgkick(top);
}

// ---- vertex routines ----

enum : unsigned { kWeighted = 1, kDiffuse = 2, kSpecular = 4, kWeightW0 = 8 };

inline void Bone(const Unit& vu, uint32_t addr, Qword B[4]) {
  for (int r = 0; r < 4; ++r) B[r] = vu.Mem(addr + r);
}

// Writes ST, RGBAQ and XYZF2 of a screen position p.
inline void PutVertex(Qword* o, const V4& p, float u, float v, const Qword& col, uint32_t top) {
  const float q = Div(1.0f, p.w);
  o[0].f[0] = Mul(u, q);
  o[0].f[1] = Mul(v, q);
  o[0].f[2] = q;
  o[0].u[3] = 0;
  o[1] = col;
  PutXyz(o[2], V4{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), 0.0f}, top);
}

// S: the matrix that takes the (skinned) position to the screen. L, K: light
// directions and colours. N: the 3x3 part for unskinned normals.
template <unsigned F>
void SkinPipe(Unit& vu, const Qword* S, const Qword* L, const Qword* K, const Qword* N) {
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = TagNloop(tag);
  constexpr uint32_t kStreams = 3 + ((F & kWeighted) ? 1 : 0) + ((F & kDiffuse) ? 1 : 0);
  Frame f;
  if (!SetupFrame(vu, 1 + kStreams * n, kOut, 1 + 3 * n, 4, f, "skinned strip")) return;
  const Qword* pos = f.in + 1;
  const Qword* col = pos + n;
  const Qword* uv = col + n;
  const Qword* wts = uv + n;
  const Qword* nrm = wts + ((F & kWeighted) ? n : 0);
  GifOut out(vu, f);
  out.Open(tag, 3);
  for (uint32_t i = 0; i < n; ++i) {
    const float x = float(pos[i].i[0]), y = float(pos[i].i[1]), z = float(pos[i].i[2]), w = pos[i].f[3];
    float nx = 0, ny = 0, nz = 0;
    if (F & kDiffuse) nx = Itof12(nrm[i].i[0]), ny = Itof12(nrm[i].i[1]), nz = Itof12(nrm[i].i[2]);
    V4 p, nn{0, 0, 0, 0};
    if (F & kWeighted) {
      const Qword& wq = wts[i];
      Qword B[4];
      if ((wq.u[1] & 0xFFFFu) == 0) {
        Bone(vu, wq.u[0] & 0xFFFFu, B);
        V4 sp = Xform(B, x, y, z, w);
        if (F & kDiffuse) nn = Xform3(B, nx, ny, nz);
        if (F & kWeightW0) {
          for (int k = 0; k < 4; ++k) sp[k] = Mul(sp[k], wq.f[0]), nn[k] = Mul(nn[k], wq.f[0]);
        }
        p = Xform(S, sp);
      } else {
        V4 sp{0, 0, 0, 0};
        for (int b = 0; b < 4; ++b) {
          const uint32_t a = wq.u[b] & 0xFFFFu;
          if (b > 0 && a == 0) break;
          Bone(vu, a, B);
          const V4 t = Xform(B, x, y, z, w);
          for (int k = 0; k < 4; ++k) sp[k] = Sat(sp[k] + wq.f[b] * t[k]);
          if (F & kDiffuse) {
            const V4 tn = Xform3(B, nx, ny, nz);
            for (int k = 0; k < 4; ++k) nn[k] = Sat(nn[k] + wq.f[b] * tn[k]);
          }
        }
        p = Xform(S, sp);
      }
    } else {
      p = Xform(S, x, y, z, w);
      if (F & kDiffuse) nn = Xform3(N, nx, ny, nz);
    }
    Qword c = col[i];
    if (F & kDiffuse) {
      const V4 I = Xform3(L, nn.x, nn.y, nn.z);
      const float ix = std::max(0.0f, I.x), iy = std::max(0.0f, I.y), iz = std::max(0.0f, I.z);
      for (int k = 0; k < 3; ++k) {
        const float lit = Sat(ix * K[0].f[k] + iy * K[1].f[k] + iz * K[2].f[k] + K[3].f[k]);
        c.i[k] = Ftoi(std::min(Mul(float(col[i].i[k]), lit), 255.0f));
      }
      if (F & kSpecular) {
        const float d = std::max(0.0f, I.w);
        const float kk = float(nrm[i].i[3]);
        const float s = Div(d, kk - Mul(kk, d) + d);
        c.i[3] = Ftoi(std::min(Mul(kk, s), 255.0f));
      }
    }
    PutVertex(out.Loop(), p, Itof12(uv[i].i[0]), Itof12(uv[i].i[1]), c, uv[i].u[3]);
  }
  out.Close();
}

// Entries 22, 24 and 30: float positions and UVs, the matrix chosen by the
// low two bits of the colour's alpha (kSelect 2 or 3 matrices; 1: VF1-VF4).
template <int kSelect>
void NcPipe(Unit& vu) {
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = TagNloop(tag);
  Frame f;
  if (!SetupFrame(vu, 1 + 3 * n, kOut, 1 + 3 * n, 4, f, "skinned strip")) return;
  const Qword* pos = f.in + 1;
  const Qword* col = pos + n;
  const Qword* uv = col + n;
  GifOut out(vu, f);
  out.Open(tag, 3);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t sel = col[i].u[3] & 3u;
    int m = 1;
    if (kSelect == 2 && sel) m = 5;
    if (kSelect == 3) m = sel == 0 ? 1 : sel == 1 ? 5 : 9;
    const V4 p = Xform(&vu.vf[m], pos[i].f[0], pos[i].f[1], pos[i].f[2], pos[i].f[3]);
    uint32_t top = uv[i].u[3];
    if (kSelect == 3) top = uint32_t(Ftoi4(Mul(p.w, Div(1.0f, p.w))));
    PutVertex(out.Loop(), p, uv[i].f[0], uv[i].f[1], col[i], top);
  }
  out.Close();
}

// Entry 38: texture coordinates from the view direction reflected about the
// normal.
void EnvMap(Unit& vu) {
  MergeModel(vu);
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = TagNloop(tag);
  Frame f;
  if (!SetupFrame(vu, 1 + 4 * n, kOut, 1 + 3 * n, 4, f, "environment-mapped strip")) return;
  const Qword* pos = f.in + 1;
  const Qword* col = pos + n;
  const Qword* uv = col + n;
  const Qword* nrm = uv + n;
  const Qword& cam = vu.Mem(kCameraPos);
  const Qword* C = &vu.vf[kVfNormal];
  GifOut out(vu, f);
  out.Open(tag, 3);
  for (uint32_t i = 0; i < n; ++i) {
    const float x = float(pos[i].i[0]), y = float(pos[i].i[1]), z = float(pos[i].i[2]), w = pos[i].f[3];
    const V4 pw = Xform(C, x, y, z, w);
    float v[3] = {pw.x - cam.f[0], pw.y - cam.f[1], pw.z - cam.f[2]};
    const float inv = Div(1.0f, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    for (float& e : v) e = Mul(e, inv);
    const V4 nn = Xform3(C, Itof12(nrm[i].i[0]), Itof12(nrm[i].i[1]), Itof12(nrm[i].i[2]));
    const float dot2 = 2.0f * (nn.x * v[0] + nn.y * v[1] + nn.z * v[2]);
    const float rx = v[0] - dot2 * nn.x, ry = v[1] - dot2 * nn.y;
    const V4 p = Xform(&vu.vf[1], x, y, z, w);
    PutVertex(out.Loop(), p, (rx + 1.0f) * 0.5f, (ry + 1.0f) * 0.5f, col[i], uv[i].u[3]);
  }
  out.Close();
}

// ---- entries ----

void Pipe1Diffuse(Unit& vu) {
  MergeModel(vu);
  LoadLights(vu);
  SkinPipe<kDiffuse>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor], &vu.vf[kVfNormal]);
}
void PipeNDiffuse(Unit& vu) {
  SkinPipe<kDiffuse>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor], &vu.vf[kVfNormal]);
}
void Pipe1DiffuseSpecular(Unit& vu) {
  MergeModel(vu);
  LoadLights(vu);
  SkinPipe<kDiffuse | kSpecular>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor], &vu.vf[kVfNormal]);
}
void PipeNDiffuseSpecular(Unit& vu) {
  SkinPipe<kDiffuse | kSpecular>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor], &vu.vf[kVfNormal]);
}
void Pipe1AllDiffuse(Unit& vu) {
  LoadRows(vu, 1, kScreenMtx, 4);
  LoadLights(vu);
  SkinPipe<kWeighted | kDiffuse>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor], nullptr);
}
void PipeNAllDiffuse(Unit& vu) {
  SkinPipe<kWeighted | kDiffuse>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor], nullptr);
}
void Pipe1AllDiffuseSpecular(Unit& vu) {
  LoadRows(vu, 1, kScreenMtx, 4);
  LoadLights(vu);
  SkinPipe<kWeighted | kWeightW0 | kDiffuse | kSpecular>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor],
                                                          nullptr);
}
void PipeNAllDiffuseSpecular(Unit& vu) {
  SkinPipe<kWeighted | kWeightW0 | kDiffuse | kSpecular>(vu, &vu.vf[1], &vu.vf[kVfLight], &vu.vf[kVfColor],
                                                          nullptr);
}
void PipeAll(Unit& vu) {
  Qword S[4];
  for (int r = 0; r < 4; ++r) S[r] = vu.Mem(kScreenMtx + r);
  SkinPipe<kWeighted>(vu, S, nullptr, nullptr, nullptr);
}
void Pipe1Skin(Unit& vu) {
  MergeModel(vu);
  SkinPipe<0>(vu, &vu.vf[1], nullptr, nullptr, nullptr);
}
void PipeNSkin(Unit& vu) { SkinPipe<0>(vu, &vu.vf[1], nullptr, nullptr, nullptr); }

}  // namespace

const Host::Vu::Entry kSkinEntries[] = {
    {cMpgSkinMaterialUpload, &MaterialUpload},
    {cMpgUploadBoneMatrixAll, &UploadBoneMatrixAll},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_DIFFUSE, &Pipe1Diffuse},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL_DIFFUSE, &PipeNDiffuse},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE, &Pipe1AllDiffuse},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE, &PipeNAllDiffuse},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_DIFFUSE_SPECULAR, &Pipe1DiffuseSpecular},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL_DIFFUSE_SPECULAR, &PipeNDiffuseSpecular},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE_SPECULAR, &Pipe1AllDiffuseSpecular},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE_SPECULAR, &PipeNAllDiffuseSpecular},
    {cMpgPipe_XYZ_RGBA_UV_NOCULL_ALL, &PipeAll},
    {cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_2BONE, &NcPipe<2>},
    {cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_3BONE, &NcPipe<3>},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_SKIN, &Pipe1Skin},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL_SKIN, &PipeNSkin},
    {cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_SKIN, &NcPipe<1>},
    {cMpgUploadBoneMatrixA, &UploadBones<1>},
    {cMpgUploadBoneMatrixAB, &UploadBones<2>},
    {cMpgUploadBoneMatrixABC, &UploadBones<3>},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ENVMAP, &EnvMap},
};
const size_t kSkinEntryCount = sizeof kSkinEntries / sizeof kSkinEntries[0];

}  // namespace KyrEngine::Vu1
