// The game clock: nominal, real and game time side by side, each in float
// seconds and in integer ticks of 1/4800 second. The simulation is locked to
// the nominal frame rate: every update advances the real clock by exactly one
// nominal frame, and the game clock follows it unless the caller gives a game
// time of its own (a replay). The system time handed to each update is only
// recorded.
#pragma once

#include <cstdint>

namespace KyrGame {

using ZTime = float;        // seconds
using ZTime4800 = int32_t;  // ticks of 1/4800 second (a frame at 30 a second is 160)

class ZGameTimeManager {
 public:
  static constexpr int32_t kTicksPerSecond = 4800;
  static constexpr unsigned int kDefaultFPS = 30;

  ZGameTimeManager();

  // Restarts every clock at fps frames a second. A rate of 0 has no frame
  // time: the clock then runs at kDefaultFPS.
  void Reset(unsigned int fps);
  // One frame. gameTime_4800 >= 0 sets the game clock; a negative value makes
  // it follow the real clock.
  void Update(int systemTime_4800, int gameTime_4800);

  unsigned int GetNominalFPS() const { return nominalFPS; }
  ZTime GetNominalFrameTime() const { return nominalFrameTime; }
  ZTime GetNominalEllapsedTime() const { return nominalEllapsedTime; }
  unsigned int GetNominalFrameCount() const { return nominalFrameCount; }
  ZTime GetGameFrameTime() const { return gameFrameTime; }
  ZTime4800 GetGameFrameTime_4800() const { return gameFrameTime_4800; }
  ZTime GetGameEllapsedTime() const { return gameEllapsedTime; }
  ZTime4800 GetGameEllapsedTime_4800() const { return gameEllapsedTime_4800; }
  ZTime GetRealFrameTime() const { return realFrameTime; }
  ZTime GetRealEllapsedTime() const { return realEllapsedTime; }

  uint32_t nominalFPS;
  ZTime nominalFrameTime;
  ZTime4800 nominalFrameTime_4800;
  ZTime nominalEllapsedTime;
  uint32_t nominalFrameCount;
  ZTime gameEllapsedTime;
  ZTime4800 gameEllapsedTime_4800;
  ZTime4800 gamePreviousEllapsedTime_4800;
  ZTime gameFrameTime;
  ZTime4800 gameFrameTime_4800;
  ZTime realEllapsedTime;
  ZTime4800 realEllapsedTime_4800;
  ZTime realFrameTime;
  ZTime4800 realFrameTime_4800;
  ZTime4800 systemRealFrameTimeSanityLimit_4800;  // one and a half nominal frames; not read
  ZTime4800 systemRealEllapsedTime_4800;
  ZTime4800 systemRealPreviousEllapsedTime_4800;
  int32_t isFirstUpdate;  // truth value: the next update only records the system time
};

}  // namespace KyrGame
