/*
 * Turns a text description into the bytes of a terrain grid file in two stages that share only a
 * CotDesc. ParseDescription reads the statements in order and has AddCells sample flat, sloped and
 * pictured ground into cells. Write then checks the whole description, sorts the cells by row,
 * quantises their heights and lays out the image. A caller can also fill a CotDesc itself, with or
 * without AddCells, and go straight to Write. Failures return false with the reason in the error
 * string.
 */
#include "cotwriter/CotWriter.h"

#include "toolio/ToolIo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include "platform/host/png/Png.h"

namespace CotWriter {

// Samples f at once with the current cellSize and origin, so both must be final before the call.
// Samples lie at the centres of an n x n split: with origin 0, cell size 16 and n = 4, sample i =
// 0 of column 1 is at (1 + 0.5 / 4) * 16 = 18. The range is not checked here; Write refuses cells
// outside the cover.
void AddCells(CotDesc* desc, int x0, int y0, int x1, int y1, const CellDesc& tmpl,
              const std::function<float(float, float)>& f) {
  const float g = desc->cellSize;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      CellDesc c = tmpl;
      c.x = x;
      c.y = y;
      const int n = c.nDiv;
      c.heights.assign(size_t(n) * n, NAN);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          c.heights[size_t(j) * n + i] = f(desc->origin.x + (x + (i + 0.5f) / n) * g,
                                           desc->origin.y + (y + (j + 0.5f) / n) * g);
      desc->cells.push_back(std::move(c));
    }
}

namespace {

bool Number(const std::string& t, float* v) { return ToolIo::ParseFloat(t, v); }
bool Integer(const std::string& t, long lo, long hi, long* v) { return ToolIo::ParseLong(t, lo, hi, v); }

// A name's position in the table is its code, so "stone" gives 3 and the order must not change.
// Other words must be a number in 0..15; -1 means neither.
int MaterialCode(const std::string& word) {
  static const char* const kNames[] = {"default", "dirt", "wood", "stone", "metal", "plastic"};
  for (int i = 0; i < 6; ++i)
    if (word == kNames[i]) return i;
  long n;
  return Integer(word, 0, 15, &n) ? int(n) : -1;
}

}  // namespace

