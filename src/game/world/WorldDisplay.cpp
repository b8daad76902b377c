// The world's drawing: the views of the human players, and for each view the
// scenery, the riders and craft with their streamed textures, the
// presentation riders, the water, the sprites, the level particles and the
// craft spray; the front end's background view and the HUD's screen-space
// models.
//
// Everything goes into the display list under construction (the render
// context's list) and the frame's data writer (WorldApp::DisplayList of the
// frame parity). Without a render context or a data writer nothing is drawn.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZGC.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/KyrEngine/ZScene.h"
#include "common/KyrGame/ZBaseGuy.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/fw/UxGraphicsMgr.h"
#include "game/config/Config.h"
#include "game/race/AnimatingRider.h"
#include "game/race/HyCamera.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/LevelHooks.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/WorldApp.h"

using KyrMath::Matrix44;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace P = KyrEngine::Packets;

namespace {

constexpr float kRatio4x3 = 4.0f / 3.0f;
constexpr float kRatio16x9 = 16.0f / 9.0f;
constexpr float kMotionMarker = -9876.0f;  // a placed model's x: moved by a motion
constexpr int kFloatingMarker = 111;       // its z: floating on the water
constexpr uint32_t kVifFlushA = 0x13000000u;
constexpr uint32_t kVifMark = 0x07000000u;
constexpr uint32_t kVifNopIrq = 0x80000000u;
constexpr uint32_t kMarkSwz = 0x8000u;
constexpr uint32_t kMarkEndSwz = 0x8FFFu;
constexpr uint32_t kVu1Input = KyrEngine::cVu1InputBase;

const Config& WorldConfig() { return WorldApp::Configuration(); }

// A CNT tag of no data carrying two VIF codes.
void AddVifCodes(KyrEngine::RenderContext* rc, uint32_t first, uint32_t second) {
  KyrEngine::ZRefPacket p{};
  p.dmaTag.ID = KyrEngine::cTagCNT;
  p.op = std::bit_cast<KyrEngine::KyrVifCodeSpecial>(first);
  p.flags = std::bit_cast<KyrEngine::KyrVifCodeSpecial>(second);
  rc->AddTag(p);
}

// Waits for every path before what follows.
void AddFlush(KyrEngine::RenderContext* rc) { AddVifCodes(rc, kVifFlushA, 0u); }

// Interrupts VIF1 with mark m for the texture handler.
void AddMark(KyrEngine::RenderContext* rc, uint32_t m) { AddVifCodes(rc, kVifMark | m, kVifNopIrq); }

void AddProgram(KyrEngine::RenderContext* rc, const void* program) {
  if (program) KyrEngine::AddMicroProgramRef(rc, program);
}

void AddFrameBufferContext(KyrEngine::VifDmaConstructor* list, KyrEngine::FrameBufferContext& c) {
  P::AddRef(list, KyrEngine::zref_FrameBufferContext, &c, sizeof c / 16);
}
void AddTestContext(KyrEngine::VifDmaConstructor* list, KyrEngine::TestContext& c) {
  P::AddRef(list, KyrEngine::zref_TestContext, &c, sizeof c / 16);
}
void AddNormalAlpha(KyrEngine::VifDmaConstructor* list) {
  P::AddRef(list, KyrEngine::zref_AlphaContext, &KyrEngine::comPck_NormalAlpha,
            sizeof KyrEngine::comPck_NormalAlpha / 16);
}

uint8_t FogByte(int32_t channel, float intensity) {
  const float v = float(channel) * intensity;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? uint8_t(255) : uint8_t(v);
}

bool RiderVisible(const BasePlayer* p) { return p && p->rider && !p->rider->racerBaseGuy.IsCulled(); }

}  // namespace

// ---- views ----

KyrEngine::VifDmaConstructor* HyWorld::FrameWriter() const {
  return rc ? WorldApp::DisplayList(int(rc->GetFrameIndex() & 1u)) : nullptr;
}

int HyWorld::NumberOfViews() const { return presEnabled ? 1 : numberHumanPlayers; }

