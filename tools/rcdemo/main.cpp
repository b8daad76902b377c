// rcdemo: boots the render context on the host console and runs its frame
// cycle with the application's frame set-up and a few context packets per
// frame; the picture is the cleared
// frame buffer in the draw environment's colour (a slow blue-green cycle).
// Takes the program's host options (--headless, --frames, --screenshot ...).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/RenderContext.h"
#include "platform/console/Console.h"
#include "platform/host/Options.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;

int main(int argc, char** argv) {
  Host::Mem::Init();
  Host::Options opt;
  std::string error;
  if (!Host::ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "rcdemo: %s\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(Host::OptionsHelp("rcdemo").c_str(), stdout);
    return 0;
  }
  if (opt.frames < 0) opt.frames = 600;
  if (!Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "rcdemo: %s\n", error.c_str());
    return 2;
  }
  // The render context, its display-list pool and a packet data writer, all
  // in console main memory.
  uint8_t* mem = Host::Mem::MainMemory();
  auto* rc = new (mem) RenderContext();
  uint8_t* pool = mem + 0x40000;
  constexpr uint32_t kPool = 0x2D000;
  rc->SetDisplayListPool(pool, kPool);
  auto* data = new (mem + 0x80000) VifDmaConstructor[2];
  data[0].SetDMA(mem + 0x100000, 0x40000);
  data[1].SetDMA(mem + 0x140000, 0x40000);

  rc->InitEngine(RenderContext::c640x224, true, true, false, false);
  rc->SkipFirstFrame();
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, {0, 0, 0, 0});
  rc->SetMaxFrameRate(30, 1.0f);

  // Frames run until the video output ends the program (--frames, or the
  // window is closed).
  for (uint32_t n = 0;; ++n) {
    uint8_t g = static_cast<uint8_t>(64 + (n * 2) % 128), b = static_cast<uint8_t>(192 - (n * 2) % 128);
    for (auto& env : rc->dbDrawEnv) RenderContext::SetupClear(env, 640, 448, {16, g, b, 0});
    // The frame set-up of the application: the main VU1 program's upload
    // (its chain head turned into a REF past itself, with FLUSHE), the
    // double-buffered input area and the initial context; then two more
    // contexts, each run by the program's context entry.
    VifDmaConstructor* d = &data[rc->iFrame & 1];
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
    rc->SyncVIF1();
    rc->Flip(true);
    data[rc->iFrame & 1].Reset();
  }
}
