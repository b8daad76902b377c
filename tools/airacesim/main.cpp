// airacesim: runs the AI on simulated craft, before the world and the craft
// physics exist. Today it has one run, the drill.
#include <cstdio>
#include <string>

#include "airacesim/Drill.h"
#include "platform/mem/Memory.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: airacesim --drill [--ticks N]\n"
    "\n"
    "Runs the AI drill: three simulated craft (USAMedium, SwedenDifficult,\n"
    "JapanEasy) on three lanes of a circle, each driven by its own script tree\n"
    "(accelerate; a spray of chasing a rabbit round the circle and a timer that\n"
    "casts eSlow; stop) through its boat controller, with a flight, a sinking\n"
    "and a failed trick injected. Prints the traced AI log of the first ticks,\n"
    "the craft's events, a line per craft per second of AI time and, last,\n"
    "\"crc32 XXXXXXXX\" over everything printed before it. The same options\n"
    "always print the same text.\n"
    "\n"
    "  --ticks N    AI ticks of 1/30 s to run (default 900, at most 1000000).\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  done (or this text, for --help)\n"
    "  1  the drill could not be set up (one line on standard error)\n"
    "  2  bad usage (one line on standard error)\n";

constexpr uint32_t kMaxTicks = 1000000;
constexpr uint32_t kHeapOffset = 0x00100000;  // the AI pools' block in main memory
constexpr int kHeapSize = 16 << 20;

}  // namespace

int main(int argc, char** argv) {
  bool drill = false;
  uint32_t ticks = 900;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (ToolIo::IsHelp(arg)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    }
    if (arg == "--drill") {
      drill = true;
    } else if (arg == "--ticks") {
      if (i + 1 >= argc) return ToolIo::Usage("airacesim", "--ticks needs a number");
      if (!ToolIo::ParseU32(argv[++i], false, &ticks) || ticks > kMaxTicks)
        return ToolIo::Usage("airacesim", "--ticks takes a number from 0 to 1000000, not '" + std::string(argv[i]) + "'");
    } else {
      return ToolIo::Usage("airacesim", "unknown argument '" + arg + "'");
    }
  }
  if (!drill) return ToolIo::Usage("airacesim", "nothing to run: give --drill");

  AiraceSim::DrillOptions options;
  options.ticks = static_cast<int>(ticks);
  options.heap = Host::Mem::MainMemory() + kHeapOffset;
  options.heapSize = kHeapSize;
  std::string text, error;
  if (!AiraceSim::RunDrill(options, &text, &error)) return ToolIo::Fail("airacesim", error);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return ToolIo::kDone;
}
