// The AI drill: three kinematic craft (USAMedium, SwedenDifficult,
// JapanEasy) on three lanes of a circle, each driven by a bracket-built
// script tree through its boat controller:
//   ( accelerate  [ rabbit  timer ]  stop )
// "accelerate" brings the racer to its cruising speed, the spray chases a
// rabbit round the circle while a timer casts eSlow on the racer's
// broadcaster (the rabbit slows down), and "stop" brings the racer to rest.
// The output is the traced AI log of the first ticks, a line per craft per
// second of AI time and, last, "crc32 XXXXXXXX" over everything before it;
// the same options always give the same output.
//
// The AI pools are built with the loader's sizes in a block of console main
// memory the caller names (at least 2 MiB). RunDrill fails (false, with the
// reason) only when that block is missing or too small, or the pools or a
// tree cannot be built.
#pragma once

#include <cstdint>
#include <string>

namespace AiraceSim {

struct DrillOptions {
  int ticks = 900;      // AI ticks of 1/30 s
  int traceTicks = 2;   // ticks whose unit steps are traced
  void* heap = nullptr; // block for the AI pools (console main memory)
  int heapSize = 0;
};

bool RunDrill(const DrillOptions& options, std::string* output, std::string* error);

}  // namespace AiraceSim
