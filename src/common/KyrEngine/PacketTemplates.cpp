#include "common/KyrEngine/PacketTemplates.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/BonePackets.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/SpritePackets.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

alignas(16) FrameBufferContext FrameBufferContext::tmplt;
alignas(16) TestContext TestContext::tmplt;
alignas(16) InitialContext InitialContext::tmplt;
alignas(16) TextureContext TextureContext::tmplt;
alignas(16) AlphaContext AlphaContext::tmplt;
alignas(16) FogColorContext FogColorContext::tmplt;
alignas(16) ViewportContext ViewportContext::tmplt;
alignas(16) DrawMatrixUpload DrawMatrixUpload::tmplt;
alignas(16) PrimaryMatrixUpload PrimaryMatrixUpload::tmplt;
alignas(16) ScreenAndClipMatrixUpload ScreenAndClipMatrixUpload::tmplt;

alignas(16) ZRefPacket zref_FrameBufferContext;
alignas(16) ZRefPacket zref_TestContext;
alignas(16) ZRefPacket zref_InitialContext;
alignas(16) ZRefPacket zref_TextureContext;
alignas(16) ZRefPacket zref_AlphaContext;
alignas(16) ZRefPacket zref_FogColorContext;
alignas(16) ZRefPacket zref_ViewportContext;
alignas(16) ZRefPacket zref_DrawMatrix;
alignas(16) ZRefPacket zref_PrimaryMatrix;
alignas(16) ZRefPacket zref_ScreenAndClipMatrix;

alignas(16) FrameBufferContext comPck_ZWrite_OFF;
alignas(16) FrameBufferContext comPck_ZWrite_ON;
alignas(16) TestContext comPck_ZTE_OFF;
alignas(16) TestContext comPck_ZTE_ON;
alignas(16) AlphaContext comPck_NormalAlpha;
alignas(16) TestContext comPck_NoDraw;

namespace {

// GS values shared by several templates.
constexpr uint32_t cZtstAlways = 1;
constexpr uint32_t cZtstGequal = 2;

KyrGsTest DepthTest(uint32_t ztst) {
  KyrGsTest t;
  t.ZTE = 1;
  t.ZTST = ztst;
  return t;
}

// (Cs - Cd) * As + Cd.
KyrGsAlpha NormalAlpha() {
  KyrGsAlpha a;
  a.A = 0;
  a.B = 1;
  a.C = 0;
  a.D = 1;
  return a;
}

KyrGsTexa Texa(uint32_t ta0, uint32_t ta1) {
  KyrGsTexa t;
  t.TA0 = ta0;
  t.TA1 = ta1;
  return t;
}

// PACKED, one A+D descriptor, EOP.
KyrGifTag ADTag(uint32_t pairs) {
  KyrGifTag g;
  g.NLOOP = pairs;
  g.EOP = 1;
  g.FLG = cGifPACKED;
  g.NREG = 1;
  g.REGS0 = cGifRegAD;
  return g;
}

// The empty tag at TOPS + 0 of the matrix uploads.
KyrGifTag EmptyTag() {
  KyrGifTag g;
  g.EOP = 1;
  return g;
}

// A temporary writer over a template, with the VIF header already written.
template <class K>
void Begin(VifDmaConstructor& w, K& t, uint32_t qwords) {
  w.SetDMA_NonAligned(&t, sizeof(K));
  w.AddSTCYCL(4, 4);
  w.AddUnpack(cVifUNPACK_V4_32, 0, qwords, true, false);
}

// MSCAL, then zeros (VIF NOPs) to the end of the template.
template <class K>
void End(VifDmaConstructor& w, uint32_t entry) {
  w.AddMSCAL(entry);
  uint32_t used = w.GetDmaSize();
  uint32_t pad = (16 - used % 16) % 16;
  static const uint8_t zeros[16] = {};
  w.AddData(zeros, pad);
  if (w.GetDmaSize() != sizeof(K) || w.Overflowed())
    KyrCore::zprintf("packet template of %zu bytes built as %u bytes\n", sizeof(K), w.GetDmaSize());
}

void StoreMatrix(float* dst, const KyrMath::Matrix44& m) { std::memcpy(dst, &m.m[0][0], 64); }

}  // namespace

