#include "common/KyrEngine/AACollisionGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/CollisionRegion.h"

using KyrMath::Box3;
using KyrMath::LineSeg3;
using KyrMath::Vector2;
using KyrMath::Vector3;

// ---------------------------------------------------------------------------
// Grid set: validation and relocation

namespace {

// The set's arrays as offsets from its start.
struct Layout {
  uint64_t zValueIndex, yRunIndex, yGridIndex, runList, gridList, zValues, end;
};

Layout LayoutOf(int64_t nY, int64_t nGridRuns, int64_t nGrids, int64_t nZValues) {
  Layout l;
  l.zValueIndex = 84;
  l.yRunIndex = l.zValueIndex + 4 * uint64_t(nY);
  l.yGridIndex = l.yRunIndex + 2 * uint64_t(nY);
  l.runList = l.yGridIndex + 2 * uint64_t(nY);
  l.gridList = l.runList + 4 * uint64_t(nGridRuns);
  l.zValues = l.gridList + 8 * uint64_t(nGrids);
  l.end = l.zValues + uint64_t(nZValues);
  return l;
}

// Reads the arrays of an image that has not been relocated.
class SetChecker {
 public:
  SetChecker(const uint8_t* image, size_t size) : img_(image), size_(size) {}
  bool Run();
  const char* Error() const { return error_; }

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  template <class T>
  T At(uint64_t off) const {
    T v;
    std::memcpy(&v, img_ + off, sizeof v);
    return v;
  }

