// The water file (".H2O"): a course's water surface as one binary image.
//
// The image holds a binary tree of boxes (WaterTreeNode) whose leaves list
// bicubic Bezier patches (WaterSurfacePatch, each followed by its layer
// references), the table of texture layers and the table of texture
// references. Every pointer field is a 32-bit console address as if the
// image were loaded at `target`; a null pointer is 0.
//
// Who calls it: the world loader reads the file whole into console main
// memory, calls WaterFile::Validate on the bytes and, when they are sound,
// WaterFile::Inflate once, which relocates the image in place. From then on
// the water domain, the surface queries, the gridlets, the wave kernel and
// the renderer read the relocated image directly; it must outlive the domain.
//
// What it owns: nothing; the image is the caller's. The runtime fields
// (WaterSurfacePatch::gridlet, WaterSurfaceLayer::runtimeData) are written by
// the domain after loading and must be 0 in the file.
//
// How it fails: Inflate trusts its image. Validate refuses a damaged image
// (pointers outside it or not at the start of a record, records that share
// bytes, a cyclic tree, an inner node without both children, a patch listed
// twice, a layer reference outside the layer table, a texture index beyond
// the reference table, non-zero runtime fields, a patch box without x or y
// extent, non-finite floats), naming the file and the fault, and leaves the
// image untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/ZModel.h"
#include "common/Math/La.h"
#include "common/Math/QuadPatch.h"
#include "platform/mem/Ptr32.h"

namespace OndelEngine {

class Gridlet;
struct WaterSurfaceLayer;
struct WaterSurfaceLayerRuntimeData;
struct WaterSurfacePatch;

// Ripple behaviour of a patch (the kernel's constants are per type).
enum RippleWaveType : uint8_t {
  cRWT_GentleFlat = 0,
  cRWT_LightFlowing = 1,
  cRWT_MediumFlowing = 2,
  cRWT_StrongFlowing = 3,
  cRWT_Type4 = 4,
  cRWT_Type5 = 5,
  cRWT_Type6 = 6,
  cRWT_Type7 = 7,
  cRWT_NumTypes = 8,
};

// Per-corner texture data of a layer on a patch: texture coordinates,
// intensity and alpha.
struct UVIA {
  KyrMath::Vector2 uv;
  float i;
  float a;

  KyrMath::Vector4 AsVector4() const { return KyrMath::Vector4(uv.x, uv.y, i, a); }
};
static_assert(sizeof(UVIA) == 16);

// One layer drawn on a patch. Corner arrays are indexed [v][u].
struct WaterLayerReference {
  Ptr32<WaterSurfaceLayer> layer;  // never null
  UVIA uvia[2][2];
  uint32_t bits;  // 0-2 MMIN, 3-14 K, 15-16 L, 17-31 reserved (the GS TEX1 fields)

  uint32_t MMIN() const { return bits & 7u; }
  uint32_t K() const { return (bits >> 3) & 0xFFFu; }
  uint32_t L() const { return (bits >> 15) & 3u; }
  static uint32_t PackBits(uint32_t mmin, uint32_t k, uint32_t l) {
    return (mmin & 7u) | (k & 0xFFFu) << 3 | (l & 3u) << 15;
  }
};
static_assert(sizeof(WaterLayerReference) == 72);

enum WaterLayerType : int32_t { cTypeBase = 0, cTypeEnvmap = 1, cTypeFoam = 2 };

struct WaterSurfaceLayer {
  int32_t type;                   // WaterLayerType
  int32_t trin;                   // texture reference index; negative: none
  KyrMath::Vector2 uvVelocity;    // texture units per second
  KyrMath::Vector2 uvPhase;       // kept in [0, 1] at run time
  Ptr32<WaterSurfaceLayerRuntimeData> runtimeData;  // runtime; 0 in the file
};
static_assert(sizeof(WaterSurfaceLayer) == 28);

// A Bezier patch of the surface; its nLayers layer references follow it.
// Corner arrays are indexed [v][u]: [0][0] is (u, v) = (0, 0), [0][1] (1, 0),
// [1][0] (0, 1), [1][1] (1, 1).
struct WaterSurfacePatch {
  KyrMath::QuadPatch patch;       // net[i][j], i along v, j along u
  KyrMath::Box3 boundingBox;
  KyrMath::Vector2 gizmoUV[2][2];  // ripple coordinates
  uint8_t current_force[2][2];    // / 255
  uint8_t pw_amplitude[2][2];     // / 255 of cMaxProcWaveHeight
  int16_t pw_M_X;                 // swell direction along gizmo x, / 4096
  int16_t pw_M_Y;                 // swell direction along gizmo y, / 4096
  uint8_t pw_speed;               // bits 5-7: swell speed index
  uint8_t ripple_type;            // RippleWaveType
  uint8_t nLayers;
  uint8_t curvatureIndex;         // the (u, v) solver halves 2 x this many times
  uint8_t foam_min[2][2];         // / 255
  uint32_t rleFoamOffsetAndCount; // carried, not read
  uint8_t RFFU[8];
  Ptr32<WaterSurfacePatch> adjUp;     // across v = 1
  Ptr32<WaterSurfacePatch> adjDown;   // across v = 0
  Ptr32<WaterSurfacePatch> adjLeft;   // across u = 0
  Ptr32<WaterSurfacePatch> adjRight;  // across u = 1
  Ptr32<Gridlet> gridlet;             // runtime; 0 in the file

