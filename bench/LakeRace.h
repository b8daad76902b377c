// The LAKE race as the program loads it from the sample disc, for the
// benchmarks that time its frames: one human and five computer racers on the
// starting line, the count-down over and the race started. Built once per
// benchmark program (the program's heaps live for the process); null, with
// a message naming the program, when the sample disc or the load fails.
#pragma once

#include <cstdio>

#include "app/AppProcs.h"
#include "app/core/HyApp.h"
#include "frontend/FeDB.h"
#include "game/race/HyBaseGame.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"

inline HyBaseGame* StartLakeRace(const char* program) {
  Host::Mem::Init();
  Host::Clock::SetMode(Host::Clock::Mode::Virtual);
  Host::Clock::Set(0);
  Host::Console::ConnectDevices();
  Host::Sif::Reset();
  if (!Host::Disc::Mount(KYR_SAMPLE_DISC)) {
    std::fprintf(stderr, "%s: no sample disc at %s\n", program, KYR_SAMPLE_DISC);
    return nullptr;
  }
  Host::FileIo::SetDataRoot(KYR_SAMPLE_DISC);
  g_HyApp = new HyApp();
  g_HyAppFeDB.SetDefault();
  g_HyApp->Init();
  if (!g_HyApp->rc) return nullptr;
  DoInit(0);
  g_HyAppFeDB.SetDefault();
  g_HyAppFeDB.numPlayers = 1;
  auto& ai = g_HyApp->memStore.config.aiConfig;
  ai.aiEnabled = 1;
  ai.numCpuPlayers = 5;
  g_HyApp->LoadGame();
  HyBaseGame* game = g_HyApp->game;
  if (!game || !game->world) {
    std::fprintf(stderr, "%s: the LAKE race did not load\n", program);
    return nullptr;
  }
  game->EnterStartingLine();
  g_HyApp->BeginCountDown();
  game->StartRace();
  return game;
}