void HyWorld::DisplayWorld() {
  if (!levelLoaded || !rc || !FrameWriter()) return;
  SetupCamerasForGameView();
  const int views = std::min(NumberOfViews(), int(cMaxNumberHumanPlayers));
  for (int i = 0; i < views; ++i) {
    HumanPlayer* player = humanPlayers[i];
    if (!player) continue;
    if (level) level->Process(player);
    if (player->cameraMan) DisplayWorldCore(player->cameraMan);
  }
  // The full screen again for the 2-D drawing that follows.
  KyrMath::Vector2 mn(0.0f, 0.0f), mx(1.0f, 1.0f);
  rc->SetViewport(FrameWriter(), 0, 1, 1, mn, mx);
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  AddFrameBufferContext(list, KyrEngine::comPck_ZWrite_OFF);
  AddTestContext(list, KyrEngine::comPck_ZTE_OFF);
}

void HyWorld::SetupCamerasForGameView() {
  if (!rc) return;
  const WorldApp::ViewOptions options = WorldApp::GetViewOptions();
  const float ratio = options.widescreen ? kRatio16x9 : kRatio4x3;
  const int32_t width = int32_t(rc->GetScreenWidth()), height = int32_t(rc->GetScreenHeight());
  const int views = NumberOfViews();
  if (views == 1) {
    HyGame::HyCamera* cam = humanPlayers[0] ? humanPlayers[0]->cameraMan : nullptr;
    if (!cam) return;
    cam->SetDisplayRatioAndViewport(ratio, KyrMath::IVector2(0, 0), KyrMath::IVector2(width, height));
    cam->SetYon(HyGame::cYonForFullScreen);
  } else if (views == 2) {
    const bool stacked = options.splitScreenType == 1;
    const KyrMath::IVector2 size = stacked ? KyrMath::IVector2(width, height / 2) : KyrMath::IVector2(width / 2, height);
    const KyrMath::IVector2 second = stacked ? KyrMath::IVector2(0, height / 2) : KyrMath::IVector2(width / 2, 0);
    for (int i = 0; i < 2; ++i) {
      HyGame::HyCamera* cam = humanPlayers[i] ? humanPlayers[i]->cameraMan : nullptr;
      if (!cam) continue;
      cam->SetDisplayRatioAndViewport(ratio, i == 0 ? KyrMath::IVector2(0, 0) : second, size);
      cam->SetYon(HyGame::cYonForSplitScreen);
    }
  }
}

void HyWorld::DisplayWorldCore(HyGame::HyCamera* camera) {
  if (!camera || !camera->GetEssentialCamera() || !rc || !FrameWriter()) return;
  camera->PreDisplayListConstructionSetup();
  SetupDisplayForKyrDraw(camera->GetEssentialCamera());
  if (gc) gc->SetLightDirection(sunDirection);
  SetupDisplayRidersAndCraft(camera);
  DisplayKmis(camera);
  DisplayRidersAndCraft(camera);
  DisplayPresRiders(camera);
  DisplayWater(camera);
  DisplaySprites(camera);
  DisplayParticles(camera);
  if (WorldConfig().worldConfig.drawOT) camera->AddOrderTableToRC();
  DisplayCraftSpray(camera);
}

Vector4 HyWorld::FogVector() const {
  const Config::Fog& fog = WorldConfig().fogConfig;
  return Vector4(0.0f, 0.0f, -fog.fogDistance * fog.fogDensity * 255.0f, (1.0f - fog.fogDensity) * 255.0f);
}