// ---------------------------------------------------------------------------
// Templates.

void FrameBufferContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 2);
  w.AddGifTag(ADTag(1));
  KyrGsZbuf zbuf;
  w.AddAD(&zbuf, GifRegAddr::ZBUF_1);
  End<FrameBufferContext>(w, cMscalContext);
}

void FrameBufferContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpFrameBufferContext, cPacketDoubleBuffered); }

void FrameBufferContext::Setup(const KyrGsZbuf& drawEnvZbuf, bool depthWrite) {
  *this = tmplt;
  zbuf1 = drawEnvZbuf;
  zbuf1.ZMSK = depthWrite ? 0 : 1;
}

void TestContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 2);
  w.AddGifTag(ADTag(1));
  KyrGsTest test = DepthTest(cZtstGequal);
  w.AddAD(&test, GifRegAddr::TEST_1);
  End<TestContext>(w, cMscalContext);
}

void TestContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpTestContext, cPacketDoubleBuffered); }

void InitialContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 6);
  w.AddGifTag(ADTag(5));
  KyrGsTest test = DepthTest(cZtstGequal);
  w.AddAD(&test, GifRegAddr::TEST_1);
  KyrGsAlpha alpha = NormalAlpha();
  w.AddAD(&alpha, GifRegAddr::ALPHA_1);
  KyrGsPabe pabe;
  w.AddAD(&pabe, GifRegAddr::PABE);
  KyrGsFba fba;
  w.AddAD(&fba, GifRegAddr::FBA_1);
  KyrGsTexa texa = Texa(0x80, 0x81);
  w.AddAD(&texa, GifRegAddr::TEXA);
  End<InitialContext>(w, cMscalContext);
}

void InitialContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpInitialContext, cPacketDoubleBuffered); }

void TextureContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 8);
  w.AddGifTag(ADTag(7));
  KyrGsMiptbp1 mip1;
  w.AddAD(&mip1, GifRegAddr::MIPTBP1_1);
  KyrGsMiptbp2 mip2;
  w.AddAD(&mip2, GifRegAddr::MIPTBP2_1);
  KyrGsAlpha alpha = NormalAlpha();
  w.AddAD(&alpha, GifRegAddr::ALPHA_1);
  KyrGsTexa texa = Texa(0x80, 0x81);
  w.AddAD(&texa, GifRegAddr::TEXA);
  KyrGsTex1 tex1;
  tex1.MMAG = 1;   // bilinear magnification
  tex1.MMIN = 4;   // bilinear within the nearest mipmap level
  tex1.K = 0xF74;  // -8.75 in 1/16 units
  w.AddAD(&tex1, GifRegAddr::TEX1_1);
  KyrGsTex0 tex0;
  tex0.TCC = 1;
  w.AddAD(&tex0, GifRegAddr::TEX0_1);
  KyrGsClamp clamp;
  clamp.WMS = 1;
  clamp.WMT = 1;
  w.AddAD(&clamp, GifRegAddr::CLAMP_1);
  End<TextureContext>(w, cMscalContext);
}

void TextureContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpTextureContext, cPacketDoubleBuffered); }

void AlphaContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 5);
  w.AddGifTag(ADTag(4));
  KyrGsAlpha alpha = NormalAlpha();
  w.AddAD(&alpha, GifRegAddr::ALPHA_1);
  KyrGsPabe pabe;
  w.AddAD(&pabe, GifRegAddr::PABE);
  KyrGsTexa texa = Texa(0x7F, 0x81);
  w.AddAD(&texa, GifRegAddr::TEXA);
  KyrGsFba fba;
  w.AddAD(&fba, GifRegAddr::FBA_1);
  End<AlphaContext>(w, cMscalContext);
}

void AlphaContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpAlphaContext, cPacketDoubleBuffered); }

void FogColorContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 2);
  w.AddGifTag(ADTag(1));
  KyrGsFogcol fog;
  fog.FCR = 0x60;
  fog.FCG = 0x60;
  fog.FCB = 0x60;
  w.AddAD(&fog, GifRegAddr::FOGCOL);
  End<FogColorContext>(w, cMscalContext);
}

void FogColorContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpFogColorContext, cPacketDoubleBuffered); }

void ViewportContext::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 3);
  w.AddGifTag(ADTag(2));
  KyrGsXyoffset offset;
  w.AddAD(&offset, GifRegAddr::XYOFFSET_1);
  KyrGsScissor scissor;
  scissor.SCAX1 = 2047;
  scissor.SCAY1 = 2047;
  w.AddAD(&scissor, GifRegAddr::SCISSOR_1);
  End<ViewportContext>(w, cMscalContext);
}

void ViewportContext::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpViewportContext, cPacketDoubleBuffered); }

void DrawMatrixUpload::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 5);
  w.AddGifTag(EmptyTag());
  w.Advance(64);  // the matrix keeps its statically built identity
  End<DrawMatrixUpload>(w, cMscalDrawMatrix);
}

void DrawMatrixUpload::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpDrawMatrix, cPacketDoubleBuffered); }

void DrawMatrixUpload::SetMtx(const KyrMath::Matrix44& m) { StoreMatrix(mtx, m); }

void PrimaryMatrixUpload::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 9);
  w.AddGifTag(EmptyTag());
  const KyrMath::Matrix44 identity;
  w.AddMatrix44(identity);
  w.AddMatrix44(identity);
  End<PrimaryMatrixUpload>(w, cMscalPrimaryMatrix);
}

void PrimaryMatrixUpload::ImprintRef(ZRefPacket* ref) { ref->Imprint(cOpPrimaryMatrix, cPacketDoubleBuffered); }

void PrimaryMatrixUpload::SetScreenMTX(const KyrMath::Matrix44& m) { StoreMatrix(screenMTX, m); }
void PrimaryMatrixUpload::SetClipMTX(const KyrMath::Matrix44& m) { StoreMatrix(clipMTX, m); }

void ScreenAndClipMatrixUpload::SetupTemplate() {
  VifDmaConstructor w;
  Begin(w, tmplt, 10);
  w.AddGifTag(EmptyTag());
  const KyrMath::Matrix44 identity;
  w.AddMatrix44(identity);
  w.AddMatrix44(identity);
  w.AddVector3(KyrMath::Vector3(0.0f, 0.0f, 0.0f));
  const uint32_t doFog = 0;
  w.AddData(&doFog, 4);
  End<ScreenAndClipMatrixUpload>(w, cMscalScreenAndClipMatrix);
}

void ScreenAndClipMatrixUpload::ImprintRef(ZRefPacket* ref) {
  ref->Imprint(cOpScreenAndClipMatrix, cPacketDoubleBuffered);
}

void ScreenAndClipMatrixUpload::SetScreenMTX(const KyrMath::Matrix44& m) { StoreMatrix(screenMTX, m); }
void ScreenAndClipMatrixUpload::SetClipMTX(const KyrMath::Matrix44& m) { StoreMatrix(clipMTX, m); }

