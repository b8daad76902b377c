// airacesim: runs the AI on simulated craft, before the world and the craft
// physics exist: the drill, or a race on a course's AI maps.
#include <cstdio>
#include <string>
#include <vector>

#include "airacesim/Drill.h"
#include "airacesim/RaceSim.h"
#include "platform/mem/Memory.h"
#include "toolio/ToolIo.h"

namespace {

// The defaults and limits in this text are written out by hand. Change them together with
// kMaxTicks, the 900 and 5400 tick defaults and the racer limits tested in main, or the help will
// disagree with the parser.
const char kHelp[] =
    "usage: airacesim --drill [--ticks N]\n"
    "       airacesim --map FILE.mp --zones FILE.mpz [--humans N] [--racers N] [--ticks N]\n"
    "                 [--difficulty D] [--pass] [--avoid] [--inject LIST] [--lab NAME]\n"
    "                 [--autopilot]\n"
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
    "The race (--map): loads the path map and the zone map, fills the racer\n"
    "profiles as the race loader does (humans first; nations USA, France,\n"
    "Sweden, ...), drives each human as a ghost along the main line at 30\n"
    "units/s and each computer racer, by its script tree, on a simulated craft,\n"
    "holds the grid for 3 s, starts and runs. Prints per racer per second its\n"
    "zone, distance to the finish, place, distance class, role and radar\n"
    "counts (in front/behind/close), the computer racers' events as they happen\n"
    "(branches, stitches, crash recoveries, sinkings, finishes), then the order,\n"
    "each racer's place and time (estimated for those still running) and\n"
    "\"crc32 XXXXXXXX\".\n"
    "A map that cannot be used is named on a \"no aiMap\" line; the race then\n"
    "has no active computer racers.\n"
    "\n"
    "  --ticks N    AI ticks of 1/30 s to run (default 900 for the drill, 5400\n"
    "               for a race; at most 1000000).\n"
    "  --humans N   human racers, 0 to 2 (default 1).\n"
    "  --racers N   computer racers, 0 to 6 (default 5; at most 8 in all).\n"
    "  --difficulty D  Easy, Medium (default) or Difficult.\n"
    "  --pass       turn passing on (off in the shipped parameters).\n"
    "  --avoid      turn avoidance on (off in the shipped parameters).\n"
    "  --inject LIST  craft events, comma-separated KIND:ID@TICK[-TICK2]: KIND\n"
    "               sink, collide (held against an obstacle), flight or trick (a\n"
    "               failed trick); ID a computer racer's id (0 to 7, humans\n"
    "               first); TICK after the start, a range giving the length.\n"
    "  --lab NAME   lab mode for the computer racer NAME (e.g. France): its scope\n"
    "               and per-tick lines join the output.\n"
    "  --autopilot  drive the computer racers by the autopilot (path 0 at top\n"
    "               speed) instead of their script trees.\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  done (or this text, for --help)\n"
    "  1  the drill could not be set up (one line on standard error)\n"
    "  2  bad usage (one line on standard error)\n";

// At 30 ticks a second this is a little over nine hours of AI time. It also keeps the later casts
// of ticks to int lossless.
constexpr uint32_t kMaxTicks = 1000000;
// With kHeapSize the block covers main memory offsets 0x00100000 up to, not including, 0x01100000.
// The drill and the race use the same block, which works because one process runs only one of
// them.
constexpr uint32_t kHeapOffset = 0x00100000;  // the AI pools' block in main memory
constexpr int kHeapSize = 16 << 20;

}  // namespace

