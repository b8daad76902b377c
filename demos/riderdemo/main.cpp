// riderdemo: the race's animated rider on a generated craft over the craft
// sandbox's course (its water, terrain banks and ramp), moved by a motion
// script, with the chase camera following.
//
// The script (kScript below) reads as the run goes: straight ahead, a
// full-lock turn, lined up for the ramp, the jump with the trick chord
// (L1 + R1) held into the landing, which throws the rider off, the craft
// coasting while he climbs back on, and riding on. It is played as a pad
// recording by a human player's craft controller (replay mode), which
// drives the sandbox's physics craft and hands the debounced chord to the
// rider. The
// rider is the race library's AnimatingRider over the race's animation
// database and the first team's skinned rider, both written at start-up by
// the rider writer from the readable sources (assets/riders); each frame
// it is fed the craft's state as the world feeds it, and steps its state
// machine: riding and leaning with the craft's weight shift, the trick on
// the chord in the air, the trick's fall on a landing inside it, the climb
// back on.
//
// Options: --riders DIR reads the rider sources from DIR; --log prints each
// of the rider's state changes with its frame; the rest are the host
// console's (--headless, --frames, --screenshot ...). The run is 30 game
// frames a second, two video frames each. At the end (or when --frames ends
// the run) the program prints the CRC of the craft's, the rider's and the
// camera's placements; the run is the same every time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZGC.h"
#include "common/KyrEngine/ZModel.h"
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
#include "riderwriter/RiderWriter.h"
#include "toolio/ToolIo.h"

using namespace KyrEngine;
using KyrMath::Vector3;

