#include "common/KyrGame/ZGameTimeManager.h"

namespace KyrGame {

namespace {
ZTime Seconds(ZTime4800 ticks) { return static_cast<float>(ticks) / 4800.0f; }
// Tick sums wrap as 32-bit values (after some five days of real time) instead
// of overflowing.
ZTime4800 Add(ZTime4800 a, ZTime4800 b) { return static_cast<ZTime4800>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
ZTime4800 Sub(ZTime4800 a, ZTime4800 b) { return static_cast<ZTime4800>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
}  // namespace

// Reset keeps the last real frame time and the two system times; start them
// from 0 so a fresh clock holds no indeterminate value.
ZGameTimeManager::ZGameTimeManager()
    : realFrameTime_4800(0), systemRealEllapsedTime_4800(0), systemRealPreviousEllapsedTime_4800(0) {
  Reset(kDefaultFPS);
}

void ZGameTimeManager::Reset(unsigned int fps) {
  if (fps == 0) fps = kDefaultFPS;
  nominalFPS = fps;
  nominalFrameTime = 1.0f / static_cast<float>(fps);
  nominalFrameTime_4800 = static_cast<ZTime4800>(4800u / fps);
  gameFrameTime = realFrameTime = nominalFrameTime;
  gameFrameTime_4800 = nominalFrameTime_4800;
  nominalEllapsedTime = 0.0f;
  nominalFrameCount = 0;
  realEllapsedTime = 0.0f;
  realEllapsedTime_4800 = 0;
  gameEllapsedTime = 0.0f;
  gameEllapsedTime_4800 = 0;
  gamePreviousEllapsedTime_4800 = 0;
  // 14400 / (2 fps), written so that no rate can overflow the product.
  systemRealFrameTimeSanityLimit_4800 = static_cast<ZTime4800>(7200u / fps);
  isFirstUpdate = 1;
}

void ZGameTimeManager::Update(int systemTime_4800, int gameTime_4800) {
  nominalEllapsedTime += nominalFrameTime;
  nominalFrameCount += 1;
  systemRealPreviousEllapsedTime_4800 = systemRealEllapsedTime_4800;
  systemRealEllapsedTime_4800 = systemTime_4800;
  if (isFirstUpdate) {
    isFirstUpdate = 0;
    return;
  }
  realFrameTime_4800 = nominalFrameTime_4800;
  realEllapsedTime_4800 = Add(realEllapsedTime_4800, nominalFrameTime_4800);
  ZTime4800 old = gameEllapsedTime_4800;
  gamePreviousEllapsedTime_4800 = old;
  if (gameTime_4800 >= 0) {
    gameEllapsedTime_4800 = gameTime_4800;
    gameFrameTime_4800 = Sub(gameTime_4800, old);
  } else {
    gameEllapsedTime_4800 = realEllapsedTime_4800;
    gameFrameTime_4800 = nominalFrameTime_4800;
  }
  realFrameTime = Seconds(realFrameTime_4800);
  gameFrameTime = Seconds(gameFrameTime_4800);
  gameEllapsedTime = Seconds(gameEllapsedTime_4800);
  realEllapsedTime = Seconds(realEllapsedTime_4800);
}

}  // namespace KyrGame
