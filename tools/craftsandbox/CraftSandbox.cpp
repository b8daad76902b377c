/*
 * Makes a small water course in memory, drives craft over it and measures what they do. The water,
 * terrain, solids and hull take one path: a writer turns a description into bytes, these are
 * copied to the caller's heap, checked, and given to the water domain. Build must succeed before
 * anything else is called, since the other methods use the domain and craft it makes. The script
 * sets the controls and steps the course frame by frame, and each step adds to the spray totals
 * and the trajectory CRC.
 */
#include "craftsandbox/CraftSandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/CollisionRegionTree.h"
#include "common/KyrEngine/ZParticle.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "cotwriter/CotWriter.h"
#include "crgwriter/CrgWriter.h"
#include "h2owriter/H2oWriter.h"
#include "hcpwriter/HcpWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "toolio/ToolIo.h"

namespace CraftSandbox {

using KyrMath::Box3;
using KyrMath::Vector2;
using KyrMath::Vector3;
using OndelEngine::WaterCraft;

namespace {

// A copy of an image in the heap (64-byte aligned), where pointers into it
// are console addresses.
void* CopyToHeap(KyrCore::ZStackAllocator* heap, const std::vector<uint8_t>& image) {
  void* mem = heap->zmallocAligned(uint32_t(image.size() + 64), 6);
  std::memcpy(mem, image.data(), image.size());
  return mem;
}

// The floor 3 m down, rising into banks 2 m high over the last 18 m to the
// water's edge and beyond it.
float TerrainHeight(float x, float y) {
  // Distance to the nearest edge, negative outside the water. At e = 10 the height is -3, at e = 0
  // about -0.22 and at e = -8 it is 2, so the ground breaks the surface 0.8 m outside the water.
  const float e = std::min(std::min(x, kWaterSize - x), std::min(y, kWaterSize - y));
  return std::clamp(2.0f - 5.0f * (e + 8.0f) / 18.0f, -3.0f, 2.0f);
}

// Heading (yaw) of a craft's forward axis in plan, radians.
float Yaw(const WaterCraft& c) { return std::atan2(c.orientationMTX.m[0][1], c.orientationMTX.m[0][0]); }

// Takes a difference of two headings to within half a turn: from 3.1 to -3.1 the raw -6.2 becomes
// about 0.08, the step really turned.
float WrapAngle(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a < -3.14159265f) a += 6.2831853f;
  return a;
}

char* Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
char* Format(const char* fmt, ...) {
  // One buffer serves all calls, so a result lasts only until the next; RunScript copies it into a
  // PhaseResult at once. Text past 255 characters is cut off.
  static char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

}  // namespace

bool Course::Build(KyrEngine::RenderContext* renderContext, KyrCore::ZStackAllocator* heap, int cpuCraft,
                   std::string* error, bool drawn) {
  rc = renderContext;
  drawing = drawn;
  nCpu = std::clamp(cpuCraft, 0, 7);
  OndelEngine::RegisterOndelVu0MicroCode();
  OndelEngine::RegisterOndelVu0_SimulateH2O_MicroCode();
  KyrEngine::VU0_MPG_Manager::ForceInvalidate();
  KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

  // Water.
  H2oWriter::WaterDesc wd;
  wd.name = "SANDBOX";
  wd.layers.push_back({});
  H2oWriter::PatchDesc proto;
  H2oWriter::LayerRefDesc ref;
  for (auto& row : ref.uvia)
    for (auto& c : row) c.i = 128.0f, c.a = 128.0f;
  if (drawing) {
    // A rippled blue texture on the base layer.
    txMan = new (heap->zmallocAligned(sizeof(KyrEngine::TextureManager), 4))
        KyrEngine::TextureManager(16, rc->GetFreeBlock(), heap, KyrEngine::TextureManager::cDefaultHigh8EndAddress);
    KtiTool::Image sea;
    sea.width = sea.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x) {
        const float v = 0.5f + 0.25f * std::sin(float(x) * 0.39f) + 0.25f * std::sin(float(x + 2 * y) * 0.2f);
        sea.texels.push_back({uint8_t(20 + 30 * v), uint8_t(70 + 60 * v), uint8_t(110 + 70 * v), 255});
      }
    KtiTool::KtiWriter kti;
    if (!kti.AddTexture("sea", KyrEngine::cTexPSMCT32, sea, {}, error)) return false;
    const std::vector<uint8_t> ktiBytes = kti.Build();
    auto* ktiFile = static_cast<KyrEngine::KtiHeader*>(CopyToHeap(heap, ktiBytes));
    if (!ktiFile->Relocate(uint32_t(ktiBytes.size())) || txMan->LoadTextureFile(ktiFile, nullptr, nullptr, false) < 0) {
      *error = "the water texture was refused";
      return false;
    }
    wd.textures = {"sea"};
    wd.layers[0] = {OndelEngine::cTypeBase, 0, {0.0f, 0.0f}, {0.0f, 0.0f}};
    ref.layer = 0;
    ref.uvFromWorld = 1.0f / 8.0f;
    ref.mmin = 1;
  }
  proto.layers.push_back(ref);
  H2oWriter::AddPatchGrid(wd, 10, 10, 0.0f, 0.0f, kWaterSize, kWaterSize, [](float, float) { return 0.0f; }, proto);
  // The image is written for the address it will lie at: the heap's top rounded up to 64, as
  // CopyToHeap aligns it (0x1010 gives 0x1040). A heap allocation between here and the copy would
  // make the two differ.
  wd.target = (heap->ztos() + 63u) & ~63u;
  // Reused by the four writers in turn, so each image must reach the heap before the next Write.
  std::vector<uint8_t> image;
  if (!H2oWriter::Write(wd, &image, error)) return false;
  void* waterMem = CopyToHeap(heap, image);
  char diag[256] = {};
  if (!OndelEngine::WaterFile::Validate(waterMem, image.size(), "sandbox.h2o", diag, sizeof diag)) {
    *error = diag;
    return false;
  }
  water = static_cast<OndelEngine::WaterFile*>(waterMem);
  water->Inflate();

