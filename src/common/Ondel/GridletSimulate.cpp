// The wave kernel: one step of a LOD 0 gridlet's height field, and foam
// splats. The step runs on the main processor over whole rows, four samples
// at a time (OndelVU0_SimulateH2O.h holds the arithmetic of a group).
#include <cmath>

#include "common/Ondel/Gridlet.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"

namespace OndelEngine {

using KyrMath::IBox2;
using KyrMath::Vector2;
using KyrMath::Vector3;

const RippleConstants WaterDomain::ripple_constants[cRWT_NumTypes] = {
    {-1.2f, -1.0f, 0.29f, 0.02f, 0.02f, 0.994f, 1.4f},   // cRWT_GentleFlat
    {-1.3f, -0.48f, 0.15f, 0.03f, 0.03f, 0.992f, 1.4f},  // cRWT_LightFlowing
    {-1.3f, -0.48f, 0.15f, 0.03f, 0.05f, 0.992f, 3.0f},  // cRWT_MediumFlowing
    {-0.5f, -0.48f, 0.29f, 0.06f, 0.12f, 0.992f, 0.5f},  // cRWT_StrongFlowing
    {-1.0f, -1.0f, 0.29f, 0.02f, 0.02f, 0.994f, 1.4f},   // cRWT_Type4
    {-1.0f, -1.0f, 0.29f, 0.02f, 0.02f, 0.994f, 1.4f},   // cRWT_Type5
    {-1.0f, -1.0f, 0.29f, 0.02f, 0.02f, 0.994f, 1.4f},   // cRWT_Type6
    {-1.3f, -0.48f, 0.15f, 0.03f, 0.05f, 0.992f, 1.4f},  // cRWT_Type7
};

const float cProcWaveSpeed[8] = {-1.0f / 64, -1.0f / 32, -1.0f / 16, -1.0f / 8, -1.0f / 4, -1.0f / 2, -1.0f, -2.0f};

namespace {

// A field interpolated bilinearly over the patch: its four corners [v][u].
struct CornerField {
  float c[2][2];
  // The values at v along the u = 0 and u = 1 edges.
  void AtRow(float v, float& left, float& right) const {
    left = c[0][0] + (c[1][0] - c[0][0]) * v;
    right = c[0][1] + (c[1][1] - c[0][1]) * v;
  }
};

// Zeros standing in for the rows and columns of a missing neighbour (the
// widest gridlet is 56 samples).
constexpr int kMaxRow = 64;
alignas(64) const float kZeroRow[kMaxRow] = {};

// The same-LOD neighbour on a side, or null.
const Gridlet* EqualNeighbour(const Gridlet& g, int edge, uint32_t shift) {
  return g.Topo(shift) == Gridlet::cTC_Equal ? g.edge[edge] : nullptr;
}

}  // namespace

void Gridlet::Simulate(float dt) {
  if (gld == nullptr || !gld->hasWaves || wsp == nullptr || wd == nullptr) return;
  if (nx > kMaxRow || nx % 4 != 0) return;  // the pools' sizes are 56 and 48
  const WaterSurfacePatch& p = *wsp;
  const RippleConstants& rc = WaterDomain::ripple_constants[p.ripple_type & 7];
  const int par = wd->SimParity();

  // Per-step constants.
  WaveStepConstants k;
  const float c = propagationalDensity * dt;
  k.c2 = c * c;
  k.centre = 2.0f - 4.0f * k.c2;
  k.damping = rc.waveDampening;
  k.foamDecay = 6.0f * dt;
  if (ellapsedFramesSinceBind < 2) {  // a freshly bound gridlet forgets its fields
    k.damping = 0.0f;
    k.foamDecay = 1000.0f;
  }
  k.crest = p.ripple_type == cRWT_MediumFlowing ? 0.7f : p.ripple_type == cRWT_Type7 ? 3.5f : 10.0f;
  k.aPrime = rc.snakeAmplitude * 2.0f / rc.snakeWidth;
  k.snakeScale = rc.snakeScale;
  k.foamAmount = rc.foamAmount;

  // Corner values of the interpolated fields.
  const float phi = wd->ripple_state[p.ripple_type & 7].snakeLowPhase;
  const float psi = wd->proc_wave_state[p.pw_speed >> 5].phase;
  const float yScale = 2.0f / rc.snakeWidth;
  const float mx = float(p.pw_M_X) / 4096.0f;
  const float my = float(p.pw_M_Y) / 4096.0f;
  CornerField fx, fy, fz, fw, ff;
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const Vector2 g = p.gizmoUV[a][b];
      fx.c[a][b] = g.x * rc.snakeFrequency + phi + 128.0f;
      fy.c[a][b] = (2.0f * WaveFrac((g.y + 500.0f) * 0.5f) - 1.0f) * yScale;
      fz.c[a][b] = mx * g.x - my * g.y + psi + 512.0f;
      fw.c[a][b] = cMaxProcWaveHeight * float(p.pw_amplitude[a][b]) / 255.0f;
      ff.c[a][b] = float(p.foam_min[a][b]) / 255.0f;
    }
  }

  // Neighbours of the same LOD; the other sides are fixed edges.
  const Gridlet* left = EqualNeighbour(*this, cEdgeLeft, cTCS_Left);
  const Gridlet* right = EqualNeighbour(*this, cEdgeRight, cTCS_Right);
  const Gridlet* down = EqualNeighbour(*this, cEdgeDown, cTCS_Down);
  const Gridlet* up = EqualNeighbour(*this, cEdgeUp, cTCS_Up);

  float* const zPrevGrid = zSim[par];
  const float* const zNowGrid = zSim[1 - par];
  float* const drawnGrid = zGrid[par];
  // One z(t) row with the sample left of column 0 and right of column nx - 1.
  float padded[4 + kMaxRow + 4];
  float* const row = padded + 4;
  for (int j = 0; j < ny; ++j) {
    const float v = float(j) * vStep;
    const float* zNow = ZRow(zNowGrid, j);
    const float* zDown = j > 0 ? ZRow(zNowGrid, j - 1) : down ? down->ZRow(down->zSim[1 - par], ny - 1) : kZeroRow;
    const float* zUp = j + 1 < ny ? ZRow(zNowGrid, j + 1) : up ? up->ZRow(up->zSim[1 - par], 0) : kZeroRow;
    for (int i = 0; i < nx; ++i) row[i] = zNow[i];
    row[-1] = left ? left->ZRow(left->zSim[1 - par], j)[nx - 1] : 0.0f;
    row[nx] = right ? right->ZRow(right->zSim[1 - par], j)[0] : 0.0f;
    const bool edgeRow = (j == 0 && !down) || (j == ny - 1 && !up);

    float xl, xr, yl, yr, zl, zr, wl, wr, fl, fr;
    fx.AtRow(v, xl, xr);
    fy.AtRow(v, yl, yr);
    fz.AtRow(v, zl, zr);
    fw.AtRow(v, wl, wr);
    ff.AtRow(v, fl, fr);
    float* zPrev = ZRow(zPrevGrid, j);
    float* drawn = ZRow(drawnGrid, j);
    float* foamRow = ZRow(foam, j);
    const float* rest = ZRow(zNominal, j);
    for (int i = 0; i < nx; i += 4) {
      WaveLanes X, Y, Zp, W, F;
      bool edge[4];
      for (int l = 0; l < 4; ++l) {
        const float u = float(i + l) * uStep;
        X.v[l] = xl + (xr - xl) * u;
        Y.v[l] = yl + (yr - yl) * u;
        Zp.v[l] = zl + (zr - zl) * u;
        W.v[l] = wl + (wr - wl) * u;
        F.v[l] = fl + (fr - fl) * u;
        edge[l] = edgeRow || (i + l == 0 && !left) || (i + l == nx - 1 && !right);
      }
      WaveGroupStep(k, X, Y, Zp, W, F, zPrev + i, row + i, row + i - 1, row + i + 1, zDown + i, zUp + i, rest + i,
                    foamRow + i, edge, zPrev + i, drawn + i, foamRow + i);
    }
  }
}

void Gridlet::WriteGaussianFoamSplat(const Vector2& uv, const Vector3& centre, float radius, float amount) {
  if (gld == nullptr || !gld->hasWaves || radius <= 0.0f) return;
  IBox2 regions[9];
  Gridlet* owners[9];
  int n = 0;
  GetSimulationRegions_4(uv, radius, regions, owners, n);
  const float r2 = 1.0f / (radius * radius);
  const int par = wd->SimParity();
  for (int r = 0; r < n; ++r) {
    Gridlet& g = *owners[r];
    if (g.gld == nullptr || !g.gld->hasWaves) continue;
    const IBox2& box = regions[r];
    for (int j = box.mn.y; j <= box.mx.y; ++j) {
      const Vector2* xy = g.XyRow(j);
      const float* h = g.ZRow(g.zGrid[par], j);
      float* f = g.ZRow(g.foam, j);
      for (int i = box.mn.x; i <= box.mx.x; ++i) {
        const float dx = xy[i].x - centre.x, dy = xy[i].y - centre.y, dz = h[i] - centre.z;
        const float e = 1.0f - (dx * dx + dy * dy + dz * dz) * r2;
        if (e > 0.0f) f[i] += amount * e;
      }
    }
  }
}

}  // namespace OndelEngine
