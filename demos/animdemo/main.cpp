// animdemo: a skinned character animating and a particle emitter spraying,
// on the host console.
//
// The generated jointed figure walks round a circle carried by a linear
// animation, its pose the walk clip blended with the wave clip on the pose
// stack; it is drawn through the skinned-model program. Beside it a fountain
// sprays particles through the particle program. Both program switches are
// references to the programs' upload chains in the display list, as the
// application's frame set-up does for the main program; the ground plane is
// drawn by the main program.
//
// Takes the program's host options (--headless, --frames, --screenshot ...).
#include <cmath>
#include <cstdio>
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
#include "common/KyrEngine/RenderContext.h"
#include "demokit/DemoKit.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrEngine/ZParticle.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/KyrGame/ZBaseGuy.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "kmic/KmiCompiler.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;
using KyrMath::Matrix43;
using KyrMath::Matrix44;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {


// A soft round dot for the particles.
KtiTool::Image Dot(uint32_t size) {
  KtiTool::Image im;
  im.width = im.height = size;
  const float c = 0.5f * float(size - 1);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float d = std::sqrt((float(x) - c) * (float(x) - c) + (float(y) - c) * (float(y) - c)) / c;
      const float a = d >= 1.0f ? 0.0f : (1.0f - d * d);
      im.texels.push_back(KtiTool::Rgba{255, 255, 255, uint8_t(255.0f * a)});
    }
  return im;
}

template <class T, class... A>
T* New(KyrCore::ZAllocator* heap, A&&... args) {
  return new (heap->zmallocAligned(sizeof(T), 4)) T(std::forward<A>(args)...);
}