// Reads the whole command line before anything runs, so a bad option at its end costs no
// simulation time. The run hands back its text in a string, which is written only when the run
// succeeded; on failure just the reason is reported.
int main(int argc, char** argv) {
  bool drill = false;
  // Tells an explicit --ticks 900 from the default of the same value: the race replaces only the
  // default by its own 5400.
  bool ticksGiven = false;
  uint32_t ticks = 900;
  uint32_t humans = 1, racers = 5;
  std::string mapPath, zonesPath, difficulty = "Medium", lab;
  bool pass = false, avoid = false, autopilot = false;
  std::vector<AiraceSim::Injection> injections;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments are handled from left to right, so help wins over whatever follows it, while a bad
    // argument before it is reported first.
    if (ToolIo::IsHelp(arg)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    }
    if (arg == "--drill") {
      drill = true;
    } else if (arg == "--ticks") {
      if (i + 1 >= argc) return ToolIo::Usage("airacesim", "--ticks needs a number");
      // The increment happens inside the condition, so argv[i] in the message below is the
      // rejected value and not the option. 0 is accepted.
      if (!ToolIo::ParseU32(argv[++i], false, &ticks) || ticks > kMaxTicks)
        return ToolIo::Usage("airacesim", "--ticks takes a number from 0 to 1000000, not '" + std::string(argv[i]) + "'");
      ticksGiven = true;
    } else if (arg == "--map" || arg == "--zones") {
      // Past this check the next argument exists. The conditional on the left of the assignment
      // picks which of the two strings receives it, and giving an option again replaces the
      // earlier file.
      if (i + 1 >= argc) return ToolIo::Usage("airacesim", arg + " needs a file");
      (arg == "--map" ? mapPath : zonesPath) = argv[++i];
    } else if (arg == "--difficulty") {
      if (i + 1 >= argc) return ToolIo::Usage("airacesim", "--difficulty needs Easy, Medium or Difficult");
      difficulty = argv[++i];
      // The comparison is exact, so "medium" is refused here and never reaches the race.
      if (difficulty != "Easy" && difficulty != "Medium" && difficulty != "Difficult")
        return ToolIo::Usage("airacesim", "--difficulty takes Easy, Medium or Difficult, not '" + difficulty + "'");
    } else if (arg == "--pass") {
      pass = true;
    } else if (arg == "--avoid") {
      avoid = true;
    } else if (arg == "--autopilot") {
      autopilot = true;
    } else if (arg == "--lab") {
      if (i + 1 >= argc) return ToolIo::Usage("airacesim", "--lab needs a racer's name");
      lab = argv[++i];
    } else if (arg == "--inject") {
      std::string why;
      if (i + 1 >= argc) return ToolIo::Usage("airacesim", "--inject needs a list");
      // The parser's own reason becomes the usage message, so the user learns what is wrong with
      // the list.
      if (!AiraceSim::ParseInjections(argv[++i], &injections, &why)) return ToolIo::Usage("airacesim", why);
    } else if (arg == "--humans" || arg == "--racers") {
      uint32_t* n = arg == "--humans" ? &humans : &racers;
      // Looks at the value without stepping to it, so a missing, unreadable or too large value all
      // end in the same message. The index moves past the value only once it has been accepted.
      if (i + 1 >= argc || !ToolIo::ParseU32(argv[i + 1], false, n) || *n > (arg == "--humans" ? 2u : 6u))
        return ToolIo::Usage("airacesim", arg + (arg == "--humans" ? " takes 0 to 2" : " takes 0 to 6"));
      ++i;
    } else {
      return ToolIo::Usage("airacesim", "unknown argument '" + arg + "'");
    }
  }
  // Either file option is enough to select the race; the drill has to be asked for by name. The
  // two checks below then demand exactly one of the modes.
  const bool race = !mapPath.empty() || !zonesPath.empty();
  if (drill && race) return ToolIo::Usage("airacesim", "give either --drill or --map/--zones");
  if (!drill && !race) return ToolIo::Usage("airacesim", "nothing to run: give --drill or --map and --zones");
  if (race) {
    // The race holds at most 8 racers. The separate limits add up to exactly 2 + 6 = 8, so raising
    // either of them makes this check the one that keeps the total in range.
    if (humans + racers > 8) return ToolIo::Usage("airacesim", "at most 8 racers in all");
    AiraceSim::RaceOptions options;
    options.mapPath = mapPath;
    options.zonesPath = zonesPath;
    options.humans = static_cast<int>(humans);
    options.racers = static_cast<int>(racers);
    // 5400 ticks are 180 s of race. Without the flag a plain race would get the drill's 900 ticks
    // and stop after 30 s.
    options.ticks = ticksGiven ? static_cast<int>(ticks) : 5400;
    // Only a pointer is stored, so the difficulty string must stay alive and unchanged until
    // RunRace returns.
    options.difficulty = difficulty.c_str();
    options.pass = pass;
    options.avoid = avoid;
    options.autopilot = autopilot;
    options.lab = lab;
    options.injections = injections;
    // The options start with a null block of size 0, which RunRace refuses, so both fields have to
    // be set.
    options.heap = Host::Mem::MainMemory() + kHeapOffset;
    options.heapSize = kHeapSize;
    std::string text, error;
    if (!AiraceSim::RunRace(options, &text, &error)) return ToolIo::Fail("airacesim", error);
    // Written by size and with nothing added, so standard output holds exactly the text that the
    // CRC on its last line was computed for.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return ToolIo::kDone;
  }

  AiraceSim::DrillOptions options;
  // Here ticks still holds 900 unless --ticks changed it, so the drill needs no test of
  // ticksGiven.
  options.ticks = static_cast<int>(ticks);
  options.heap = Host::Mem::MainMemory() + kHeapOffset;
  options.heapSize = kHeapSize;
  std::string text, error;
  if (!AiraceSim::RunDrill(options, &text, &error)) return ToolIo::Fail("airacesim", error);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return ToolIo::kDone;
}
