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
// radar counts (in front / behind / close); between them the events of the
// computer racers as they happen (branches taken, stitches entered, crash
// recoveries, sinkings, finishes); then the final order, each racer's place
// and time (the finishing time, or the time so far plus the estimate of the
// time left for those still running) and a CRC-32 of everything printed. The
// same options always print the same text.
//
// Options turn on passing and avoidance, inject craft events by racer id
// ("sink:3@900,collide:4@1200-1300": tick after the start, or a range),
// replace the racers' script trees by the autopilot, and put one racer in lab
// mode, whose scope and per-tick lines join the output.
//
// A map that cannot be read or is damaged is reported by name (one
// "no aiMap" line in the output) and the race then runs with no computer
// racer active; RunRace fails (false, with the reason) only when the AI block
// is missing or too small or the race cannot be built.
#pragma once

#include <string>
#include <vector>

#include "airacesim/KinematicCraft.h"

namespace AiraceSim {

struct RaceOptions {
  std::string mapPath;    // ".mp"
  std::string zonesPath;  // ".mpz"
  int humans = 1;         // 0 to 2
  int racers = 5;         // computer racers, 0 to 6 (humans + racers <= 8)
  int ticks = 5400;       // AI ticks of 1/30 s after the start
  int gridTicks = 90;     // ticks the grid is held before the start
  float humanSpeed = 30.0f;
  const char* difficulty = "Medium";  // "Easy", "Medium" or "Difficult"
  bool pass = false;       // passing on (the shipped parameters have it off)
  bool avoid = false;      // avoidance on
  bool autopilot = false;  // the autopilot instead of the script trees
  std::string lab;         // the racer put in lab mode, by name; empty: none
  // Craft events; `craft` holds the racer's id (a computer racer's).
  std::vector<Injection> injections;
  void* heap = nullptr;   // block for the AI pools and the maps (console main memory)
  int heapSize = 0;
};

bool RunRace(const RaceOptions& options, std::string* output, std::string* error);

// Parses "KIND:ID@TICK[-TICK2],..." (KIND sink, collide, flight or trick) into
// injections; false with the reason for anything else.
bool ParseInjections(const std::string& text, std::vector<Injection>* out, std::string* error);

}  // namespace AiraceSim
