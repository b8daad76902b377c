// A racer's turbo meter, a member of every player. Turbo gates, landed
// tricks and the time mode fill it; crashes, resets and failed tricks take
// from it; a human player spends it by holding the boost button, and the
// HUD draws it. Filled past full it becomes a mega boost (1.8) that decays
// to 1.0 by itself.
//
// The operations read the game clock's frame time and tell the race speech
// when the meter nears full or a mega boost is spent (RaceApp.h); without a
// clock the frame time is 0, and without audio no speech is raised. It owns nothing and cannot fail: the meter stays within
// 0..1.8.
#pragma once

class Boost {
 public:
  static constexpr float kMegaBoost = 1.8f;

  // Adds value / 10; reaching 1.0 makes a mega boost (1.8).
  void IncreaseBoost(float value);
  // Takes value / 10, or ends a mega boost at 1.0; never below 0.
  void DecreaseBoost(float value);
  // Spends one frame of boost (0.16 a second from a mega boost with Update,
  // 0.1 otherwise); never below 0.
  void UseBoost();
  // One frame of a mega boost's decay (0.08 a second, down to 1.0).
  void Update();
  float GetMaxBoost() const { return kMegaBoost; }

  float amount = 0.0f;  // 0..1.8
};
