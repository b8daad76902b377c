// The sounds of one human player's head-up display (points flashing and
// tallying, place changes, the turbo meter, trick success and failure): 13
// bank emitters, one per eUISounds index, each a 2-D sound heard at its
// wanted volume and pan alone.
//
// Callers: every HumanPlayer holds one (uiSound); Sound::EnterGamePlay
// initialises it, Sound::RaceRestart and Sound::ExitRace stop it, the HUD
// widgets play it and steer its loops. Owns the 13 emitter nodes it takes
// from the engine's pool; they go back when the engine frees every bank
// emitter (Sound::ExitGamePlay) or at Close.
//
// Failures: an index outside 0..12 does nothing; an emitter the pool could
// not give (null) is skipped by every operation.
#pragma once

#include "common/SndEngine/SndEngine.h"

enum eUISounds {
  cFlash = 0, cTally1, cTally2, cShift, cIncrease, cScoreUp, cTurboUp, cTurboMega, cTurboMegaLoop, cPlaceChange,
  cPlaceChange1st, cTrickSuccess, cTrickFail, cNumUISounds
};

class UISound {
 public:
  // Takes the 13 emitters from engine, each with its sound, loop flag and
  // label. Emitters held from an earlier Init are not freed here: the
  // engine's FreeAllBankEmitters has taken them back by then.
  void Init(SndEngine* engine);
  // The same on the game audio's engine (nothing without one).
  void Init();
  // Sets the wanted volume, pan, pitch modifier and bend, then plays (a
  // sound still playing on that emitter is stopped first).
  void Play(int index, float vol, float pan, float mod, float bend);
  void Stop(int index);
  // Stops every emitter except the two tally loops and the mega-turbo loop,
  // which get wanted volume 0: they fall silent and sound again as soon as
  // SetVolume makes them audible.
  void StopAll();
  // StopAll, then the 13 emitters go back to the engine.
  void Close();
  void SetVolume(int index, float v);
  void SetPan(int index, float p);
  void SetPitchMod(int index, float m);
  void SetPitchBend(int index, float b);
  // The emitter of an index (null outside 0..12 or when none was given).
  SndBankEmitter* Emitter(int index) const;

  SndBankEmNode* sound[cNumUISounds] = {};

 private:
  SndEngine* pSE_ = nullptr;
};