  // Terrain: 16 m cells, 4 samples a side, under all the water and its banks.
  CotWriter::CotDesc td;
  td.cellSize = 16.0f;
  td.maxDiv = 4;
  td.heightUnit = 0.05f;
  // 15 cells of 16 m run from -16 to 224 on both axes, so the grid goes at least 16 m past the
  // water, beyond the 8 m at which the banks level off.
  td.origin = Vector3(-16.0f, -16.0f, -4.0f);
  td.nX = td.nY = 15;
  CotWriter::CellDesc cell;
  cell.nDiv = 4;
  cell.friction = 0.6f;
  cell.COR = 0.2f;
  cell.material = cMaterialDirt;
  CotWriter::AddCells(&td, 0, 0, td.nX, td.nY, cell, TerrainHeight);
  if (!CotWriter::Write(td, &image, error)) return false;
  void* gridMem = CopyToHeap(heap, image);
  if (!AACollisionGridSet::Validate(gridMem, image.size(), "sandbox.cot", diag, sizeof diag)) {
    *error = diag;
    return false;
  }
  auto* grid = static_cast<AACollisionGridSet*>(gridMem);
  grid->Inflate();
  auto** grids = static_cast<const AACollisionGridSet**>(heap->zmallocAligned(sizeof(void*) * 2, 4));
  grids[0] = grid;

  // Regions: a wall, a buoy, a post and a ramp.
  CrgWriter::CrgDesc rd;
  auto add = [&rd](int shape, const Box3& box, float friction, float cor, int material) {
    CrgWriter::RegionDesc r;
    r.params = CrgWriter::Params(shape, 0, CrgWriter::BoxFrame(box), friction, cor, material, 0.5f);
    rd.regions.push_back(r);
  };
  // The solids stay clear of the CPU craft's circle, 40 m round (100, 100): the wall is 50 m from
  // that centre, the buoy's middle about 44.7, the post's about 36, and the ramp lies within 21.
  add(kCollisionCube, Box3(150.0f, 60.0f, -3.0f, 152.0f, 140.0f, 3.0f), 0.2f, 0.3f, cMaterialStone);
  add(kCollisionSphere, Box3(59.0f, 119.0f, -1.0f, 61.0f, 121.0f, 1.0f), 0.3f, 0.6f, cMaterialPlastic);
  add(kCollisionCylinder, Box3(79.7f, 129.7f, -3.0f, 80.3f, 130.3f, 3.0f), 0.4f, 0.4f, cMaterialWood);
  {
    // 15 m long, 10 m wide, rising 4 m from 0.6 m under the water; the
    // mesh in centimetres.
    CrgWriter::RegionDesc r;
    r.params = CrgWriter::Params(kCollisionMesh, 0, CrgWriter::ScaleFrame(0.01f, Vector3(80.0f, 95.0f, -0.6f)), 0.1f,
                                 0.1f, cMaterialWood, 0.5f);
    r.verts = {{0, 0, 0}, {0, 1000, 0}, {1500, 0, 400}, {1500, 1000, 400}, {1500, 0, 0}, {1500, 1000, 0}};
    // The first two triangles are the slope, the last two the upright face under the lip; sides
    // and underside are open. Their corners run so that the normals point out of the ramp, up and
    // toward +x. Scaled and moved, the lip lies at x = 95, 3.4 m above the water.
    r.faces = {{0, 2, 3}, {0, 3, 1}, {2, 4, 5}, {2, 5, 3}};
    rd.regions.push_back(r);
  }
  if (!CrgWriter::Write(rd, &image, error)) return false;
  void* regionMem = CopyToHeap(heap, image);
  CollisionRegionList regions;
  if (!CollisionRegionFile::Load(regionMem, image.size(), "sandbox.crg", heap, regions, diag, sizeof diag)) {
    *error = diag;
    return false;
  }