void InitializeTemplatePackets() {
  FrameBufferContext::SetupTemplate();
  TestContext::SetupTemplate();
  InitialContext::SetupTemplate();
  TextureContext::SetupTemplate();
  AlphaContext::SetupTemplate();
  FogColorContext::SetupTemplate();
  ViewportContext::SetupTemplate();
  DrawMatrixUpload::SetupTemplate();
  PrimaryMatrixUpload::SetupTemplate();
  ScreenAndClipMatrixUpload::SetupTemplate();
  // The primitive, sprite and bone-matrix kinds.
  Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP::SetupTemplate();
  UploadBoneMatrixDiffuse::SetupTemplate();
  UploadBoneMatrixA::SetupTemplate();
  UploadBoneMatrixAB::SetupTemplate();
  UploadBoneMatrixABC::SetupTemplate();
  ZG4::SetupTemplate();
  ZGT4::SetupTemplate();
  ZGT3::SetupTemplate();
  ZG3::SetupTemplate();
  ZG2::SetupTemplate();
  ZFTS::SetupTemplate();
  ZSprites1Color1Size::SetupTemplate();
  ZSprites1Tex1Color1Size::SetupTemplate();
  ZColorSprites::SetupTemplate();
  ZTextureSprites::SetupTemplate();
  Z3DG::SetupTemplate();
  Z3DGT::SetupTemplate();
  ZNC3DGT::SetupTemplate();
  ZS3DGT::SetupTemplate();
  Z3DGTV::SetupTemplate();
  Z3DQuad::SetupTemplate();
}

void ImprintStaticReferences() {
  DrawMatrixUpload::ImprintRef(&zref_DrawMatrix);
  PrimaryMatrixUpload::ImprintRef(&zref_PrimaryMatrix);
  ScreenAndClipMatrixUpload::ImprintRef(&zref_ScreenAndClipMatrix);
  // The preamble and bone kinds, the primitive and sprite kinds.
  Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP::ImprintRef(&zref_Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP);
  UploadBoneMatrixDiffuse::ImprintRef(&zref_UploadBoneMatrixDiffuse);
  UploadBoneMatrixA::ImprintRef(&zref_UploadBoneMatrixA);
  UploadBoneMatrixAB::ImprintRef(&zref_UploadBoneMatrixAB);
  UploadBoneMatrixABC::ImprintRef(&zref_UploadBoneMatrixABC);
  UploadBoneMatrixAll::ImprintRef(&zref_UploadBoneMatrixAll);
  ZG4::ImprintRef(&zref_ZG4);
  ZGT4::ImprintRef(&zref_ZGT4);
  ZGT3::ImprintRef(&zref_ZGT3);
  ZG3::ImprintRef(&zref_ZG3);
  ZG2::ImprintRef(&zref_ZG2);
  ZFTS::ImprintRef(&zref_ZFTS);
  ZSprites1Color1Size::ImprintRef(&zref_ZSprites1Color1Size);
  ZSprites1Tex1Color1Size::ImprintRef(&zref_ZSprites1Tex1Color1Size);
  ZColorSprites::ImprintRef(&zref_ZColorSprites);
  ZTextureSprites::ImprintRef(&zref_ZTextureSprites);
  Z3DG::ImprintRef(&zref_Z3DG);
  Z3DGT::ImprintRef(&zref_Z3DGT);
  ZNC3DGT::ImprintRef(&zref_ZNC3DGT);
  ZS3DGT::ImprintRef(&zref_ZS3DGT);
  Z3DGTV::ImprintRef(&zref_Z3DGTV);
  Z3DQuad::ImprintRef(&zref_Z3DQuad);
  FrameBufferContext::ImprintRef(&zref_FrameBufferContext);
  TestContext::ImprintRef(&zref_TestContext);
  InitialContext::ImprintRef(&zref_InitialContext);
  TextureContext::ImprintRef(&zref_TextureContext);
  AlphaContext::ImprintRef(&zref_AlphaContext);
  FogColorContext::ImprintRef(&zref_FogColorContext);
  ViewportContext::ImprintRef(&zref_ViewportContext);
}