  const uint8_t* img_;
  size_t size_;
  char error_[160] = {};
};

bool SetChecker::Fail(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(error_, sizeof error_, format, ap);
  va_end(ap);
  return false;
}

bool SetChecker::Run() {
  if (size_ < sizeof(AACollisionGridSet)) return Fail("%zu bytes: shorter than the header", size_);
  AACollisionGridSet h;
  std::memcpy(static_cast<void*>(&h), img_, sizeof h);
  const float* f = &h.bounds.mn.x;
  for (int k = 0; k < 9; ++k)
    if (!std::isfinite(f[k])) return Fail("header value %d not finite", k);
  // 1: dimensions (and what the record types can hold).
  if (h.maxDiv <= 0 || h.nX <= 0 || h.nY <= 0 || h.nGridRuns <= 0 || h.nGrids <= 0 || h.nZValues <= 0)
    return Fail("Invalid dimension in gridSet!");
  if (h.maxDiv > 255 || h.nX > 65535 || h.nGridRuns > 65535 || h.nGrids > 65535)
    return Fail("dimension beyond its field (maxDiv %d, nX %d, runs %d, cells %d)", h.maxDiv, h.nX, h.nGridRuns,
                h.nGrids);
  const Layout l = LayoutOf(h.nY, h.nGridRuns, h.nGrids, h.nZValues);
  if (l.end > size_)
    return Fail("arrays end at %llu, beyond the file's %zu bytes", static_cast<unsigned long long>(l.end), size_);
  if (!(h.scale.x > 0.0f) || h.scale.x != h.scale.y)
    return Fail("cell scale %g x %g: not square and positive", h.scale.x, h.scale.y);
  // 2: bounds.
  if (std::fabs(h.nX * h.scale.x - (h.bounds.mx.x - h.bounds.mn.x)) > 0.01f ||
      std::fabs(h.nY * h.scale.y - (h.bounds.mx.y - h.bounds.mn.y)) > 0.01f)
    return Fail("Bad bounding box in gridSet!");
  // 3: per-row cumulative counts, row 0 included; every row's runs lie in
  // the row, in order, and account for exactly the row's cells and samples.
  uint32_t prevZ = 0, prevRun = 0, prevGrid = 0;
  uint64_t cellsSeen = 0, samplesSeen = 0;
  for (int r = 0; r < h.nY; ++r) {
    const uint32_t z = At<uint32_t>(l.zValueIndex + 4 * uint64_t(r));
    const uint32_t run = At<uint16_t>(l.yRunIndex + 2 * uint64_t(r));
    const uint32_t grid = At<uint16_t>(l.yGridIndex + 2 * uint64_t(r));
    if (z < prevZ || z > uint32_t(h.nZValues)) return Fail("Bad zvalue index in gridSet! (row %d)", r);
    if (run < prevRun || run > uint32_t(h.nGridRuns)) return Fail("Bad run index in gridSet! (row %d)", r);
    if (grid < prevGrid || grid > uint32_t(h.nGrids)) return Fail("Bad grid index in gridSet! (row %d)", r);
    uint32_t nextFree = 0;
    uint64_t rowCells = 0, rowSamples = 0;
    for (uint32_t k = prevRun; k < run; ++k) {
      const auto rn = At<AACollisionGridRun>(l.runList + 4 * uint64_t(k));
      if (rn.nRun == 0 || rn.nRun > h.nX) return Fail("Bad run length in gridSet! (run %u)", k);
      if (rn.xIndex < nextFree || uint32_t(rn.xIndex) + rn.nRun > uint32_t(h.nX))
        return Fail("run %u of row %d (columns %u..%u) out of order or beyond %d columns", k, r, rn.xIndex,
                    rn.xIndex + rn.nRun - 1, h.nX);
      nextFree = uint32_t(rn.xIndex) + rn.nRun;
      for (uint32_t c = 0; c < rn.nRun; ++c) {
        const uint64_t cell = prevGrid + rowCells + c;
        if (cell >= uint64_t(h.nGrids)) return Fail("row %d's runs name cell %llu of %d", r,
                                                    static_cast<unsigned long long>(cell), h.nGrids);
        const auto g = At<AACollisionGrid>(l.gridList + 8 * cell);
        if (g.nDiv == 0 || g.nDiv > h.maxDiv) return Fail("Bad grid division in gridSet! (cell %llu)",
                                                          static_cast<unsigned long long>(cell));
        rowSamples += uint64_t(g.nDiv) * g.nDiv;
      }
      rowCells += rn.nRun;
    }
    if (rowCells != grid - prevGrid)
      return Fail("row %d: runs hold %llu cells, the row index %u", r, static_cast<unsigned long long>(rowCells),
                  grid - prevGrid);
    if (rowSamples != z - prevZ)
      return Fail("row %d: cells hold %llu samples, the row index %u", r,
                  static_cast<unsigned long long>(rowSamples), z - prevZ);
    cellsSeen += rowCells;
    samplesSeen += rowSamples;
    prevZ = z;
    prevRun = run;
    prevGrid = grid;
  }
  // 4-7 over the whole lists.
  uint64_t runCells = 0, allSamples = 0;
  for (int k = 0; k < h.nGridRuns; ++k) {
    const auto rn = At<AACollisionGridRun>(l.runList + 4 * uint64_t(k));
    if (rn.nRun == 0 || rn.nRun > h.nX) return Fail("Bad run length in gridSet! (run %d)", k);
    runCells += rn.nRun;
  }
  if (runCells != uint64_t(h.nGrids) || cellsSeen != uint64_t(h.nGrids)) return Fail("Bad grid count in gridSet!");
  for (int k = 0; k < h.nGrids; ++k) {
    const auto g = At<AACollisionGrid>(l.gridList + 8 * uint64_t(k));
    if (g.nDiv == 0 || g.nDiv > h.maxDiv) return Fail("Bad grid division in gridSet! (cell %d)", k);
    allSamples += uint64_t(g.nDiv) * g.nDiv;
  }
  if (allSamples != uint64_t(h.nZValues) || samplesSeen != uint64_t(h.nZValues))
    return Fail("Bad zvalue count in gridSet!");
  return true;
}

}  // namespace

bool AACollisionGridSet::Validate(const void* image, size_t size, const char* name, char* diagnostic,
                                  size_t diagnosticSize) {
  const char* fileName = name ? name : "terrain file";
  const char* problem = nullptr;
  SetChecker c(static_cast<const uint8_t*>(image), size);
  if (!image) problem = "no image";
  else if (reinterpret_cast<uintptr_t>(image) & 3u) problem = "the image is not 4-byte aligned";
  else if (!c.Run()) problem = c.Error();
  if (!problem) return true;
  KyrCore::zprintf("<< err: %s: damaged terrain file: %s\n", fileName, problem);
  if (diagnostic && diagnosticSize)
    std::snprintf(diagnostic, diagnosticSize, "%s: damaged terrain file: %s", fileName, problem);
  return false;
}