// Each statement acts on what follows it. A later cell or origin statement does not resample cells
// already made, so the cover's settings belong first. On failure desc keeps whatever was read up
// to the bad line.
bool ParseDescription(const std::string& text, const std::string& folder, CotDesc* desc, std::string* error) {
  *desc = CotDesc{};
  CellDesc tmpl;
  int subdiv = 0;  // 0: the set's M
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const std::vector<std::string> w = ToolIo::StatementWords(line);
    if (w.empty()) continue;
    std::vector<float> f;
    // Extra words after the count are allowed, because flat, slope and png go on with a cell
    // range. Statements of fixed length check w.size() themselves.
    auto floats = [&](size_t from, size_t count) {
      f.clear();
      if (w.size() < from + count) return false;
      for (size_t i = from; i < from + count; ++i) {
        float v;
        if (!Number(w[i], &v)) return false;
        f.push_back(v);
      }
      return true;
    };
    // Columns and rows X0 Y0 X1 Y1 at w[at..at+3], inside the cover.
    long r[4];
    // Also demands that the range ends the line. X1 and Y1 are exclusive, so they may equal nX and
    // nY, and an empty range is refused. Before a size statement both limits are 0, so no range
    // passes.
    auto range = [&](size_t at) {
      if (w.size() != at + 4) return false;
      for (int k = 0; k < 4; ++k)
        if (!Integer(w[at + k], 0, k % 2 ? desc->nY : desc->nX, &r[k])) return false;
      return r[0] < r[2] && r[1] < r[3];
    };
    // Worked out again for every statement, so with subdiv 0 a later div also changes the cells
    // made after it. A subdiv above M is only refused in Write.
    tmpl.nDiv = subdiv ? subdiv : desc->maxDiv;
    const std::string& op = w[0];
    long n;
    if (op == "cell" || op == "unit") {
      // Written as !(x > 0) so that NaN is refused too.
      if (w.size() != 2 || !floats(1, 1) || !(f[0] > 0.0f)) return fail(op + " takes a positive number");
      (op == "cell" ? desc->cellSize : desc->heightUnit) = f[0];
    } else if (op == "div") {
      if (w.size() != 2 || !Integer(w[1], 1, 255, &n)) return fail("div takes 1..255");
      desc->maxDiv = int(n);
    } else if (op == "origin") {
      if (w.size() != 4 || !floats(1, 3)) return fail("origin takes X Y Z");
      desc->origin = KyrMath::Vector3(f[0], f[1], f[2]);
    } else if (op == "size") {
      long nx, ny;
      if (w.size() != 3 || !Integer(w[1], 1, 65535, &nx) || !Integer(w[2], 1, 65535, &ny))
        return fail("size takes NX NY in 1..65535");
      desc->nX = int(nx), desc->nY = int(ny);
    } else if (op == "surface") {
      if (w.size() != 3 || !floats(1, 2) || f[0] < 0.0f || f[0] > 1.0f || f[1] < 0.0f || f[1] > 1.0f)
        return fail("surface takes FRICTION COR in 0..1");
      tmpl.friction = f[0], tmpl.COR = f[1];
    } else if (op == "material") {
      if (w.size() != 2 || (tmpl.material = MaterialCode(w[1])) < 0) return fail("material takes a name or 0..15");
    } else if (op == "weight") {
      if (w.size() != 2 || !Integer(w[1], 0, 15, &n)) return fail("weight takes a code 0..15");
      tmpl.weightCode = int(n);
    } else if (op == "subdiv") {
      if (w.size() != 2 || !Integer(w[1], 0, 255, &n)) return fail("subdiv takes 0..255 (0: the largest)");
      subdiv = int(n);
    } else if (op == "flat") {
      if (!floats(1, 1) || !range(2)) return fail("flat takes Z X0 Y0 X1 Y1 (cells inside the size)");
      const float z = f[0];
      AddCells(desc, int(r[0]), int(r[1]), int(r[2]), int(r[3]), tmpl, [z](float, float) { return z; });
    } else if (op == "slope") {
      if (!floats(1, 3) || !range(4)) return fail("slope takes Z GX GY X0 Y0 X1 Y1 (cells inside the size)");
      const float z = f[0], gx = f[1], gy = f[2];
      AddCells(desc, int(r[0]), int(r[1]), int(r[2]), int(r[3]), tmpl,
               [=](float x, float y) { return z + gx * x + gy * y; });
    } else if (op == "png") {
      if (w.size() < 2 || !floats(2, 2) || !range(4)) return fail("png takes FILE ZLOW ZHIGH X0 Y0 X1 Y1");
      // An absolute path, or any path when there is no folder, is used as it stands.
      const std::string path = (!w[1].empty() && w[1][0] == '/') || folder.empty() ? w[1] : folder + "/" + w[1];
      std::vector<uint8_t> rgba;
      int pw = 0, ph = 0;
      std::string why;
      if (!Host::Png::Read(path, &rgba, &pw, &ph, &why)) return fail(why);
      const int M = desc->maxDiv;
      // The picture must match the whole cover even when the statement fills only part of it: size
      // 3 2 with div 4 needs 12 x 8 pixels.
      if (pw != desc->nX * M || ph != desc->nY * M)
        return fail(path + ": " + std::to_string(pw) + " x " + std::to_string(ph) + " pixels, not " +
                    std::to_string(desc->nX * M) + " x " + std::to_string(desc->nY * M));
      const float zLow = f[0], zHigh = f[1];
      const float g = desc->cellSize;
      const KyrMath::Vector3 o = desc->origin;
      // Marks where this statement's cells start, so the clean-up below leaves earlier ones alone.
      const size_t before = desc->cells.size();
      // AddCells passes world positions, which are turned back into pixels: 18 m from the origin
      // with 16 m cells and M = 4 is 4.5, so pixel 4. A cell with fewer than M divisions takes the
      // one pixel under each sample, without averaging. The clamps catch rounding at the edges.
      AddCells(desc, int(r[0]), int(r[1]), int(r[2]), int(r[3]), tmpl, [&](float x, float y) {
        const int px = std::clamp(int((x - o.x) / g * M), 0, pw - 1);
        const int py = ph - 1 - std::clamp(int((y - o.y) / g * M), 0, ph - 1);
        const uint8_t* p = &rgba[(size_t(py) * pw + px) * 4];
        if (p[3] == 0) return float(NAN);
        // Only the red channel is read, which is enough for a grey picture.
        return zLow + (zHigh - zLow) * p[0] / 255.0f;
      });
      // Cells without any height are not stored.
      auto empty = [](const CellDesc& c) {
        return std::all_of(c.heights.begin(), c.heights.end(), [](float h) { return std::isnan(h); });
      };
      // Dropping the empty cells also lets an earlier cell at the same place stay in force under
      // transparent pixels.
      desc->cells.erase(std::remove_if(desc->cells.begin() + before, desc->cells.end(), empty), desc->cells.end());
    } else if (op == "samples") {
      long x, y;
      if (w.size() < 3 || !Integer(w[1], 0, desc->nX - 1, &x) || !Integer(w[2], 0, desc->nY - 1, &y))
        return fail("samples takes X Y inside the size and the heights");
      const size_t count = size_t(tmpl.nDiv) * tmpl.nDiv;
      if (w.size() != 3 + count) return fail("samples takes " + std::to_string(count) + " heights");
      // The template never holds heights, so the pushes below leave exactly count of them.
      CellDesc c = tmpl;
      c.x = int(x), c.y = int(y);
      for (size_t k = 0; k < count; ++k) {
        float v = NAN;
        if (w[3 + k] != "-" && !Number(w[3 + k], &v)) return fail("a height is a number or '-'");
        c.heights.push_back(v);
      }
      desc->cells.push_back(std::move(c));
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
  }
  return true;
}

