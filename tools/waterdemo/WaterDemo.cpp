/*
 * Builds and runs a small water scene in which a wake-making point circles on a square grid of
 * water patches. Build makes the textures and the water file in memory, places them on the
 * caller's heap and wires up the domain, clock, wake and camera; it has to succeed before the
 * other methods are used. Step moves the point, hands its water contacts to the domain and
 * simulates one fixed time step. AimCamera reads the position and heading Step left behind, and
 * Draw shows the domain through that camera. BeginFrame resets one of the two DMA writers the
 * domain was given, picked by the render context's frame parity.
 */
#include "waterdemo/WaterDemo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "common/KyrEngine/Texture/Swizzle.h"
#include "h2owriter/H2oWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "ktiwriter/SwzWriter.h"
#include "toolio/ToolIo.h"

namespace WaterDemo {

using KyrMath::Vector2;
using KyrMath::Vector3;
using namespace OndelEngine;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kFoamFrames = 8;
constexpr float kTopSpeed = 25.0f;  // the point's speed scale is speed / this

// ---- textures ----

// A smooth pseudo-random value of a lattice point (0..1), repeating every
// `period` cells, and its bilinear noise.
float Hash(int x, int y, int period, uint32_t seed) {
  // The second modulo brings negative coordinates into range: with period 4, x = -1 gives -1, then
  // 3, then 3. Without it the pattern would not tile across zero.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Dropping 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
  return float(h >> 8) / float(1u << 24);
}
float Noise(float x, float y, int period, uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  // Smoothstep weights have zero slope at 0 and 1, which hides the lattice lines plain bilinear
  // blending would show; 0.25 becomes 0.156, while 0.5 stays 0.5.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const float a = Hash(x0, y0, period, seed), b = Hash(x0 + 1, y0, period, seed);
  const float c = Hash(x0, y0 + 1, period, seed), d = Hash(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Three octaves, tiling over `size` texels.
float Fractal(float x, float y, int size, uint32_t seed) {
  float v = 0, amp = 0.5f;
  // The octaves use 4, 8 and 16 cells, and each passes its cell count as the period, so x = size
  // meets the same lattice values as x = 0.
  for (int o = 0, cells = 4; o < 3; ++o, cells *= 2, amp *= 0.5f)
    v += amp * Noise(x * float(cells) / float(size), y * float(cells) / float(size), cells, seed + uint32_t(o));
  // The weights 0.5, 0.25 and 0.125 sum to 0.875; dividing by that restores the 0..1 range.
  return v / 0.875f;
}
// Clamps before the cast because converting an out-of-range float to uint8_t is undefined;
// fractions are cut off, not rounded.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// The sea: deep blue-green with soft brighter ripples.
KtiTool::Image SeaImage() {
  KtiTool::Image im;
  im.width = im.height = 64;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const float n = Fractal(float(x), float(y), 64, 11);
      // Exactly two sine periods span the 64 texels, so the ripple still tiles once the tiling
      // noise has bent it.
      const float r = 0.5f + 0.5f * std::sin(2 * kPi * (float(x) / 64 * 2 + n * 1.5f));
      const float v = 0.6f * n + 0.4f * r;
      im.texels.push_back({Byte(12 + 30 * v), Byte(60 + 60 * v), Byte(95 + 70 * v), 255});
    }
  return im;
}

// The sky as the environment map sees it: the zenith in the middle, the
// hazy horizon at the rim, a few clouds.
KtiTool::Image SkyImage() {
  KtiTool::Image im;
  im.width = im.height = 64;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      // 31.5 is the middle of texels 0..63, which keeps the picture symmetric.
      const float dx = (float(x) - 31.5f) / 32, dy = (float(y) - 31.5f) / 32;
      // Corners lie about 1.39 from the middle, so the distance is capped to keep the haze at its
      // rim colour.
      const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      // Noise up to 0.55 gives clear sky. The most cloud possible is 0.45 * 2.2 = 0.99, so the
      // blend below cannot overshoot the cloud colour.
      const float cloud = std::max(0.0f, Fractal(float(x), float(y), 64, 23) - 0.55f) * 2.2f;
      const float haze = r * r;
      const float R = 70 + 130 * haze, G = 120 + 100 * haze, B = 200 + 45 * haze;
      im.texels.push_back({Byte(R + (235 - R) * cloud), Byte(G + (240 - G) * cloud), Byte(B + (245 - B) * cloud), 255});
    }
  return im;
}

// Foam frame k: white streaks whose alpha churns from frame to frame.
KtiTool::Image FoamImage(int k) {
  KtiTool::Image im;
  im.width = im.height = 64;
  // The sampling offsets go once round a circle in kFoamFrames steps, so the last frame leads back
  // into frame 0 without a jump.
  const float t = 2 * kPi * float(k) / kFoamFrames;
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const float a = Fractal(float(x) + 6 * std::cos(t), float(y) + 6 * std::sin(t), 64, 37);
      const float b = Fractal(float(x) - 5 * std::sin(t), float(y) + 5 * std::cos(t), 64, 41);
      // A mix of 0.35 or less is fully transparent and one above about 0.77 fully opaque; the
      // streaks lie between.
      const float v = std::clamp((0.55f * a + 0.45f * b - 0.35f) * 2.4f, 0.0f, 1.0f);
      im.texels.push_back({235, 242, 245, Byte(255 * v)});
    }
  return im;
}

