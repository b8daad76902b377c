// craftsandbox: craft on a small course made with the data writers (flat
// water, terrain banks, a wall, a buoy, a post, a mesh ramp), driven by a
// script at 30 frames a second: three seconds at rest, full throttle, a
// full-lock turn, into the wall, over the ramp with a roll, the landing.
// A CPU craft runs round a circle meanwhile. Prints one line a phase with
// what it measured, then the CRC of every craft's trajectory; the run is the
// same every time. With the host console's options (--headless, --frames,
// --screenshot, ...) it also draws each frame from behind the human craft:
// the water, every craft's contact hull and the human craft's spray.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "craftsandbox/CraftSandbox.h"
#include "demokit/DemoKit.h"
#include "platform/host/video/Video.h"
#include "platform/mem/Memory.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: craftsandbox [--cpu N] [host options]\n"
    "\n"
    "Builds the sandbox course and runs the craft script, printing one line\n"
    "a phase (rest, throttle, turn, wall, ramp, roll, landing, spray) with\n"
    "what it measured and whether it met its mark, then the trajectory CRC.\n"
    "\n"
    "  --cpu N      CPU craft on the circle, 0 to 7 (default 1).\n"
    "  -h, --help   this text.\n"
    "\n"
    "Any other option is the host console's (--headless, --frames N,\n"
    "--screenshot N, ...): the run is then drawn, and --frames may end it\n"
    "early (the trajectory CRC so far is printed).\n"
    "\n"
    "Exit status:\n"
    "  0  every phase met its mark (or this text, for --help)\n"
    "  1  a phase missed its mark, or the course could not be built\n"
    "  2  bad usage (one line on standard error)\n";

constexpr uint32_t kHeapOffset = 0x01000000u;
constexpr int32_t kHeapBytes = 0x04000000;

void Report(const std::vector<CraftSandbox::PhaseResult>& results, const CraftSandbox::Course& course, bool* ok) {
  for (const CraftSandbox::PhaseResult& r : results) {
    std::printf("%-9s %s  %s\n", r.name.c_str(), r.passed ? "ok  " : "MISS", r.text.c_str());
    *ok = *ok && r.passed;
  }
  std::printf("trajectory crc32 %08x after %d frames\n", course.crc, course.frame);
  std::fflush(stdout);
}

// The run drawn through the host console.
int RunDrawn(std::vector<char*>& args, int nCpu) {
  DemoKit::Demo demo;
  const DemoKit::Setup setup{"craftsandbox", {150, 185, 215, 0}, 1200,
                             "  --cpu N               CPU craft on the circle, 0 to 7 (default 1)\n"};
  if (int status = DemoKit::Start(int(args.size()), args.data(), setup, &demo); status >= 0) return status;
  OndelEngine::RegisterOndelVu0MicroCode();
  KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

  static CraftSandbox::Course course;
  std::string error;
  if (!course.Build(demo.rc, demo.heap, nCpu, &error, true)) return ToolIo::Fail("craftsandbox", error);
  static KyrEngine::ZGC* gc = new (demo.heap->zmallocAligned(sizeof(KyrEngine::ZGC), 4)) KyrEngine::ZGC(demo.rc, nullptr);
  Host::Video::SetExitHandler([](int status) {
    std::printf("trajectory crc32 %08x after %d frames\n", course.crc, course.frame);
    std::fflush(stdout);
    Host::Video::Shutdown();
    std::exit(status);
  });
  course.onFrame = [&demo]() {
    course.AimCamera();
    course.BeginFrame();
    KyrEngine::VifDmaConstructor* d = DemoKit::BeginCameraFrame(demo, course.cam);
    course.Draw(gc, d);
    DemoKit::EndFrame(demo);
  };
  bool ok = true;
  Report(course.RunScript(), course, &ok);
  Host::Video::Shutdown();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int nCpu = 1;
  std::vector<char*> hostArgs{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--cpu" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 0 || n > 7) return ToolIo::Usage("craftsandbox", "--cpu takes 0 to 7");
      nCpu = int(n);
      continue;
    }
    hostArgs.push_back(argv[i]);  // the host console's, checked by it
  }
  if (hostArgs.size() > 1) return RunDrawn(hostArgs, nCpu);

  static KyrCore::StackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + kHeapOffset, kHeapBytes);
  heap.SetName("craftsandbox heap");
  static KyrCore::ZStackAllocator alloc(&heap);
  auto rc = std::make_unique<KyrEngine::RenderContext>();
  rc->iFrame = 0;
  static CraftSandbox::Course course;
  std::string error;
  if (!course.Build(rc.get(), &alloc, nCpu, &error)) return ToolIo::Fail("craftsandbox", error);

  bool ok = true;
  Report(course.RunScript(), course, &ok);
  return ok ? 0 : 1;
}
