/*
 * Turns menu sounds into game sound ids and forwards them, with the narrator's cues, to the
 * current audio object. Play and the narrator calls look that object up afresh, so no stale
 * pointer is kept.
 */
#include "game/audio/FeSound.h"

#include "game/audio/Sound.h"

namespace {

// Indexed by eFeSounds, so the order must follow that enum.
constexpr int kSndMap[cNumFeSounds] = {cSndFeMenuSelect, cSndFeMenuBack,  cSndFeMenuNavigate,
                                       cSndFeMenuPopup,  cSndFeMenuError, cSndThrottleShot};

}  // namespace

int FeSound::SoundOf(int sound) { return sound >= 0 && sound < cNumFeSounds ? kSndMap[sound] : cSndNone; }

void FeSound::Play(int sound, float vol, float pan, float mod, float bend) {
  const int id = SoundOf(sound);
  Sound* s = Sound::Current();
  if (id == cSndNone || !s) return;
  s->Play(id, vol, pan, mod, bend);
}

void FeSound::PlayNarrator(int event) {
  if (Sound* s = Sound::Current()) s->dialog.PlayNarrator(event);
}

void FeSound::StopNarrator() {
  if (Sound* s = Sound::Current()) s->dialog.StopNarrator();
}

void FeSound::PlayCraft(int) {}

int FeSound::StopCraft() { return 1; }