// ---- the water file ----

H2oWriter::WaterDesc WaterDescription() {
  H2oWriter::WaterDesc desc;
  desc.name = "DEMOWATER";
  // The layers below refer to these names by index, so the order matters.
  desc.textures = {"sea", "sky", "foam0"};
  desc.layers.push_back({cTypeBase, 0, {0.02f, 0.01f}, {0.0f, 0.0f}});
  desc.layers.push_back({cTypeEnvmap, 1, {0.0f, 0.0f}, {0.0f, 0.0f}});
  desc.layers.push_back({cTypeFoam, 2, {0.0f, 0.0f}, {0.0f, 0.0f}});
  H2oWriter::PatchDesc proto;
  proto.ripple_type = cRWT_GentleFlat;
  proto.gizmoFromWorld = 1.0f;
  for (auto& row : proto.pw_amplitude)
    for (auto& a : row) a = 40;  // 0.8 m of swell
  proto.pw_M_X = 150;            // crests some 25 m apart, across the circle
  proto.pw_M_Y = -70;
  proto.pw_speed = 4;
  for (auto& row : proto.foam_min)
    for (auto& f : row) f = 0;
  H2oWriter::LayerRefDesc base;
  base.layer = 0;
  base.uvFromWorld = 1.0f / 12;
  for (auto& row : base.uvia)
    for (auto& c : row) c.i = 128, c.a = 128;
  base.mmin = 1;  // bilinear
  H2oWriter::LayerRefDesc env;
  env.layer = 1;
  for (auto& row : env.uvia)
    for (auto& c : row) c.uv = Vector2(120, 125), c.i = 128, c.a = 0.35f;
  env.mmin = 1;
  H2oWriter::LayerRefDesc foam;
  foam.layer = 2;
  foam.uvFromWorld = 1.0f / 6;
  for (auto& row : foam.uvia)
    for (auto& c : row) c.i = 128, c.a = 128;
  foam.mmin = 1;
  proto.layers = {base, env, foam};
  // PathAt takes half of this same product as the circle's centre, so the grid has to keep
  // starting at 0, 0.
  const float side = kPatchSize * kPatchesPerSide;
  H2oWriter::AddPatchGrid(desc, kPatchesPerSide, kPatchesPerSide, 0.0f, 0.0f, side, side,
                          [](float, float) { return 0.0f; }, proto);
  return desc;
}

template <class T>
T* Place(KyrCore::ZStackAllocator* heap, const std::vector<uint8_t>& bytes) {
  // The copy lives on the heap because the files are relocated in place and used long after the
  // source vector is gone.
  auto* p = static_cast<uint8_t*>(heap->zmallocAligned(unsigned(bytes.size()), 6));
  std::memcpy(p, bytes.data(), bytes.size());
  return reinterpret_cast<T*>(p);
}

