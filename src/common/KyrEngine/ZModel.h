// Models (.kmi): geometry prepared offline as ready-to-send display-list
// packets, loaded as one block and used where it lies.
//
// Every pointer field of the image is a 32-bit console address computed for
// the base recorded in `target`; relocating the image adds (its address -
// target) to each of them and records the new base, so relocating again
// changes nothing. Each frame parity has its own packet list (16-byte
// ZRefPacket elements ending in a DMA RET) so that per-frame data in the
// model (skinning matrices) can be rewritten for the frame being built while
// DMA still reads the other. Drawing a model costs one DMA CALL of the list.
//
// Image layout as the model compiler writes it (the engine only follows the
// pointers): header, texture references, context references, bones, depth-
// sorted objects, then 16-byte aligned the common packet data, the two
// frames' packet data, the two frames' lists and the depth-sorted list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrCore/ZString.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/ZRefPacket.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "platform/mem/Ptr32.h"

namespace KyrCore {
class ZAllocator;
}

namespace KyrEngine {

class TextureManager;

// Turns a texture name into the texture manager's index (-1 when unknown).
class TextureReferenceResolver {
 public:
  virtual ~TextureReferenceResolver() = default;
  virtual int ResolveTextureReference(const char* name, TextureManager* txMan) = 0;
};

// The first entry whose name equals the given one ignoring case (64
// characters) and whose class name is empty; with no match prints
// "WARNING : Texture "<name>" failed to load!" to the console and answers -1.
class DefaultTextureReferenceResolver : public TextureReferenceResolver {
 public:
  int ResolveTextureReference(const char* name, TextureManager* txMan) override;
};

struct ZTextureRef {
  char name[64];              // NUL-terminated within the 64 bytes
  int32_t textureEntryIndex;  // the texture manager's index once resolved, -1 when not found

  // Asks the resolver (the default one when null) for the name, stores the
  // answer and returns it.
  int ResolveAndCacheTextureReference(TextureManager* txMan, TextureReferenceResolver* txResolver);
  // When the name equals fromName exactly, copies toName over it (cut to 63
  // characters).
  void RemapName(const char* fromName, const char* toName);
};
static_assert(sizeof(ZTextureRef) == 68);

// ZModel_ContextRef::flags
enum : uint16_t { cContextDoubleBuffered = 1 };

// One material context inside the packet data.
struct ZModel_ContextRef {
  int16_t trin;     // index into the texture references; negative: untextured
  uint16_t flags;   // bit 0: once in each frame's packet data, else once in the common data
  uint32_t offset;  // byte offset of the KmiPacketFullContext from that packet data's start
};
static_assert(sizeof(ZModel_ContextRef) == 8);

// A material context as it lies in packet data: an UNPACK of a GIF tag and
// six A+D pairs, then the MSCAL of the context entry. The record is 4-byte
// aligned; the model compiler puts it 4 bytes past a qword boundary (behind a
// STCYCL) so that its 64-bit register values lie on 8-byte boundaries.
#pragma pack(push, 4)
struct KmiPacketFullContext {
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsMiptbp1 miptbp1;
  KyrGifRegisterAddress miptbp1ADDR;
  KyrGsMiptbp2 miptbp2;
  KyrGifRegisterAddress miptbp2ADDR;
  KyrGsAlpha alpha1;
  KyrGifRegisterAddress alpha1ADDR;
  KyrGsTex1 tex11;
  KyrGifRegisterAddress tex11ADDR;
  KyrGsTex0 tex01;
  KyrGifRegisterAddress tex01ADDR;
  KyrGsClamp clamp1;
  KyrGifRegisterAddress clamp1ADDR;
  KyrVifCodeGeneric call;
};
#pragma pack(pop)
static_assert(sizeof(KmiPacketFullContext) == 120);
static_assert(offsetof(KmiPacketFullContext, miptbp1) == 20 && offsetof(KmiPacketFullContext, tex11) == 68 &&
              offsetof(KmiPacketFullContext, tex01) == 84 && offsetof(KmiPacketFullContext, call) == 116);

struct ZBone {
  KyrMath::Vector3 offset;             // pivot relative to the parent bone
  KyrCore::zstring name;
  uint32_t nVerts;
  uint32_t nChildren;
  Ptr32<uint32_t> packetMtxOffsets;    // byte offsets into a frame's packet data of 64-byte matrices
  uint32_t nMtxOffsets;
  KyrMath::Vector3 absOffset;          // pivot in model space
};
static_assert(sizeof(ZBone) == 296 && offsetof(ZBone, nVerts) == 268 && offsetof(ZBone, absOffset) == 284);

struct ZModel_Bones {
  uint32_t nBones;
  Ptr32<Ptr32<ZBone>> boneArray;
  uint32_t nBonesTillLastUsed;  // leading bones that carry skinning matrices

