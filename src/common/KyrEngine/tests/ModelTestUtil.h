// A render context booted on the host devices with a texture store, a
// camera, the VU0 box-test program and the frame set-up of the application,
// for drawing models and scenes in tests. Everything lies in console main
// memory from 16 MiB on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "kmic/KmiCompiler.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/console/devices/Devices.h"
#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

namespace ModelTest {

using namespace KyrEngine;

constexpr uint32_t kBase = 0x1000000;    // offset of the test's area in main memory
constexpr uint32_t kHeapBytes = 0x800000;

// A checkerboard of two colours.
inline KtiTool::Image Checker(uint32_t size, KtiTool::Rgba a, KtiTool::Rgba b) {
  KtiTool::Image im;
  im.width = im.height = size;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) im.texels.push_back(((x / 4 + y / 4) & 1) ? a : b);
  return im;
}

class Rig {
 public:
  Rig() {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    Host::Intc::Reset();
    Host::Console::ConnectDevices();
    Host::Vu::ClearPrograms();
    RegisterKyrVu1MicroCode();
    OndelEngine::GetOndelVu0MicroCode();
    OndelEngine::RegisterOndelVu0MicroCode();
    VU0_MPG_Manager::ForceInvalidate();
    VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

    uint8_t* mem = Host::Mem::MainMemory() + kBase;
    rc = new (mem) RenderContext();
    uint8_t* pool = mem + 0x10000;
    rc->SetDisplayListPool(pool, 0x40000);
    data = new (mem + 0x60000) VifDmaConstructor[2];
    data[0].SetDMA(mem + 0x80000, 0x40000);
    data[1].SetDMA(mem + 0xC0000, 0x40000);
    heap.SetHeap(mem + 0x100000, kHeapBytes);
    alloc.Init(&heap);
    rc->InitEngine(RenderContext::c640x224, true, true, false, false);
    rc->SkipFirstFrame();
    rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, {20, 30, 60, 0});
    txMan = new (alloc.zmallocAligned(sizeof(TextureManager), 4))
        TextureManager(32, rc->GetFreeBlock(), &alloc, TextureManager::cDefaultHigh8EndAddress);
    cam = new (alloc.zmallocAligned(sizeof(EssentialCamera), 4))
        EssentialCamera(640.0f, static_cast<float>(rc->GetMaxZBuffer()), 1.0f, 2048.0f, 2048.0f);
    cam->SetRenderDimension(640.0f, 448.0f);
    cam->SetHither(1.0f);
    cam->SetYon(2000.0f);
    Host::Diag::Clear();
  }
  ~Rig() {
    rc->ShutdownEngine();
    Host::Clock::SetMode(Host::Clock::Mode::Real);
  }

  // Registers a checkerboard texture under `name`.
  void AddTexture(const std::string& name, KtiTool::Rgba a, KtiTool::Rgba b) {
    KtiTool::KtiWriter w;
    std::string error;
    ASSERT_TRUE(w.AddTexture(name, cTexPSMCT32, Checker(32, a, b), {}, &error)) << error;
    const std::vector<uint8_t> bytes = w.Build();
    void* p = Place(bytes);
    auto* h = static_cast<KtiHeader*>(p);
    ASSERT_TRUE(h->Relocate(static_cast<uint32_t>(bytes.size())));
    txMan->LoadTextureFile(h, nullptr, nullptr, false);
  }

  // A copy of the bytes in the heap, 64-byte aligned, optionally `skew`
  // bytes further (a multiple of 16).
  void* Place(const std::vector<uint8_t>& bytes, uint32_t skew = 0) {
    auto* p = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(bytes.size() + skew), 6)) + skew;
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }

  // The application's frame set-up and the camera's draw context: main VU1
  // program, input buffers, initial, test and frame-buffer contexts, the
  // camera's matrices, the identity model matrix and clip mode 0.
  VifDmaConstructor* BeginFrame() {
    VifDmaConstructor* d = &data[rc->iFrame & 1];
    d->Reset();
    cam->Update();
    ZRefPacket head;
    std::memcpy(&head, GetKyrVu1MicroCode(), sizeof head);
    head.dmaTag.ID = cTagREF;
    head.dmaTag.ADDR = (Host::Mem::ToAddr(GetKyrVu1MicroCode()) & 0x0FFFFFFFu) + 16;
    head.op.CMD = cVifFLUSHE;
    rc->AddTag(head);
    rc->AddDoubleBufferedVIFSetup(28);
    rc->AddInitialContext(d);
    rc->AddTestContext(d, true);
    rc->AddFrameBufferContext(d, true);
    VifDmaConstructor* list = rc->GetConstructionVDC();
    Packets::AddDrawContextUpload(d, list, cVu1ScreenMatrix, cam->GetMatrix());
    Packets::AddDrawContextUpload(d, list, cVu1ClipMatrix, cam->GetClipMatrix());
    Packets::AddDrawContextUpload(d, list, cVu1InverseClipScreenMatrix, cam->GetInverseClipAndScreenMatrix());
    Packets::AddDrawContextUpload(d, list, cVu1ViewportClipMatrix, cam->GetScreenClipMatrix());
    Packets::AddDrawContextModelMatrixUpload(list, KyrMath::Matrix44());
    Packets::AddDrawContextUpload_I(list, cVu1ModelWord, 0);
    return d;
  }
  void EndFrame() {
    rc->SyncVIF1();
    rc->Flip(true);
  }
  // The picture after the frames drawn so far (the frame shown last).
  static std::vector<uint8_t> Picture() { return Host::Gs::Instance().Picture(); }
  // Pixels that differ from the clear colour.
  static size_t Drawn(const std::vector<uint8_t>& px) {
    size_t n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
      if (!(px[i] == 20 && px[i + 1] == 30 && px[i + 2] == 60)) ++n;
    return n;
  }

  RenderContext* rc = nullptr;
  VifDmaConstructor* data = nullptr;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  TextureManager* txMan = nullptr;
  EssentialCamera* cam = nullptr;
};

// A compiled mesh image.
inline std::vector<uint8_t> CompileOrDie(const Kmic::Mesh& mesh, uint32_t target = 0, bool light = false) {
  Kmic::Options o;
  o.target = target;
  o.light = light;
  o.lightDir = KyrMath::Vector3(-0.4f, -0.5f, -0.75f);
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(Kmic::Compile(mesh, o, &image, &error)) << error;
  return image;
}

}  // namespace ModelTest
