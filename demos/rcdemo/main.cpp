// rcdemo: boots the render context on the host console and runs its frame
// cycle with the application's frame set-up and a few context packets per
// frame; the picture is the cleared frame buffer in the draw environment's
// colour (a slow blue-green cycle). Takes the program's host options
// (--headless, --frames, --screenshot ...).
#include "demokit/DemoKit.h"

using namespace KyrEngine;

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"rcdemo", {0, 0, 0, 0}}, &demo); status >= 0) return status;
  RenderContext* rc = demo.rc;
  // Frames run until the video output ends the program (--frames, or the
  // window is closed).
  for (uint32_t n = 0;; ++n) {
    uint8_t g = static_cast<uint8_t>(64 + (n * 2) % 128), b = static_cast<uint8_t>(192 - (n * 2) % 128);
    for (auto& env : rc->dbDrawEnv) RenderContext::SetupClear(env, 640, 448, {16, g, b, 0});
    VifDmaConstructor* d = DemoKit::BeginFrame(demo);
    rc->AddTestContext(d, true);
    rc->AddFrameBufferContext(d, true);
    DemoKit::EndFrame(demo);
  }
}
