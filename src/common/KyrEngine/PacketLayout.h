// The shared anatomy of the variable-length packet kinds (primitives and
// sprites): a fixed head that ends with the UNPACK code of the first
// per-element stream; the streams one after the other, each behind its UNPACK
// code (and some behind a STROW/STMASK pair of their own), each padded to 4
// bytes; the MSCAL; zeros (VIF NOPs) up to the packet's allocated size.
//
// A kind is described once by a Kind record. From it Locate finds every
// stream of an n-element packet, WriteBody writes the streams of a template,
// and Build makes a packet for n elements out of the kind's template.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZRefPacket.h"

namespace KyrEngine::PacketLayout {

// A VU1 input buffer takes packets of at most this many qwords.
constexpr uint32_t cMaxInputQwords = 256;

// STMASK values (the same four write cycles).
constexpr uint32_t cMaskXYDataZWRow = 0x50505050u;         // x, y data; z, w row
constexpr uint32_t cMaskXYZDataWRow = 0x40404040u;         // x, y, z data; w row
constexpr uint32_t cMaskXYDataZRowWProtect = 0xD0D0D0D0u;  // x, y data; z row; w kept
constexpr uint32_t cFloatOne = 0x3F800000u;

struct Stream {
  uint8_t cmd;          // UNPACK format (VifCodeCMD, the mask bit included)
  bool usn;             // unsigned (colours)
  uint16_t elemBytes;   // bytes of one element in the packet
  uint8_t perUnit;      // elements per counted unit
  bool sharesQwords;    // unpacks into the qwords of the next stream (flag bytes under UVs)
  bool rowAndMask;      // a STROW and a STMASK (28 bytes) go ahead of the UNPACK
  uint32_t row[4];      // their values
  uint32_t mask;
};

struct Kind {
  const char* name;
  uint16_t headBytes;   // through the first stream's UNPACK code
  uint16_t tagOffset;   // byte offset of the primitive tag (N)
  uint16_t firstQword;  // VU1 input qword of the first stream
  uint16_t unitN;       // the count the template is laid out for
  uint8_t mscal;        // VU1 program entry
  uint8_t streamCount;
  Stream streams[4];
  uint32_t (*allocSize)(uint32_t n);
};

// Where the parts of an n-element packet lie.
struct Where {
  uint32_t unpack[4];  // byte offset of each stream's UNPACK code
  uint32_t data[4];    // byte offset of its data
  uint32_t bytes[4];   // its data bytes before the padding to 4
  uint32_t qword[4];   // its VU1 input qword (TOPS-relative)
  uint32_t num[4];     // its element count
  uint32_t mscal;      // byte offset of the MSCAL code
  uint32_t end;        // just past the MSCAL
  uint32_t inputQwords;
};

Where Locate(const Kind& k, uint32_t n);
// Qwords the n-element packet unpacks into the VU1 input buffer.
uint32_t InputQwords(const Kind& k, uint32_t n);
// The largest count whose input fits one buffer.
uint32_t MaxN(const Kind& k);

// The NLOOP field of the tag at `tagOffset`.
uint32_t Nloop(const void* packet, uint32_t tagOffset);

template <class T>
inline T* At(void* packet, uint32_t offset) {
  return reinterpret_cast<T*>(static_cast<uint8_t*>(packet) + offset);
}
template <class T>
inline const T* At(const void* packet, uint32_t offset) {
  return reinterpret_cast<const T*>(static_cast<const uint8_t*>(packet) + offset);
}

// Writes the template's streams (zero data), its MSCAL and its zero tail,
// with the writer at the first stream's UNPACK; reports a head of the wrong
// size or a template that came out of its size.
void WriteBody(VifDmaConstructor& w, const Kind& k, uint32_t templateBytes);

// Builds an n-element packet at the data writer's cursor from the template:
// the head, the NLOOP of the primitive tag, every stream's UNPACK with its
// count and address, the MSCAL, zeros to AllocSize(n); links it from the list
// with `ref` (QWC = AllocSize(n) / 16) and returns it. A count of 0, or one
// whose input does not fit one VU1 input buffer, is refused with a
// diagnostic; so is a packet that does not fit either writer. A refused
// packet writes nothing and returns null.
uint8_t* Build(VifDmaConstructor* data, VifDmaConstructor* list, const Kind& k, const void* tmplt,
               const ZRefPacket& ref, uint32_t n);

// GIF tags of the kinds.
KyrGifTag PrimitiveTag(uint32_t prim, uint32_t attributes, std::initializer_list<uint32_t> regs);
KyrGifTag ContextTag(uint32_t pairs);
// Primitive attribute bits as PrimitiveTag takes them (the GS PRIM layout
// without the type).
enum : uint32_t { cIIP = 1, cTME = 2, cFGE = 4, cABE = 8, cAA1 = 16, cFST = 32 };
// GS primitive types.
enum : uint32_t { cPrimPoint = 0, cPrimLine = 1, cPrimLineStrip = 2, cPrimTriangle = 3, cPrimTriangleStrip = 4,
                  cPrimTriangleFan = 5, cPrimSprite = 6 };
// GIF register descriptors of the packed vertex data.
enum : uint32_t { cRegRGBAQ = 1, cRegST = 2, cRegUV = 3, cRegXYZF2 = 4 };

// The texture context of the textured 2-D kinds with its template values.
void AddTextureContext(VifDmaConstructor& w, bool withColor);

}  // namespace KyrEngine::PacketLayout
