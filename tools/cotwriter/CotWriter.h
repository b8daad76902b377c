// The terrain-grid writer: builds a ".COT" image (common/KyrEngine/
// AACollisionGrid.h) from a readable description, for the terrain tests'
// fixtures, the craft sandbox and course data.
//
// A description (CotDesc) gives the set's cover (cell size g, largest
// subdivision M, height unit, minimum corner, columns and rows) and its
// stored cells, each with its subdivision n, its n x n heights in metres
// (NaN: no height here, stored as 255) and its surface. Write quantises each
// cell's heights to a base and a step (base = the lowest height in units
// above the set's minimum z, step the smallest that fits the cell's range in
// 0..254), run-length codes the rows and fills the per-row counts. It
// refuses heights below the set's minimum z or too far above it for the
// 16-bit base, an empty set, cells outside the cover and subdivisions
// outside 1..M. Ground without a stored cell is solid (a wall of no height
// with a zero normal): store cells under all the water a craft can reach.
//
// The text form (ParseDescription, used by the command `cotwriter`) is one
// statement a line, '#' starting a comment:
//   cell G | div M | unit U        (defaults 16, 4, 0.05)
//   origin X Y Z                   the set's minimum corner
//   size NX NY                     columns and rows
// These set the values of the cells made after them:
//   surface FRICTION COR           0..1 each
//   material N|default|dirt|wood|stone|metal|plastic  (0..15)
//   weight CODE                    material weight code 0..15 (weight CODE/6 - 1)
//   subdiv N                       the cells' subdivision (default M)
// and these make cells over columns X0..X1-1 and rows Y0..Y1-1 (a cell made
// again replaces the earlier one):
//   flat Z X0 Y0 X1 Y1
//   slope Z GX GY X0 Y0 X1 Y1      height Z + GX x + GY y at world (x, y)
//   png FILE ZLOW ZHIGH X0 Y0 X1 Y1
//       a grey picture over the whole cover, M pixels a cell, its top row
//       the highest y: grey 0 is ZLOW, 255 is ZHIGH; a transparent pixel has
//       no height, and a cell whose pixels are all transparent is not stored
//       (FILE is relative to the description's folder)
//   samples X Y H...               one cell, its n x n heights row by row
//                                  from the lowest y, '-' for no height
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/Math/La.h"

namespace CotWriter {

struct CellDesc {
  int x = 0, y = 0;  // column and row
  int nDiv = 4;
  std::vector<float> heights;  // nDiv x nDiv, sample (i, j) at j * nDiv + i; NaN: none
  float friction = 0.5f, COR = 0.3f;
  int material = 0;    // 0..15
  int weightCode = 6;  // 0..15; 6 is weight 0
};

struct CotDesc {
  float cellSize = 16.0f;
  int maxDiv = 4;
  float heightUnit = 0.05f;
  KyrMath::Vector3 origin{0.0f, 0.0f, 0.0f};
  int nX = 0, nY = 0;
  std::vector<CellDesc> cells;  // any order; a later cell at the same place wins
};

// Cells over columns [x0, x1) and rows [y0, y1), n x n samples each, the
// heights of f at the sample centres (NaN: none), with the template's
// surface and subdivision.
void AddCells(CotDesc* desc, int x0, int y0, int x1, int y1, const CellDesc& tmpl,
              const std::function<float(float x, float y)>& f);

// Parses the text form; `folder` is where relative picture paths start.
// False with "line N: what is wrong".
bool ParseDescription(const std::string& text, const std::string& folder, CotDesc* desc, std::string* error);
// Lays the description out as a terrain file. False with what is wrong.
bool Write(const CotDesc& desc, std::vector<uint8_t>* image, std::string* error);

}  // namespace CotWriter
