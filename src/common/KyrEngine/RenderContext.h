// The render context: boot of the GS and the DMA paths, the frame-buffer
// layout, the prebuilt clear and post-process packets, the double-buffered
// display lists, the frame limiter and the flip.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/Hw/KyrPixelFormat.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/BonePackets.h"       // primitive, sprite and bone-matrix kinds
#include "common/KyrEngine/PrimitivePackets.h"  // (see the block of their builders below)
#include "common/KyrEngine/SpritePackets.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZRefPacket.h"
#include "common/KyrEngine/ZTimeManager.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

struct SwzHeader;  // swizzled sets (Swizzle.h)

class OrderTable;
// Models and scenes (ZModel.h, ZScene.h, Camera.h, Texture/TextureManager.h).
class EssentialCamera;
class TextureManager;
class TextureReferenceResolver;
class ZScene;
struct KmiPacketFullContext;
struct ZModel;

// One A+D entry of a PACKED GIF packet: a register value and its address.
template <class R>
struct GsAD {
  R value;
  KyrGifRegisterAddress addr;
};

struct ClearSprite {
  GsAD<KyrGsXyz> xyz2a;
  GsAD<KyrGsXyz> xyz2b;
};

struct UvSprite {
  GsAD<KyrGsUv> uva;
  GsAD<KyrGsXyz> xyza;
  GsAD<KyrGsUv> uvb;
  GsAD<KyrGsXyz> xyzb;
};

// Each frame's first packet: the drawing registers and a cleared buffer.
struct alignas(16) DrawEnv {
  KyrGifTag giftag;
  GsAD<KyrGsFRAME> frame1;
  GsAD<KyrGsZbuf> zbuf1;
  GsAD<KyrGsXyoffset> xyoffset1;
  GsAD<KyrGsScissor> scissor1;
  GsAD<KyrGsPrmodecont> prmodecont;
  GsAD<KyrGsColclamp> colclamp;
  GsAD<KyrGsDTHE> dthe;
  GsAD<KyrGsTest> test1;
  GsAD<KyrGS_SCANMSK> scanmsk;
  GsAD<KyrGsTest> testa;
  GsAD<KyrGsPrim> prim;
  GsAD<KyrGsRgbaq> rgbaq;
  ClearSprite sprite[10];
  GsAD<KyrGsTest> testb;
};

// Depth to frame-buffer alpha.
struct alignas(16) CopyAlpha {
  KyrGifTag giftag;
  GsAD<KyrGsFRAME> frame1;
  GsAD<KyrGsZbuf> zbuf1;
  GsAD<KyrGsTest> test1;
  GsAD<KyrGsXyoffset> xyoffset1;
  GsAD<KyrGsScissor> scissora;
  GsAD<KyrGsTexflush> texflush;
  GsAD<KyrGsTexa> texa;
  GsAD<KyrGsTex1> tex11;
  GsAD<KyrGsTex0> tex01;
  GsAD<KyrGsPrim> prim;
  GsAD<KyrGsRgbaq> rgbaq;
  UvSprite sprite[40];
  GsAD<KyrGsScissor> scissorb;
};

// Fog blended in by the copied alpha.
struct alignas(16) FogSprite {
  KyrGifTag giftag;
  GsAD<KyrGsFRAME> frame1;
  GsAD<KyrGsZbuf> zbuf1;
  GsAD<KyrGsTest> test1;
  GsAD<KyrGsXyoffset> xyoffset1;
  GsAD<KyrGsAlpha> alpha1;
  GsAD<KyrGsTexflush> texflush;
  GsAD<KyrGsPrim> prim;
  GsAD<KyrGsRgbaq> rgbaq;
  ClearSprite sprite[10];
};

// The frame halved into the half-size buffer (depth of field).
struct alignas(16) DrawToSmall {
  KyrGifTag giftag;
  GsAD<KyrGsFRAME> frame1;
  GsAD<KyrGsZbuf> zbuf1;
  GsAD<KyrGsTest> test1;
  GsAD<KyrGsXyoffset> xyoffset1;
  GsAD<KyrGsTexflush> texflush;
  GsAD<KyrGsTex1> tex11;
  GsAD<KyrGsTex0> tex01;
  GsAD<KyrGsPrim> prim;
  GsAD<KyrGsRgbaq> rgbaq;
  GsAD<KyrGsUv> uva;
  GsAD<KyrGsXyz> xyza;
  GsAD<KyrGsUv> uvb;
  GsAD<KyrGsXyz> xyzb;
};

