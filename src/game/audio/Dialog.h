// Placeholder of the speakers of recorded speech (announcer, narrator, two
// rider voices): the operations the game audio object, the front-end sounds
// and the presentation call, doing nothing. The speech implementation
// replaces this file.
#pragma once

class SndEngine;
struct SndStreamMusic;

class Dialog {
 public:
  void Init(SndEngine* engine) { pSE = engine; }
  void PlayFlyThrough(const SndStreamMusic& /*music*/, float /*vol*/) {}
  void PlayNarrator(int /*event*/) {}
  void StopNarrator() {}
  void StopAnnouncer() {}
  void StopAllVoices() {}
  void SetVoice2D() {}
  void SetVoice3D() {}
  void Stop() {}
  static void StartVoice(int /*speaker*/, int /*voiceId*/, int /*phraseType*/, int /*phrase*/, int /*startFrame*/) {}
  static void ContinueVoice(int /*speaker*/) {}
  static void StopVoice(int /*speaker*/) {}

  SndEngine* pSE = nullptr;
};
