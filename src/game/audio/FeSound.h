// The menu sounds and the narrator of the front-end, pause and post-race
// screens: class-level operations on the game's audio object (no state of
// their own). Callers: the screens (src/frontend/screens).
//
// Failures: a sound outside 0..5 does nothing; without the game's audio
// object (before Sound::Init) every operation does nothing.
#pragma once

enum eFeSounds {
  cSndMenuChime = 0,         // select
  cSndMenuChshheu = 1,       // back
  cSndMenuSwif = 2,          // move
  cSndMenuWarp = 3,          // pop-up
  cSndMenuError = 4,         // refused
  cSndMenuThrottleShot = 5,  // craft chosen
  cNumFeSounds
};

class FeSound {
 public:
  // A fire-and-forget menu sound (an eFeSounds) through Sound::Play.
  static void Play(int sound, float vol, float pan, float mod, float bend);
  // The narrator speaks a front-end cue, cutting off the shared announcer
  // and narrator speaker.
  static void PlayNarrator(int event);
  static void StopNarrator();
  // The craft selection's engine preview: there is none. StopCraft reports
  // success (1).
  static void PlayCraft(int craft);
  static int StopCraft();
  // The eSounds id a menu sound plays (cSndNone outside 0..5).
  static int SoundOf(int sound);
};