  WaterLayerReference* GetLayerRefs() {
    return reinterpret_cast<WaterLayerReference*>(reinterpret_cast<uint8_t*>(this) + sizeof(WaterSurfacePatch));
  }
  const WaterLayerReference* GetLayerRefs() const {
    return reinterpret_cast<const WaterLayerReference*>(reinterpret_cast<const uint8_t*>(this) +
                                                        sizeof(WaterSurfacePatch));
  }
  bool IsBound() const { return gridlet.addr != 0; }
  // Bytes of the patch with its layer references.
  uint32_t RecordBytes() const { return sizeof(WaterSurfacePatch) + nLayers * sizeof(WaterLayerReference); }
};
static_assert(sizeof(WaterSurfacePatch) == 300);
static_assert(offsetof(WaterSurfacePatch, boundingBox) == 192);
static_assert(offsetof(WaterSurfacePatch, gizmoUV) == 216);
static_assert(offsetof(WaterSurfacePatch, pw_M_X) == 256);
static_assert(offsetof(WaterSurfacePatch, foam_min) == 264);
static_assert(offsetof(WaterSurfacePatch, adjUp) == 280);
static_assert(offsetof(WaterSurfacePatch, gridlet) == 296);

// A box of the tree. An inner node (left non-null) has both children and its
// own patch list is not searched; a leaf lists its patches.
struct WaterTreeNode {
  KyrMath::Box3 boundingBox;
  Ptr32<Ptr32<WaterSurfacePatch>> patches;  // nPatches pointers, or null
  int32_t nPatches;
  Ptr32<WaterTreeNode> left;
  Ptr32<WaterTreeNode> right;

  // Relocates the node, its patches (links and layer references) and
  // everything below it by delta.
  void Inflate(int32_t delta);
  // nPatches of this node and of every node below it.
  int CountPatches() const;
};
static_assert(sizeof(WaterTreeNode) == 40);

// The header, at offset 0 of the image.
struct WaterFile {
  uint32_t fileSize;
  uint32_t version;  // not tested
  uint32_t target;   // the address the pointers were written for
  char name[32];
  Ptr32<WaterSurfaceLayer> layers;
  int32_t nLayers;
  Ptr32<WaterTreeNode> waterTree;  // never null
  int32_t nTextureRefs;
  Ptr32<KyrEngine::ZTextureRef> textureRefList;
  uint32_t offsetToFoam;  // carried, not relocated
  uint32_t RFFU[3];

  // Relocates the image in place (it must lie where `this` is). Once only.
  void Inflate();

  // Checks an image of `size` bytes before Inflate (see the file comment).
  // On failure reports "<name>: damaged water file: <fault>" through
  // zprintf and, when given, into diagnostic.
  static bool Validate(const void* image, size_t size, const char* name, char* diagnostic = nullptr,
                       size_t diagnosticSize = 0);

  WaterSurfaceLayer* Layer(int i) const { return layers.get() + i; }
  KyrEngine::ZTextureRef* TextureRef(int i) const { return textureRefList.get() + i; }
};
static_assert(sizeof(WaterFile) == 80);
static_assert(offsetof(WaterFile, layers) == 44 && offsetof(WaterFile, offsetToFoam) == 64);

}  // namespace OndelEngine