// The half-size image blended back by the copied alpha (depth of field).
struct alignas(16) SmallToDraw {
  KyrGifTag giftag;
  GsAD<KyrGsFRAME> frame1;
  GsAD<KyrGsZbuf> zbuf1;
  GsAD<KyrGsTest> test1;
  GsAD<KyrGsXyoffset> xyoffset1;
  GsAD<KyrGsAlpha> alpha1;
  GsAD<KyrGsTexflush> texflush;
  GsAD<KyrGsTex1> tex11;
  GsAD<KyrGsTex0> tex01;
  GsAD<KyrGsPrim> prim;
  GsAD<KyrGsRgbaq> rgbaq;
  UvSprite sprite[16];
};

static_assert(sizeof(DrawEnv) == 34 * 16 && sizeof(CopyAlpha) == 173 * 16 && sizeof(FogSprite) == 29 * 16 &&
              sizeof(DrawToSmall) == 14 * 16 && sizeof(SmallToDraw) == 75 * 16);

struct DisplayListFrame {
  ZRefPacket* dmaBase = nullptr;
  VifDmaConstructor vdc;
};

class RenderContext {
 public:
  enum VideoMode { c640x224 = 0, c512x224 = 1, c384x224 = 2, c320x224 = 3, c256x224 = 4 };
  enum BufferDepth { c32Bit = 0, c24Bit = 1, c16Bit = 2 };

  // Qwords the engine itself may add to a list after the caller's packets:
  // the end passes (at most four REFs) and the end tag.
  static constexpr uint32_t kReservedListPackets = 5;

  RenderContext();

  // Boot and frame buffers.
  void InitEngine(VideoMode mode, bool interlace, bool twoCircuits, bool fog, bool depthOfField);
  void ShutdownEngine();
  void SetupFrameBuffer(BufferDepth color, BufferDepth depth, RGBA8 clearColor);
  void SetPostProcessFogColor(RGBA8 color);
  void PutDispBuffer(int buffer);
  ViewportContext* SetViewport(VifDmaConstructor* data, int index, int nx, int ny, KyrMath::Vector2& min,
                               KyrMath::Vector2& max);
  KyrMath::Matrix44 Calculate2dDrawMatrix(const KyrMath::Vector2& origin, const KyrMath::Vector2& extent) const;
  void UploadDitherMatrix();
  static void SetupDrawEnvAll(DrawEnv& env, uint32_t width, uint32_t height, KyrPixelFormat fbPsm, uint32_t fbp,
                              uint32_t zbp, KyrPixelFormat zbPsm, RGBA8 clearColor);
  static void SetupDrawEnv(DrawEnv& env, uint32_t width, uint32_t height, KyrPixelFormat fbPsm, uint32_t fbp,
                           uint32_t zbp, KyrPixelFormat zbPsm);
  static void SetupClear(DrawEnv& env, uint32_t width, uint32_t height, RGBA8 clearColor);
  static void SetupPostProcessStructs(CopyAlpha& copy, FogSprite& fogSprite, DrawToSmall& toSmall,
                                      SmallToDraw& toDraw, uint32_t width, uint32_t height, KyrPixelFormat fbPsm,
                                      uint32_t fbp, uint32_t zbp, KyrPixelFormat zbPsm, uint32_t bbp);

  // Display lists.
  void SetDisplayListPool(void* pool, uint32_t size);
  DisplayListFrame& GetConstructionFrame() { return packetFrame[1 - (iFrame & 1)]; }
  VifDmaConstructor* GetConstructionVDC() { return &GetConstructionFrame().vdc; }
  // Copies a packet to the list under construction; null when the list is
  // full (diagnosed by the writer).
  ZRefPacket* AddTag(const ZRefPacket& packet);
  void ResetFrameDisplayList();
  void CloseDisplayList();
  void SyncVIF1();
  void Flip(bool limit);
  void SyncV();
  void SetMaxFrameRate(int fps, float dropInterval);
  void SetThirtyFPS(bool on) { thirtyFPS = on; }
  void SkipFirstFrame() { skipFirstFrame = true; }
  void PrepareDirectFrameDraw();
  void LaunchDirectFrameDraw();
  void StepPackets(const ZRefPacket* list);
  void StepPacketSendAndSync(const ZRefPacket* packet);

  // --- Swizzled sets (RenderContextSwizzle.cpp) ---
  // Appends to the list under construction a REF to the set's transfer with
  // VIF FLUSH and DIRECT, so that VIF1 uploads the set through PATH2 before
  // the packets that follow it.
  void AddSwizzle(const SwzHeader* swz);
  // --- end of swizzled sets ---

