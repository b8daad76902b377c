// Packet templates of the GS contexts and the camera-matrix uploads, their
// display-list references, the shared state packets, and the small uploads
// into the fixed draw-context area of VU1 data memory.
//
// A kind K has a prebuilt template K::tmplt and a prebuilt reference
// zref_<kind>. Using a kind copies the template into the frame's data writer,
// links the copy from the display list with a REF, and hands the copy back to
// be filled. Every template has the form
//   STCYCL 4/4, UNPACK V4_32 NUM n ADDR 0 FLG 1 (relative to TOPS),
//   n qwords (a GIF tag and its data), MSCAL e, NOPs to the qword boundary,
// so the GIF tag lies at byte 8 and the data at byte 24: nothing after the
// header is 16-byte aligned, which is why the matrices are float arrays.
//
// VU1 data memory as the CPU side uses it: qwords 0-27 the draw context at
// fixed addresses (0-3 screen matrix, 4-7 GS clip matrix, 8-11 inverse
// clip-and-screen matrix, 12-15 model matrix, 16 scale and 17 offset of
// integer positions, 18 camera position, 20-26 light or viewport-clip
// matrices, 27 the per-model word), qwords 28-1023 two input buffers of 498
// qwords (BASE 28, OFFSET 498) that the templates unpack into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZRefPacket.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

// VU1 program entries the templates start.
enum : uint32_t {
  cMscalContext = 0,
  cMscalDrawMatrix = 38,
  cMscalPrimaryMatrix = 28,
  cMscalScreenAndClipMatrix = 28,
};

// VU1 data-memory qword addresses of the draw context.
enum : uint32_t {
  cVu1ScreenMatrix = 0,
  cVu1ClipMatrix = 4,
  cVu1InverseClipScreenMatrix = 8,
  cVu1ModelMatrix = 12,
  cVu1PositionScale = 16,
  cVu1PositionOffset = 17,
  cVu1CameraPosition = 18,
  cVu1LightMatrix0 = 20,
  cVu1LightMatrix1 = 23,
  cVu1ViewportClipMatrix = 23,
  cVu1ModelWord = 27,
  cVu1InputBase = 28,
};

#define KYR_IDENTITY16 {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}

// ---------------------------------------------------------------------------
// GS contexts (A+D pairs, MSCAL 0).

struct FrameBufferContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsZbuf zbuf1;
  KyrGifRegisterAddress zbuf1ADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static FrameBufferContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
  // The template with ZBUF_1 = the draw environment's, ZMSK 0 when depth is
  // written and 1 when not.
  void Setup(const KyrGsZbuf& drawEnvZbuf, bool depthWrite);
};