// The image is cleared first and filled only after the last check, so it is empty after a failure.
bool Write(const CotDesc& desc, std::vector<uint8_t>* image, std::string* error) {
  image->clear();
  auto fail = [error](const std::string& why) {
    *error = why;
    return false;
  };
  if (!(desc.cellSize > 0.0f) || !(desc.heightUnit > 0.0f)) return fail("cell size and height unit must be positive");
  if (desc.maxDiv < 1 || desc.maxDiv > 255) return fail("the largest subdivision must be 1..255");
  if (desc.nX < 1 || desc.nY < 1 || desc.nX > 65535 || desc.nY > 65535) return fail("the size must be 1..65535 cells");
  // The key order gives the row by row order the file needs, and a repeated key keeps the last
  // cell. The pointers refer into desc.cells.
  std::map<std::pair<int, int>, const CellDesc*> cells;  // (row, column)
  for (const CellDesc& c : desc.cells) {
    if (c.x < 0 || c.y < 0 || c.x >= desc.nX || c.y >= desc.nY)
      return fail("cell (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") outside the size");
    if (c.nDiv < 1 || c.nDiv > desc.maxDiv || c.heights.size() != size_t(c.nDiv) * c.nDiv)
      return fail("cell (" + std::to_string(c.x) + ", " + std::to_string(c.y) + "): subdivision or samples wrong");
    cells[{c.y, c.x}] = &c;
  }
  if (cells.empty()) return fail("no cells");
  if (cells.size() > 65535) return fail("more than 65535 cells");

  std::vector<uint32_t> zIndex(desc.nY);
  std::vector<uint16_t> runIndex(desc.nY), gridIndex(desc.nY);
  std::vector<AACollisionGridRun> runs;
  std::vector<AACollisionGrid> grids;
  std::vector<uint8_t> samples;
  float zTop = desc.origin.z;
  auto it = cells.begin();
  for (int row = 0; row < desc.nY; ++row) {
    // No column is -2 or follows it, so each row's first cell opens a new run. Columns 2, 3, 4 and
    // 7 make two runs, of 3 cells from 2 and 1 cell from 7.
    int runEnd = -2;
    for (; it != cells.end() && it->first.first == row; ++it) {
      const CellDesc& c = *it->second;
      if (c.x != runEnd) runs.push_back({uint16_t(c.x), 0});
      ++runs.back().nRun;
      runEnd = c.x + 1;
      // Quantise: base at the lowest height, the smallest step that fits.
      float lo = INFINITY, hi = -INFINITY;
      for (float h : c.heights)
        if (!std::isnan(h)) lo = std::min(lo, h), hi = std::max(hi, h);
      AACollisionGrid g{};
      g.nDiv = uint8_t(c.nDiv);
      g.SetFriction(c.friction);
      g.SetCOR(c.COR);
      g.SetMat(c.material, c.weightCode);
      int step = 1;
      // False when every sample is NaN: base 0 and step 1 then stay, and all samples become 255.
      if (lo <= hi) {
        if (!std::isfinite(lo) || !std::isfinite(hi)) return fail("a height is not finite");
        const double qlo = (double(lo) - desc.origin.z) / desc.heightUnit;
        // A thousandth of a unit below the minimum passes as rounding error and is raised to 0.
        if (qlo < -1e-3) return fail("a height lies below the set's minimum z");
        const double base = std::floor(std::max(qlo, 0.0));
        if (base > 65535.0) return fail("a height lies too far above the set's minimum z");
        const double span = (double(hi) - desc.origin.z) / desc.heightUnit - base;
        // Samples stop at 254 because 255 means no height. With unit 0.5, heights 10 to 210 m
        // above the origin give base 20, span 400 and step 2, and the top is stored as 200. The
        // 1e-9 keeps a span of 254 at step 1 despite rounding.
        step = std::max(1, int(std::ceil(span / 254.0 - 1e-9)));
        if (step > 256) return fail("a cell's heights span too much for one cell");
        g.zBase = uint16_t(base);
        // Stored less one, so that steps 1..256 fit in a byte.
        g.zSteps = uint8_t(step - 1);
      }
      for (float h : c.heights) {
        if (std::isnan(h)) {
          samples.push_back(255);
          continue;
        }
        const double q = ((double(h) - desc.origin.z) / desc.heightUnit - g.zBase) / step;
        const int v = std::clamp(int(std::lround(q)), 0, 254);
        samples.push_back(uint8_t(v));
        // Uses the height as decoded from the stored sample, which rounding can lift above the
        // input, so the bounds still contain it.
        zTop = std::max(zTop, (float(v) * step + g.zBase) * desc.heightUnit + desc.origin.z);
      }
      grids.push_back(g);
    }
    // Totals up to the end of this row: a row's entries run from the previous row's total, or 0,
    // to its own. A row without cells repeats the totals before it.
    zIndex[row] = uint32_t(samples.size());
    runIndex[row] = uint16_t(runs.size());
    gridIndex[row] = uint16_t(grids.size());
  }
  if (runs.size() > 65535) return fail("more than 65535 runs");

  AACollisionGridSet h{};
  h.bounds = KyrMath::Box3(desc.origin.x, desc.origin.y, desc.origin.z, desc.origin.x + desc.nX * desc.cellSize,
                           desc.origin.y + desc.nY * desc.cellSize, zTop);
  h.scale = KyrMath::Vector3(desc.cellSize, desc.cellSize, desc.heightUnit);
  h.maxDiv = desc.maxDiv;
  h.nX = desc.nX;
  h.nY = desc.nY;
  h.nGridRuns = int32_t(runs.size());
  h.nGrids = int32_t(grids.size());
  h.nZValues = int32_t(samples.size());
  auto put = [image](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    image->insert(image->end(), b, b + n);
  };
  put(&h, sizeof h);
  put(zIndex.data(), zIndex.size() * 4);
  put(runIndex.data(), runIndex.size() * 2);
  put(gridIndex.data(), gridIndex.size() * 2);
  // The 4 here and the 8 below are the byte sizes of a run and a grid, and must follow any change
  // to those structs.
  put(runs.data(), runs.size() * 4);
  put(grids.data(), grids.size() * 8);
  put(samples.data(), samples.size());
  return true;
}

}  // namespace CotWriter
