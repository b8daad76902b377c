#include "app/standins/HyBaseGame.h"

#include "common/fw/UxGameMgr.h"

void HyBaseGame::Process() {
  if (++frames >= kStandinRaceFrames && gApp) gApp->gameOver = 1;
}
