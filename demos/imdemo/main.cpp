// imdemo: boots the render context on the host console, loads the debug
// font from the disc as the application does, and draws every frame through
// the immediate-mode context: a ground grid of lines, a line strip that runs
// out of the view and back, the six lit debug symbols with 3-D labels, and
// 2-D debug text. Takes the program's host options (--headless, --frames,
// --screenshot, --disc ...) and the launcher argument ASSERT=N, which raises
// an assertion at frame N: the assertion screen then shows it over the last
// picture and the program stops with status 3.
//
// Picture (640 x 448, dark blue background):
//   top left     "IMMEDIATE-MODE DRAWING" in white, then lines of grey text
//   middle       a grey grid of lines on the ground; a yellow strip
//   row of six   diamond (red), sphere (green), box (blue), pyramid (yellow),
//                cross (magenta), arrow (cyan), lit from the upper left,
//                each with its name above it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/StandardRezavudize2001.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZFont.h"
#include "common/KyrEngine/ZGC.h"
#include "demokit/DemoKit.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// An assertion as a development build raises it: the installed callback, if
// any, gets the failed expression and where it is.
#define DEMO_ASSERT(cond, text)                                                       \
  do {                                                                                \
    if (!(cond))                                                                      \
      if (KyrCore::ZAssertCallback cb = KyrCore::GetZAssertCallback())                \
        cb(#cond, __FILE__, __LINE__, text, "(raised by ASSERT=)");                   \
  } while (0)

const char* const kSymbolNames[6] = {"diamond", "sphere", "box", "pyramid", "cross", "arrow"};
const RGBA8 kSymbolColors[6] = {{230, 60, 60, 255},  {60, 220, 80, 255},  {70, 110, 255, 255},
                                {240, 220, 60, 255}, {230, 70, 230, 255}, {60, 220, 230, 255}};

void DrawScene(ZGC* gc, RenderContext* rc, VifDmaConstructor* d, const EssentialCamera& cam, int frame) {
  rc->AddTestContext(d, true);
  rc->AddFrameBufferContext(d, true);
  gc->SetupForFrame(cam.GetMatrix(), cam.GetClipMatrix(), d);

  // The ground grid.
  gc->SetColor(RGBA8{110, 110, 120, 255});
  gc->Begin(ImmediateGC::cLINES);
  for (int k = -6; k <= 6; ++k) {
    gc->Vertex(Vector3(float(k), 0.0f, -6.0f));
    gc->Vertex(Vector3(float(k), 0.0f, 6.0f));
    gc->Vertex(Vector3(-6.0f, 0.0f, float(k)));
    gc->Vertex(Vector3(6.0f, 0.0f, float(k)));
  }
  gc->End();
  // A strip of a wave that leaves the view on the right and comes back.
  gc->SetColor(RGBA8{255, 220, 40, 255});
  gc->Begin(ImmediateGC::cLINE_STRIP);
  for (int k = 0; k <= 160; ++k) {
    const float t = float(k) / 160.0f * 6.2831853f;
    gc->Vertex(Vector3(14.0f * std::sin(t), 0.5f + 0.4f * std::sin(5.0f * t), 3.0f * std::cos(t) - 1.0f));
  }
  gc->End();
  // The six symbols.
  gc->SetLightDirection(Vector3(-0.4f, 0.7f, 0.6f));
  gc->SetSymbolScale(0.6f);
  gc->SetSymbolRotation(KyrMath::Quaternion(Vector3(0.0f, 1.0f, 0.0f), 0.02f * float(frame)));
  for (int s = 0; s < 6; ++s) {
    gc->SetColor(kSymbolColors[s]);
    gc->DrawSymbol(s, Vector3(-5.0f + 2.0f * float(s), 1.0f, 0.0f));
  }

  // Text over everything.
  Packets::Add_NormalAlpha(rc->GetConstructionVDC());
  Packets::Add_ZWrite_OFF(rc->GetConstructionVDC());
  Packets::Add_ZTE_OFF(rc->GetConstructionVDC());
  gc->TextHeight(10.0f);
  gc->TextAlignment(Vector2(0.5f, 0.0f));
  gc->Color(255, 255, 255);
  for (int s = 0; s < 6; ++s) gc->Printf(Vector3(-5.0f + 2.0f * float(s), 2.2f, 0.0f), "%s", kSymbolNames[s]);
  gc->TextAlignment(Vector2(0.0f, 0.0f));
  gc->TextHeight(10.0f);
  gc->Printf(20.0f, 36.0f, "IMMEDIATE-MODE DRAWING");
  gc->TextHeight(10.0f);
  gc->Color(200, 200, 200);
  gc->SetFPS(30);
  gc->Printf(20.0f, 62.0f, "frame %d  time %s", frame, gc->FormatSMPTE(frame).c_str());
  gc->Printf(20.0f, 86.0f, "camera %s", gc->Format(cam.position).c_str());
  gc->Printf(20.0f, 110.0f, "!\"#$%%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~");
  gc->Printf(20.0f, 134.0f, "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz");
}

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  const DemoKit::Setup setup{"imdemo", {16, 20, 52, 0}, 600, "Launcher argument ASSERT=N: raise an assertion at frame N.\n",
                             true};
  if (int status = DemoKit::Start(argc, argv, setup, &demo); status >= 0) return status;
  int assertAt = -1;
  for (const std::string& a : demo.options.launcherArgs)
    if (a.rfind("ASSERT=", 0) == 0) assertAt = std::atoi(a.c_str() + 7);
  RenderContext* rc = demo.rc;
  VifDmaConstructor* data = demo.data;
  KyrCore::ZStackAllocator& allocator = *demo.heap;

  // The debug font, as the application's start-up loads it.
  static KyrCore::ZFileSystem zfs;
  zfs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
  zfs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
  auto* txMan = new (allocator.zmallocAligned(sizeof(TextureManager), 4))
      TextureManager(16, rc->GetFreeBlock(), &allocator, 0);
  auto* font = new (allocator.zmallocAligned(sizeof(ZFont), 4)) ZFont(NewDebugFontMetrics(&allocator));
  font->SetFontDir("\\HY\\");
  if (!font->LoadTexture(&zfs, txMan, &allocator))
    std::fprintf(stderr, "imdemo: the debug font did not load; the text is left out\n");
  auto* gc = new (allocator.zmallocAligned(sizeof(ZGC), 4)) ZGC(rc, font);
  KyrCore::SetZAssertCallback(StandardRezavudize2001::ZAssertScreenDumpCallback);

  alignas(16) static EssentialCamera cam(rc, 100.0f);
  cam.SetHither(1.0f);
  cam.SetShot(Vector3(0.0f, 6.0f, 12.0f), Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  cam.Update();

  for (int frame = 0;; ++frame) {
    VifDmaConstructor* d = DemoKit::BeginFrame(demo);
    DrawScene(gc, rc, d, cam, frame);
    DEMO_ASSERT(frame != assertAt, "the demo's assertion");
    DemoKit::EndFrame(demo);
    StandardRezavudize2001::Setup(gc, rc, &data[rc->iFrame & 1]);
  }
}