void HyWorld::SetupDisplayForKyrDraw(KyrEngine::EssentialCamera* eCam) {
  KyrEngine::VifDmaConstructor* d = FrameWriter();
  if (!eCam || !rc || !d) return;
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  if (gc) gc->SetupForFrame(eCam->cache_screenMTX, eCam->cache_gsClipMTX, d);
  AddNormalAlpha(list);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1ScreenMatrix, eCam->cache_screenMTX);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1ClipMatrix, eCam->cache_gsClipMTX);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1ViewportClipMatrix, eCam->cache_viewportClipMTX);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1CameraPosition,
                          Vector4(eCam->position.x, eCam->position.y, eCam->position.z, 1.0f));
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1InverseClipScreenMatrix, eCam->cache_gsInverseClipAndScreenMTX);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1ModelMatrix, Matrix44());
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1ModelWord, FogVector());
  // The fog colour: each channel scaled by the intensity, kept within a byte
  // (a bright colour at full intensity must not wrap to a dark one).
  if (KyrEngine::FogColorContext* fc = rc->AddFogColorContext(d)) {
    const Config::Fog& fog = WorldConfig().fogConfig;
    fc->fogcol.FCR = FogByte(fog.fogRed, fog.fogIntensity);
    fc->fogcol.FCG = FogByte(fog.fogGreen, fog.fogIntensity);
    fc->fogcol.FCB = FogByte(fog.fogBlue, fog.fogIntensity);
  }
}

// ---- riders and craft ----

void HyWorld::AddRiderLighting() {
  KyrEngine::VifDmaConstructor* d = FrameWriter();
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  const Vector3& s = sunDirection;
  const Matrix44 light(s.x, s.x, s.x, 0.0f, s.y, s.y, s.y, 0.0f, s.z, s.z, s.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  const Matrix44 colour(0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f,
                        1.0f);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1LightMatrix0, light);
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1LightMatrix1, colour);
  AddNormalAlpha(list);
  AddFrameBufferContext(list, KyrEngine::comPck_ZWrite_ON);
  AddTestContext(list, KyrEngine::comPck_ZTE_ON);
}

void HyWorld::SetupDisplayRidersAndCraft(HyGame::HyCamera* camera) {
  if (numberAllPlayers <= 0 || !WorldConfig().worldConfig.drawRiders) return;
  KyrEngine::EssentialCamera* eCam = camera->GetEssentialCamera();
  for (int i = 0; i < numberAllPlayers; ++i)
    if (allPlayers[i] && allPlayers[i]->rider) allPlayers[i]->rider->CheckIsCulled(eCam);
  for (int i = 0; i < numberAllPlayers; ++i) {
    if (!RiderVisible(allPlayers[i])) continue;
    if (allPlayers[i]->craftSwzIndex >= 0) AddMark(rc, kMarkSwz | uint32_t(allPlayers[i]->craftSwzIndex));
    break;
  }
}

void HyWorld::DisplayRidersAndCraft(HyGame::HyCamera* camera) {
  if (presentation.active || !WorldConfig().worldConfig.drawRiders) return;
  int p = 0;
  while (p < numberAllPlayers && !RiderVisible(allPlayers[p])) ++p;
  if (p >= numberAllPlayers) return;
  KyrEngine::EssentialCamera* eCam = camera->GetEssentialCamera();
  KyrEngine::VifDmaConstructor* d = FrameWriter();
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  AddRiderLighting();
  const bool oneHuman = numberHumanPlayers == 1;
  while (p < numberAllPlayers) {
    BasePlayer* player = allPlayers[p];
    AddFlush(rc);
    if (player->riderSwzIndex >= 0) AddMark(rc, kMarkSwz | uint32_t(player->riderSwzIndex));
    // The craft is a plain model: the main program draws it; the one human's
    // rider below takes the skin program.
    const bool skin = !player->IsCpuPlayer() && oneHuman;
    AddProgram(rc, KyrEngine::GetKyrVu1MicroCode());
    // The craft's packets are inline list packets (the per-model uploads).
    if (player->waterCraft) player->waterCraft->Display(rc, list, eCam);
    AddFlush(rc);
    int next = p + 1;
    while (next < numberAllPlayers && !RiderVisible(allPlayers[next])) ++next;
    if (next >= numberAllPlayers)
      AddMark(rc, kMarkEndSwz);
    else if (allPlayers[next]->craftSwzIndex >= 0)
      AddMark(rc, kMarkSwz | uint32_t(allPlayers[next]->craftSwzIndex));
    if (skin) AddProgram(rc, KyrEngine::GetKyrVu1MicroCodeSkin());
    player->rider->Display(rc, d, true);
    p = next;
  }
  AddProgram(rc, KyrEngine::GetKyrVu1MicroCode());
  P::AddDrawContextUpload(d, list, KyrEngine::cVu1ViewportClipMatrix, eCam->cache_viewportClipMTX);
}

