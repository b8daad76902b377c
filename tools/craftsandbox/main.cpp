// craftsandbox: craft on a small course made with the data writers (flat
// water, terrain banks, a wall, a buoy, a post, a mesh ramp), driven by a
// script at 30 frames a second: three seconds at rest, full throttle, a
// full-lock turn, into the wall, over the ramp with a roll, the landing.
// A CPU craft runs round a circle meanwhile. Prints one line a phase with
// what it measured, then the CRC of every craft's trajectory; the run is the
// same every time.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "craftsandbox/CraftSandbox.h"
#include "platform/mem/Memory.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: craftsandbox [--cpu N]\n"
    "\n"
    "Builds the sandbox course and runs the craft script, printing one line\n"
    "a phase (rest, throttle, turn, wall, ramp, roll, landing, spray) with\n"
    "what it measured and whether it met its mark, then the trajectory CRC.\n"
    "\n"
    "  --cpu N      CPU craft on the circle, 0 to 7 (default 1).\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  every phase met its mark (or this text, for --help)\n"
    "  1  a phase missed its mark, or the course could not be built\n"
    "  2  bad usage (one line on standard error)\n";

constexpr uint32_t kHeapOffset = 0x01000000u;
constexpr int32_t kHeapBytes = 0x04000000;

}  // namespace

int main(int argc, char** argv) {
  int nCpu = 1;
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
    return ToolIo::Usage("craftsandbox", "unknown argument " + a);
  }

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
  for (const CraftSandbox::PhaseResult& r : course.RunScript()) {
    std::printf("%-9s %s  %s\n", r.name.c_str(), r.passed ? "ok  " : "MISS", r.text.c_str());
    ok = ok && r.passed;
  }
  std::printf("trajectory crc32 %08x after %d frames\n", course.crc, course.frame);
  return ok ? 0 : 1;
}