void AACollisionGridSet::Inflate() {
  uint8_t* base = reinterpret_cast<uint8_t*>(this);
  const Layout l = LayoutOf(nY, nGridRuns, nGrids, nZValues);
  zValueIndex = reinterpret_cast<uint32_t*>(base + l.zValueIndex);
  yRunIndex = reinterpret_cast<uint16_t*>(base + l.yRunIndex);
  yGridIndex = reinterpret_cast<uint16_t*>(base + l.yGridIndex);
  runList = reinterpret_cast<AACollisionGridRun*>(base + l.runList);
  gridList = reinterpret_cast<AACollisionGrid*>(base + l.gridList);
  zValues = base + l.zValues;
  AACollisionGrid* cells = gridList.get();
  for (int k = 0; k < nGrids; ++k)
    if (cells[k].GetMat_type() >= kNumCollisionClasses) cells[k].SetMat(cMaterialDefault, cells[k].mat & 15);
}

const char* AACollisionGridSet::DebugCheckGridSet() const {
  if (maxDiv <= 0 || nX <= 0 || nY <= 0 || nGridRuns <= 0 || nGrids <= 0 || nZValues <= 0)
    return "Invalid dimension in gridSet!\n";
  if (std::fabs(nX * scale.x - (bounds.mx.x - bounds.mn.x)) > 0.01f ||
      std::fabs(nY * scale.y - (bounds.mx.y - bounds.mn.y)) > 0.01f)
    return "Bad bounding box in gridSet!\n";
  for (int r = 1; r < nY; ++r) {
    if (zValueIndex.get()[r] < zValueIndex.get()[r - 1] || zValueIndex.get()[r] > uint32_t(nZValues))
      return "Bad zvalue index in gridSet!\n";
    if (yRunIndex.get()[r] < yRunIndex.get()[r - 1] || yRunIndex.get()[r] > nGridRuns)
      return "Bad run index in gridSet!\n";
    if (yGridIndex.get()[r] < yGridIndex.get()[r - 1] || yGridIndex.get()[r] > nGrids)
      return "Bad grid index in gridSet!\n";
  }
  int64_t cells = 0, samples = 0;
  for (int k = 0; k < nGridRuns; ++k) {
    if (runList.get()[k].nRun == 0 || runList.get()[k].nRun > nX) return "Bad run length in gridSet!\n";
    cells += runList.get()[k].nRun;
  }
  if (cells != nGrids) return "Bad grid count in gridSet!\n";
  for (int k = 0; k < nGrids; ++k) {
    const int n = gridList.get()[k].nDiv;
    if (n == 0 || n > maxDiv) return "Bad grid division in gridSet!\n";
    samples += n * n;
  }
  if (samples != nZValues) return "Bad zvalue count in gridSet!\n";
  return nullptr;
}

// ---------------------------------------------------------------------------
// Client: the window

AACollisionGridClient::AACollisionGridClient()
    : gridSets(nullptr), nGridSets(0), boundingBox(KyrMath::Box2::cEmpty), center(0.0f, 0.0f), gridSize(0.0f),
      maxDiv(0.0f) {
  std::memset(quadrants, 0, sizeof quadrants);
  std::memset(overlapped_quadrants, 0, sizeof overlapped_quadrants);
}

void AACollisionGridClient::SetGridSets(const AACollisionGridSet** sets, int n) {
  gridSets = sets;
  nGridSets = n;
  if (n > 0) {
    gridSize = sets[0]->scale.x;
    maxDiv = float(sets[0]->maxDiv);
  }
  boundingBox = KyrMath::Box2::cEmpty;  // new sets: the next SetBounds loads the window
}