void HyWorld::DisplayPresRiders(HyGame::HyCamera* camera) {
  if (!presEnabled || numPresRiders <= 0 || !WorldConfig().worldConfig.drawRiders) return;
  KyrEngine::EssentialCamera* eCam = camera->GetEssentialCamera();
  KyrEngine::VifDmaConstructor* d = FrameWriter();
  AddRiderLighting();
  AddProgram(rc, KyrEngine::GetKyrVu1MicroCodeSkin());
  for (int i = 0; i < numPresRiders && i < cMaxNumberPresRiders; ++i) {
    PresentationRider* r = presRider[i];
    if (!r) continue;
    r->SetupDisplay();
    if (r->CheckIsCulled(eCam)) continue;
    if (r->swzIndex < 0 || r->swzIndex >= cMaxNumberSwzTex || !swzTex[r->swzIndex]) continue;
    rc->AddSwizzle(swzTex[r->swzIndex]);
    P::Add_TEXFLUSH(rc->GetConstructionVDC());
    r->Display(rc, d, false);
  }
  AddMark(rc, kMarkEndSwz);
  AddProgram(rc, KyrEngine::GetKyrVu1MicroCode());
  P::AddDrawContextUpload(d, rc->GetConstructionVDC(), KyrEngine::cVu1ViewportClipMatrix,
                          eCam->cache_viewportClipMTX);
}

// ---- scenery ----

Matrix44 HyWorld::PlacedModelMatrix(const HyGobs::Kmi& k) const {
  Matrix44 m;
  if (k.position[0] != kMotionMarker) {
    m.SetTranslation(Vector3(k.position[0], k.position[1], k.position[2]));
    return m;
  }
  const int number = int(k.position[1]);
  m = Matrix44(motManager.GetMatrix43(number, motionFrame));
  if (int(k.position[2]) != kFloatingMarker) return m;
  Mot* mot = number >= 0 && number < MotManager::kMaxMots ? motManager.Mots[number] : nullptr;
  if (!mot || !water) return m;
  const KyrMath::Vector2 xy(m.m[3][0], m.m[3][1]);
  for (int i = 0; i < water->nGridlets; ++i) {
    float z = 0.0f;
    if (water->gridlets[i] && water->gridlets[i]->HwElevationAt(xy, z)) {
      m.m[3][2] = mot->GetSimpleBouyantZ(z);
      break;
    }
  }
  return m;
}

void HyWorld::DisplayKmis(HyGame::HyCamera* camera) {
  if (!WorldConfig().worldConfig.drawScene) return;
  KyrEngine::EssentialCamera* eCam = camera->GetEssentialCamera();
  KyrEngine::OrderTable* ot = camera->GetFrameOT();
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  AddTestContext(list, KyrEngine::comPck_ZTE_ON);
  AddFrameBufferContext(list, KyrEngine::comPck_ZWrite_OFF);

  // The sky: parallax 100 keeps a model fixed in the world, 0 carries it
  // with the camera.
  for (int i = 0; i < numberSkyKmis && i < cMaxNumberSkyKmis; ++i) {
    if (!drawSkyKmi[i] || !skyKmis[i]) continue;
    KyrEngine::ZModel* model = skyKmis[i]->kmi.get();
    if (!model) continue;
    Matrix44 m;
    m.SetTranslation(SkyOffset(*skyKmis[i], eCam->position));
    P::AddDrawContextModelMatrixUpload(list, m);
    rc->AddModelPackets(*model);
  }

  AddFrameBufferContext(list, KyrEngine::comPck_ZWrite_ON);
  P::AddDrawContextModelMatrixUpload(list, Matrix44());

  for (int i = 0; i < numberKsi && i < cMaxNumberKsi; ++i) {
    KyrEngine::ZScene* scene = ksi[i] ? ksi[i]->ksi.get() : nullptr;
    if (!scene) continue;
    scene->UpdateRegionVisibility(eCam);
    scene->AddScenePackets(rc, ot);
  }

  for (int i = 0; i < numberKmis && i < cMaxNumberKmis; ++i) {
    KyrEngine::ZModel* model = kmis[i] ? kmis[i]->kmi.get() : nullptr;
    if (!model) continue;
    rc->AddMovingCulledModelPackets(model, eCam, PlacedModelMatrix(*kmis[i]), ot);
  }

  if (animObjs) {
    for (int i = 0; i < animObjs->numAnimObjs; ++i) {
      const AnimatedObjects::AnimatedObject& o = animObjs->animObj[i];
      if (!o.drawObject || !o.kmi) continue;
      rc->AddMovingCulledModelPackets(o.kmi, eCam, o.currMtx, ot);
    }
  }
}

