// Bone-matrix upload packets: matrices into VU1 data memory ahead of the
// skinned vertices that use them. Matrices are sixteen floats row by row
// (row vectors, translation in the last row), identity in the templates.
//
//   UploadBoneMatrixA/AB/ABC   tag and one to three matrices at TOPS 0-12,
//                              MSCAL 32/34/36 of the skinned-model program
//   UploadBoneMatrixDiffuse    one matrix to qwords 12-15 (the model matrix
//                              of the draw context), no program start
//   Upload_Preamble_..._ENVMAP tag, screen and world matrix and the view
//                              vector at TOPS 0-9, MSCAL 10
//   UploadBoneMatrixAll        n matrices from qword 28 on, with the input
//                              buffers moved above them; MSCAL 2 for each
//                              group of up to 63
//   UploadBoneMatrices         n matrices to a given qword, no program start
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZRefPacket.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

#define KYR_IDENTITY16 {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}

struct UploadBoneMatrixA {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeSpecial nop0;
  KyrVifCodeSpecial nop1;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float boneA[16] = KYR_IDENTITY16;
  KyrVifCodeGeneric mscal;
  uint32_t pad[3] = {0, 0, 0};

  alignas(16) static UploadBoneMatrixA tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct UploadBoneMatrixAB {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeSpecial nop0;
  KyrVifCodeSpecial nop1;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float boneA[16] = KYR_IDENTITY16;
  float boneB[16] = KYR_IDENTITY16;
  KyrVifCodeGeneric mscal;
  uint32_t pad[3] = {0, 0, 0};

  alignas(16) static UploadBoneMatrixAB tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct UploadBoneMatrixABC {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeSpecial nop0;
  KyrVifCodeSpecial nop1;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float boneA[16] = KYR_IDENTITY16;
  float boneB[16] = KYR_IDENTITY16;
  float boneC[16] = KYR_IDENTITY16;
  KyrVifCodeGeneric mscal;
  uint32_t pad[3] = {0, 0, 0};

  alignas(16) static UploadBoneMatrixABC tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct UploadBoneMatrixDiffuse {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeGeneric flush;
  KyrVifCodeSpecial nop;
  KyrVifCodeUNPACK unpack;
  float boneA[16] = KYR_IDENTITY16;
  uint32_t pad[4] = {0, 0, 0, 0};

  alignas(16) static UploadBoneMatrixDiffuse tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float screenMTX[16] = KYR_IDENTITY16;
  float worldMTX[16] = KYR_IDENTITY16;
  float viewVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

#undef KYR_IDENTITY16

static_assert(sizeof(UploadBoneMatrixA) == 112 && sizeof(UploadBoneMatrixAB) == 176 &&
              sizeof(UploadBoneMatrixABC) == 240 && sizeof(UploadBoneMatrixDiffuse) == 96 &&
              sizeof(Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP) == 176);
static_assert(offsetof(UploadBoneMatrixA, boneA) == 32 && offsetof(UploadBoneMatrixDiffuse, boneA) == 16 &&
              offsetof(Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP, viewVector) == 152);

// All the bones of a skeleton: STCYCL 4/4; FLUSHA; BASE 28 + 4n and OFFSET
// (1024 - BASE) / 2, so that the two input buffers lie above the matrices;
// per group of up to 63 matrices: its tag and (count, VU1 address) at TOPS
// 0-1, the matrices at qword 28 (the second group at 280), MSCAL 2. The
// packet for n bones is built into the template each time it is used.
struct UploadBoneMatrixAll {
  static constexpr unsigned cCapacity = 8192;
  static constexpr unsigned cGroupBones = 63;
  static constexpr unsigned cMaxBones = 2 * cGroupBones;
  static constexpr unsigned cFirstAddress = 28;

  uint8_t bytes[cCapacity];

  // The size of the packet for n bones (a multiple of 16).
  static unsigned Size(unsigned n);
  // Rebuilds the template for n bones (1 to cMaxBones; others are refused
  // with a diagnostic and leave it as it was). True when built.
  static bool SetupTemplate(int n);
  static void ImprintRef(ZRefPacket* ref);
  // Matrix k (0 to n - 1) of the packet, sixteen floats.
  float* Bone(unsigned n, unsigned k);

  alignas(16) static UploadBoneMatrixAll tmplt;
};

// n matrices to VU1 qword `address` with the buffers moved above the bone
// area as in UploadBoneMatrixAll; no program start, no display-list kind.
struct UploadBoneMatrices {
  static constexpr unsigned cCapacity = 4096;
  static constexpr unsigned cMaxBones = 63;

  uint8_t bytes[cCapacity];

  static unsigned Size(unsigned n);
  static bool SetupTemplate(unsigned n, unsigned address);
  float* Bone(unsigned k) { return reinterpret_cast<float*>(bytes + 64 + 64 * k); }

  alignas(16) static UploadBoneMatrices tmplt;
};

extern ZRefPacket zref_UploadBoneMatrixA;
extern ZRefPacket zref_UploadBoneMatrixAB;
extern ZRefPacket zref_UploadBoneMatrixABC;
extern ZRefPacket zref_UploadBoneMatrixDiffuse;
extern ZRefPacket zref_UploadBoneMatrixAll;
extern ZRefPacket zref_Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP;

namespace Packets {

// Each first zero-fills the data writer to its next 16-byte boundary, then
// copies the template, links it and returns it. Null when a writer is full.
UploadBoneMatrixA* AddUploadBoneMatrixA(VifDmaConstructor* data, VifDmaConstructor* list);
UploadBoneMatrixAB* AddUploadBoneMatrixAB(VifDmaConstructor* data, VifDmaConstructor* list);
UploadBoneMatrixABC* AddUploadBoneMatrixABC(VifDmaConstructor* data, VifDmaConstructor* list);
UploadBoneMatrixDiffuse* AddUploadBoneMatrixDiffuse(VifDmaConstructor* data, VifDmaConstructor* list);
// At the cursor as it is (no alignment step).
Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP* AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(VifDmaConstructor* data,
                                                                                     VifDmaConstructor* list);
// n bones (1 to UploadBoneMatrixAll::cMaxBones; others are refused with a
// diagnostic and return null).
UploadBoneMatrixAll* AddUploadBoneMatrixAll(VifDmaConstructor* data, VifDmaConstructor* list, unsigned n);

}  // namespace Packets

}  // namespace KyrEngine
