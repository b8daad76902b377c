#include "game/audio/Audio.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "game/modes/HyRace.h"
#include "game/race/Players.h"

void HyTime::ProcessTurboGate(BasePlayer* player, CollisionRegion* region) {
  if (player == nullptr || region == nullptr) return;
  const float g = 0.5f * region->Misc();
  // With two humans a gate is a contest: the crosser takes turbo from the
  // other. Only the humans (indexes 0 and 1) race a time race.
  HumanPlayer* other = choices.numPlayers == 2 ? Human(1 - player->id_player) : nullptr;
  if (choices.numPlayers != 2) {
    player->boost.IncreaseBoost(g);
    if (sound != nullptr) sound->event.SetStateBoostGate(player->id_player);
  } else {
    player->boost.IncreaseBoost(2.0f * g);
    if (other != nullptr && other != player) other->boost.DecreaseBoost(g);
    if (sound != nullptr) sound->event.SetStateRaceBoost(player->id_player);
  }
  if (sound != nullptr) sound->Play(Modes::cSndTurboGateActivated, 1.0f, 0.0f, 0.0f, 0.0f);
}
