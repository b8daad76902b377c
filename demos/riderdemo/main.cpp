// riderdemo: a rider on a generated craft over the craft sandbox's course
// (its water, terrain banks and ramp), moved by a motion script, with the
// race library's chase camera following.
//
// The script (kScript below) reads as the run goes: straight ahead, a
// full-lock turn, lined up for the ramp, the jump with the trick chord
// (L1 + R1) held into a hard landing that throws the rider off, the rider
// in the water, back on the craft, and riding on. The craft is the
// sandbox's physics craft under the script's throttle and steering; the
// rider is the generated jointed figure, posed from the figure's clips and
// placed on the deck by the rider's state: riding, leaning into turns (by
// the craft's centripetal acceleration), tricking in the air, thrown off,
// in the water, climbing back.
//
// Options: --log prints each of the rider's state changes with its frame;
// the rest are the host console's (--headless, --frames, --screenshot ...).
// The run is 30 game frames a second, two video frames each. At the end
// (or when --frames ends the run) the program prints the CRC of
// the craft's and the rider's placements; the run is the same every time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "animwriter/Figure.h"
#include "common/Animation/AnimLib/AnimStack.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZGC.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZBaseGuy.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "craftsandbox/CraftSandbox.h"
#include "demokit/DemoKit.h"
#include "game/race/RaceGameplay.h"
#include "kmic/KmiCompiler.h"
#include "platform/host/video/Video.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;
using KyrMath::Matrix43;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
constexpr float kGravity = 9.8f;
constexpr float kFrameTime = 1.0f / float(CraftSandbox::kFps);
constexpr float kFigureScale = 0.1f;  // the figure is 18 units tall
const Vector3 kUp(0.0f, 0.0f, 1.0f);
const Vector3 kLight(-0.4f, 0.3f, -0.85f);

// ---------------------------------------------------------------------------
// The motion script.