  // The domain.
  clock.Reset(kFps);
  domain = new (heap->zmallocAligned(sizeof(OndelEngine::WaterDomain), 4)) OndelEngine::WaterDomain();
  if (drawing) {
    constexpr uint32_t kWaterWriterBytes = 0x100000;
    waterWriters = new (heap->zmallocAligned(2 * sizeof(KyrEngine::VifDmaConstructor), 4))
        KyrEngine::VifDmaConstructor[2];
    for (int k = 0; k < 2; ++k) waterWriters[k].SetDMA(heap->zmallocAligned(kWaterWriterBytes, 6), kWaterWriterBytes);
    domain->SetupWaterDomain(water, heap, rc, txMan, &clock, &waterWriters[0], &waterWriters[1], nullptr, 0, 0);
    domain->SetLightDirection(Vector3(-0.4f, 0.3f, -0.85f));
    cam = new (heap->zmallocAligned(sizeof(KyrEngine::EssentialCamera), 4))
        KyrEngine::EssentialCamera(640.0f, float(rc->GetMaxZBuffer()), 1.0f, 2048.0f, 2048.0f);
    cam->SetRenderDimension(640.0f, 448.0f);
    cam->SetHither(1.0f);
    cam->SetYon(1500.0f);
  } else {
    // No texture manager, water writers or camera exist on this path, so AimCamera, BeginFrame and
    // Draw must not be called on a course built without drawing.
    domain->waterFile = water;
    domain->rc = rc;
    domain->gameTimeMan = &clock;
    domain->SetupGridletPools(heap, 0);
  }
  domain->ResetWater();
  domain->SetCollisionGrids(grids, 1);
  domain->SetStaticCollisionRegions(
      CollisionRegionNode::CreateCollisionRegionTree(regions.solids, regions.nSolids, 100.0f, heap));

  // The craft: a 12-point hull (a ring round the deck, one under the keel).
  HcpWriter::HullDesc hd;
  hd.AddRing(8, 1.5f, 0.55f, 0.2f);
  hd.AddRing(4, 1.2f, 0.3f, -0.3f);
  if (!HcpWriter::Write(hd, &image, error)) return false;
  void* hullMem = CopyToHeap(heap, image);
  if (!OndelEngine::ContactPointArray::Validate(hullMem, image.size(), "sandbox.hcp", diag, sizeof diag)) {
    *error = diag;
    return false;
  }
  auto* hull = static_cast<OndelEngine::ContactPointArray*>(hullMem);
  std::memset(&model, 0, sizeof model);
  model.boundingBox = Box3(-1.5f, -0.55f, -0.35f, 1.5f, 0.55f, 0.75f);

  human = domain->AddCraft(&model, hull, heap, false);
  Place(Vector3(40.0f, 40.0f, 0.2f), 0.0f);
  for (int i = 0; i < nCpu; ++i) {
    cpu[i] = domain->AddCraft(&model, hull, heap, true);
    // With four craft, number 1 gets a = 90 degrees, stands at (100, 140) and faces -x. The added
    // quarter turn points each craft along the circle toward growing angles, the way SetCpuPaths
    // leads it.
    const float a = 6.2831853f * float(i) / float(std::max(nCpu, 1));
    cpu[i]->SetPosition(Vector3(kCircleX + kCircleRadius * std::cos(a), kCircleY + kCircleRadius * std::sin(a), 0.0f));
    cpu[i]->SetOrient(KyrMath::Quaternion(Vector3(0.0f, 0.0f, 1.0f), a + 1.5707964f));
  }