  // Packet templates and shared packets.
  void InitStaticTemplates();
  void InitUsefulStaticPackets();
  void AddDoubleBufferedVIFSetup(uint32_t base) { GetConstructionVDC()->AddDoubleBufferedVIFSetup(base); }
  void AddDoubleBufferedVIFSetup(uint32_t base, uint32_t offset) {
    GetConstructionVDC()->AddDoubleBufferedVIFSetup(base, offset);
  }
  InitialContext* AddInitialContext(VifDmaConstructor* data) {
    return Packets::AddInitialContext(data, GetConstructionVDC());
  }
  TextureContext* AddTextureContext(VifDmaConstructor* data) {
    return Packets::AddTextureContext(data, GetConstructionVDC());
  }
  AlphaContext* AddAlphaContext(VifDmaConstructor* data) { return Packets::AddAlphaContext(data, GetConstructionVDC()); }
  FogColorContext* AddFogColorContext(VifDmaConstructor* data) {
    return Packets::AddFogColorContext(data, GetConstructionVDC());
  }
  ViewportContext* AddViewportContext(VifDmaConstructor* data) {
    return Packets::AddViewportContext(data, GetConstructionVDC());
  }
  TestContext* AddTestContext(VifDmaConstructor* data, bool depthTest) {
    return Packets::AddTestContext(data, GetConstructionVDC(), depthTest);
  }
  FrameBufferContext* AddFrameBufferContext(VifDmaConstructor* data, bool depthWrite) {
    return Packets::AddFrameBufferContext(data, GetConstructionVDC(), dbDrawEnv[0].zbuf1.value, depthWrite);
  }
  DrawMatrixUpload* AddDrawMatrixUpload(VifDmaConstructor* data) {
    return Packets::AddDrawMatrixUpload(data, GetConstructionVDC());
  }
  PrimaryMatrixUpload* AddPrimaryMatrixUpload(VifDmaConstructor* data) {
    return Packets::AddPrimaryMatrixUpload(data, GetConstructionVDC());
  }
  ScreenAndClipMatrixUpload* AddScreenAndClipMatrixUpload(VifDmaConstructor* data) {
    return Packets::AddScreenAndClipMatrixUpload(data, GetConstructionVDC());
  }

  // ---- Primitive, sprite and bone-matrix packets (RenderContextPrimitives.cpp) ----
  // Each builds its packet in the data writer, links it from the list under
  // construction and returns it for the caller to fill; null when n is out of
  // the kind's range (diagnosed) or a writer is full.
  ZG2* AddZG2(VifDmaConstructor* data, unsigned n);
  ZG3* AddZG3(VifDmaConstructor* data, unsigned n);
  ZG4* AddZG4(VifDmaConstructor* data, unsigned n);
  ZGT3* AddZGT3(VifDmaConstructor* data, unsigned n);
  ZGT4* AddZGT4(VifDmaConstructor* data, unsigned n);
  ZFTS* AddZFTS(VifDmaConstructor* data, unsigned n);
  Z3DG* AddZ3DG(VifDmaConstructor* data, unsigned n);
  Z3DGT* AddZ3DGT(VifDmaConstructor* data, unsigned n);
  ZNC3DGT* AddZNC3DGT(VifDmaConstructor* data, unsigned n);
  ZS3DGT* AddZS3DGT(VifDmaConstructor* data, unsigned n);
  Z3DGTV* AddZ3DGTV(VifDmaConstructor* data, unsigned n);
  Z3DQuad* AddZ3DQuad(VifDmaConstructor* data, unsigned n);
  ZSprites1Color1Size* AddZSprites1Color1Size(VifDmaConstructor* data, unsigned n);
  ZSprites1Tex1Color1Size* AddZSprites1Tex1Color1Size(VifDmaConstructor* data, unsigned n);
  ZColorSprites* AddZColorSprites(VifDmaConstructor* data, unsigned n);
  ZTextureSprites* AddZTextureSprites(VifDmaConstructor* data, unsigned n);
  UploadBoneMatrixA* AddUploadBoneMatrixA(VifDmaConstructor* data);
  UploadBoneMatrixAB* AddUploadBoneMatrixAB(VifDmaConstructor* data);
  UploadBoneMatrixABC* AddUploadBoneMatrixABC(VifDmaConstructor* data);
  UploadBoneMatrixDiffuse* AddUploadBoneMatrixDiffuse(VifDmaConstructor* data);
  Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP* AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(VifDmaConstructor* data);
  UploadBoneMatrixAll* AddUploadBoneMatrixAll(VifDmaConstructor* data, unsigned n);
  // ---- end of the primitive, sprite and bone-matrix packets ----

  // Appends the order table's call to the list under construction.
  void AddOT(OrderTable* ot);

