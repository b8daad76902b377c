// What the HUD widgets read of a game mode's race (frontend/hud/HudGame.h):
// the mode's human players, their craft and riders, its racers in the AI
// race and the world's turbo-meter models. Every mode holds one and
// installs it while it sets up, runs and draws its widgets; it refers to the
// mode's world and AI race without owning them.
#pragma once

#include "frontend/hud/HudGame.h"

class HyRace;
class HyWorld;

class ModeHud : public HudGame {
 public:
  ModeHud() = default;
  ~ModeHud() override;
  ModeHud(const ModeHud&) = delete;
  ModeHud& operator=(const ModeHud&) = delete;

  // Installs this as the widgets' game.
  void Use();

  HudOptions Options() override { return options; }
  HumanPlayer* Human(int player) override;
  int NumberRacers() override;
  bool Racer(int player, HudRacer* out) override;
  bool Rider(int player, HudRider* out) override;
  bool Craft(int player, HudCraft* out) override;
  KyrEngine::ZModel* TurboModel(int i) override;

  HyWorld* world = nullptr;
  HyRace* race = nullptr;  // null: no AI race (the rescue mode)
  int32_t humans = 1;      // human players the HUD serves
  HudOptions options;
};