void InitUsefulStaticPackets(const KyrGsZbuf& drawEnvZbuf) {
  comPck_ZWrite_OFF.Setup(drawEnvZbuf, false);
  comPck_ZWrite_ON.Setup(drawEnvZbuf, true);
  comPck_ZTE_OFF = TestContext::tmplt;
  comPck_ZTE_OFF.test1.ZTST = cZtstAlways;
  comPck_ZTE_ON = TestContext::tmplt;
  comPck_ZTE_ON.test1.ZTST = cZtstGequal;
  comPck_NormalAlpha = AlphaContext::tmplt;
  // Alpha test that never passes and keeps only the depth write: the
  // primitive fills the depth buffer without touching the frame.
  comPck_NoDraw = TestContext::tmplt;
  comPck_NoDraw.test1.ATE = 1;
  comPck_NoDraw.test1.ATST = 0;
  comPck_NoDraw.test1.AFAIL = 2;
  comPck_NoDraw.test1.ZTE = 1;
  comPck_NoDraw.test1.ZTST = cZtstGequal;
}

// ---------------------------------------------------------------------------
// Emitters.

namespace Packets {

ZRefPacket* AddRef(VifDmaConstructor* list, const ZRefPacket& ref, const void* packet, uint32_t qwc) {
  uint8_t* entry = list->AddData(&ref, sizeof(ZRefPacket));
  if (!entry) return nullptr;
  KyrDmaShortTag tag;
  std::memcpy(&tag, entry, 8);
  tag.QWC = qwc;
  tag.ADDR = Host::Mem::ToAddr(packet);
  std::memcpy(entry, &tag, 8);
  return reinterpret_cast<ZRefPacket*>(entry);
}

InitialContext* AddInitialContext(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<InitialContext>(data, list, zref_InitialContext);
}

TextureContext* AddTextureContext(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<TextureContext>(data, list, zref_TextureContext);
}

AlphaContext* AddAlphaContext(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<AlphaContext>(data, list, zref_AlphaContext);
}

FogColorContext* AddFogColorContext(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<FogColorContext>(data, list, zref_FogColorContext);
}

ViewportContext* AddViewportContext(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<ViewportContext>(data, list, zref_ViewportContext);
}

TestContext* AddTestContext(VifDmaConstructor* data, VifDmaConstructor* list, bool depthTest) {
  TestContext* t = AddTemplate<TestContext>(data, list, zref_TestContext);
  if (t) t->test1.ZTST = depthTest ? cZtstGequal : cZtstAlways;
  return t;
}

FrameBufferContext* AddFrameBufferContext(VifDmaConstructor* data, VifDmaConstructor* list,
                                          const KyrGsZbuf& drawEnvZbuf, bool depthWrite) {
  FrameBufferContext* f = AddTemplate<FrameBufferContext>(data, list, zref_FrameBufferContext);
  if (f) f->Setup(drawEnvZbuf, depthWrite);
  return f;
}

DrawMatrixUpload* AddDrawMatrixUpload(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<DrawMatrixUpload>(data, list, zref_DrawMatrix);
}

PrimaryMatrixUpload* AddPrimaryMatrixUpload(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<PrimaryMatrixUpload>(data, list, zref_PrimaryMatrix);
}

ScreenAndClipMatrixUpload* AddScreenAndClipMatrixUpload(VifDmaConstructor* data, VifDmaConstructor* list) {
  return AddTemplate<ScreenAndClipMatrixUpload>(data, list, zref_ScreenAndClipMatrix);
}

void Add_ZWrite_OFF(VifDmaConstructor* list) {
  AddRef(list, zref_FrameBufferContext, &comPck_ZWrite_OFF, sizeof(FrameBufferContext) / 16);
}
void Add_ZWrite_ON(VifDmaConstructor* list) {
  AddRef(list, zref_FrameBufferContext, &comPck_ZWrite_ON, sizeof(FrameBufferContext) / 16);
}
void Add_ZTE_OFF(VifDmaConstructor* list) {
  AddRef(list, zref_TestContext, &comPck_ZTE_OFF, sizeof(TestContext) / 16);
}
void Add_ZTE_ON(VifDmaConstructor* list) { AddRef(list, zref_TestContext, &comPck_ZTE_ON, sizeof(TestContext) / 16); }
void Add_NormalAlpha(VifDmaConstructor* list) {
  AddRef(list, zref_AlphaContext, &comPck_NormalAlpha, sizeof(AlphaContext) / 16);
}
void Add_NoDraw(VifDmaConstructor* list) { AddRef(list, zref_TestContext, &comPck_NoDraw, sizeof(TestContext) / 16); }

void AddDrawContextUpload(VifDmaConstructor* data, VifDmaConstructor* list, uint32_t qword, const void* qwords,
                          uint32_t n) {
  const uint32_t size = 16 * n + 16;  // STCYCL, FLUSHE, UNPACK, the data, one NOP word
  if (!data->HasRoom(size) || !list->HasRoom(16)) return;
  uint8_t* packet = data->dmaTop;
  data->AddSTCYCL(4, 4);
  data->AddFLUSHE();
  data->AddUnpack(cVifUNPACK_V4_32, qword, n, false, false);
  data->AddData(qwords, 16 * n);
  data->AddNOP();
  list->OpenDmaREF(packet, 20, 20);
  list->CloseDmaREF(size / 16);
}

void AddDrawContextUpload(VifDmaConstructor* data, VifDmaConstructor* list, uint32_t qword,
                          const KyrMath::Matrix44& m) {
  AddDrawContextUpload(data, list, qword, &m.m[0][0], 4);
}

void AddDrawContextUpload(VifDmaConstructor* data, VifDmaConstructor* list, uint32_t qword,
                          const KyrMath::Vector4& v) {
  AddDrawContextUpload(data, list, qword, &v.x, 1);
}

void AddDrawContextModelMatrixUpload(VifDmaConstructor* list, const KyrMath::Matrix44& m) {
  if (!list->HasRoom(80)) return;
  list->OpenShortDmaCNT();
  list->AddFLUSHE();
  list->AddUnpack(cVifUNPACK_V4_32, cVu1ModelMatrix, 4, false, false);
  list->AddMatrix44(m);
  list->CloseDma();
}

void AddDrawContextScaleOffsetUpload(VifDmaConstructor* list, const KyrMath::Vector4& scale,
                                     const KyrMath::Vector4& offset) {
  if (!list->HasRoom(64)) return;
  list->OpenShortDmaCNT();
  list->AddFLUSHE();
  list->AddUnpack(cVifUNPACK_V4_32, cVu1PositionScale, 1, false, false);
  list->AddVector4(scale);
  list->AddUnpack(cVifUNPACK_V4_32, cVu1PositionOffset, 1, false, false);
  list->AddVector4(offset);
  list->CloseDma();
}

void AddDrawContextUpload_I(VifDmaConstructor* list, uint32_t qword, uint32_t value) {
  if (!list->HasRoom(32)) return;
  list->OpenShortDmaCNT();
  list->AddSTCYCL(4, 4);
  list->AddFLUSHE();
  list->AddSTMASK_AllCycles(cNOP, cNoWrite, cNoWrite, cNoWrite);
  list->AddUnpack(cVifUNPACK_MSK_S_32, qword, 1, false, false);
  list->AddData(&value, 4);
  list->CloseDma();
}

void AddDrawContextUpload_I(VifDmaConstructor* list, uint32_t qword, const void* qwords, uint32_t n) {
  if (!list->HasRoom(16 * n + 32)) return;
  list->OpenShortDmaCNT();
  list->AddSTCYCL(4, 4);
  list->AddFLUSHE();
  list->AddUnpack(cVifUNPACK_V4_32, qword, n, false, false);
  list->AddData(qwords, 16 * n);
  list->CloseDma();
}

void Add_TEXFLUSH(VifDmaConstructor* list) {
  if (!list->HasRoom(48)) return;
  list->OpenShortDmaCNT();
  list->AddNOP();
  list->AddDIRECT(2);
  list->AddGifTag(ADTag(1));
  KyrGsTexflush flush;
  list->AddAD(&flush, GifRegAddr::TEXFLUSH);
  list->CloseDma();
}

}  // namespace Packets

}  // namespace KyrEngine
