// The stand-in of the one screen of the screen graph that is not built: the
// in-game "failed" node, which no screen leads to.
//
// Each shows its own view definition (the one with its screen id) when the
// state's database has one, else the database's shared stand-in definition
// (cStandinViewDefID) with the screen's name in view 5000. Behaviour by node:
//
//   failed (40)                 Cross: the post-race options (41)
//   any other node              Cross: forward (or back when the node has no
//                               next node); Triangle: back
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

constexpr int32_t cStandinViewDefID = 99;

struct StandinScreen {
  uxscreen head;
  int32_t frames;  // frames the screen has run
};

void StandinScreenInit(uxscreen* screen);
UxNodeID StandinScreenProcess(uxscreen* screen);