bool AACollisionGridClient::SetBounds(const Box3& box) {
  if (nGridSets <= 0) return false;
  if (!(box.mx.x > box.mn.x && box.mx.y > box.mn.y && box.mx.z > box.mn.z)) return false;
  const float g = gridSize;
  const float half = g / (2.0f * maxDiv);
  const KyrMath::Box2 grown(box.mn.x - half, box.mn.y - half, box.mx.x + half, box.mx.y + half);
  if (!boundingBox.ContainsInclusive(grown)) {
    auto snap = [g](float x) {
      float r = std::fmod(x, g);
      if (r < 0.0f) r += g;
      return x - r;
    };
    const Vector2 mn(snap(grown.mn.x), snap(grown.mn.y));
    center = mn + Vector2(g, g);
    boundingBox = KyrMath::Box2(mn, center + Vector2(g, g));
    const float h = g * 0.5f;
    SetGrid(cLeftLower, Vector3(center.x - h, center.y - h, 0.0f));
    SetGrid(cRightUpper, Vector3(center.x + h, center.y + h, 0.0f));
    SetGrid(cRightLower, Vector3(center.x + h, center.y - h, 0.0f));
    SetGrid(cLeftUpper, Vector3(center.x - h, center.y + h, 0.0f));
  }
  return BoxCollides(box);
}

bool AACollisionGridClient::SetPos(const Vector3& p) {
  return SetBounds(Box3(p - Vector3(0.01f, 0.01f, 0.01f), p + Vector3(0.01f, 0.01f, 0.01f)));
}

// The cell of the set at p: columns and rows are counted from the set's
// minimum corner, rounding down (a point left of the set lies in no column).
bool AACollisionGridClient::SetGrid(QuadrantIndex q, const Vector3& p) {
  quadrants[q] = AACollisionGridContext{};
  overlapped_quadrants[q] = AACollisionGridContext{};
  int found = 0;
  for (int s = 0; s < nGridSets && found < 2; ++s) {
    const AACollisionGridSet* set = gridSets[s];
    const float fx = std::floor((p.x - set->bounds.mn.x) / set->scale.x);
    const float fy = std::floor((p.y - set->bounds.mn.y) / set->scale.y);
    if (!(fx >= 0.0f && fy >= 0.0f && fx < float(set->nX) && fy < float(set->nY))) continue;
    const int cx = int(fx), cy = int(fy);
    int cell = set->GetRowStartGridIndex(cy);
    int sample = set->GetRowStartZValueIndex(cy);
    const int lastRun = set->yRunIndex.get()[cy];
    const AACollisionGrid* cells = set->gridList.get();
    for (int r = set->GetRowStartRunIndex(cy); r < lastRun; ++r) {
      const AACollisionGridRun& run = set->runList.get()[r];
      if (cx < run.xIndex) break;
      const int inRun = cx < run.xIndex + run.nRun ? cx - run.xIndex : run.nRun;
      for (int c = 0; c < inRun; ++c, ++cell) sample += cells[cell].nDiv * cells[cell].nDiv;
      if (inRun == run.nRun) continue;
      AACollisionGridContext& ctx = found == 0 ? quadrants[q] : overlapped_quadrants[q];
      ctx.grid = &cells[cell];
      ctx.zValues = set->zValues.get() + sample;
      ctx.gridSet = set;
      ctx.gridRun = &run;
      ctx.runIndex = r;
      ctx.xIndex = cx;
      ctx.yIndex = cy;
      ++found;
      break;
    }
  }
  return quadrants[q].grid != nullptr;
}

// ---------------------------------------------------------------------------
// Client: samples

bool AACollisionGridClient::GetGridCoord(const AACollisionGridContext& grid, float x, float y, int& i,
                                         int& j) const {
  const int n = grid.grid->nDiv;
  i = std::clamp(int(x * float(n) / maxDiv), 0, n - 1);
  const int jj = int(y * float(n) / maxDiv);
  j = std::clamp(jj, 0, n - 1);
  return jj > n - 1;
}