struct ScriptLine {
  const char* what;
  int frames;
  float throttle, steer;
  bool chord;          // L1 + R1 held
  bool place;          // put the craft at `at` heading +x at `speed` first
  Vector3 at{0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
};

const ScriptLine kScript[] = {
    {"start", 1, 0.0f, 0.0f, false, true, Vector3(30.0f, 40.0f, 0.1f), 0.0f},
    {"straight", 75, 1.0f, 0.0f, false, false},
    {"turn", 60, 1.0f, -1.0f, false, false},
    {"straight", 20, 1.0f, 0.0f, false, false},
    {"line up for the ramp", 1, 1.0f, 0.0f, false, true, Vector3(45.0f, 100.0f, 0.1f), 26.0f},
    {"jump with the chord held", 100, 1.0f, 0.0f, true, false},
    {"coast", 70, 0.0f, 0.0f, false, false},
    {"ride on", 75, 1.0f, 0.4f, false, false},
};

int ScriptFrames() {
  int n = 0;
  for (const ScriptLine& l : kScript) n += l.frames;
  return n;
}

// ---------------------------------------------------------------------------
// Placement helpers.

Vector3 Rotate(const Vector3& v, const Vector3& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return v * c + (axis % v) * s + axis * ((axis * v) * (1.0f - c));
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

// The figure's model matrix, scaled to a person's height: it faces `face`
// with its head toward `up`, its feet at `at`.
Matrix43 FigureFrame(const Vector3& at, Vector3 face, Vector3 up) {
  up.Normalize();
  face = face - up * (face * up);
  face.Normalize();
  Matrix43 m;
  const Vector3 x = -(face % up), y = -face;
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = x[c] * kFigureScale;
    m.m[1][c] = y[c] * kFigureScale;
    m.m[2][c] = up[c] * kFigureScale;
    m.m[3][c] = at[c];
  }
  return m;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// ---------------------------------------------------------------------------
// The rider.

enum class RiderState { kRiding, kLeaning, kTrick, kThrown, kInWater, kClimbing };

const char* Name(RiderState s) {
  switch (s) {
    case RiderState::kRiding: return "riding";
    case RiderState::kLeaning: return "leaning";
    case RiderState::kTrick: return "trick";
    case RiderState::kThrown: return "thrown off";
    case RiderState::kInWater: return "in the water";
    case RiderState::kClimbing: return "climbing back";
  }
  return "?";
}

struct Rider {
  RiderState state = RiderState::kRiding;
  float lean = 0.0f;   // radians, positive to the craft's left
  float yaw = 0.0f;    // the craft's heading last frame
  int stateFrames = 0;
  float trick = 0.0f;  // 0..1 into the trick pose
  Vector3 pos{0.0f, 0.0f, 0.0f}, vel{0.0f, 0.0f, 0.0f};  // off the craft
  Vector3 face{1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
  Vector3 climbFromPos{0.0f, 0.0f, 0.0f}, climbFromFace{1.0f, 0.0f, 0.0f}, climbFromUp{0.0f, 0.0f, 1.0f};
  float spin = 0.0f;
  bool log = false;
  int frame = 0;

  void Enter(RiderState s, const char* why) {
    if (log) std::printf("frame %4d  rider %s -> %s%s%s\n", frame, Name(state), Name(s), why ? "  " : "", why ? why : "");
    state = s;
    stateFrames = 0;
  }

  // The deck: where the rider stands on the craft, and the craft's axes.
  static void Deck(const OndelEngine::WaterCraft& c, Vector3* at, Vector3* forward, Vector3* up) {
    const KyrMath::Matrix33& o = c.orientationMTX;
    *forward = Vector3(o.m[0][0], o.m[0][1], o.m[0][2]);
    *up = Vector3(o.m[2][0], o.m[2][1], o.m[2][2]);
    *at = c.position + *up * 0.3f - *forward * 0.35f;
  }

  void Step(const OndelEngine::WaterCraft& c, bool chord, float waterZ) {
    ++stateFrames;
    Vector3 deck, forward, craftUp;
    Deck(c, &deck, &forward, &craftUp);
    const float heading = std::atan2(forward.y, forward.x);
    float yawRate = heading - yaw;
    if (yawRate > kPi) yawRate -= 2.0f * kPi;
    if (yawRate < -kPi) yawRate += 2.0f * kPi;
    yawRate /= kFrameTime;
    yaw = heading;
    const float speed = std::sqrt(c.linearVelocity.x * c.linearVelocity.x + c.linearVelocity.y * c.linearVelocity.y);
    // Into the turn as far as the centripetal pull asks, at most 35 degrees.
    const float leanTarget = std::clamp(std::atan(speed * yawRate / kGravity), -35.0f * kDeg, 35.0f * kDeg);

    switch (state) {
      case RiderState::kRiding:
      case RiderState::kLeaning:
        lean += 0.2f * (leanTarget - lean);
        if (chord && c.air_Z > 1.0f) {
          Enter(RiderState::kTrick, "chord held in the air");
          trick = 0.0f;
        } else if (state == RiderState::kRiding && std::fabs(lean) > 10.0f * kDeg) {
          Enter(RiderState::kLeaning, nullptr);
        } else if (state == RiderState::kLeaning && std::fabs(lean) < 6.0f * kDeg) {
          Enter(RiderState::kRiding, nullptr);
        }
        break;
      case RiderState::kTrick:
        lean *= 0.8f;
        trick = std::min(1.0f, trick + 0.08f);
        if (c.air_Z <= 0.3f) {
          char why[64];
          std::snprintf(why, sizeof why, "%s at %.1f m/s down", chord ? "landed mid-trick" : "hard landing",
                        -c.linearVelocity.z);
          if (chord || c.linearVelocity.z < -6.0f) {
            pos = deck + craftUp * 0.6f;
            // Over the bars: on ahead of the craft, which coasts on after.
            vel = Vector3(c.linearVelocity.x, c.linearVelocity.y, 0.0f) * 1.8f + (craftUp % forward) * 4.0f +
                  Vector3(0.0f, 0.0f, 4.5f);
            face = forward;
            up = craftUp;
            spin = 0.0f;
            Enter(RiderState::kThrown, why);
          } else {
            Enter(RiderState::kRiding, "landed");
          }
        } else if (!chord) {
          trick = std::max(0.0f, trick - 0.16f);
        }
        break;
      case RiderState::kThrown:
        vel.z -= kGravity * kFrameTime;
        pos += vel * kFrameTime;
        spin += 7.0f * kFrameTime;
        if (pos.z <= waterZ + 0.1f && vel.z < 0.0f) {
          pos.z = waterZ + 0.1f;
          Enter(RiderState::kInWater, nullptr);
        }
        break;
      case RiderState::kInWater:
        // Sliding to a stop; back on as the coasting craft comes up to it,
        // or after three seconds.
        pos += Vector3(vel.x, vel.y, 0.0f) * (kFrameTime * std::pow(0.85f, float(stateFrames)));
        pos.z = waterZ + 0.1f;
        if (stateFrames >= 20 && ((pos - deck) * forward < 5.0f || stateFrames >= 90)) {
          climbFromPos = pos;
          climbFromFace = kUp;
          climbFromUp = -Vector3(vel.x, vel.y, 0.0f).Normalized();
          Enter(RiderState::kClimbing, nullptr);
        }
        break;
      case RiderState::kClimbing:
        if (stateFrames >= 30) Enter(RiderState::kRiding, "back on");
        break;
    }
  }

  // The figure's model matrix and the clip blend for this frame.
  Matrix43 Place(const OndelEngine::WaterCraft& c, Ani* squat, Ani* walk, Ani* wave, int n, AnimStack& stack,
                 AnimStackElement** pose) const {
    Vector3 deck, forward, craftUp;
    Deck(c, &deck, &forward, &craftUp);
    const Vector3 right = forward % craftUp;
    stack.Init();
    const float crouch = 0.55f;
    Matrix43 m;
    switch (state) {
      case RiderState::kRiding:
      case RiderState::kLeaning: {
        *pose = stack.PushFramePair(squat, crouch, -1, -1);
        m = FigureFrame(deck, forward, Rotate(craftUp, forward, -lean));
        break;
      }
      case RiderState::kTrick: {
        // Swung out over the side, arms waving: the figure lifted off the
        // deck and rolled out to the craft's left, tipped a little forward.
        stack.PushFramePair(squat, crouch * (1.0f - trick), -1, -1);
        stack.PushFramePair(wave, std::fmod(float(n) / 12.0f, 1.0f), -1, -1);
        *pose = stack.Interpolate(1.0f - trick);
        const Vector3 up = Rotate(Rotate(craftUp, forward, -80.0f * kDeg * trick), right, -15.0f * kDeg * trick);
        m = FigureFrame(deck + craftUp * (0.6f * trick), forward, up);
        break;
      }
      case RiderState::kThrown: {
        *pose = stack.PushFramePair(walk, std::fmod(float(n) / 8.0f, 1.0f), -1, -1);
        const Vector3 r = (face % up).Normalized();
        m = FigureFrame(pos, Rotate(face, r, -spin), Rotate(up, r, -spin));
        break;
      }
      case RiderState::kInWater: {
        *pose = stack.PushFramePair(squat, 0.0f, -1, -1);
        m = FigureFrame(pos, kUp, -Vector3(vel.x, vel.y, 0.0f).Normalized());
        break;
      }
      case RiderState::kClimbing: {
        const float t = std::min(1.0f, float(stateFrames) / 30.0f);
        *pose = stack.PushFramePair(squat, crouch * t, -1, -1);
        m = FigureFrame(Lerp(climbFromPos, deck, t), Lerp(climbFromFace, forward, t), Lerp(climbFromUp, craftUp, t));
        break;
      }
    }
    return m;
  }
};

// ---------------------------------------------------------------------------
// Models.

// A sit-down craft along +x: the hull with its deck 0.3 above the craft's
// origin, a seat and the steering column with its bars.
Kmic::Mesh CraftMesh() {
  Kmic::Mesh hull = Kmic::Hull("craft", 3.0f, 1.1f, 0.6f, {200, 40, 40, 255}, "");
  for (Kmic::Vertex& v : hull.vertices) {
    v.pos = Vector3(v.pos.y - 1.5f, -v.pos.x, v.pos.z + 0.3f);
    v.normal = Vector3(v.normal.y, -v.normal.x, v.normal.z);
  }
  hull.Append(Kmic::Box("seat", Vector3(-0.9f, -0.22f, 0.3f), Vector3(0.1f, 0.22f, 0.5f), {40, 40, 50, 255}, ""));
  hull.Append(Kmic::Box("column", Vector3(0.35f, -0.12f, 0.3f), Vector3(0.6f, 0.12f, 0.85f), {230, 230, 230, 255}, ""));
  hull.Append(Kmic::Box("bars", Vector3(0.42f, -0.42f, 0.82f), Vector3(0.5f, 0.42f, 0.9f), {30, 30, 30, 255}, ""));
  return hull;
}

void* Place(KyrCore::ZAllocator* heap, const std::vector<uint8_t>& bytes) {
  void* p = heap->zmallocAligned(unsigned(bytes.size()), 6);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

template <class T, class... A>
T* New(KyrCore::ZAllocator* heap, A&&... args) {
  return new (heap->zmallocAligned(sizeof(T), 4)) T(std::forward<A>(args)...);
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "riderdemo: %s\n", what.c_str());
  return 1;
}

struct Run {
  CraftSandbox::Course course;
  HyGame::HyCamera camera;
  Rider rider;
  uint32_t crc = 0;
  int frame = 0;
};
Run* g_run = nullptr;

void PrintCrc() {
  std::printf("placement crc32 %08x after %d frames\n", g_run->crc, g_run->frame);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  AnimTool::FigureFiles figureFiles;
  std::string error;
  if (!AnimTool::BuildFigureFiles(0, &figureFiles, &error)) return Fail(error);
  Kmic::Options craftOptions;
  craftOptions.light = true;
  craftOptions.lightDir = kLight;
  std::vector<uint8_t> craftKmi;
  if (!Kmic::Compile(CraftMesh(), craftOptions, &craftKmi, &error)) return Fail(error);

  DemoKit::Demo demo;
  const DemoKit::Setup setup{"riderdemo", {150, 185, 215, 0}, 2 * ScriptFrames() + 2,
                             "  --log                 print the rider's state changes\n"};
  if (int status = DemoKit::Start(argc, argv, setup, &demo); status >= 0) return status;
  RenderContext* rc = demo.rc;
  KyrCore::ZStackAllocator* heap = demo.heap;
  OndelEngine::RegisterOndelVu0MicroCode();
  VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

  static Run run;
  g_run = &run;
  CraftSandbox::Course& course = run.course;
  if (!course.Build(rc, heap, 0, &error, true)) return Fail(error);
  OndelEngine::WaterCraft& craft = *course.human;

  ZModel* craftModel = rc->LoadModel(Place(heap, craftKmi), uint32_t(craftKmi.size()), course.txMan, nullptr, 0.0f, true);
  ZModel* figure =
      rc->LoadModel(Place(heap, figureFiles.kmi), uint32_t(figureFiles.kmi.size()), course.txMan, nullptr, 0.0f, true);
  if (!craftModel || !figure) return Fail("a model was refused");
  craftModel->boundingBox = course.model.boundingBox;  // the physics' box
  craft.SetModel(craftModel);

  auto* squat = New<Ani>(heap);
  auto* walk = New<Ani>(heap);
  auto* wave = New<Ani>(heap);
  squat->data = static_cast<ZAniHeader*>(Place(heap, figureFiles.squat));
  walk->data = static_cast<ZAniHeader*>(Place(heap, figureFiles.walk));
  wave->data = static_cast<ZAniHeader*>(Place(heap, figureFiles.wave));
  auto* guy = New<KyrGame::ZBaseGuy>(heap);
  if (!guy->Initialize(heap, figure)) return Fail("the rider did not initialise");
  guy->SetSkinOffset(1.5f);
  guy->SetupLights(kLight, 0.8f, 0.35f);
  void* poseStorage = heap->zmallocAligned(2 * sizeof(AnimStackElement), 4);
  auto* gc = New<ZGC>(heap, rc, nullptr);

  HyGame::HyCamera& camera = run.camera;
  camera.Initialize(heap, rc, &course.clock, &demo.data[0], &demo.data[1], nullptr);
  camera.SetYon(1500.0f);
  camera.SetWaterDomain(course.domain);
  camera.SetMode(HyGame::HyCamera::cModeFollowCraft);
  course.cam = camera.GetEssentialCamera();

  Rider& rider = run.rider;
  rider.log = demo.options.log;
  Host::Video::SetExitHandler([](int status) {
    PrintCrc();
    Host::Video::Shutdown();
    std::exit(status);
  });

  for (const ScriptLine& line : kScript) {
    if (rider.log) std::printf("frame %4d  script: %s\n", run.frame, line.what);
    if (line.place) {
      course.Place(line.at, line.speed);
      camera.SetCraft(&craft);  // a cut: the camera warps behind the craft
      Vector3 at, forward, up;
      Rider::Deck(craft, &at, &forward, &up);
      rider.yaw = std::atan2(forward.y, forward.x);
    }
    for (int i = 0; i < line.frames; ++i) {
      rider.frame = run.frame;
      const bool riding = rider.state == RiderState::kRiding || rider.state == RiderState::kLeaning ||
                          rider.state == RiderState::kTrick;
      // Without its rider the craft idles.
      craft.SetControllerData(riding ? line.throttle : 0.0f, riding ? line.steer : 0.0f, 0.0f);
      course.Step();
      float waterZ = 0.0f;
      KyrMath::Vector2 uv;
      OndelEngine::WaterSurfacePatch* wsp = nullptr;
      course.domain->FindSurfaceIntersection(rider.pos, waterZ, uv, wsp);
      rider.Step(craft, line.chord, waterZ);
      camera.ProcessCamera();

      // The rider's pose and place.
      AnimStack stack(poseStorage, 2);
      AnimStackElement* pose = nullptr;
      const Matrix43 place = rider.Place(craft, squat, walk, wave, run.frame, stack, &pose);
      guy->SetModelMTX(place, 1.0f);
      if (pose) guy->BuildSkeletonFromAnimStackElement(*pose);
      const EssentialCamera* cams[1] = {camera.GetEssentialCamera()};
      const KyrMath::Box3 around = guy->boundingBox;
      guy->UpdateVisibility(&around, cams, 1);

      run.crc = Crc32(run.crc, &craft.position, sizeof craft.position);
      run.crc = Crc32(run.crc, &craft.orientation, sizeof craft.orientation);
      run.crc = Crc32(run.crc, &place, sizeof place);
      const Vector3 eye = camera.GetPosition();
      run.crc = Crc32(run.crc, &eye, sizeof eye);
      ++run.frame;

      // The frame: the water, the craft, the rider, the craft's spray lines.
      EssentialCamera* cam = camera.GetEssentialCamera();
      course.BeginFrame();
      VifDmaConstructor* d = DemoKit::BeginCameraFrame(demo, cam);
      camera.PreDisplayListConstructionSetup();
      course.domain->Display(cam);
      VifDmaConstructor* list = rc->GetConstructionVDC();
      // The craft: near the camera it needs clipping, which the craft's own
      // drawing (for views from afar) leaves out.
      if (const int clip = cam->CullTestAABB(craft.worldBoundingBox); clip >= 0) {
        Packets::AddDrawContextUpload_I(list, cVu1ModelWord, uint32_t(clip));
        alignas(16) float m[4][4] = {};
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 3; ++c) m[r][c] = craft.modelMTX.m[r][c];
        m[3][3] = 1.0f;
        Packets::AddDrawContextUpload_I(list, cVu1ModelMatrix, m, 4);
        rc->AddModelPackets(*craftModel);
        Packets::AddDrawContextModelMatrixUpload(list, KyrMath::Matrix44());
      }
      Packets::AddDrawContextUpload_I(list, cVu1ModelWord, 0u);
      if (!guy->CheckIsCulled(cam)) {
        AddMicroProgramRef(rc, GetKyrVu1MicroCodeSkin());
        Packets::AddDrawContextModelMatrixUpload(list, KyrMath::Matrix44());
        guy->AddGuyPackets(rc, d);
        AddMicroProgramRef(rc, GetKyrVu1MicroCode());
        rc->AddDoubleBufferedVIFSetup(28);
      }
      gc->SetupForFrame(cam->GetMatrix(), cam->GetClipMatrix(), d);
      gc->Begin(ImmediateGC::cLINES);
      gc->SetColor(RGBA8{240, 248, 255, 255});
      for (const auto& s : course.spray.sprays) {
        if (s.sprayRate <= 0.0f) continue;
        for (const OndelEngine::CraftSprayCP* e : {&s.cpLeading, &s.cpTrailing}) {
          gc->Vertex(e->curr_pos);
          gc->Vertex(e->curr_pos + e->curr_vel * 0.15f);
        }
      }
      gc->End();
      camera.AddOrderTableToRC();
      DemoKit::EndFrame(demo);
    }
  }
  PrintCrc();
  Host::Video::Shutdown();
  return 0;
}
