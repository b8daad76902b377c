/*
 * Boots a demo and brackets its frames. Start runs once and fills the Demo that the frame
 * functions share; the program's loop then calls BeginFrame or BeginCameraFrame, draws, and calls
 * EndFrame. The low bit of the render context's frame counter picks one of the two data writers,
 * so building one frame does not overwrite the data of the frame before it.
 */
#include "demokit/DemoKit.h"

#include <cstdio>
#include <new>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/Console.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"

namespace DemoKit {

using namespace KyrEngine;

int Start(int argc, char** argv, const Setup& setup, Demo* demo) {
  Host::Mem::Init();
  std::string error;
  Host::Options& opt = demo->options;
  if (!Host::ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "%s: %s\n", setup.name, error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(Host::OptionsHelp(setup.name).c_str(), stdout);
    if (setup.extraHelp) std::fputs(setup.extraHelp, stdout);
    return 0;
  }
  if (opt.frames < 0) opt.frames = setup.defaultFrames;
  // Or-ing in the current state means that leaving out the log option does not turn off
  // diagnostics that were already on.
  KyrCore::SetDiagnosticsEnabled(opt.log || KyrCore::DiagnosticsEnabled());
  if (setup.mountDisc) {
    if (opt.disc.empty()) opt.disc = KYR_DEFAULT_DISC;
    if (!Host::Disc::Mount(opt.disc)) {
      std::fprintf(stderr, "%s: the disc folder %s does not exist (see --disc)\n", setup.name, opt.disc.c_str());
      return 2;
    }
    Host::FileIo::SetDataRoot(opt.disc);
  }
  if (!Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "%s: %s\n", setup.name, error.c_str());
    return 2;
  }

  // Console main memory: the render context, its list pool, the two data
  // writers and the heap records, then the data writers' buffers and the heap.
  uint8_t* mem = Host::Mem::MainMemory();
  demo->rc = new (mem) RenderContext();
  demo->rc->SetDisplayListPool(mem + 0x40000, 0x2D000);
  demo->data = new (mem + 0x80000) VifDmaConstructor[2];
  demo->heapRecord = new (mem + 0x90000) KyrCore::StackHeap();
  demo->heap = new (mem + 0x90100) KyrCore::ZStackAllocator(demo->heapRecord);
  // With the default 0x80000 bytes the writers' buffers start at 0x100000 and 0x180000, and the
  // heap runs from 0x200000 to 0x1200000. A larger dataWriterBytes pushes the heap up by twice the
  // increase, and main memory must still hold its end.
  const unsigned bytes = setup.dataWriterBytes;
  demo->data[0].SetDMA(mem + 0x100000, bytes);
  demo->data[1].SetDMA(mem + 0x100000 + bytes, bytes);
  demo->heapRecord->SetHeap(mem + 0x100000 + 2 * bytes, 0x1000000);
  demo->heapRecord->SetName("demo heap");

  RenderContext* rc = demo->rc;
  rc->InitEngine(RenderContext::c640x224, true, true, false, false);
  rc->SkipFirstFrame();
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, setup.clear);
  rc->SetMaxFrameRate(30, 1.0f);
  return -1;
}

VifDmaConstructor* BeginFrame(Demo& demo) {
  VifDmaConstructor* d = &demo.data[demo.rc->iFrame & 1];
  AddMicroProgramRef(demo.rc, GetKyrVu1MicroCode());
  demo.rc->AddDoubleBufferedVIFSetup(28);
  demo.rc->AddInitialContext(d);
  return d;
}

VifDmaConstructor* BeginCameraFrame(Demo& demo, const EssentialCamera* cam) {
  VifDmaConstructor* d = BeginFrame(demo);
  RenderContext* rc = demo.rc;
  rc->AddTestContext(d, true);
  rc->AddFrameBufferContext(d, true);
  VifDmaConstructor* list = rc->GetConstructionVDC();
  Packets::AddDrawContextUpload(d, list, cVu1ScreenMatrix, cam->GetMatrix());
  Packets::AddDrawContextUpload(d, list, cVu1ClipMatrix, cam->GetClipMatrix());
  Packets::AddDrawContextUpload(d, list, cVu1InverseClipScreenMatrix, cam->GetInverseClipAndScreenMatrix());
  Packets::AddDrawContextUpload(d, list, cVu1ViewportClipMatrix, cam->GetScreenClipMatrix());
  // The identity makes model space equal to world space until a demo uploads a model matrix of its
  // own.
  Packets::AddDrawContextModelMatrixUpload(list, KyrMath::Matrix44());
  return d;
}

void EndFrame(Demo& demo) {
  demo.rc->SyncVIF1();
  demo.rc->Flip(true);
  // Flip has moved the frame counter on by now, so this rewinds the writer that the next
  // BeginFrame will pick. Resetting before the flip would rewind the one just filled.
  demo.data[demo.rc->iFrame & 1].Reset();
}

}  // namespace DemoKit