  // The human craft's spray, with emitters that start nothing (no particle
  // groups): the sandbox measures the spray, it does not draw it.
  auto lines = [heap]() {
    return new (heap->zmallocAligned(sizeof(KyrEngine::ZPDTandemLines), 4))
        KyrEngine::ZPDTandemLines(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0));
  };
  auto emitter = [heap](KyrEngine::ZParticleDomain* d) {
    return new (heap->zmallocAligned(sizeof(KyrEngine::ZCraftPEmitter), 4))
        KyrEngine::ZCraftPEmitter(d, Box3(-1, -1, -1, 1, 1, 1));
  };
  spray.craftSprayEmitter = emitter(lines());
  spray.turboSprayEmitter = emitter(lines());
  spray.craftJetEmitter = emitter(new (heap->zmallocAligned(sizeof(KyrEngine::ZPDSphereShell), 4))
                                      KyrEngine::ZPDSphereShell(Vector3(0, 0, 0), 0.0f, 0.1f, true));
  spray.Init(human, &sprayConfig, 60.0f / float(kFps));
  return true;
}

// Replaces speed and spin, so the last phase's motion does not carry over. Controls and trick
// state are not touched; each phase sets its own.
void Course::Place(const Vector3& p, float v) {
  human->SetPosition(p);
  human->SetOrient(KyrMath::Quaternion());
  human->SetLinearVelocity(Vector3(v, 0.0f, 0.0f));
  human->SetAngularVelocity(Vector3(0.0f, 0.0f, 1.0f), 0.0f);
}

void Course::SetCpuPaths() {
  // The CPU craft run round the circle, each led by 20 points 0.1 s apart.
  constexpr float kDt = 0.1f;
  for (int i = 0; i < nCpu; ++i) {
    WaterCraft* c = cpu[i];
    // Only the craft's angle counts, so one pushed off the circle is led back to it. Each point is
    // 12 / 40 * 0.1 = 0.03 radians, or 1.2 m, past the one before: the first lies 1.2 m ahead, the
    // last 24 m. As this is redone each frame, the path stays ahead of the craft.
    const float a0 = std::atan2(c->position.y - kCircleY, c->position.x - kCircleX);
    Vector2 path[20];
    for (int k = 0; k < 20; ++k) {
      const float a = a0 + kCpuSpeed / kCircleRadius * kDt * float(k + 1);
      path[k] = Vector2(kCircleX + kCircleRadius * std::cos(a), kCircleY + kCircleRadius * std::sin(a));
    }
    c->SetCpuTargetPath(path, 20, kDt);
  }
}

void Course::StepCraftOnly() {
  SetCpuPaths();
  const float dtF = clock.gameFrameTime * OndelEngine::kCraftStepTimeScale;
  const int n = domain->nWaterCraft;
  for (int i = 0; i < n; ++i) domain->waterCraft[i]->FindSurroundingWater();
  for (int i = 0; i < n; ++i) domain->waterCraft[i]->PreSimulatePhysics(dtF);
  // The human craft takes eight steps of dtF / 8 and a CPU craft four of dtF / 4, on even passes,
  // so both cover exactly dtF. A different pass count needs both factors changed.
  for (int s = 0; s < 8; ++s) {
    for (int i = 0; i < n; ++i) {
      WaterCraft* craft = domain->waterCraft[i];
      if (!craft->IsCpuCraft())
        craft->StepPhysics(dtF * 0.125f);
      else if ((s & 1) == 0)
        craft->StepCpuPhysics(dtF * 0.25f);
    }
  }
  for (int i = 0; i < n; ++i) domain->waterCraft[i]->PostSimulatePhysics(dtF);
  rc->iFrame += 1;
  ++frame;
}

