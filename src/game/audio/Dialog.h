// The game's four speakers of recorded speech: the announcer, the front
// end's narrator and two rider voices. A speaker pairs a speech database
// (SndDb) with its phrase file on the disc (.SDF) and a stream emitter: to
// speak it builds the condition path, lets the database choose and resolve a
// sentence, turns the phrases into disc sectors and queues the sentence on
// its emitter. The announcer and the narrator share one emitter; each voice
// has its own, which can be placed in the world as a 3-D source.
//
// Callers: the game audio object (Sound) creates it at start-up; the event
// speech, the front-end sounds, the presentation and the pre-race screens
// speak through it.
// Owns: its emitters (from the engine's pool) and the condition buffers; the
// database blobs belong to the application.
// Failures: a missing or damaged database or phrase file leaves that speaker
// silent (one line at Init); a sentence that cannot be chosen or resolved,
// or whose phrases lie outside the phrase file, is not queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/SndDB/SndDb.h"
#include "common/SndEngine/SndEngine.h"

class Dialog {
 public:
  static constexpr int cNoCondition = -1;
  static constexpr int cRandomPhrase = -1;
  static constexpr int kMaxPhrases = 10;      // phrases of one queued sentence
  static constexpr int kMaxListed = 12;       // sentences listed for a chosen phrase number
  static constexpr float kVoiceRange = 100.0f;

  // A phrase file on the disc: its first sector (0: not on the disc) and
  // its length in sectors.
  struct PhraseFile {
    int loc = 0;
    int sectors = 0;
  };
  // A database blob as the application loaded it.
  struct Blob {
    void* data = nullptr;
    size_t bytes = 0;
  };
  // What Init needs: the three databases and the three phrase files.
  struct Setup {
    Blob pp, nar, cv;
    PhraseFile ppFile, narFile, cvFile;
    std::function<uint32_t()> random;  // the audio's draws (sentence choice)
  };
  // "\RIPTYD\SOUND\" + name + ";1" on the disc; {0, 0} when absent.
  static PhraseFile FindPhraseFile(const char* name);

  struct Speaker {
    SndStreamEmNode* stream = nullptr;
    SndDb sndDb;
    int file_loc = 0;
    int file_sectors = 0;
    alignas(8) uint8_t sndDbBuffer[512] = {};

    void Init(SndStreamEmNode* node, const Blob& blob, const char* dbName, PhraseFile file,
              const std::function<uint32_t()>& random);
    // Fills info with the sentence for the conditions (phrase -1: the
    // database's choice, else that sentence of the list); false and an
    // empty info when there is none.
    bool CreateSentence(SndStreamDialog* info, const int* conditions, int nConditions, int phrase);
    void ResolveSentence(const SndDb::Sentence& in, SndDb::Sentence* out);
    void Stop();
    void Pause();
    void Continue();
    bool IsPlaying() const { return stream && stream->em && stream->em->Active(); }
    SndStreamEmitter* Em() const { return stream ? stream->em : nullptr; }
  };
  struct Announcer : Speaker {
    bool Play(const int* conditions, int nConditions, int phrase);
  };
  struct Narrator : Speaker {
    bool Play(int event);
  };
  struct Voice : Speaker {
    bool Play(int rider, int event, int phrase, bool start_paused, int delay);
  };

  void Init(SndEngine* engine, const Setup& setup);

  bool PlayAnnouncer(const int* conditions, int nConditions, int phrase);
  void StopAnnouncer() { announcer.Stop(); }
  bool IsAnnouncerPlaying() const { return announcer.IsPlaying(); }
  bool PlayNarrator(int event);
  void StopNarrator() { narrator.Stop(); }
  bool IsNarratorPlaying() const { return narrator.IsPlaying(); }

  bool PlayVoice(int index, int rider, int event, int phrase, int delay);
  // Started paused, for the presentation to release with ContinueVoice.
  bool StartVoice(int index, int rider, int event, int phrase, int delay);
  void ContinueVoice(int index);
  void StopVoice(int index);
  void StopAllVoices();
  bool IsVoicePlaying(int index) const;
  void SetVoice3D(int index);
  void SetVoice3D();
  void SetVoice2D(int index);
  void SetVoice2D();
  // Places voice index at pos for the closest of the first num_listeners
  // listeners; stops it when that listener is kVoiceRange or further away.
  void UpdateVoice(int index, const KyrMath::Vector3& pos, int num_listeners);
  // The level's fly-through intro on the shared emitter.
  void PlayFlyThrough(const SndStreamMusic& music, float vol);
  void Pause();
  void Continue();
  void Stop();

  SndEngine* pSE = nullptr;
  Announcer announcer;
  Narrator narrator;
  Voice voice[2];

 private:
  Voice* VoiceAt(int index) { return index >= 0 && index < 2 ? &voice[index] : nullptr; }
};
