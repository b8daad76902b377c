/*
 * Keeps one number, amount, which events raise or lower and frame time drains; anything above 1.0
 * is a mega boost. IncreaseBoost is the one way past 1.0, and it jumps straight to 1.8.
 */
#include "game/race/Boost.h"

#include "game/audio/Audio.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "game/race/RaceApp.h"

namespace {

constexpr int kSpeechMeterNearlyFull = 20;
constexpr int kSpeechMegaBoostSpent = 22;

float FrameTime() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? clock->GetGameFrameTime() : 0.0f;
}

void MegaBoostSpeech(int condition) {
  if (Sound* s = RaceApp::Audio()) s->event.SetStateMegaBoost(condition);
}

}  // namespace

void Boost::IncreaseBoost(float value) {
  amount += value / 10.0f;
  if (amount >= 1.0f) {
    amount = kMegaBoost;
    return;
  }
  if (amount >= 0.8f) MegaBoostSpeech(kSpeechMeterNearlyFull);
}

// A mega boost absorbs the whole loss: at 1.5, any value leaves exactly 1.0, while at 0.5 a value
// of 2 leaves 0.3.
void Boost::DecreaseBoost(float value) {
  if (amount > 1.0f) {
    amount = 1.0f;
    MegaBoostSpeech(kSpeechMegaBoostSpent);
  } else {
    amount -= value / 10.0f;
  }
  if (amount < 0.0f) amount = 0.0f;
}

void Boost::UseBoost() {
  const float t = FrameTime();
  amount -= amount > 1.0f ? t * 0.08f : t * 0.1f;
  if (amount < 0.0f) amount = 0.0f;
}

void Boost::Update() {
  if (amount <= 1.0f) return;
  amount -= FrameTime() * 0.08f;
  if (amount < 1.0f) amount = 1.0f;
}