  ZBone* Bone(unsigned i) const { return boneArray.get()[i].get(); }
  // Moves the bone table's pointers by `offset` (a 32-bit difference).
  void Inflate(unsigned offset);
  // Every bone's `offset` times the scale (absOffset is left alone).
  void ScaleSkeleton(float scale);
};
static_assert(sizeof(ZModel_Bones) == 12);

struct ZModel_Frame {
  Ptr32<ZRefPacket> packetRef;  // nPackets elements, ending in a RET
  Ptr32<uint8_t> packetData;    // this frame's packet data
};

struct ZModel {
  // The version the model compiler writes (carried; the loaders do not test it).
  static constexpr uint32_t cVersion = 0x00010000u;
  static constexpr uint32_t cHeaderSize = 140;

  uint32_t fileSize;
  uint32_t version;
  uint32_t target;
  char name[32];
  Ptr32<ZTextureRef> textureRefList;
  uint16_t nTextureRefs;
  uint16_t shaderGroups;
  Ptr32<ZModel_ContextRef> contextRefList;
  uint32_t nContextRefs;  // a signed count; 0 or less means none
  uint32_t nPackets;
  ZModel_Frame modelFrame[2];
  Ptr32<uint8_t> commonPacketData;
  KyrMath::Box3 boundingBox;
  uint32_t nVerts;
  uint32_t nFaces;
  Ptr32<ZModel_Bones> bones;
  Ptr32<ZModel_DynamicSortObject> dynamicObjects;
  uint32_t nDynamicObjects;
  Ptr32<ZRefPacket> dynamicPacketRef;
  uint32_t nDynamicPackets;
  Ptr32<uint8_t> appData;

  int ContextCount() const { return static_cast<int32_t>(nContextRefs) > 0 ? static_cast<int32_t>(nContextRefs) : 0; }
  ZTextureRef* TextureRef(unsigned i) const { return &textureRefList.get()[i]; }
  ZModel_ContextRef* ContextRef(unsigned i) const { return &contextRefList.get()[i]; }

  // Checks the image as it lies here, read into bufferBytes bytes, before
  // anything is changed: the header and every table, list element, context,
  // bone matrix place and depth-sorted part must lie inside its fileSize
  // bytes, which must fit the buffer; the pointers are taken relative to
  // `target` when `relocatable`, else to this address (an image not yet
  // relocated is then refused). False, with a diagnostic, when unsound.
  bool Check(uint32_t bufferBytes, bool relocatable) const;
  // Check, then Inflate. A refused image is left exactly as it was.
  bool Relocate(uint32_t bufferBytes);
  // Moves every pointer of the image by (its address - target) and records
  // its address in target. Does not check anything: see Relocate.
  void Inflate();
  // Copies the first nBonesToWrite matrices into the places each bone names
  // in that frame's packet data, through the uncached segment.
  void WriteSkeletonToPackets(unsigned whichFrame, const KyrMath::Matrix44* worldBoneMTX, unsigned nBonesToWrite);
  // Development loader of the referenced textures from the host
  // ("host:<name>.kti").
  void LabLoadReferencedTextures(TextureManager* txMan, KyrCore::ZAllocator* allocator, bool verbose);
  // A copy of this relocated image in a new 64-byte-aligned block from the
  // allocator, relocated there, with its texture indices and material
  // contexts as they are. A skinned model's packet data holds the bone
  // matrices of one character, so every character that draws the model
  // draws a copy of its own. Null when the block cannot be had.
  ZModel* Duplicate(KyrCore::ZAllocator* allocator) const;
  // True when the version is the one the model compiler writes.
  bool VersionCheck() const { return version == cVersion; }
};
static_assert(sizeof(ZModel) == 140);
static_assert(offsetof(ZModel, textureRefList) == 44 && offsetof(ZModel, nContextRefs) == 56 &&
              offsetof(ZModel, modelFrame) == 64 && offsetof(ZModel, commonPacketData) == 80 &&
              offsetof(ZModel, boundingBox) == 84 && offsetof(ZModel, bones) == 116 &&
              offsetof(ZModel, dynamicPacketRef) == 128 && offsetof(ZModel, appData) == 136);

// The loader's checks (those of Check for a relocatable image) of a model
// file read whole into host memory anywhere, 16-byte aligned, its pointers
// relative to the target its header records: for the tools that take model
// files. The header's size must be the file's. False, with the reason in why
// (whyBytes long), when the bytes are not a sound model; nothing is printed.
bool CheckKmiFileImage(const uint8_t* image, size_t size, char* why, size_t whyBytes);

}  // namespace KyrEngine