Vector3 HyWorld::SkyOffset(const HyGobs::Kmi& sky, const Vector3& cameraPosition) {
  const float k = (100.0f - sky.parallax) * 0.01f;
  return Vector3((cameraPosition.x - sky.position[0]) * k, (cameraPosition.y - sky.position[1]) * k,
                 (cameraPosition.z - sky.position[2]) * k);
}

void HyWorld::DisplayWater(HyGame::HyCamera* camera) {
  // A domain that never got its water file (a failed load) has nothing to
  // draw with.
  if (!WorldConfig().worldConfig.drawWater || !water || !water->rc) return;
  water->SetLightDirection(sunDirection);
  water->lightDirection.w = 1.0f;
  water->Display(camera->GetEssentialCamera());
  SetupDisplayForKyrDraw(camera->GetEssentialCamera());
}

void HyWorld::DisplaySprites(HyGame::HyCamera* camera) {
  if (!WorldConfig().worldConfig.drawScene) return;
  KyrEngine::EssentialCamera* eCam = camera->GetEssentialCamera();
  animatedSpriteManager.Display(eCam->cache_gsClipMTX, eCam->position, rc, FrameWriter(), txManStatic,
                                camera->GetFrameOT());
}

// ---- particles ----

void HyWorld::BeginParticles(const KyrEngine::EssentialCamera* eCam) {
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  AddFrameBufferContext(list, KyrEngine::comPck_ZWrite_OFF);
  AddTestContext(list, KyrEngine::comPck_ZTE_ON);
  AddProgram(rc, KyrEngine::GetKyrVu1MicroCodeParticles());
  rc->AddDoubleBufferedVIFSetup(kVu1Input);
  // The particle GIF tag, the four corners' coordinates and the camera.
  KyrEngine::ZParticleEmitter::AddScreenParameterUpload(
      rc, FrameWriter(), eCam->cache_screenMTX, eCam->cache_gsClipMTX,
      Vector4(eCam->position.x, eCam->position.y, eCam->position.z, 1.0f));
}

void HyWorld::EndParticles() {
  AddProgram(rc, KyrEngine::GetKyrVu1MicroCode());
  rc->AddDoubleBufferedVIFSetup(kVu1Input);
}

void HyWorld::DisplayParticles(HyGame::HyCamera* camera) {
  if (!WorldConfig().particlesConfig.drawParticles) return;
  BeginParticles(camera->GetEssentialCamera());
  const int parity = int(rc->GetFrameIndex() & 1u);
  numberParticlesDrawn = 0;
  for (int i = 0; i < numberParticleEmitters && i < cMaxNumberParticleEmitters; ++i)
    if (particleEmitters[i]) numberParticlesDrawn += particleEmitters[i]->AddPackets(rc, FrameWriter(), parity);
  AddNormalAlpha(rc->GetConstructionVDC());
  if (WorldConfig().particlesConfig.debugParticles && gc) {
    for (int i = 0; i < numberParticleEmitters && i < cMaxNumberParticleEmitters; ++i) {
      ParticleEmitter* e = particleEmitters[i];
      if (!e || !e->startPositionDomain) continue;
      gc->SetColor(KyrEngine::RGBA8{255, 255, 0, 128});
      e->startPositionDomain->DrawEmitter(gc);
      if (e->startVelocityDomain) {
        gc->SetColor(KyrEngine::RGBA8{0, 255, 255, 128});
        e->startVelocityDomain->DrawEmitter(gc, e->startPositionDomain->GetPosition());
      }
    }
  }
  EndParticles();
}