namespace {

float SampleHeight(const AACollisionGridContext& ctx, int i, int j, bool* missing) {
  const AACollisionGrid& g = *ctx.grid;
  const uint8_t z = ctx.zValues[j * g.nDiv + i];
  *missing = z == 255;
  return (float(z) * float(g.zSteps + 1) + float(g.zBase)) * ctx.gridSet->scale.z + ctx.gridSet->bounds.mn.z;
}

}  // namespace

float AACollisionGridClient::GetGridSetZ(QuadrantIndex q, float x, float y) const {
  const AACollisionGridContext& ctx = quadrants[q];
  if (!ctx.grid) return kNoHeight;
  int i, j;
  GetGridCoord(ctx, x, y, i, j);
  bool missing;
  const float h = SampleHeight(ctx, i, j, &missing);
  return missing ? GetOverlappedGridSetZ(q, x, y) : h;
}

float AACollisionGridClient::GetOverlappedGridSetZ(QuadrantIndex q, float x, float y) const {
  const AACollisionGridContext& ctx = overlapped_quadrants[q];
  if (!ctx.grid) return kNoHeight;
  int i, j;
  GetGridCoord(ctx, x, y, i, j);
  bool missing;
  const float h = SampleHeight(ctx, i, j, &missing);
  return missing ? kNoHeight : h;
}

bool AACollisionGridClient::GridCollides(QuadrantIndex q, int x0, int y0, int x1, int y1, float z) const {
  if (!quadrants[q].grid) return true;
  const int last = int(maxDiv) - 1;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, last);
  y1 = std::min(y1, last);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (GetGridSetZ(q, float(x), float(y)) >= z) return true;
  return false;
}

bool AACollisionGridClient::BoxCollides(const Box3& box) const {
  if (nGridSets <= 0) return false;
  const float M = maxDiv, s = M / gridSize;
  // Sub-cell units around the window's centre; far boxes are held just
  // outside the window so that the index arithmetic stays small.
  auto unit = [&](float v, float c, float pad) { return std::clamp((v - c) * s + pad, -2.0f * M, 2.0f * M); };
  const float x0 = unit(box.mn.x, center.x, -0.51f), x1 = unit(box.mx.x, center.x, 0.51f);
  const float y0 = unit(box.mn.y, center.y, -0.51f), y1 = unit(box.mx.y, center.y, 0.51f);
  const float z = box.mn.z;
  if (x0 < 0.0f) {
    if (y0 < 0.0f && GridCollides(cLeftLower, int(x0 + M), int(y0 + M), int(x1 + M), int(y1 + M), z)) return true;
    if (y1 >= 0.0f && GridCollides(cLeftUpper, int(x0 + M), int(y0), int(x1 + M), int(y1), z)) return true;
  }
  if (x1 < 0.0f) return false;
  if (y0 < 0.0f && GridCollides(cRightLower, int(x0), int(y0 + M), int(x1), int(y1 + M), z)) return true;
  if (y1 < 0.0f) return false;
  return GridCollides(cRightUpper, int(x0), int(y0), int(x1), int(y1), z);
}

// ---------------------------------------------------------------------------
// Client: surfaces

bool AACollisionGridClient::FindIntersection(float a, float b, float c, float d, float fx, float fy, float z,
                                             CollisionInfo& info, bool below) const {
  const float up = gridSize / maxDiv;
  float h, t0, t1, t2;
  Vector3 n;
  if (std::fabs(a - d) <= std::fabs(b - c)) {
    if (fx < fy) {
      h = b + fx * (d - b) + (1.0f - fy) * (a - b);
      n = Vector3(b - d, a - b, up);
      t0 = a, t1 = b, t2 = d;
    } else {
      h = c + (1.0f - fx) * (a - c) + fy * (d - c);
      n = Vector3(a - c, c - d, up);
      t0 = a, t1 = c, t2 = d;
    }
  } else if (fx + fy < 1.0f) {
    h = a + fx * (c - a) + fy * (b - a);
    n = Vector3(a - c, a - b, up);
    t0 = a, t1 = b, t2 = c;
  } else {
    h = d + (1.0f - fx) * (b - d) + (1.0f - fy) * (c - d);
    n = Vector3(b - d, c - d, up);
    t0 = b, t1 = c, t2 = d;
  }
  if (below && ((t0 < z && t1 < z && t2 < z) || h < z)) return false;
  info.collisionPoint.z = h;
  info.collisionNormal = n.Normalized();
  return true;
}