  // ---- Models and scenes (RenderContextModels.cpp) ----
  // Binds a model image in memory: relocates it when `inflate` (after it
  // passes its checks: a refused image is left as it was and null comes
  // back), resolves its texture references and sets up its material
  // contexts with the LOD bias k_offset. The image must be fileSize bytes.
  ZModel* LoadModel(void* kmiData, TextureManager* txMan, TextureReferenceResolver* txResolver, float k_offset,
                    bool inflate);
  // The same for an image read into bufferBytes bytes.
  ZModel* LoadModel(void* kmiData, uint32_t bufferBytes, TextureManager* txMan, TextureReferenceResolver* txResolver,
                    float k_offset, bool inflate);
  // Reads the file into a 64-byte-aligned block from the allocator and loads
  // it; null when missing, empty, out of memory or refused.
  ZModel* LoadModel(const char* fn, TextureManager* txMan, KyrCore::ZAllocator* allocator,
                    TextureReferenceResolver* txResolver, float k_offset);
  void PreProcessModel(ZModel* kmi, TextureManager* txMan, float k_offset, TextureReferenceResolver* txResolver);
  void ResolveTextures(ZModel* kmi, TextureManager* txMan, float k_offset, TextureReferenceResolver* txResolver) {
    PreProcessModel(kmi, txMan, k_offset, txResolver);
  }
  void PreProcessDMA(ZModel* zModel, TextureManager* txMan, float k_offset);
  void ProcessDMA(ZModel* zModel, TextureManager* txMan, unsigned bufferIndex);
  void SetupMaterialContext(KmiPacketFullContext* matOp, int txManIndex, TextureManager* txMan, float k_offset);
  ZModel* LabLoadModel(const char* fn, TextureManager* txMan, KyrCore::ZAllocator* allocator, bool verbose);
  // A CALL of the model's list for the frame under construction (and its
  // depth-sorted parts into the order table).
  void AddModelPackets(ZModel& zModel);
  void AddModelPackets(ZModel* zModel, OrderTable* ot);
  void AddCulledModelPackets(ZModel* zModel, EssentialCamera* eCam, OrderTable* ot);
  void AddMovingCulledModelPackets(ZModel* zModel, EssentialCamera* eCam, const KyrMath::Matrix44& modelMTX,
                                   OrderTable* ot);
  void AddMovingCulledModelPackets(ZModel* zModel, EssentialCamera* eCam, const KyrMath::Matrix43& modelMTX,
                                   OrderTable* ot);
  void AddPackets(VifDmaConstructor* vdc, unsigned addr, unsigned QWC);
  // Builds a scene from a .ksi image of nBytes bytes (models back to back).
  // The whole chain of models is checked before any is relocated: an image
  // that fails (a model of size 0, one running past the end, a model that
  // fails its checks) is refused with a diagnostic and leaves the scene as
  // it was; false then.
  bool LoadScene(ZScene* scene, const unsigned char* pKsi, int nBytes, TextureManager* txMan,
                 KyrCore::ZAllocator* allocator, TextureReferenceResolver* txResolver, float k_offset, bool inflate);
  bool LoadScene(ZScene* scene, const char* fn, TextureManager* txMan, KyrCore::ZAllocator* allocator,
                 TextureReferenceResolver* txResolver, float k_offset);
  // ---- end of models and scenes ----

  // Accessors.
  uint32_t GetScreenWidth() const { return screenW; }
  uint32_t GetScreenHeight() const { return screenH; }
  uint32_t GetMaxZBuffer() const { return maxZBuffer; }
  uint32_t GetFreeBlock() const { return freeBlock; }
  bool GetThirtyFPS() const { return thirtyFPS; }
  uint32_t GetFrameIndex() const { return iFrame; }
  uint32_t GetDisplayListMaxPackets() const { return displayListMaxPackets; }

  // Fields, in order.
  bool doNoCull;
  bool doScissor;
  bool doYonCull;
  DrawEnv dbDrawEnv[2];
  CopyAlpha dbCopyAlpha[2];
  FogSprite dbFogSprite[2];
  DrawToSmall dbDrawToSmall[2];
  SmallToDraw dbSmallToDraw[2];
  uint32_t screenW, screenH;
  uint32_t gsFBP[2];
  uint32_t gsZBP;
  uint32_t gsBBP;
  KyrPixelFormat fbPSM, zbPSM;
  uint32_t maxZBuffer;
  uint32_t freeBlock;
  uint32_t iFrame;
  DisplayListFrame packetFrame[2];
  uint32_t displayListMaxPackets;
  uint8_t* displayListPool;
  uint32_t displayListPoolSize;
  bool twoCircuit, twoCircuitIsActive;
  bool fog, fogIsActive;
  bool depthOfField, depthOfFieldIsActive;
  bool thirtyFPS;
  int oddeven;
  float minFrameTime;
  int minFrameDropCount, numFramesToDrop;
  ZTimeManager timeMan;
  bool skipFirstFrame;

 private:
  void StartList(DisplayListFrame& frame, uint32_t buffer);
  void AppendReserved(const ZRefPacket& packet);
  void AppendEndPassRef(const void* packet, uint32_t qwc);
  float ElapsedSeconds();
};

}  // namespace KyrEngine