namespace {

const Vector3 kLight(-0.4f, 0.3f, -0.85f);

// ---------------------------------------------------------------------------
// The motion script.

// Each line is a pad held for its frames: Cross (throttle) or not, the left
// stick across (steering, -1 full left), L1 + R1 or not.
struct ScriptLine {
  const char* what;
  int frames;
  bool throttle;
  float steer;
  bool chord;          // L1 + R1 held (the Side Saddle)
  bool place;          // put the craft at `at` heading +x at `speed` first
  Vector3 at{0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
};

const ScriptLine kScript[] = {
    {"start", 1, false, 0.0f, false, true, Vector3(30.0f, 40.0f, 0.1f), 0.0f},
    {"straight", 75, true, 0.0f, false, false},
    {"turn", 60, true, -1.0f, false, false},
    {"straight", 20, true, 0.0f, false, false},
    {"line up for the ramp", 1, true, 0.0f, false, true, Vector3(45.0f, 100.0f, 0.1f), 26.0f},
    {"jump with the chord held", 100, true, 0.0f, true, false},
    {"coast", 70, false, 0.0f, false, false},
    {"ride on", 75, true, -1.0f, false, false},
};

int ScriptFrames() {
  int n = 0;
  for (const ScriptLine& l : kScript) n += l.frames;
  return n;
}

// ---------------------------------------------------------------------------
// Models and the rider's database.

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

int Fail(const std::string& what) {
  std::fprintf(stderr, "riderdemo: %s\n", what.c_str());
  return 1;
}

struct Run {
  CraftSandbox::Course course;
  HyGame::HyCamera camera;
  AnimatingRider rider;
  uint32_t crc = 0;
  int frame = 0;
};
Run* g_run = nullptr;

void PrintCrc() {
  std::printf("placement crc32 %08x after %d frames\n", g_run->crc, g_run->frame);
  std::fflush(stdout);
}

void TraceState(void*, const AnimatingRider&, int from, int to) {
  std::printf("frame %4d  rider %s -> %s\n", g_run->frame, RiderAnimStateName(from), RiderAnimStateName(to));
}

bool Falling(const AnimatingRider& r) {
  const int s = r.GetAnimState();
  return s == AnimatingRider::cFallingState || s == AnimatingRider::cTransitionTrickToFalling ||
         s == AnimatingRider::cTransitionRidingToFalling || s == AnimatingRider::cTransitionFallingToRiding;
}

}  // namespace

int main(int argc, char** argv) {
  // The rider sources, then the host console's options.
  std::string riders = KYR_RIDER_SOURCES;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--riders") == 0 && i + 1 < argc) {
      riders = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  RiderWriter::Sources sources;
  RiderWriter::Content content;
  std::string error;
  if (!RiderWriter::ReadSources(riders, &sources, &error) || !RiderWriter::Parse(sources, &content, &error))
    return Fail(error);
  const RiderWriter::DatabaseDesc* raceDb = content.Database("HyAnimG");
  std::vector<uint8_t> dbImage, riderKmi, craftKmi;
  if (!raceDb) return Fail(riders + ": no HyAnimG database in records.txt");
  if (content.teams.empty()) return Fail(riders + ": no team in teams.txt");
  if (!RiderWriter::WriteDatabase(content, *raceDb, &dbImage, &error)) return Fail(error);
  if (!Kmic::Compile(RiderWriter::RiderMesh(content, content.teams[0], false), {}, &riderKmi, &error))
    return Fail(error);
  Kmic::Options craftOptions;
  craftOptions.light = true;
  craftOptions.lightDir = kLight;
  if (!Kmic::Compile(CraftMesh(), craftOptions, &craftKmi, &error)) return Fail(error);

  DemoKit::Demo demo;
  const DemoKit::Setup setup{"riderdemo", {150, 185, 215, 0}, 2 * ScriptFrames() + 2,
                             "  --riders DIR          the rider sources (default: the tree's assets/riders)\n"
                             "  --log                 also print the rider's state changes\n"};
  if (int status = DemoKit::Start(int(args.size()), args.data(), setup, &demo); status >= 0) return status;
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
  ZModel* riderModel =
      rc->LoadModel(Place(heap, riderKmi), uint32_t(riderKmi.size()), course.txMan, nullptr, 0.0f, true);
  if (!craftModel || !riderModel) return Fail("a model was refused");
  craftModel->boundingBox = course.model.boundingBox;  // the physics' box
  craft.SetModel(craftModel);
  WrapDB* db = WrapDB::Relocate(Place(heap, dbImage), uint32_t(dbImage.size()), "HyAnimG.AS");
  if (!db) return Fail("the rider animation database was refused");

  AnimatingRider& rider = run.rider;
  rider.Init(riderModel, db, heap, 0);
  rider.racerBaseGuy.SetupLights(kLight, 0.8f, 0.35f);
  if (demo.options.log) SetRiderStateTrace(TraceState, nullptr);

  HyGame::HyCamera& camera = run.camera;
  camera.Initialize(heap, rc, &course.clock, &demo.data[0], &demo.data[1], nullptr);
  camera.SetYon(1500.0f);
  camera.SetWaterDomain(course.domain);
  camera.SetMode(HyGame::HyCamera::cModeFollowCraft);
  course.cam = camera.GetEssentialCamera();
  auto* gc = new (heap->zmallocAligned(sizeof(ZGC), 4)) ZGC(rc, nullptr);

  // The script as a pad recording, played back through a craft controller.
  using CC = HyGame::CraftController;
  std::vector<HyGame::PackedPadData> samples(static_cast<size_t>(ScriptFrames()), HyGame::PackedPadData{});
  HyGame::Replay pad(samples.data(), int(samples.size()));
  for (const ScriptLine& line : kScript)
    for (int i = 0; i < line.frames; ++i) {
      HyGame::PackedPadData s{};
      s.state = (line.throttle ? CC::kCross : 0) | (line.chord ? CC::kL1 | CC::kR1 : 0);
      s.rawJoyState.joyLeft = {uint8_t(std::lround((line.steer + 1.0f) * 127.5f)), 128};
      s.rawJoyState.joyRight = {128, 128};
      pad.StorePadData(s);
    }
  // The human player the world would make: the craft, the rider, the
  // chase camera, a craft controller playing the recording.
  const RaceApp::Services services{&course.clock, nullptr, nullptr};
  RaceApp::Use(&services);
  static HumanPlayer player(heap, nullptr, rc);
  player.SetWaterCraft(&craft);
  player.SetAnimatingRider(&rider);
  player.cameraMan = &camera;
  if (!player.AssignController(heap)) return Fail("no memory for the craft controller");
  player.replay = &pad;
  player.ResetController(CC::cModeReplay);

  Host::Video::SetExitHandler([](int status) {
    PrintCrc();
    Host::Video::Shutdown();
    std::exit(status);
  });

  for (const ScriptLine& line : kScript) {
    if (demo.options.log) std::printf("frame %4d  script: %s\n", run.frame, line.what);
    if (line.place) {
      course.Place(line.at, line.speed);
      camera.SetCraft(&craft);  // a cut: the camera warps behind the craft
      rider.Reset();            // and the rider starts afresh, as at a craft reset
    }
    for (int i = 0; i < line.frames; ++i) {
      // The pad through the player's craft controller (the craft's
      // controls, the chord to the rider); off the craft the rider steers
      // nothing and the craft idles.
      player.ProcessController();
      if (Falling(rider)) craft.SetControllerData(0.0f, 0.0f, 0.0f);
      course.Step();

      // The rider fed as the world feeds it, then its step.
      rider.craftModelMTX = KyrMath::Matrix44(craft.modelMTX);
      rider.heightAboveWater = craft.GetAirZ();
      rider.goingUp = craft.GoingUp();
      rider.shiftX = craft.RiderShiftX();
      rider.shiftY = craft.RiderShiftY();
      rider.Process(course.clock.GetGameFrameTime());
      rider.SetupDisplay();
      camera.ProcessCamera();

      EssentialCamera* cam = camera.GetEssentialCamera();
      const EssentialCamera* cams[1] = {cam};
      const KyrMath::Box3 around = rider.racerBaseGuy.boundingBox;
      rider.UpdateVisibility(&around, cams, 1);

      run.crc = ToolIo::Crc32(run.crc, &craft.position, sizeof craft.position);
      run.crc = ToolIo::Crc32(run.crc, &craft.orientation, sizeof craft.orientation);
      run.crc = ToolIo::Crc32(run.crc, &rider.riderHipPos, sizeof rider.riderHipPos);
      run.crc = ToolIo::Crc32(run.crc, &rider.animationState, sizeof rider.animationState);
      const Vector3 eye = camera.GetPosition();
      run.crc = ToolIo::Crc32(run.crc, &eye, sizeof eye);
      ++run.frame;

      // The frame: the water, the craft, the rider, the craft's spray lines.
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
      }
      Packets::AddDrawContextUpload_I(list, cVu1ModelWord, 0u);
      if (!rider.CheckIsCulled(cam)) rider.Display(rc, d, true);
      Packets::AddDrawContextModelMatrixUpload(list, KyrMath::Matrix44());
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
