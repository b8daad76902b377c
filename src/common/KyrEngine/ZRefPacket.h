// The 16-byte display-list element and the packet kinds it names.
#pragma once

#include <cstdint>

#include "common/KyrEngine/Hw/KyrHwRecords.h"

namespace KyrEngine {

enum KmiPacketType : uint32_t {
  cOpSoup_RGBAQST = 0,
  cOpMaterial = 1,
  cOpEnd = 2,
  cOpZG4 = 3,
  cOpZGT4 = 4,
  cOpZGT3 = 5,
  cOpZG3 = 6,
  cOpZG2 = 7,
  cOpZ3DG = 8,
  cOpZFTS = 10,
  cOpDrawMatrix = 11,
  cOpPrimaryMatrix = 12,
  cOpScreenAndClipMatrix = 13,
  cOpFrameBufferContext = 14,
  cOpTestContext = 15,
  cOpAlphaContext = 16,
  cOpUploadBoneMatrixA = 17,
  cOpUploadBoneMatrixAB = 18,
  cOpUploadBoneMatrixABC = 19,
  cOpInitialContext = 20,
  cOpTextureContext = 21,
  cOpUploadBoneMatrixAll = 22,
  cOpSoup_RGBAQSTW = 23,
  cOpResetOffsetRegister = 24,
  cOpPreamble_XYZ_RGBA_UV_NOCULL_ENVMAP = 25,
  cOpPreamble_XYZ_RGBA_UV_NOCULL_DIFFUSE = 26,
  cOpUploadBoneMatrixDiffuse = 27,
  cOpZSprites1Color1Size = 28,
  cOpZSprites1Tex1Color1Size = 29,
  cOpZColorSprites = 30,
  cOpZTextureSprites = 31,
  cOpFogColorContext = 32,
  cOpViewportContext = 33,
  cOpKmiContext = 34,
};

enum KmiPacketFlags : uint32_t {
  cPacketDoubleBuffered = 1,
};

// A DMA tag (a REF to the packet once linked) and two VIF NOPs that carry
// the packet kind and its flags; VIF1 passes the NOPs without effect.
struct ZRefPacket {
  KyrDmaShortTag dmaTag;
  KyrVifCodeSpecial op;     // NOP, immediate = KmiPacketType
  KyrVifCodeSpecial flags;  // NOP, immediate = KmiPacketFlags

  // An unlinked REF (QWC 0, ADDR 0) of the given kind.
  void Imprint(KmiPacketType type, KmiPacketFlags packetFlags);
};
static_assert(sizeof(ZRefPacket) == 16);

}  // namespace KyrEngine
