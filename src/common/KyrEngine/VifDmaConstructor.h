// The packet writer: appends DMA tags, VIF codes, GIF tags, A+D register
// writes and raw data to a buffer, and patches the counts of the tag and
// UNPACK it has open. It never sends anything.
//
// Every append is bounded by the buffer: an append that does not fit writes
// nothing, leaves the cursor where it was, returns null where the operation
// returns a pointer, raises the overflow flag and prints a diagnostic. A
// composite packet is checked as a whole before its first byte is written
// (HasRoom), so a full buffer never holds half a packet.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/KyrEngine/ZRefPacket.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

enum MipsCacheMode : uint32_t {
  cCmCached = 0,
  cCmUnCached = 1,
  cCmUnCachedAccelerated = 2,
};

class VifDmaConstructor {
 public:
  VifDmaConstructor();
  ~VifDmaConstructor();
  VifDmaConstructor(const VifDmaConstructor&) = delete;
  VifDmaConstructor& operator=(const VifDmaConstructor&) = delete;

  // Buffer management.
  void SetDMA(void* buffer, uint32_t sizeInBytes);
  void SetDMA_NonAligned(void* buffer, uint32_t sizeInBytes);
  void Reset();
  void AllocateDMA(uint32_t size);
  void AllocateDMA(KyrCore::ZAllocator* allocator, uint32_t size);
  void SetMipsCacheMode(MipsCacheMode mode);
  uint32_t GetDmaSize() const { return static_cast<uint32_t>(dmaTop - dmaBase); }
  void Advance(uint32_t n);
  // True when n more bytes fit; otherwise the overflow is reported as for a
  // failed append.
  bool HasRoom(uint32_t n);
  bool Overflowed() const { return overflowed; }

  // Raw data (no alignment).
  uint8_t* AddData(const void* data, uint32_t n);
  void AddS8(int value);
  void AddColorA(RGBA8 c);
  void AddColorRGB(RGBA8 c);
  void AddColor(RGBA8 c);
  void AddSVector2(const KyrMath::SVector2& v);
  void AddSVector3(const KyrMath::SVector3& v);
  float* AddVector2(const KyrMath::Vector2& v);
  float* AddVector3(const KyrMath::Vector3& v);
  float* AddVector4(const KyrMath::Vector4& v);
  void AddIVector4(const KyrMath::IVector4& v);
  float* AddMatrix44(const KyrMath::Matrix44& m);
  void AddGifTag(const KyrGifTag& tag);
  // An A+D entry: the 64-bit register value at `value`, the register number
  // and a zero word.
  void AddAD(const void* value, GifRegAddr reg);
  void AddTags(const ZRefPacket* packets, uint32_t n);
  // The tag and the QWC qwords that follow it in memory.
  void AddDmaCNT(const KyrDmaTag& tag);

  // VIF codes; each returns where the code was written.
  KyrVifCodeSpecial* AddNOP(uint32_t immediate = 0, bool irq = false);
  KyrVifCodeSTCYCL* AddSTCYCL(uint32_t cl, uint32_t wl);
  KyrVifCodeGeneric* AddOFFSET(uint32_t n);
  KyrVifCodeGeneric* AddBASE(uint32_t n);
  KyrVifCodeSTMOD* AddSTMOD(uint32_t mode);
  KyrVifCodeGeneric* AddMARK(uint32_t value);
  KyrVifCodeGeneric* AddFLUSHE();
  KyrVifCodeGeneric* AddFLUSH();
  KyrVifCodeGeneric* AddFLUSHA();
  KyrVifCodeGeneric* AddMSCAL(uint32_t address);
  KyrVifCodeGeneric* AddMSCALF(uint32_t address);
  KyrVifCodeSTMASK* AddSTMASK(uint32_t mask);
  KyrVifCodeSTMASK* AddSTMASK_AllCycles(WriteDataMask x, WriteDataMask y, WriteDataMask z, WriteDataMask w);
  KyrVifCodeSTROWorSTCOL* AddSTROW(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3);
  KyrVifCodeSTROWorSTCOL* AddSTROW_Vector4(const KyrMath::Vector4& v);
  KyrVifCodeSTROWorSTCOL* AddSTROW_IVector4(const KyrMath::IVector4& v);
  KyrVifCodeSTROWorSTCOL* AddSTCOL(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  KyrVifCodeSTROWorSTCOL* AddSTCOL_Vector4(const KyrMath::Vector4& v);
  KyrVifCodeSTROWorSTCOL* AddSTCOL_IVector4(const KyrMath::IVector4& v);
  KyrVifCodeGeneric* AddDIRECT(uint32_t qwords);
  // Becomes the open UNPACK, whose NUM CloseUnpack patches.
  KyrVifCodeUNPACK* AddUnpack(VifCodeCMD cmd, uint32_t vuAddress, uint32_t num, bool flg, bool usn);

  // GS image-transfer registers as A+D entries.
  void AddBITBLTBUF_128(uint32_t dbp, uint32_t dbw);
  void AddTRXPOS_128(uint32_t x, uint32_t y);
  void AddTRXREG_128(uint32_t w, uint32_t h);
  void AddTRXDIR_128();

  // DMA tags: the 64-bit tag and two VIF codes. `address` is a pointer with
  // a console address (null for 0).
  void OpenDmaREF(const void* address, uint32_t a, uint32_t b);
  void OpenDmaREFE(const void* address, uint32_t a, uint32_t b);
  void AddDmaCALL(const void* address, uint32_t a, uint32_t b);
  void AddDmaRET(uint32_t a, uint32_t b);
  void AddDmaREFE(uint32_t a, uint32_t b);  // the display-list end: MARK 0xBABE, NOP b
  void AddDmaEND();
  void OpenShortDmaCNT();
  void CloseDmaREF(uint32_t qwc);
  void CloseDma();
  void CloseUnpack();
  void AddDoubleBufferedVIFSetup(uint32_t base, uint32_t offset);
  void AddDoubleBufferedVIFSetup(uint32_t base);

  // Fields, in order.
  uint8_t* dmaBase;
  uint8_t* dmaTop;                // the cursor
  KyrDmaShortTag* dmaTag;         // the open tag, or null
  KyrVifCodeUNPACK* unpack;       // the open UNPACK, or null
  uint32_t dmaSizeInBytes;
  uint8_t* dmaEnd;
  uint8_t* dmaSanity16;
  uint8_t* dmaSanity8;
  uint8_t* dmaSanity4;
  uint8_t* allocatedDmaBuffer;    // a buffer the writer allocated itself
  MipsCacheMode cacheMode;
  KyrCore::ZAllocator* allocatedFrom;  // owner of allocatedDmaBuffer; null: array new
  bool overflowed;

 private:
  uint8_t* Reserve(uint32_t n);
  void ReportOverflow(uint32_t n);
  void FreeOwnBuffer();
  uint32_t* AddWord(uint32_t word);
  KyrVifCodeSTROWorSTCOL* AddRowOrCol(uint32_t cmd, const uint32_t values[4]);
  void AddTag(uint32_t id, const void* address, uint32_t a, uint32_t b, bool open);
};

}  // namespace KyrEngine