// The point's place on its circle after t seconds, and its heading.
void PathAt(float t, Vector3* p, Vector2* heading) {
  const float c = kPatchSize * kPatchesPerSide * 0.5f;
  // Arc length over radius gives the angle, so the point covers kSpeed units a second whatever the
  // radius. The heading is the unit tangent, anticlockwise: at angle 0 it is (0, 1).
  const float a = -0.6f + kSpeed * t / kCircleRadius;
  *p = Vector3(c + kCircleRadius * std::cos(a), c + kCircleRadius * std::sin(a), 0.0f);
  *heading = Vector2(-std::sin(a), std::cos(a));
}

}  // namespace

// On failure returns false with the reason in *error; whatever was already placed stays on the
// heap.
bool Scene::Build(KyrEngine::RenderContext* rc_, KyrCore::ZStackAllocator* heap, bool lowRes, std::string* error) {
  using namespace KyrEngine;
  rc = rc_;
  txMan = new (heap->zmallocAligned(sizeof(TextureManager), 4))
      TextureManager(64, rc->GetFreeBlock(), heap, TextureManager::cDefaultHigh8EndAddress);

  // Textures: the sea and the sky in one file.
  KtiTool::KtiWriter kti;
  if (!kti.AddTexture("sea", cTexPSMCT32, SeaImage(), {}, error) ||
      !kti.AddTexture("sky", cTexPSMCT32, SkyImage(), {}, error))
    return false;
  const std::vector<uint8_t> ktiBytes = kti.Build();
  auto* ktiFile = Place<KtiHeader>(heap, ktiBytes);
  // Relocation comes first, as the loader is handed the file in its relocated form.
  if (!ktiFile->Relocate(uint32_t(ktiBytes.size())) || txMan->LoadTextureFile(ktiFile, nullptr, nullptr, false) < 0) {
    *error = "the textures were refused";
    return false;
  }
  // The foam frames: one swizzled set each, all uploaded to the same area.
  auto** frames = static_cast<SwzHeader**>(heap->zmallocAligned(sizeof(SwzHeader*) * kFoamFrames, 4));
  unsigned area = 0;
  for (int k = 0; k < kFoamFrames; ++k) {
    KtiTool::KtiWriter one;
    if (!one.AddTexture("foam" + std::to_string(k), cTexPSMCT32, FoamImage(k), {}, error)) return false;
    KtiTool::SwzWriter swz;
    if (!swz.AddTexture(one.Textures()[0], error)) return false;
    // Allocated once, from frame 0's page count (a GS page is 32 blocks). Later frames reuse the
    // area, which works because they share one size and format.
    if (k == 0) area = txMan->AllocateGsLocalMemory(swz.PagesWritten() * 32, 1);
    if (area == TextureManager::cNoGsMemory) {
      *error = "no GS memory for the foam frames";
      return false;
    }
    frames[k] = txMan->LoadSwizzleFile(Place<void>(heap, swz.Build()), area, nullptr);
    if (!frames[k]) {
      *error = "a foam frame was refused";
      return false;
    }
  }

  // The water file, checked and relocated where it lies.
  std::vector<uint8_t> image;
  if (!H2oWriter::Write(WaterDescription(), &image, error)) return false;
  file = Place<WaterFile>(heap, image);
  char why[160] = {};
  // Validation runs on the raw image, before Inflate changes it in place.
  if (!WaterFile::Validate(file, image.size(), "DEMOWATER.H2O", why, sizeof why)) {
    *error = why;
    return false;
  }
  file->Inflate();

  clock = new (heap->zmallocAligned(sizeof(KyrGame::ZGameTimeManager), 4)) KyrGame::ZGameTimeManager();
  clock->nominalFrameTime = clock->gameFrameTime = kFrameTime;
  water = new (heap->zmallocAligned(2 * sizeof(VifDmaConstructor), 4)) VifDmaConstructor[2];
  for (int k = 0; k < 2; ++k) water[k].SetDMA(heap->zmallocAligned(kWaterWriterBytes, 6), kWaterWriterBytes);
  domain = new (heap->zmallocAligned(sizeof(WaterDomain), 4)) WaterDomain();
  domain->SetupWaterDomain(file, heap, rc, txMan, clock, &water[0], &water[1], frames, kFoamFrames,
                           lowRes ? unsigned(cUseLowResWater) : 0u);
  domain->SetLightDirection(Vector3(-0.4f, 0.3f, -0.85f));
  wake = new (heap->zmallocAligned(sizeof(WakeEmitter), 4)) WakeEmitter(cCraftWakeEmitterRadius);
  // Step later updates source in place and does not register it again.
  source.wake = wake;
  domain->AddWakeSource(&source);

  cam = new (heap->zmallocAligned(sizeof(EssentialCamera), 4))
      EssentialCamera(640.0f, float(rc->GetMaxZBuffer()), 1.0f, 2048.0f, 2048.0f);
  cam->SetRenderDimension(640.0f, 448.0f);
  cam->SetHither(1.0f);
  cam->SetYon(1500.0f);
  // Gives AimCamera a valid position and heading even before the first Step.
  PathAt(0.0f, &position, &heading);
  return true;
}