void Course::Step() {
  SetCpuPaths();
  domain->Simulate();
  if (!drawing) rc->iFrame += 1;
  ++frame;
  spray.SetTurboRate(0.0f);
  spray.Process(frame, frame & 1, nullptr, 0);
  float rate = 0.0f;
  for (const auto& s : spray.sprays) rate += s.sprayRate;
  if (rate > 0.0f) ++sprayFrames;
  sprayPeak = std::max(sprayPeak, rate);
  // Index -1 stands for the human craft. The CRC depends on this order, the number of craft and
  // the raw bytes, so only runs with the same number of CPU craft compare.
  for (int i = -1; i < nCpu; ++i) {
    const WaterCraft* c = i < 0 ? human : cpu[i];
    crc = ToolIo::Crc32(crc, &c->position, sizeof c->position);
    crc = ToolIo::Crc32(crc, &c->orientation, sizeof c->orientation);
  }
  if (onFrame) onFrame();
}

void Course::AimCamera() {
  Vector2 h(human->orientationMTX.m[0][0], human->orientationMTX.m[0][1]);
  // When the craft points almost straight up or down, its heading in plan is too short to
  // normalise well, so +x is used.
  h = h.Mag() > 0.01f ? h.Normalized() : Vector2(1.0f, 0.0f);
  const Vector3 p = human->position;
  cam->SetShot(Vector3(p.x - 14.0f * h.x, p.y - 14.0f * h.y, 6.0f), Vector3(p.x + 6.0f * h.x, p.y + 6.0f * h.y, 0.0f),
               Vector3(0.0f, 0.0f, 1.0f));
  cam->Update();
}

void Course::BeginFrame() { waterWriters[rc->iFrame & 1].Reset(); }

void Course::Draw(KyrEngine::ZGC* gc, KyrEngine::VifDmaConstructor* d) {
  domain->Display(cam);
  gc->SetupForFrame(cam->GetMatrix(), cam->GetClipMatrix(), d);
  gc->Begin(KyrEngine::ImmediateGC::cLINES);
  for (int i = -1; i < nCpu; ++i) {
    const WaterCraft* c = i < 0 ? human : cpu[i];
    gc->SetColor(i < 0 ? KyrEngine::RGBA8{255, 200, 40, 255} : KyrEngine::RGBA8{220, 60, 50, 255});
    for (int e = 0; e < c->nContactEdge; ++e) {
      const OndelEngine::ContactEdge& edge = c->contactEdge[e];
      gc->Vertex(c->position + c->orientationMTX * c->contact[edge.ic0].p);
      gc->Vertex(c->position + c->orientationMTX * c->contact[edge.ic1].p);
    }
  }
  // The spray: each spraying section's two ends thrown along their spray
  // velocities.
  gc->SetColor(KyrEngine::RGBA8{240, 248, 255, 255});
  for (const auto& s : spray.sprays) {
    if (s.sprayRate <= 0.0f) continue;
    for (const OndelEngine::CraftSprayCP* e : {&s.cpLeading, &s.cpTrailing}) {
      gc->Vertex(e->curr_pos);
      gc->Vertex(e->curr_pos + e->curr_vel * 0.15f);
    }
  }
  gc->End();
}

