/*
 * Binds a fixed table of sounds to engine emitters and forwards play, stop and steering calls to
 * them by index. Init has to run first, since it fills the node array that Emitter reads. Emitter
 * does the range and null checks for the other calls, so they do nothing on a bad index or an
 * empty slot.
 */
#include "game/audio/UISound.h"

#include "game/audio/Sound.h"

namespace {

struct UIRow {
  const char* label;
  int sound;
};

// Rows are read by eUISounds index, so their order must match the enum. Row 5, UI_ScoreUp, shares
// its sound with row 1 but gets its own emitter.
constexpr UIRow kUIRows[cNumUISounds] = {
    {"UI_Flash", cSndUIPointFlash},
    {"UI_Tally1", cSndUIPointTally1},
    {"UI_Tally2", cSndUIPointTally2},
    {"UI_Shift", cSndUIPointShift},
    {"UI_Increase", cSndUIPointIncrease},
    {"UI_ScoreUp", cSndUIPointTally1},
    {"UI_TurboUp", cSndTurboMeterIncrease},
    {"UI_TurboMega", cSndTurboMeterMega},
    {"UI_TurboMegaLoop", cSndTurboMeterMegaLoop},
    {"UI_PlaceChange", cSndUIPlaceChange},
    {"UI_PlaceChange1st", cSndUIPlaceChange1st},
    {"UI_TrickSuccess", cSndTrickSuccess},
    {"UI_TrickFail", cSndTrickFail},
};

}  // namespace

void UISound::Init(SndEngine* engine) {
  pSE_ = engine;
  for (int i = 0; i < cNumUISounds; ++i) {
    sound[i] = engine ? engine->AllocBankEmitter() : nullptr;
    if (!sound[i]) continue;
    SndBankEmitter* em = sound[i]->em;
    em->SetSound(kUIRows[i].sound);  // with the sound's loop flag
    em->SetLabel(kUIRows[i].label);
  }
}

void UISound::Init() {
  if (Sound* s = Sound::Current()) Init(&s->snd_engine);
}

SndBankEmitter* UISound::Emitter(int index) const {
  if (index < 0 || index >= cNumUISounds || !sound[index]) return nullptr;
  return sound[index]->em;
}

void UISound::Play(int index, float vol, float pan, float mod, float bend) {
  SndBankEmitter* em = Emitter(index);
  if (!em) return;
  // The values are set before Play so that the sound starts with them.
  em->SetVolume(vol);
  em->SetPan(pan);
  em->SetPitchMod(mod);
  em->SetPitchBend(bend);
  em->Play(1.0f, 0);
}

void UISound::Stop(int index) {
  if (SndBankEmitter* em = Emitter(index)) em->Stop();
}

void UISound::StopAll() {
  for (int i = 0; i < cNumUISounds; ++i) {
    SndBankEmitter* em = Emitter(i);
    if (!em) continue;
    if (i == cTally1 || i == cTally2 || i == cTurboMegaLoop)
      em->SetVolume(0.0f);
    else
      em->Stop();
  }
}

void UISound::Close() {
  StopAll();
  // The loop takes each node by reference, so the null is written into the array itself. A second
  // Close then finds nothing to stop or free. StopAll has to come first, because Emitter needs the
  // nodes.
  for (SndBankEmNode*& node : sound) {
    if (node && pSE_) pSE_->FreeBankEmitter(node);
    node = nullptr;
  }
}

void UISound::SetVolume(int index, float v) {
  if (SndBankEmitter* em = Emitter(index)) em->SetVolume(v);
}

void UISound::SetPan(int index, float p) {
  if (SndBankEmitter* em = Emitter(index)) em->SetPan(p);
}

void UISound::SetPitchMod(int index, float m) {
  if (SndBankEmitter* em = Emitter(index)) em->SetPitchMod(m);
}

void UISound::SetPitchBend(int index, float b) {
  if (SndBankEmitter* em = Emitter(index)) em->SetPitchBend(b);
}