void Scene::Step() {
  // Time comes from the frame count instead of a running sum, so rounding errors do not build up.
  PathAt(float(frame) * kFrameTime, &position, &heading);
  // The hull key point under the point and the jet point behind it.
  const Vector3 points[2] = {position, Vector3(position.x - 1.6f * heading.x, position.y - 1.6f * heading.y, 0.0f)};
  WakePoint* wp[2] = {&source.hullKey, &source.jet};
  for (int k = 0; k < 2; ++k) {
    float z = 0.0f;
    Vector2 uv(0.0f, 0.0f);
    WaterSurfacePatch* wsp = nullptr;
    // Cleared first so that a miss does not leave last frame's contact standing.
    wp[k]->flags = 0;
    if (domain->FindSurfaceIntersection(Vector3(points[k].x, points[k].y, 10.0f), z, uv, wsp)) {
      wp[k]->world_p = Vector3(points[k].x, points[k].y, z);
      wp[k]->flags = WakePoint::cFoundWater;
      wp[k]->wsp = wsp;
      wp[k]->uv = uv;
    }
  }
  // The point rides the surface under its hull; on a miss it keeps the height 0 set by PathAt.
  if (source.hullKey.flags) position.z = source.hullKey.world_p.z;
  source.speed = kSpeed;
  source.speedScale = kSpeed / kTopSpeed;
  source.forward = Vector3(heading.x, heading.y, 0.0f);
  domain->AddDynamicWaterSimulationRegion(position, cSimulationOuterCullRadiusLow);
  clock->nominalFrameTime = clock->gameFrameTime = kFrameTime;
  domain->Simulate();
  ++frame;
}

void Scene::AimCamera() {
  // The heading turned a quarter clockwise: (0, 1) gives (1, 0), the outer side of the
  // anticlockwise circle.
  const Vector2 side(heading.y, -heading.x);
  // Eye and target heights are fixed, so the view does not bob with the swell.
  const Vector3 eye(position.x - 26.0f * heading.x + 12.0f * side.x, position.y - 26.0f * heading.y + 12.0f * side.y,
                    24.0f);
  const Vector3 at(position.x + 10.0f * heading.x, position.y + 10.0f * heading.y, 0.0f);
  cam->SetShot(eye, at, Vector3(0.0f, 0.0f, 1.0f));
  cam->Update();
}

void Scene::BeginFrame() { water[rc->iFrame & 1].Reset(); }

void Scene::Draw() { domain->Display(cam); }

// One running checksum over the gridlets at lod 0, heights then foam, so their order counts as
// well as their contents. Only the height buffer chosen by SimParity is read.
uint32_t Scene::HeightsAndFoamCrc() const {
  uint32_t crc = 0;
  const int par = domain->SimParity();
  for (int i = 0; i < domain->nGridlets; ++i) {
    const Gridlet* g = domain->gridlets[i];
    if (g->lod != 0) continue;
    crc = ToolIo::Crc32(crc, g->zGrid[par], size_t(g->zFieldSizeBytes));
    crc = ToolIo::Crc32(crc, g->foam, size_t(g->zFieldSizeBytes));
  }
  return crc;
}

}  // namespace WaterDemo
