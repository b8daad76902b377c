// The game's audio object: starts the sound driver and the sound engine,
// owns the speakers (Dialog), the race speech (EventSound) and the
// environment sounds (EnvSound), plays the music (13 songs, a level's intro
// before its song), applies the player's sound options to the driver's
// volume groups and follows the game through its phases.
//
// Callers: the application makes one (HyApp::sound) and calls Init once,
// Process every frame and the phase hooks at every phase change; the game
// modes call ProcessGame every race frame, Play for short sounds and the
// race speech through `event`; the presentation screens call ProcessPres.
// What it reads of the game above it goes through `game` (AudioGame.h) and,
// for the race speech, `speech` (SpeechRace.h), which the program sets
// before Init; without them the audio plays the menus' sounds and music
// only.
//
// Owns: the engine and its pools (from engineHeap), the music's stream
// emitter and the front-end music's bank emitter; a generator of its own
// (`random`, seeded fixed) for the speech's choices, so sound never moves
// the game's draws.
//
// Failures: nothing here ends the program. Without the driver module the
// engine runs without a driver; a missing bank, song or environment file
// makes that piece silent. The operations are virtual so that the
// application's tests can put a recording double in its place.
#pragma once

#include "common/Math/La.h"
#include "common/Math/Random.h"
#include "common/SndEngine/SndEngine.h"
#include "game/audio/AudioGame.h"
#include "game/audio/Dialog.h"
#include "game/audio/EnvSound.h"
#include "game/audio/EventSound.h"
#include "game/audio/SpeechRace.h"

namespace KyrCore {
class ZAllocator;
}
class HyWorld;

enum SongID {
  cSongNone = -1, cSongFrontEnd = 0, cSongArctic, cSongAtlantis, cSongCanyon, cSongCity, cSongHawaii, cSongJungle,
  cSongLake, cSongSwamp, cSongOther1, cSongOther2, cSongOther3, cSongOther4, cNumSongs
};
enum SndPresetID {
  cSndPresetCustom = 0, cSndPresetNormal, cSndPresetMusic, cSndPresetSFX, cSndPresetEngines, cSndPresetNoAnnouncer,
  cNumSndPresets
};
enum SndModeID { cSndModeSurround = 0, cSndModeStereo = 1, cSndModeMono = 2, cNumSndModes };

// The five volumes of a preset, percent.
struct SoundVolOpts {
  int music, voices, announcer, sfx, engines;
};
extern const SoundVolOpts sSndPresets[cNumSndPresets];

// One channel file of a song: its disc path and first sector (0 when the
// file is not on the disc, or has no name).
struct SongFileData {
  char left_fname[64];
  char right_fname[64];
  int sectorL, sectorR;
};
struct LevelSongData {
  SongFileData intro, song;
};
extern LevelSongData sLevelSongData[cNumSongs];

// What a level brings: its bank, its song and its environment file.
struct LevelAudio {
  int bank;          // eBanks
  int song;          // SongID
  const char* envFile;  // "" for none
};
// Per track and mode (the front-end database's ids; rescue: the rescue world).
LevelAudio LevelAudioFor(int mode, int track, int rescue);
// The player and computer engine banks and the engine type of a craft name.
struct CraftAudio {
  int playerBank, cpuBank, type;
};
CraftAudio CraftAudioFor(const char* craftName);
// The driver's playback mode of a SndModeID (surround 0, stereo 2, mono 1).
int PlaybackModeOf(int soundMode);

class Sound {
 public:
  enum {
    cSndVolGroupSfx = 0, cSndVolGroupMusic, cSndVolGroupVoice, cSndVolGroupAnnouncer, cSndVolGroupEngine,
    cSndVolGroupAiEngine, cSndVolGroupMenu, cSndVolGroupUnused, cSndVolGroupMaster
  };

  Sound() = default;
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
  virtual ~Sound();

  // The audio object that Init made current (the one the front-end, HUD and
  // animated-object sounds play through); null before.
  static Sound* Current();

  // Loads the driver module, starts the engine (150 bank emitters, 4 stream
  // emitters, 2 listeners from engineHeap) and streaming, the banks, the
  // general bank, the speakers, the environment sounds and the songs; the
  // front-end volumes and the master volume (volumeScale). Without a heap
  // the engine is not started and the audio stays silent.
  virtual void Init();
  // The frame's sound step (the engine's Process).
  virtual void Process();
  // One race frame: listeners from the human players' cameras, every
  // racer's craft sound, the environment and the race speech.
  virtual void ProcessGame();
  // One frame of the presentation screens: every human listener at pos
  // facing face, every racer's craft sound, the environment's pre-race step.
  virtual void ProcessPres(const KyrMath::Vector3& pos, const KyrMath::Vector3& face);
  // A fire-and-forget sound (eSounds id).
  virtual void Play(int id, float vol, float pan, float mod, float bend);

  // Sound options (the options screens).
  virtual void SetFEOptions();
  virtual void SetIGOptions();
  virtual void SetFEVolumes(int i);
  virtual void SetIGVolumes(int i);
  virtual void PauseMusic();
  virtual void ContinueMusic();

  // A human's craft was reset; the race restarts.
  virtual void ResetCraft(int human);
  virtual void RaceRestart();

  // Phase hooks.
  virtual void EnterFrontEnd();
  virtual void ExitFrontEnd() {}
  virtual void EnterGamePlay(HyWorld* w);
  virtual void ExitGamePlay();
  virtual void EnterPreRace();
  virtual void EnterFlyThrough();
  virtual void ExitFlyThrough();
  virtual void ExitPreRace();
  virtual void EnterRace();
  virtual void ExitRace();
  virtual void EnterPostRace();
  virtual void ExitPostRace();
  virtual void EnterPostRaceMenu();
  virtual void ExitPostRaceMenu() {}
  virtual void EnterPauseMenu();
  virtual void ExitPauseMenu();
  virtual void EnterMovie();
  virtual void ExitMovie() {}

  // Every racer's craft sounds (the pre-race screens).
  virtual void StopCraftSounds();
  virtual void StartCraftSounds();
  // The front end's music stays a bank sound: these do nothing.
  virtual void FeMusicBank2Stream() {}
  virtual void FeMusicStream2Bank() {}

  // The song playing (cur_song), -1 none.
  int CurrentSong() const { return cur_song; }

  SndEngine snd_engine;
  Dialog dialog;
  EventSound event;
  EnvSound env_sound;
  SndStreamEmNode* music = nullptr;    // the music's stream emitter
  int cur_song = cSongNone;
  SndBankEmNode* bank_music = nullptr;  // the front-end music's bank emitter
  HyWorld* world = nullptr;             // the loaded world during game play
  bool usingBankMusic = false;

  // Given by the program before Init.
  AudioGame* game = nullptr;
  SpeechRace* speech = nullptr;
  KyrCore::ZAllocator* engineHeap = nullptr;
  float volumeScale = 1.0f;  // the launcher's master volume scale, 0 to 1
  float masterVolume = 0.0f;
  // The audio's own generator (sentence and event choices).
  KyrMath::PseudoRandomNumber random;

 protected:
  // Looks up every song file's sectors, takes the music emitter.
  void InitMusic();
  // Starts song s from its start, looping, in the music group, with the
  // fade rates of a song start; true when the start was accepted.
  bool StartSong(int s, bool paused);
  bool started_ = false;
};