void HyWorld::DisplayCraftSpray(HyGame::HyCamera* camera) {
  if (!WorldConfig().particlesConfig.drawParticles || !WorldConfig().sprayConfig.drawCraftSpray) return;
  BeginParticles(camera->GetEssentialCamera());
  const int parity = int(rc->GetFrameIndex() & 1u);
  numberCraftSprayParticlesDrawn = 0;
  for (int i = 0; i < numberAllPlayers; ++i)
    if (allPlayers[i]) numberCraftSprayParticlesDrawn += allPlayers[i]->craftSpray.Display(rc, FrameWriter(), parity);
  EndParticles();
}

// ---- the front end's view and the HUD's models ----

void HyWorld::DisplayFeWorld(HyGame::HyCamera* camera) {
  if (!camera || !camera->GetEssentialCamera() || !rc || !FrameWriter()) return;
  if (presEnabled) {
    KyrEngine::EssentialCamera* eCam = camera->GetEssentialCamera();
    KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
    AddNormalAlpha(list);
    AddFrameBufferContext(list, KyrEngine::comPck_ZWrite_ON);
    AddTestContext(list, KyrEngine::comPck_ZTE_ON);
    SetupDisplayForKyrDraw(eCam);
    // The craft are plain models (their packets are the main program's),
    // lit as the riders are.
    AddProgram(rc, KyrEngine::GetKyrVu1MicroCode());
    AddRiderLighting();
    if (water) {
      for (int i = 0; i < water->GetNumWaterCraft(); ++i) {
        OndelEngine::WaterCraft* craft = water->GetWaterCraft(i);
        if (!craft) continue;
        const int slot = presentation.GetPlayerVarietyMngr().GetActiveCraftSwzIndex(i);
        if (slot >= 0 && slot < cMaxNumberSwzTex && swzTex[slot]) {
          rc->AddSwizzle(swzTex[slot]);
          P::Add_TEXFLUSH(list);
        }
        craft->Display(rc, list, eCam);
      }
    }
    AddProgram(rc, KyrEngine::GetKyrVu1MicroCode());
  }
  DisplayWorldCore(camera);
}

bool HyWorld::DrawKmiMatrix(short x, short y, float z, unsigned short w, unsigned short h,
                            const KyrMath::Matrix43& transform, const KyrMath::Box2& bounds, Matrix44& out) {
  const float x0 = float(x), y0 = float(y), x1 = float(x) + float(w), y1 = float(y) + float(h);
  const float boundsW = std::max(bounds.mx.x - bounds.mn.x, 0.0f);
  const float boundsH = std::max(bounds.mx.y - bounds.mn.y, 0.0f);
  // A box without width or height has no scale: nothing is drawn.
  if (!(boundsW > 0.0f) || !(boundsH > 0.0f)) return false;
  const float sx = std::max(x1 - x0, 0.0f) / boundsW;
  const float sy = std::max(y1 - y0, 0.0f) / boundsH;
  Matrix44 t;
  t.SetTranslation(Vector3((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z));
  Matrix44 s;
  s.m[0][0] = sx;
  s.m[1][1] = sy;
  out = t * s * Matrix44(transform);
  return true;
}

void HyWorld::DrawKmi(KyrEngine::ZModel* model, short x, short y, float z, unsigned short w, unsigned short h,
                      const KyrMath::Matrix43& transform, const KyrMath::Box2& bounds) {
  if (!model || !gPort || !gPort->kyrRc || !gPort->kyrFrameVDC) return;
  Matrix44 m;
  if (!DrawKmiMatrix(x, y, z, w, h, transform, bounds, m)) return;
  KyrEngine::RenderContext* portRc = gPort->kyrRc;
  P::AddDrawContextUpload(gPort->kyrFrameVDC, portRc->GetConstructionVDC(), KyrEngine::cVu1ModelMatrix, m);
  portRc->AddModelPackets(*model);
}