void* Place(KyrCore::ZAllocator* heap, const std::vector<uint8_t>& bytes) {
  void* p = heap->zmallocAligned(unsigned(bytes.size()), 6);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "animdemo: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Host::Mem::Init();
  AnimTool::FigureFiles files;
  std::string error;
  if (!AnimTool::BuildFigureFiles(0, &files, &error)) return Fail(error);
  Kmic::Options groundOptions;
  groundOptions.light = true;
  groundOptions.lightDir = Vector3(-0.3f, 0.4f, -0.85f);
  std::vector<uint8_t> groundKmi;
  if (!Kmic::Compile(Kmic::Plane("ground", 160, 8, 4, {90, 150, 90, 255}, ""), groundOptions, &groundKmi, &error))
    return Fail(error);
  KtiTool::KtiWriter dotWriter;
  if (!dotWriter.AddTexture("dot", cTexPSMCT32, Dot(16), {}, &error)) return Fail(error);
  const std::vector<uint8_t> dotKti = dotWriter.Build();

  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"animdemo", {120, 160, 210, 0}, 900}, &demo); status >= 0) return status;
  RenderContext* rc = demo.rc;
  VifDmaConstructor* data = demo.data;
  KyrCore::ZStackAllocator* heap = demo.heap;
  OndelEngine::RegisterOndelVu0MicroCode();
  VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

  auto* txMan = New<TextureManager>(heap, 8, rc->GetFreeBlock(), heap, TextureManager::cDefaultHigh8EndAddress);
  auto* dotFile = static_cast<KtiHeader*>(Place(heap, dotKti));
  const int dotTexture = dotFile->Relocate(uint32_t(dotKti.size())) ? txMan->LoadTextureFile(dotFile, nullptr, nullptr, false) : -1;
  if (dotTexture < 0) return Fail("the particle texture did not load");

  ZModel* ground = rc->LoadModel(Place(heap, groundKmi), uint32_t(groundKmi.size()), txMan, nullptr, 0.0f, true);
  ZModel* figure = rc->LoadModel(Place(heap, files.kmi), uint32_t(files.kmi.size()), txMan, nullptr, 0.0f, true);
  if (!ground || !figure) return Fail("a model was refused");

  // The clips and the path.
  auto* walk = New<Ani>(heap);
  auto* wave = New<Ani>(heap);
  walk->data = static_cast<ZAniHeader*>(Place(heap, files.walk));
  wave->data = static_cast<ZAniHeader*>(Place(heap, files.wave));
  auto* path = static_cast<SRT_LinearAnimation*>(Place(heap, files.circle));
  if (!SRT_LinearAnimation::Validate(path, uint32_t(files.circle.size()))) return Fail("the path was refused");

  auto* guy = New<KyrGame::ZBaseGuy>(heap);
  if (!guy->Initialize(heap, figure)) return Fail("the character did not initialise");
  guy->SetSkinOffset(1.5f);
  guy->SetupLights(Vector3(-0.3f, 0.4f, -0.85f), 0.8f, 0.35f);
  void* poseStorage = heap->zmallocAligned(2 * sizeof(AnimStackElement), 4);

  // The fountain: particles born in a small sphere, thrown up and out,
  // falling back under gravity and dying at the ground.
  auto* source = New<ZPDSphereShell>(heap, Vector3(24.0f, 6.0f, 1.0f), 0.0f, 0.6f, true);
  auto* spray = New<ZPDSphereShell>(heap, Vector3(0.0f, 0.0f, 34.0f), 4.0f, 9.0f, true);
  auto* emitter = New<ZParticleEmitter>(heap, source, KyrMath::Box3(8, -10, 0.2f, 40, 22, 40));
  auto* droplets = New<ZParticleGroup>(heap);
  droplets->particlesPerTick = 2.0f;
  droplets->params.maxAge = 200;
  droplets->params.size = KyrMath::Vector2(0.45f, 0.45f);
  droplets->params.blur = 1.5f;
  droplets->params.growth = 0.004f;
  droplets->params.color = RGBA8{110, 150, 200, 128};
  droplets->params.fadeColor = RGBA8{70, 100, 170, 0};
  droplets->txMan = txMan;
  droplets->textureIndex = dotTexture;
  emitter->SetParticles(droplets);
  // The acceleration is given per tick and per second (divided by 60 once).
  emitter->SetVelocity(spray, Vector3(0.0f, 0.0f, -0.55f), KyrMath::Vector2(0.3f, 0.6f));
  emitter->SetFPS(30);
  auto* particles = New<ZParticleManager>(heap);
  ZParticleEmitter* emitters[1] = {emitter};
  if (!particles->SetParticles(emitters, 1, heap)) return Fail("no particle packets");
  emitter->Start(0, int(rc->iFrame));

  auto* cam = New<EssentialCamera>(heap, 640.0f, float(rc->GetMaxZBuffer()), 1.0f, 2048.0f, 2048.0f);
  cam->SetRenderDimension(640.0f, 448.0f);
  cam->SetHither(2.0f);
  cam->SetYon(800.0f);
  cam->SetShot(Vector3(6.0f, -62.0f, 26.0f), Vector3(8.0f, 2.0f, 7.0f), Vector3(0.0f, 0.0f, 1.0f));
  cam->Update();
  const EssentialCamera* cams[1] = {cam};

  float pathTime = 0.0f;
  for (uint32_t n = 0;; ++n) {
    const uint32_t parity = rc->iFrame & 1;
    VifDmaConstructor* d = &data[parity];

    // Simulation: the path, the blended pose, the particles.
    Matrix43 place;
    path->GetLoopedAndAdvance(pathTime, 1.0f / 30.0f, place);
    AnimStack stack(poseStorage, 2);
    stack.Init();
    const float walkPhase = std::fmod(float(n) / 16.0f, 1.0f);
    const float wavePhase = std::fmod(float(n) / 24.0f, 1.0f);
    stack.PushFramePair(walk, walkPhase, -1, -1);
    stack.PushFramePair(wave, wavePhase, -1, -1);
    // Mostly walking; now and then the wave takes over the upper body.
    const float blend = 0.5f + 0.5f * std::cos(float(n) * 0.05f);
    AnimStackElement* pose = stack.Interpolate(blend);
    guy->SetModelMTX(place, 1.0f);
    if (pose) guy->BuildSkeletonFromAnimStackElement(*pose);
    const KyrMath::Box3 around = guy->boundingBox;
    guy->UpdateVisibility(&around, cams, 1);
    emitter->Move(int(n), int(parity), cams, 1);

    // The application's frame set-up with the main program and the camera.
    DemoKit::BeginCameraFrame(demo, cam);
    VifDmaConstructor* list = rc->GetConstructionVDC();
    rc->AddCulledModelPackets(ground, cam, nullptr);

    // The character through the skinned-model program.
    if (!guy->CheckIsCulled(cam)) {
      AddMicroProgramRef(rc, GetKyrVu1MicroCodeSkin());
      Packets::AddDrawContextModelMatrixUpload(list, Matrix44());
      guy->AddGuyPackets(rc, d);
      AddMicroProgramRef(rc, GetKyrVu1MicroCode());
      rc->AddDoubleBufferedVIFSetup(28);
    }

    // The particles through the particle program.
    if (!emitter->IsClipped()) {
      AddMicroProgramRef(rc, GetKyrVu1MicroCodeParticles());
      rc->AddDoubleBufferedVIFSetup(28);
      ZParticleEmitter::AddScreenParameterUpload(rc, d, cam->GetMatrix(), cam->GetClipMatrix(),
                                                 Vector4(cam->position.x, cam->position.y, cam->position.z, 1.0f));
      emitter->AddPackets(rc, d, int(parity));
      AddMicroProgramRef(rc, GetKyrVu1MicroCode());
      rc->AddDoubleBufferedVIFSetup(28);
    }

    DemoKit::EndFrame(demo);
  }
}
