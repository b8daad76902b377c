// The race run of airacesim: a whole AI race on simulated craft.
//
// Loads a course's path map and zone map (checked, then relocated once, in
// the AI's block of console memory), fills the racer profiles as the race
// loader does (humans first, then the computer racers, nations in the fixed
// order USA, France, Sweden, Spain, Russia, Italy, Brazil, Japan), registers a
// human ghost per human (it drives the main line at a set speed and reports
// its finish when it passes a finish node) and a kinematic craft with its boat
// and trick controllers per computer racer, builds the race, holds the grid
// for the count-down, starts and runs it. Prints, per racer per second of AI
// time, its zone, distance to the finish, place, distance class, role and
// radar counts (in front / behind / close), then the final order and a
// CRC-32 of everything printed. The same options always print the same text.
//
// A map that cannot be read or is damaged is reported by name (one
// "no aiMap" line in the output) and the race then runs with no computer
// racer active; RunRace fails (false, with the reason) only when the AI block
// is missing or too small or the race cannot be built.
#pragma once

#include <string>

namespace AiraceSim {

struct RaceOptions {
  std::string mapPath;    // ".mp"
  std::string zonesPath;  // ".mpz"
  int humans = 1;         // 0 to 2
  int racers = 5;         // computer racers, 0 to 6 (humans + racers <= 8)
  int ticks = 5400;       // AI ticks of 1/30 s after the start
  int gridTicks = 90;     // ticks the grid is held before the start
  float humanSpeed = 30.0f;
  const char* difficulty = "Medium";
  void* heap = nullptr;   // block for the AI pools and the maps (console main memory)
  int heapSize = 0;
};

bool RunRace(const RaceOptions& options, std::string* output, std::string* error);

}  // namespace AiraceSim