bool AACollisionGridClient::CheckZ(const Vector3& p, CollisionInfo& info, const AACollisionGrid*& grid,
                                   bool below) const {
  const float M = maxDiv;
  const float u = (p.x - center.x) * M / gridSize;
  const float v = (p.y - center.y) * M / gridSize;
  float x = u - 0.5f, y = v - 0.5f;
  if (x < 0.0f) x += M;
  if (y < 0.0f) y += M;
  const float fx = x - std::trunc(x), fy = y - std::trunc(y);
  const float z = p.z;
  grid = nullptr;
  auto cell = [&](QuadrantIndex q) { return quadrants[q].grid; };

  const bool seamU = std::fabs(u) <= 0.5f, seamV = std::fabs(v) <= 0.5f;
  if (!seamU && !seamV) {
    const QuadrantIndex q = u < 0.0f ? (v < 0.0f ? cLeftLower : cLeftUpper) : (v < 0.0f ? cRightLower : cRightUpper);
    grid = cell(q);
    if (!grid) return true;
    return FindIntersection(GetGridSetZ(q, x, y), GetGridSetZ(q, x, y + 1.0f), GetGridSetZ(q, x + 1.0f, y),
                            GetGridSetZ(q, x + 1.0f, y + 1.0f), fx, fy, z, info, below);
  }
  if (seamU != seamV) {
    // A seam between two cells: a side without a cell is a wall facing the other.
    QuadrantIndex first, second;
    Vector3 wallFirst, wallSecond;
    if (seamU) {  // left | right
      first = v < 0.0f ? cLeftLower : cLeftUpper;
      second = v < 0.0f ? cRightLower : cRightUpper;
      wallFirst = Vector3(-1.0f, 0.0f, 0.0f);
      wallSecond = Vector3(1.0f, 0.0f, 0.0f);
    } else {  // lower | upper
      first = u < 0.0f ? cLeftLower : cRightLower;
      second = u < 0.0f ? cLeftUpper : cRightUpper;
      wallFirst = Vector3(0.0f, -1.0f, 0.0f);
      wallSecond = Vector3(0.0f, 1.0f, 0.0f);
    }
    const AACollisionGrid* g1 = cell(first);
    const AACollisionGrid* g2 = cell(second);
    if (!g1 && !g2) return true;
    if (!g1 || !g2) {
      grid = g1 ? g1 : g2;
      info.collisionPoint.z = kNoHeight;
      info.collisionNormal = g1 ? wallFirst : wallSecond;
      return true;
    }
    grid = g1;
    float a, b, c, d;
    if (seamU) {
      a = GetGridSetZ(first, M, y);
      b = GetGridSetZ(first, M, y + 1.0f);
      c = GetGridSetZ(second, 0.0f, y);
      d = GetGridSetZ(second, 0.0f, y + 1.0f);
    } else {
      a = GetGridSetZ(first, x, M);
      b = GetGridSetZ(second, x, 0.0f);
      c = GetGridSetZ(first, x + 1.0f, M);
      d = GetGridSetZ(second, x + 1.0f, 0.0f);
    }
    return FindIntersection(a, b, c, d, fx, fy, z, info, below);
  }

  // The centre where all four cells meet.
  const float a = GetGridSetZ(cLeftLower, M, M), b = GetGridSetZ(cLeftUpper, M, 0.0f);
  const float c = GetGridSetZ(cRightLower, 0.0f, M), d = GetGridSetZ(cRightUpper, 0.0f, 0.0f);
  const bool da = a != kNoHeight, db = b != kNoHeight, dc = c != kNoHeight, dd = d != kNoHeight;
  const bool left = fx < 0.5f, lower = fy < 0.5f;
  int chosen = -1;
  if (left && lower) {
    chosen = da ? cLeftLower : db ? cLeftUpper : (!dc && !dd) ? -1 : dc ? cRightLower : cRightUpper;
  } else if (left) {
    chosen = db ? cLeftUpper : da ? cLeftLower : (!dc && !dd) ? -1 : dd ? cRightUpper : cRightLower;
  } else if (!lower) {
    if (!dc && !dd)
      chosen = db ? cLeftUpper : da ? cLeftLower : -1;
    else
      chosen = dd ? cRightUpper : cRightLower;
  } else {
    if (!dc)
      chosen = da ? cLeftLower : (!dd && !db) ? -1 : !dd ? cLeftUpper : cRightUpper;
    else
      chosen = cRightLower;
  }
  if (chosen < 0) return true;
  grid = cell(QuadrantIndex(chosen));
  return FindIntersection(a, b, c, d, fx, fy, z, info, below);
}

