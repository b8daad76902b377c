// What the race speech reads of the running game, read from the game mode
// it is given (the combo race and the modes derived from it: places, the AI
// race's running order and zones) and from the world's players (riders,
// craft). The program makes one and hands it to the audio's race speech.
//
// Without a game, or with a mode that is not a race (no AI race), every
// question gets a neutral answer: no players, no zone, no order.
#pragma once

#include "game/audio/SpeechRace.h"

class BasePlayer;
class HyRace;

class SpeechRaceLinks : public SpeechRace {
 public:
  void SetGame(HyBaseGame* game) override;

  int NumPlayers() const override;
  int NumHumans() const override;
  int TypeOfRace() const override;
  int TrickDifficulty() const override;
  float GameTime() const override;
  float FrameTime() const override;
  bool RaceFinished() const override;
  const char* RiderName(int player) const override;
  KyrMath::Vector3 CraftPosition(int player) const override;
  int RankDisplay(int human) const override;
  int GetRank(int human) const override;
  bool CrossedStart(int human) const override;
  bool CrossedFinish(int human) const override;
  int PlayerAtPlace(int place) const override;
  bool GuyPosition(int player, float* x, float* y) const override;
  bool ZoneDistToFinish(int human, float* dist) const override;
  int ShortcutTimeInZone(int human) const override;
  bool Falling(int player, float* riderSpeed) const override;
  int CollisionKind(int human) const override;
  int FeedbackLevel(int human) const override;
  void SetFeedbackLevel(int human, int level) override;
  float StuckTime(int human) const override;
  float StuckOutOfWaterTime(int human) const override;
  bool AirHeight(int human, float* height) const override;

 private:
  BasePlayer* Player(int i) const;
  BasePlayer* Human(int h) const;

  HyBaseGame* game_ = nullptr;
  HyRace* race_ = nullptr;
};