struct TestContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsTest test1;
  KyrGifRegisterAddress test1ADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static TestContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct InitialContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsTest test1;
  KyrGifRegisterAddress test1ADDR;
  KyrGsAlpha alpha1;
  KyrGifRegisterAddress alpha1ADDR;
  KyrGsPabe pabe;
  KyrGifRegisterAddress pabeADDR;
  KyrGsFba fba1;
  KyrGifRegisterAddress fba1ADDR;
  KyrGsTexa texa;
  KyrGifRegisterAddress texaADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static InitialContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct TextureContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsMiptbp1 miptbp1;
  KyrGifRegisterAddress miptbp1ADDR;
  KyrGsMiptbp2 miptbp2;
  KyrGifRegisterAddress miptbp2ADDR;
  KyrGsAlpha alpha1;
  KyrGifRegisterAddress alpha1ADDR;
  KyrGsTexa texa;
  KyrGifRegisterAddress texaADDR;
  KyrGsTex1 tex11;
  KyrGifRegisterAddress tex11ADDR;
  KyrGsTex0 tex01;
  KyrGifRegisterAddress tex01ADDR;
  KyrGsClamp clamp1;
  KyrGifRegisterAddress clamp1ADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static TextureContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct AlphaContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsAlpha alpha1;
  KyrGifRegisterAddress alpha1ADDR;
  KyrGsPabe pabe;
  KyrGifRegisterAddress pabeADDR;
  KyrGsTexa texa;
  KyrGifRegisterAddress texaADDR;
  KyrGsFba fba1;
  KyrGifRegisterAddress fba1ADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static AlphaContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct FogColorContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsFogcol fogcol;
  KyrGifRegisterAddress fogcolADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static FogColorContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct ViewportContext {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  KyrGsXyoffset xyoffset1;
  KyrGifRegisterAddress xyoffset1ADDR;
  KyrGsScissor scissor1;
  KyrGifRegisterAddress scissor1ADDR;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  alignas(16) static ViewportContext tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

// ---------------------------------------------------------------------------
// Matrix uploads (an empty GIF tag with EOP at TOPS + 0, then the matrices).
// Matrices are sixteen floats row by row, as Matrix44 stores them.

struct DrawMatrixUpload {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float mtx[16] = KYR_IDENTITY16;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  void SetMtx(const KyrMath::Matrix44& m);

  alignas(16) static DrawMatrixUpload tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct PrimaryMatrixUpload {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float screenMTX[16] = KYR_IDENTITY16;
  float clipMTX[16] = KYR_IDENTITY16;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  void SetScreenMTX(const KyrMath::Matrix44& m);
  void SetClipMTX(const KyrMath::Matrix44& m);

  alignas(16) static PrimaryMatrixUpload tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

struct ScreenAndClipMatrixUpload {
  KyrVifCodeSTCYCL stcycl;
  KyrVifCodeUNPACK unpack;
  KyrGifTag giftag;
  float screenMTX[16] = KYR_IDENTITY16;
  float clipMTX[16] = KYR_IDENTITY16;
  KyrMath::Vector3 fogSettings{0.0f, 0.0f, 0.0f};
  uint32_t doFog = 0;
  KyrVifCodeGeneric mscal;
  uint32_t pad[1] = {0};

  void SetScreenMTX(const KyrMath::Matrix44& m);
  void SetClipMTX(const KyrMath::Matrix44& m);

  alignas(16) static ScreenAndClipMatrixUpload tmplt;
  static void SetupTemplate();
  static void ImprintRef(ZRefPacket* ref);
};

#undef KYR_IDENTITY16

static_assert(sizeof(FrameBufferContext) == 48 && sizeof(TestContext) == 48 && sizeof(InitialContext) == 112 &&
              sizeof(TextureContext) == 144 && sizeof(AlphaContext) == 96 && sizeof(FogColorContext) == 48 &&
              sizeof(ViewportContext) == 64);
static_assert(sizeof(DrawMatrixUpload) == 96 && sizeof(PrimaryMatrixUpload) == 160 &&
              sizeof(ScreenAndClipMatrixUpload) == 176);
static_assert(offsetof(InitialContext, test1) == 24 && offsetof(TextureContext, clamp1ADDR) == 128 &&
              offsetof(DrawMatrixUpload, mtx) == 24 && offsetof(ScreenAndClipMatrixUpload, fogSettings) == 152 &&
              offsetof(ScreenAndClipMatrixUpload, mscal) == 168);

// ---------------------------------------------------------------------------
// Static references (REF, QWC 0, ADDR 0, NOP type, NOP cPacketDoubleBuffered).

extern ZRefPacket zref_FrameBufferContext;
extern ZRefPacket zref_TestContext;
extern ZRefPacket zref_InitialContext;
extern ZRefPacket zref_TextureContext;
extern ZRefPacket zref_AlphaContext;
extern ZRefPacket zref_FogColorContext;
extern ZRefPacket zref_ViewportContext;
extern ZRefPacket zref_DrawMatrix;
extern ZRefPacket zref_PrimaryMatrix;
extern ZRefPacket zref_ScreenAndClipMatrix;

// Shared state packets, referenced in place and never changed after boot.
extern FrameBufferContext comPck_ZWrite_OFF;
extern FrameBufferContext comPck_ZWrite_ON;
extern TestContext comPck_ZTE_OFF;
extern TestContext comPck_ZTE_ON;
extern AlphaContext comPck_NormalAlpha;
extern TestContext comPck_NoDraw;

// Builds the templates of the contexts and matrix uploads, in boot order.
void InitializeTemplatePackets();
// Imprints the references of those kinds (matrix uploads, then contexts).
void ImprintStaticReferences();
// Builds the shared state packets; needs the templates and the ZBUF_1 value
// of the draw environment.
void InitUsefulStaticPackets(const KyrGsZbuf& drawEnvZbuf);

// ---------------------------------------------------------------------------
// Emitters. `data` is the frame's data writer, `list` the writer of the
// display list under construction. Each checks both writers before writing
// anything: when either is full nothing is written and null comes back.
namespace Packets {

// Appends `ref` with ADDR = packet and QWC = qwc; returns the list entry.
ZRefPacket* AddRef(VifDmaConstructor* list, const ZRefPacket& ref, const void* packet, uint32_t qwc);

// Copies K's template to the data writer, links the copy and returns it.
template <class K>
K* AddTemplate(VifDmaConstructor* data, VifDmaConstructor* list, const ZRefPacket& ref) {
  if (!data->HasRoom(sizeof(K)) || !list->HasRoom(sizeof(ZRefPacket))) return nullptr;
  K* copy = reinterpret_cast<K*>(data->AddData(&K::tmplt, sizeof(K)));
  AddRef(list, ref, copy, sizeof(K) / 16);
  return copy;
}

InitialContext* AddInitialContext(VifDmaConstructor* data, VifDmaConstructor* list);
TextureContext* AddTextureContext(VifDmaConstructor* data, VifDmaConstructor* list);
AlphaContext* AddAlphaContext(VifDmaConstructor* data, VifDmaConstructor* list);
FogColorContext* AddFogColorContext(VifDmaConstructor* data, VifDmaConstructor* list);
ViewportContext* AddViewportContext(VifDmaConstructor* data, VifDmaConstructor* list);
// ZTST GEQUAL with the depth test, ALWAYS without.
TestContext* AddTestContext(VifDmaConstructor* data, VifDmaConstructor* list, bool depthTest);
FrameBufferContext* AddFrameBufferContext(VifDmaConstructor* data, VifDmaConstructor* list,
                                          const KyrGsZbuf& drawEnvZbuf, bool depthWrite);
DrawMatrixUpload* AddDrawMatrixUpload(VifDmaConstructor* data, VifDmaConstructor* list);
PrimaryMatrixUpload* AddPrimaryMatrixUpload(VifDmaConstructor* data, VifDmaConstructor* list);
ScreenAndClipMatrixUpload* AddScreenAndClipMatrixUpload(VifDmaConstructor* data, VifDmaConstructor* list);

// The shared state packets, by reference only.
void Add_ZWrite_OFF(VifDmaConstructor* list);
void Add_ZWrite_ON(VifDmaConstructor* list);
void Add_ZTE_OFF(VifDmaConstructor* list);
void Add_ZTE_ON(VifDmaConstructor* list);
void Add_NormalAlpha(VifDmaConstructor* list);
void Add_NoDraw(VifDmaConstructor* list);

// Draw-context uploads to fixed VU1 qword addresses (not TOPS-relative).
// Into the data writer, referenced from the list with NOP 20, NOP 20:
void AddDrawContextUpload(VifDmaConstructor* data, VifDmaConstructor* list, uint32_t qword, const void* qwords,
                          uint32_t n);
void AddDrawContextUpload(VifDmaConstructor* data, VifDmaConstructor* list, uint32_t qword,
                          const KyrMath::Matrix44& m);
void AddDrawContextUpload(VifDmaConstructor* data, VifDmaConstructor* list, uint32_t qword,
                          const KyrMath::Vector4& v);
// Inline CNT packets in the list:
void AddDrawContextModelMatrixUpload(VifDmaConstructor* list, const KyrMath::Matrix44& m);
void AddDrawContextScaleOffsetUpload(VifDmaConstructor* list, const KyrMath::Vector4& scale,
                                     const KyrMath::Vector4& offset);
// Writes only the x word of the qword; y, z and w keep their values.
void AddDrawContextUpload_I(VifDmaConstructor* list, uint32_t qword, uint32_t value);
void AddDrawContextUpload_I(VifDmaConstructor* list, uint32_t qword, const void* qwords, uint32_t n);
void Add_TEXFLUSH(VifDmaConstructor* list);

}  // namespace Packets

}  // namespace KyrEngine
