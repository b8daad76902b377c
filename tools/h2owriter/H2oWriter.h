// The water-file writer: builds a ".H2O" image (common/Ondel/WaterFile.h)
// from a readable description, for the tests' fixtures, the demos and the
// sample disc.
//
// A description (WaterDesc) names the texture references, the layers and the
// patches. A patch is a 4 x 4 Bezier control net (given as points, or made
// by AddPatchGrid from a height function over a plan rectangle), its
// per-corner wave values, its layers (each with four corner UVIA values and
// the TEX1 bits MMIN, K, L) and its neighbour links by patch index. Write:
//   - lists each patch exactly once, in a balanced binary tree of boxes
//     (split at the median of the patch-box centres along the longer axis,
//     leaves of at most `leafSize` patches, each node's box the union of
//     what lies below it);
//   - links neighbours both ways (a link given on one side is mirrored on the
//     other; two patches claiming the same side of a third is an error);
//   - computes each patch's box from its control net;
//   - writes every pointer as the 32-bit address the object has when the
//     image is loaded at `target`.
// The image is laid out header, texture references, layers, tree nodes,
// patch lists, patches (each followed by its layer references).
//
// The text form (ParseDescription, used by the command `h2owriter`) is one
// statement a line, '#' starting a comment; numbers are decimal or 0x-hex:
//   name TEXT                  the name in the header (at most 31 characters)
//   version N | target ADDR | leaf N
//   texture NAME               appends a texture reference (index from 0)
//   layer base|envmap|foam TRIN [velocity U V] [phase U V]
// The following set the values of the patches made after them:
//   ripple T (0..7)  curvature N  speed S (0..7)  direction MX MY (/4096)
//   amplitude A00 A01 A10 A11  current C.. (4)  foammin F.. (4)   bytes, [v][u]
//   gizmo world S              corner ripple coordinates = corner (x, y) * S
//   gizmo X00 Y00 X01 Y01 X10 Y10 X11 Y11
//   uselayer L uvia world S I A [tex1 MMIN K L]   texture uv = corner (x, y) * S
//   uselayer L uvia U00 V00 I00 A00 ... (16 numbers) [tex1 MMIN K L]
//   clearlayers
// and these make patches:
//   grid NU NV X0 Y0 X1 Y1 flat Z
//   grid NU NV X0 Y0 X1 Y1 slope Z GX GY        z = Z + GX x + GY y
//   grid NU NV X0 Y0 X1 Y1 waves Z A L          z = Z + A sin(2 pi x/L) sin(2 pi y/L)
//   patch X Y Z x 16           a control net, row by row (v), u along a row
//   link A up|down|left|right B    patch indexes, from 0 in making order
// A grid's patches are linked with each other; the statements that follow
// apply to patches made later only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Math/La.h"
#include "common/Math/QuadPatch.h"
#include "common/Ondel/WaterFile.h"

namespace H2oWriter {

struct LayerDesc {
  int32_t type = OndelEngine::cTypeBase;
  int32_t trin = -1;
  KyrMath::Vector2 uvVelocity{0.0f, 0.0f};
  KyrMath::Vector2 uvPhase{0.0f, 0.0f};
};

struct LayerRefDesc {
  int layer = 0;  // index into WaterDesc::layers
  OndelEngine::UVIA uvia[2][2] = {};  // [v][u]
  float uvFromWorld = 0.0f;  // when not 0: uv = corner (x, y) * this
  uint32_t mmin = 0, k = 0, l = 0;
};

struct PatchDesc {
  KyrMath::QuadPatch net;
  KyrMath::Vector2 gizmoUV[2][2] = {};
  float gizmoFromWorld = 0.0f;  // when not 0: gizmoUV = corner (x, y) * this
  uint8_t current_force[2][2] = {};
  uint8_t pw_amplitude[2][2] = {};
  uint8_t foam_min[2][2] = {};
  int16_t pw_M_X = 0, pw_M_Y = 0;
  uint8_t pw_speed = 0;  // index 0..7 (written to bits 5-7)
  uint8_t ripple_type = 0;
  uint8_t curvatureIndex = 2;
  std::vector<LayerRefDesc> layers;
  // Neighbours by patch index, -1 for none.
  int adjUp = -1, adjDown = -1, adjLeft = -1, adjRight = -1;
};

struct WaterDesc {
  std::string name = "WATER";
  uint32_t version = 1;
  uint32_t target = 0;
  int leafSize = 4;
  std::vector<std::string> textures;
  std::vector<LayerDesc> layers;
  std::vector<PatchDesc> patches;
};

// A flat control net over the plan rectangle at height z.
KyrMath::QuadPatch FlatNet(float x0, float y0, float x1, float y1, float z);

// Appends nu x nv patches (copies of proto, net and links replaced) over the
// plan rectangle, their control points at heights height(x, y), linked as
// neighbours. Patch (column a, row b) gets index first + b * nu + a, which
// is returned as first.
int AddPatchGrid(WaterDesc& desc, int nu, int nv, float x0, float y0, float x1, float y1,
                 const std::function<float(float, float)>& height, const PatchDesc& proto);

// The image, or false with the reason (bad index, conflicting link, ...).
bool Write(const WaterDesc& desc, std::vector<uint8_t>* image, std::string* error);

// Reads the text form above; false with "line N: what is wrong".
bool ParseDescription(const std::string& text, WaterDesc* desc, std::string* error);

}  // namespace H2oWriter