// One run of 18 seconds, 540 frames, whose order matters: the throttle starts from rest, the turn
// from the throttle's speed, and the landing judges what the ramp phase left. The CRC and spray
// counters are not cleared, so a second call would add to them.
std::vector<PhaseResult> Course::RunScript() {
  std::vector<PhaseResult> out;
  WaterCraft& c = *human;
  auto frames = [this](int n, auto&& each) {
    for (int i = 0; i < n; ++i) {
      // Runs before the step, so it sets the controls for the coming frame but reads the state the
      // last one left; it does not see the result of the final step.
      each(i);
      Step();
    }
  };

  // 1. Three seconds at rest.
  Place(Vector3(40.0f, 40.0f, 0.2f), 0.0f);
  c.SetControllerData(0.0f, 0.0f, 0.0f);
  frames(3 * kFps, [](int) {});
  {
    const bool ok = c.speed < 0.3f && c.position.z > -0.3f && c.position.z < 0.2f;
    out.push_back({"rest", Format("rest height %.3f, key point %.3f over the water, speed %.3f", c.position.z,
                                  c.pf_hkp_WaterRelativeZ, c.speed),
                   ok});
  }

  // 2. Full throttle along the lane.
  float top = 0.0f;
  frames(5 * kFps, [&](int) {
    c.SetControllerData(1.0f, 0.0f, 0.0f);
    top = std::max(top, c.speed);
  });
  out.push_back({"throttle", Format("top speed %.2f m/s", top), top > 15.0f});

  // 3. A full-lock turn at full throttle.
  float turned = 0.0f, yaw = Yaw(c);
  frames(3 * kFps, [&](int) {
    c.SetControllerData(1.0f, -1.0f, 0.0f);
    const float y = Yaw(c);
    // Adds wrapped steps, since the yaw itself jumps at half a turn: 200 degrees then counts as
    // 200, not -160. The mark is a quarter turn either way.
    turned += WrapAngle(y - yaw);
    yaw = y;
  });
  out.push_back({"turn", Format("turned %.1f degrees in 3 s", turned * 57.29578f), std::fabs(turned) > 1.5707964f});

  // 4. Into the wall.
  Place(Vector3(140.0f, 100.0f, 0.1f), 15.0f);
  // The craft starts 10 m short of the face at x = 150. It must touch stone, be jolted by over 2
  // m/s and keep its centre before the face, so both passing through and stopping short are a
  // miss.
  float impulse = 0.0f, furthest = 0.0f;
  bool stone = false;
  frames(2 * kFps, [&](int) {
    c.SetControllerData(1.0f, 0.0f, 0.0f);
    impulse = std::max(impulse, c.GetMaxFrameImpulseLinearVelocityMag());
    stone = stone || c.CollisionType(cMaterialStone);
    furthest = std::max(furthest, c.position.x);
  });
  out.push_back({"wall", Format("largest impulse %.2f m/s, nearest approach x %.2f", impulse, furthest),
                 stone && impulse > 2.0f && furthest < 150.0f});

  // 5. Over the ramp with a roll: the roll starts once the craft may trick
  // and goes on (cats-feet damping off) until it has turned all the way.
  Place(Vector3(60.0f, 100.0f, 0.1f), 28.0f);
  float peak = 0.0f, roll = 0.0f;
  // The start is 20 m before the ramp's foot and level with the middle of its width. The two flags
  // allow one roll only: once rolled is set, no other begins.
  bool rolling = false, rolled = false;
  int airFrames = 0, touchdown = -1;
  float touchdownVz = 0.0f;
  bool airborne = false;
  frames(4 * kFps, [&](int i) {
    c.SetControllerData(1.0f, 0.0f, 0.0f);
    if (!rolling && !rolled && c.CanInitiateAirTrick()) {
      rolling = true;
      c.SetCatsFeetState(false);
      c.SetRollTrickState(1.0f);
    }
    if (rolling) {
      roll = c.Get_RPY_Accumulator().x;
      // 6 radians is 344 degrees, just short of a full turn. Water contact also ends the roll, and
      // roll keeps its last reading, which must pass 270 degrees. If no trick was ever allowed it
      // stays 0 and the phase misses.
      if (std::fabs(roll) > 6.0f || c.IsCraftTouchingWater()) {
        rolling = false;
        rolled = true;
        c.SetRollTrickState(0.0f);
        c.SetCatsFeetState(true);
      }
    }
    if (c.air_Z > 0.0f) ++airFrames;
    if (c.air_Z > 1.0f) airborne = true;
    // A touchdown counts only once the craft has been over 1 m up, so contact with the water
    // before the ramp is not taken for one. Only the first is kept; -1 means there was none, and
    // the landing then misses.
    if (airborne && touchdown < 0 && c.IsCraftTouchingWater()) {
      touchdown = i;
      touchdownVz = c.linearVelocity.z;
    }
    peak = std::max(peak, c.air_Z);
  });
  out.push_back({"ramp", Format("peak air_Z %.2f m, %d frames in the air", peak, airFrames), peak > 1.0f});
  out.push_back({"roll", Format("rolled %.1f degrees", roll * 57.29578f), std::fabs(roll) > 4.712389f});

  // 6. The landing: back on the water, and upright a second later.
  frames(kFps, [&](int) { c.SetControllerData(0.0f, 0.0f, 0.0f); });
  // Falling gives a negative z velocity, so the sign is turned for the text. A cosine over 0.7
  // means within about 45 degrees of upright.
  out.push_back({"landing",
                 Format("touched down %d frames into the ramp phase at %.2f m/s down, roll cosine %.2f a second later",
                        touchdown, -touchdownVz, c.rollAngle.x),
                 touchdown >= 0 && c.IsCraftTouchingWater() && c.rollAngle.x > 0.7f});

  // 7. The spray seen on the way.
  out.push_back({"spray", Format("hull spray in %d of %d frames, peak rate %.1f", sprayFrames, frame, sprayPeak),
                 sprayFrames > 0 && sprayPeak > 0.0f});
  return out;
}

}  // namespace CraftSandbox
