/*
 * Holds the height grids of a patch of water cut into nx by ny cells and answers height questions
 * from them. Set-up sizes and zeroes the grids; ClassifyTopology then records how each neighbour's
 * lod compares, and the sampling code relies on those codes. Samples up to two rows or columns
 * outside come from a neighbour of equal lod, or else from a margin of rest heights. WaterDataAtUV
 * and HwElevationAt blend such samples from the domain's current simulation buffer, while
 * GetSimulationRegions_4 maps a disc onto cell rectangles of this gridlet and its neighbours.
 */
#include "common/Ondel/Gridlet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"
#include "platform/vu/Vu.h"

namespace OndelEngine {

using KyrMath::IBox2;
using KyrMath::Vector2;
using KyrMath::Vector3;
using KyrMath::Vector4;

// ---------------------------------------------------------------------------
// Pools

Gridlet* GridletLodDescriptor::GetNextFreeGridlet() {
  // The free list runs through the gridlets' own links. An empty list gives null, which the caller
  // must expect.
  Gridlet* g = nextFreeGridlet;
  if (!g) return nullptr;
  nextFreeGridlet = g->nextFreeGridlet;
  g->nextFreeGridlet = nullptr;
  return g;
}

// Pushes on the head, so the gridlet released last is handed out first, with its grids as they
// were. Releasing the head a second time would link it to itself.
void GridletLodDescriptor::ReleaseGridlet(Gridlet* g) {
  g->nextFreeGridlet = nextFreeGridlet;
  nextFreeGridlet = g;
}

// ---------------------------------------------------------------------------
// Set-up

Gridlet::Gridlet() { clipBox = KyrMath::Box3::cEmpty; boxCenter = Vector3(0.0f, 0.0f, 0.0f); }

// Rounds the size up to a multiple of 64, so 100 bytes become 128, and zeroes the padding as well.
void* Gridlet::AllocateGrid(int bytes, KyrCore::ZAllocator* alloc) {
  const unsigned size = (unsigned(bytes) + 63u) & ~63u;
  void* p = alloc->zmallocAligned(size, 6);
  std::memset(p, 0, size);
  return p;
}

void Gridlet::InitializeGridlet(GridletLodDescriptor* d, KyrCore::ZAllocator* alloc) {
  gld = d;
  lod = d->lod;
  nx = d->nx;
  ny = d->ny;
  uStep = 1.0f / float(nx);
  vStep = 1.0f / float(ny);
  propagationalDensity = d->fnx * 0.125f;
  // Rows are padded to whole quadwords of four floats: nx = 10 gives 48 bytes, or 12 floats.
  zRowSizeBytes = (nx + 3) / 4 * 16;
  zRowSize = (nx + 3) / 4 * 4;
  zFieldSizeBytes = zRowSizeBytes * ny;
  // The two rows beyond ny serve samples past the upper edge. The wave grids below have only ny
  // rows, so such samples must not be read from them.
  zNominal = static_cast<float*>(AllocateGrid(zRowSizeBytes * (ny + 2), alloc));
  if (d->hasWaves) {
    for (int b = 0; b < 2; ++b) zSim[b] = static_cast<float*>(AllocateGrid(zFieldSizeBytes, alloc));
    foam = static_cast<float*>(AllocateGrid(zFieldSizeBytes, alloc));
    for (int b = 0; b < 2; ++b) zGrid[b] = static_cast<float*>(AllocateGrid(zFieldSizeBytes, alloc));
  } else {
    // Without waves both buffers are the rest grid itself, so code reading zGrid needs no special
    // case. The null zSim marks that there is no wave part to subtract.
    zGrid[0] = zGrid[1] = zNominal;
    zSim[0] = zSim[1] = nullptr;
    foam = nullptr;
  }
  zRowSizeBytes_CarryRT = 16;
  zNominal_CarryRT = static_cast<float*>(AllocateGrid(16 * (ny + 2), alloc));
  // A row has room for nx + 2 points, rounded up to an even count since two fill a quadword: nx =
  // 8 gives 80 bytes, or 10 points. The carry columns therefore lie inside the row, from index nx
  // on.
  xyRowSizeBytes = (nx + 3) / 2 * 16;
  xyRowSize = (nx + 3) & ~1;
  xyGrid = static_cast<Vector2*>(AllocateGrid(xyRowSizeBytes * (ny + 2), alloc));
  xyGrid_CarryRT = xyGrid + nx;
  topoCode = 0;
  cacheFlags = 3;
}

void Gridlet::ZeroSimGrids() {
  for (float* g : zSim)
    if (g) std::memset(g, 0, size_t(zFieldSizeBytes));
  if (foam) std::memset(foam, 0, size_t(zFieldSizeBytes));
}

void Gridlet::ResetGridlet() {
  // Clears the wave part and the foam; zGrid keeps its heights until it is next written.
  if (gld && gld->hasWaves) ZeroSimGrids();
}

// ---------------------------------------------------------------------------
// Topology

void Gridlet::ClassifyTopology() {
  // The four side links are the input and must be set; the diagonal ones are rebuilt from them.
  // Neighbours are asked for their links and lod but not for their codes, so linked gridlets can
  // be classified in any order.
  const uint32_t old = topoCode;
  topoCode = 0;
  edge[cEdgeRightUp] = edge[cEdgeLeftUp] = edge[cEdgeLeftDown] = edge[cEdgeRightDown] = nullptr;
  auto code = [this](const Gridlet* n) -> uint32_t {
    if (!n) return cTC_None;
    // The code describes the neighbour as seen from here: lod 2 beside lod 1 gives d = 1 and
    // cTC_Lower.
    const int d = lod - n->lod;
    return d == 0 ? cTC_Equal : d > 0 ? cTC_Lower : cTC_Higher;
  };
  // Each diagonal can be reached over two sides. The null check keeps a missing way from erasing a
  // link already found; if both exist, the later one stands.
  auto take = [this](int e, Gridlet* n) {
    if (n) edge[e] = n;
  };
  if (Gridlet* r = edge[cEdgeRight]) {
    topoCode |= code(r) << cTCS_Right;
    take(cEdgeRightUp, r->edge[cEdgeUp]);
    take(cEdgeRightDown, r->edge[cEdgeDown]);
  }
  if (Gridlet* u = edge[cEdgeUp]) {
    topoCode |= code(u) << cTCS_Up;
    take(cEdgeLeftUp, u->edge[cEdgeLeft]);
    take(cEdgeRightUp, u->edge[cEdgeRight]);
  }
  if (Gridlet* l = edge[cEdgeLeft]) {
    topoCode |= code(l) << cTCS_Left;
    take(cEdgeLeftDown, l->edge[cEdgeDown]);
    take(cEdgeLeftUp, l->edge[cEdgeUp]);
  }
  if (Gridlet* d = edge[cEdgeDown]) {
    topoCode |= code(d) << cTCS_Down;
    take(cEdgeRightDown, d->edge[cEdgeRight]);
    take(cEdgeLeftDown, d->edge[cEdgeLeft]);
  }
  topoCode |= code(edge[cEdgeRightUp]) << cTCS_RightUp;
  topoCode |= code(edge[cEdgeLeftUp]) << cTCS_LeftUp;
  topoCode |= code(edge[cEdgeLeftDown]) << cTCS_LeftDown;
  topoCode |= code(edge[cEdgeRightDown]) << cTCS_RightDown;
  // Compared with the old code so that the flags are raised only when a relation under the carry
  // mask has changed.
  if ((old ^ topoCode) & cTCM_CarryMask) cacheFlags |= 3;
}

// ---------------------------------------------------------------------------
// Samples beyond the gridlet

namespace {

// Where a sample (row, column) reaching one pair beyond the gridlet comes
// from: a gridlet's own grid at (row, column), or its carry samples (rest
// heights only) at (row, carry column 0/1) or its extra rows.
struct SampleSource {
  const Gridlet* g;
  int row, column;
  bool nominalOnly;  // carry columns or extra rows: rest heights
};

// Takes rows up to ny + 1 and columns up to nx + 1. With nx = 8, column 9 is column 1 of an equal
// right neighbour, or else this gridlet's second carry column. Above the upper edge the upper
// neighbour decides first, and the corner is reached through that neighbour's own right link, so
// its codes must be up to date too.
SampleSource Locate(const Gridlet* self, int row, int column) {
  const int nx = self->nx, ny = self->ny;
  if (row < ny) {
    if (column < nx) return {self, row, column, false};
    if (self->Topo(Gridlet::cTCS_Right) == Gridlet::cTC_Equal)
      return {self->edge[Gridlet::cEdgeRight], row, column - nx, false};
    return {self, row, column, true};
  }
  if (self->Topo(Gridlet::cTCS_Up) != Gridlet::cTC_Equal) return {self, row, column, true};
  const Gridlet* up = self->edge[Gridlet::cEdgeUp];
  if (column < nx) return {up, row - ny, column, false};
  if (up->Topo(Gridlet::cTCS_Right) != Gridlet::cTC_Equal) return {up, row - ny, column, true};
  return {up->edge[Gridlet::cEdgeRight], row - ny, column - nx, false};
}

// x, y of a located sample.
Vector2 PlanOf(const SampleSource& s) { return s.g->XyRow(s.row)[s.column]; }

// The rest height of a carry or extra sample.
float NominalOf(const SampleSource& s) {
  if (s.column >= s.g->nx) return s.g->CarryRow(s.row)[s.column - s.g->nx];
  return s.g->ZRow(s.g->zNominal, s.row)[s.column];
}

}  // namespace

Vector3 Gridlet::xyzAtCarry(int buffer, int row, int column) const {
  const SampleSource s = Locate(this, row, column);
  const Vector2 xy = PlanOf(s);
  const float z = s.nominalOnly ? NominalOf(s) : s.g->ZRow(s.g->zGrid[buffer], s.row)[s.column];
  return Vector3(xy.x, xy.y, z);
}

void Gridlet::GetWaterDataAt(int buffer, int row, int column, Vector4& out) const {
  const SampleSource s = Locate(this, row, column);
  const Vector2 xy = PlanOf(s);
  float h, h0;
  if (s.nominalOnly) {
    h = h0 = NominalOf(s);
  } else {
    h = s.g->ZRow(s.g->zGrid[buffer], s.row)[s.column];
    // zGrid is the rest height plus the wave, so a height of 5.3 with a wave of 0.3 gives a rest
    // height of 5.0.
    h0 = s.g->zSim[buffer] ? h - s.g->ZRow(s.g->zSim[buffer], s.row)[s.column] : h;
  }
  out = Vector4(xy.x, xy.y, h0, h);
}

// ---------------------------------------------------------------------------
// Heights from the field

void Gridlet::WaterDataAtUV(const Vector2& uv, float& z, float& nominal_z, Vector3& normal) {
  // uv comes clamped below 1 from the solver; clamp the cell anyway so a
  // sample never leaves the grids.
  const int i = std::clamp(int(uv.x * float(nx)), 0, nx - 1);
  const int j = std::clamp(int(uv.y * float(ny)), 0, ny - 1);
  const int buffer = wd ? wd->SimParity() : 0;
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  // The cell's four corners and the samples one step further, without (2, 2). From the last cell
  // this reaches column nx + 1 and row ny + 1, hence margins two wide. The order decides which
  // register each sample lands in.
  static constexpr int kRC[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
  for (int k = 0; k < 8; ++k) {
    Vector4 c;
    GetWaterDataAt(buffer, j + kRC[k][0], i + kRC[k][1], c);
    std::memcpy(vu.vf[1 + k].f, &c, 16);
  }
  // Position inside the cell, 0 to 1: u = 0.30 with nx = 8 lies in cell 2, at (0.30 - 0.25) * 8 =
  // 0.4.
  vu.vf[30].f[0] = (uv.x - float(i) * uStep) * float(nx);
  vu.vf[30].f[1] = (uv.y - float(j) * vStep) * float(ny);
  Host::Vu::VCallMs(cWaterPipeVU0_BilinearWaveInterpolate);
  nominal_z = vu.vf[29].f[2];
  z = vu.vf[29].f[3];
  normal = Vector3(vu.vf[25].f[0], vu.vf[25].f[1], vu.vf[25].f[2]);
}

// Gives the current height alone, without a normal, and leaves z untouched when it answers false.
bool Gridlet::HwElevationAt(const Vector2& xy, float& z) const {
  if (!wsp) return false;
  const Vector3 p(xy.x, xy.y, 0.0f);
  if (!InsidePlan(clipBox, p)) return false;
  GetPatchUV solver;
  if (!solver.GetUV(patch, xy, wsp->curvatureIndex)) return false;
  const int i = std::clamp(int(solver.uv.x * float(nx)), 0, nx - 1);
  const int j = std::clamp(int(solver.uv.y * float(ny)), 0, ny - 1);
  const float fu = (solver.uv.x - float(i) * uStep) * float(nx);
  const float fv = (solver.uv.y - float(j) * vStep) * float(ny);
  const int buffer = wd ? wd->SimParity() : 0;
  Vector4 c00, c01, c10, c11;
  GetWaterDataAt(buffer, j, i, c00);
  GetWaterDataAt(buffer, j, i + 1, c01);
  GetWaterDataAt(buffer, j + 1, i, c10);
  GetWaterDataAt(buffer, j + 1, i + 1, c11);
  // Bilinear weights that sum to 1: fu = 0.25 and fv = 0.5 give 0.375, 0.125, 0.375 and 0.125. The
  // w of a sample is its height with waves.
  z = (1.0f - fu) * (1.0f - fv) * c00.w + fu * (1.0f - fv) * c01.w + (1.0f - fu) * fv * c10.w + fu * fv * c11.w;
  return true;
}

// ---------------------------------------------------------------------------
// Disc cover

void Gridlet::GetSimulationRegions_4(const Vector2& uv, float radius, IBox2* regions, Gridlet** gridlets, int& n) {
  // The shorter side of the box gives the smaller cell estimate, and so the longer reach in cells.
  const float cell = std::fmin(clipBox.XLen(), clipBox.YLen()) * uStep;
  const int ci = int(uv.x * float(nx)), cj = int(uv.y * float(ny));
  // Beyond one gridlet's width the rectangle covers all it can; bounding k
  // keeps the conversion defined for a tiny cell or a huge radius.
  const float reach = cell > 0.0f ? radius * 1.1f / cell : float(2 * (nx + ny));
  const int k = int(std::fmin(std::fmax(reach, 0.0f), float(2 * (nx + ny)))) + 1;
  const int i0 = ci - k, i1 = ci + k, j0 = cj - k, j1 = cj + k;
  n = 0;
  // Shifts the square into the cell numbering of g and clips it; both ends are inclusive. The
  // clipping uses this gridlet's nx and ny, so an equal lod must mean equal counts.
  auto add = [&](Gridlet* g, int di, int dj) {
    regions[n] = IBox2(std::max(i0 + di, 0), std::max(j0 + dj, 0), std::min(i1 + di, nx - 1), std::min(j1 + dj, ny - 1));
    gridlets[n] = g;
    ++n;
  };
  add(this, 0, 0);
  auto equal = [this](uint32_t shift) { return Topo(shift) == cTC_Equal; };
  // Row -1 here is row ny - 1 of the lower neighbour, hence the shift by ny. With nx = 8, columns
  // -3 to 3 become 0 to 3 here and 5 to 7 on the left. A neighbour of another lod gets no region.
  if (j0 < 0 && equal(cTCS_Down)) add(edge[cEdgeDown], 0, ny);
  if (j1 >= ny && equal(cTCS_Up)) add(edge[cEdgeUp], 0, -ny);
  if (i0 < 0 && equal(cTCS_Left)) add(edge[cEdgeLeft], nx, 0);
  if (i1 >= nx && equal(cTCS_Right)) add(edge[cEdgeRight], -nx, 0);
  // A corner needs an overhang on both of its sides. A square overhanging all round can fill nine
  // entries, so both output arrays need that room.
  if (i0 < 0 && j0 < 0 && equal(cTCS_LeftDown)) add(edge[cEdgeLeftDown], nx, ny);
  if (i0 < 0 && j1 >= ny && equal(cTCS_LeftUp)) add(edge[cEdgeLeftUp], nx, -ny);
  if (i1 >= nx && j0 < 0 && equal(cTCS_RightDown)) add(edge[cEdgeRightDown], -nx, ny);
  if (i1 >= nx && j1 >= ny && equal(cTCS_RightUp)) add(edge[cEdgeRightUp], -nx, -ny);
}

}  // namespace OndelEngine