bool AACollisionGridClient::Collision(const Vector3& p, CollisionInfo& info) const {
  if (nGridSets <= 0 || !boundingBox.ContainsInclusive(Vector2(p.x, p.y))) return false;
  const AACollisionGrid* grid = nullptr;
  if (!CheckZ(p, info, grid, true)) return false;
  info.collisionPoint.x = p.x;
  info.collisionPoint.y = p.y;
  if (grid) {
    info.COR = grid->GetCOR();
    info.friction = grid->GetFriction();
    info.mat_type = grid->GetMat_type();
    info.mat_wt = grid->GetMat_wt();
  } else {
    info.collisionPoint.z = kNoHeight;
    info.collisionNormal = Vector3(0.0f, 0.0f, 0.0f);
    info.COR = 0.0f;
    info.friction = 0.0f;
    info.mat_type = 0;
    info.mat_wt = 0.0f;
  }
  return true;
}

bool AACollisionGridClient::Collision(const LineSeg3& seg, CollisionInfo& info, bool directional) const {
  if (directional && Collision(seg.end, info)) {
    info.collisionPoint.z = seg.end.z;
    return true;
  }
  if (nGridSets <= 0) return false;
  const float step = gridSize / maxDiv;
  const float limit = gridSize * 0.01f;
  // The points where the segment crosses sub-cell boundaries along one axis,
  // in increasing order; only those inside the window (kept with a margin of
  // a step) can collide.
  auto along = [&](int axis) {
    const float s = seg.start[axis], e = seg.end[axis];
    if (!(std::fabs(e - s) > limit)) return false;
    const float winLo = boundingBox.mn[axis] - step, winHi = boundingBox.mx[axis] + step;
    const float lo = std::max(std::min(s, e), winLo), hi = std::min(std::max(s, e), winHi);
    if (!(lo <= hi)) return false;
    auto idx = [step](float c) { return int64_t(c / step) + (c >= 0.0f ? 1 : 0); };
    for (int64_t k = idx(lo), last = idx(hi); k < last; ++k) {
      const float t = (float(k) * step - s) / (e - s);
      const Vector3 pt = seg.start + (seg.end - seg.start) * t;
      if (Collision(pt, info)) {
        info.collisionPoint.z = pt.z;
        return true;
      }
    }
    return false;
  };
  return along(0) || along(1);
}

bool AACollisionGridClient::GetHeightAtPos(const Vector3& p, float& height, Vector3& normal) {
  if (nGridSets <= 0 || !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) {
    height = nGridSets <= 0 ? -kNoHeight : kNoHeight;
    normal = Vector3(0.0f, 0.0f, 1.0f);
    return false;
  }
  SetPos(p);
  CollisionInfo info{};
  info.collisionPoint = Vector3(p.x, p.y, kNoHeight);
  info.collisionNormal = Vector3(0.0f, 0.0f, 1.0f);
  const AACollisionGrid* grid = nullptr;
  CheckZ(p, info, grid, false);
  if (!grid) {
    height = kNoHeight;
    normal = Vector3(0.0f, 0.0f, 1.0f);
    return false;
  }
  height = info.collisionPoint.z;
  normal = info.collisionNormal;
  return true;
}
