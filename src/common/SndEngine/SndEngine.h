// The game's sound engine and its link to the IOP sound driver.
//
// Three layers, bottom up, all on the main thread:
//   * the driver client (the snd_ functions, Wexlsnd.cpp): the only code that
//     speaks the sound driver's protocol. It packs commands into two
//     alternating 4096-byte batch buffers, sends a batch over SIF RPC whenever
//     the previous one has been answered, collects the replies by polling and
//     hands each reply value to the command's completion procedure. Bank loads
//     go to the driver's load server, one at a time. Synchronous commands and
//     synchronous loads poll for their reply.
//   * SndListener, SndBankEmitter, SndStreamEmitter: an ear in the world, a
//     lasting bank sound (engines, water, loops) and a disc stream (music, a
//     queue of spoken sentences). Emitters follow the driver's late replies
//     through small state machines and send only parameter changes.
//   * SndEngine: the bank table and the sound map (eSounds -> bank, sound),
//     pools of emitters and listeners, and the conversions from the game's
//     units (volume 0..1, pan in degrees, pitch -1..1) to the driver's fields.
//     Its Process is the frame's sound step.
//
// Callers: the game's audio object (Sound) starts the driver and the engine
// once, runs SndEngine::Process once a frame and plays sounds through the
// engine and its emitters; the movie player drives the movie-sound commands
// of the client directly.
//
// Owns: the client's buffers and state (static, program lifetime); the
// engine's pools (from the allocator it is given, else the C++ heap).
//
// Failures: nothing here ends the program. The client's messages go to
// standard error. Every wait of the client is
// bounded by a poll count (time does not move while polling): a wait that
// runs out prints the message of its path, and the client then treats the
// driver as gone. Without a driver (the module did not start, or it stopped
// answering) commands are dropped, synchronous commands and loads answer 0
// and every completion procedure is called with 0 at the next flush, which
// emitters treat as a sound that did not start. A bank that is not loaded
// plays nothing (handle 0). A load while another runs is refused with a
// message and handle 0; a failed load call records error 262, reported once.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

namespace KyrCore {
class ZAllocator;
}

// ===========================================================================
// Driver client
// ===========================================================================

// A completion procedure: the command's reply value and the user data given
// with the command.
using SndCompletionProc = void (*)(unsigned int value, unsigned long long u_data);

// Starts the client and the driver: binds the command and load servers and
// sends the start command with the status block. 1 when the driver answered,
// 0 when it could not be reached (the client then runs without a driver).
int snd_StartSoundSystem();
// Stops the driver (synchronous); streaming counts as stopped.
int snd_StopSoundSystem();
// Collects replies (calling completion procedures), finishes a finished
// asynchronous load and sends the next batch when the link is idle. Non-zero
// while a batch, a synchronous command or a load is still outstanding.
int snd_FlushSoundCommands();
// Queues one command for the next batch; done (may be null) receives its
// reply value at a later flush.
void snd_SendIOPCommandNoWait(int command, int data_size, const void* data, SndCompletionProc done,
                              unsigned long long u_data);
// Sends one command on its own and waits for its reply value (0 without a
// driver or when the wait runs out). data_size at most 64.
int snd_SendIOPCommandAndWait(int command, int data_size, const void* data);
// While caching, queued commands are held back; snd_SendCache sends them.
int snd_StartCaching();
void snd_SendCache();

// Bank loads on the load server. The plain forms wait and return the bank
// handle (0 = failure); the _CB forms return at once and a later flush hands
// the handle to cb. Refused (0, cb not called) while another load runs or, for
// the by-location form, while a stream-safe disc read runs. By-name loads
// refuse names longer than 251 bytes (the request holds 256 bytes: the
// offset word, the name and its NUL).
int snd_BankLoadByLoc(int loc, int offset);
void snd_BankLoadByLoc_CB(int loc, int offset, SndCompletionProc cb, unsigned long long user_data);
int snd_BankLoad(const char* name, int offset);
void snd_BankLoad_CB(const char* name, int offset, SndCompletionProc cb, unsigned long long user_data);
// The local load error (262: a load call failed) once, else the driver's.
int snd_GetLastLoadError();

// Commands the game sends (batched unless noted).
void snd_UnloadBank(int bank);
void snd_ResolveBankXREFS();
void snd_SetMasterVolume(int which, int vol);
void snd_SetPlaybackMode(int mode);
void snd_SetReverbType(int core, int type);
void snd_SetReverbDepth(int core, int left, int right);
unsigned int snd_PlaySoundVolPanPMPB(int bank, int sound, int vol, int pan, int pitch_mod, int bend);  // waits
void snd_PlaySoundVolPanPMPB_A(int bank, int sound, int vol, int pan, int pitch_mod, int bend);
void snd_PlaySoundVolPanPMPB_CB(int bank, int sound, int vol, int pan, int pitch_mod, int bend,
                                SndCompletionProc cb, unsigned long long user_data);
void snd_PauseSound(unsigned int handle);
void snd_ContinueSound(unsigned int handle);
void snd_StopSound(unsigned int handle);
void snd_PauseAllSoundsInGroup(unsigned int groups);
void snd_ContinueAllSoundsInGroup(unsigned int groups);
void snd_StopAllSounds();
unsigned int snd_SoundIsStillPlaying(unsigned int handle);  // waits
void snd_SoundIsStillPlaying_CB(unsigned int handle, SndCompletionProc cb, unsigned long long user_data);
void snd_SetSoundPitchModifier(unsigned int handle, int mod);
int snd_SetSoundParams(unsigned int handle, unsigned int mask, int vol, int pan, int pitch_mod, int bend);  // waits
void snd_SetSoundParams_A(unsigned int handle, unsigned int mask, int vol, int pan, int pitch_mod, int bend);
void snd_SetSoundParams_CB(unsigned int handle, unsigned int mask, int vol, int pan, int pitch_mod, int bend,
                           SndCompletionProc cb, unsigned long long user_data);
void snd_AutoVol(unsigned int handle, int vol, int delta_time, int delta_from);
void snd_AutoPan(unsigned int handle, int pan, int dir, int delta_time, int delta_from);
void snd_AutoPitch(unsigned int handle, int pitch, int delta_time, int delta_from);
void snd_AutoPitchBend(unsigned int handle, int bend, int delta_time, int delta_from);

// Streams. Flags: 1 start paused, 2 reverb, 4 loop; queue: the handle of a
// playing stream to follow without a gap, or 0.
int snd_InitVAGStreamingEx(int num_channels, int buffer_size, int read_mode, int enable_streamsafe_from_ee);
void snd_CloseVAGStreaming();
unsigned int snd_PlayVAGStreamByLoc(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                                    unsigned int queue, unsigned int flags);  // waits
void snd_PlayVAGStreamByLoc_A(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                              unsigned int queue, unsigned int flags);
void snd_PlayVAGStreamByLoc_CB(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                               unsigned int queue, unsigned int flags, SndCompletionProc cb,
                               unsigned long long user_data);
void snd_PauseVAGStream(unsigned int stream);
void snd_ContinueVAGStream(unsigned int stream);
void snd_StopVAGStream(unsigned int stream);
void snd_StopAllStreams();
int snd_StreamSafeCheckCDIdle(int block_ee_iop);  // waits

// The stream-safe disc wait: while streaming is off, the platform's
// sceCdSync; while it is on, the driver's disc reads are watched through the
// status block: mode 1 answers 1 at once while one runs, any other mode
// waits (flushing) until none runs. 0 when no read runs.
int snd_StreamSafeCdSync(int mode);

// Movie sound (all wait for the reply): a ring buffer in IOP memory that the
// movie player fills with 48 kHz 16-bit stereo.
unsigned int snd_InitMovieSound(int sizeOfIOPBuffer, int volumeLevel, int panCenter, int volumeGroup);
void snd_StartMovieSound(unsigned int iopBuffer, int iopBufferSize, int iopPausePosition);
unsigned int snd_GetTransStatus();
void snd_ResetMovieSound();
void snd_CloseMovieSound();

// Diagnostics figures (wait for the reply).
unsigned int snd_GetVoiceAllocation(int core);
int snd_SRAMGetFreeMem();
int snd_SRAMMaxFreeBlockSize();

// The pitch modifier (units of 1/32767) of a source approaching at that
// many miles per hour (negative: receding). Computed locally.
int snd_GetDopplerPitchMod(int approaching_mph);

// ===========================================================================
// Listener
// ===========================================================================

class SndListener {
 public:
  void Init() { Reset(); }
  void Reset();
  void Process(const KyrMath::Vector3& p, const KyrMath::Vector3& v, const KyrMath::Vector3& f) {
    pos = p;
    vel = v;
    face = f;
  }
  void SetPosition(const KyrMath::Vector3& p) { pos = p; }
  void SetVelocity(const KyrMath::Vector3& v) { vel = v; }
  void SetFacingVec(const KyrMath::Vector3& f) { face = f; }
  const KyrMath::Vector3& GetPosition() const { return pos; }
  const KyrMath::Vector3& GetVelocity() const { return vel; }
  const KyrMath::Vector3& GetFacingVec() const { return face; }

  // 3-D distance from the listener to p.
  float GetDistance(const KyrMath::Vector3& p) const;
  // 1 at or below min, 0 at or beyond max, else (max - d) x factor.
  static float GetDistVolume(float d, float min, float max, float factor);
  // Degrees 0..360 in the horizontal plane from the facing direction to p:
  // ahead 0, right 90, behind 180, left 270 (z up). A source at the
  // listener's own horizontal position, or a zero facing vector, gives 0.
  float GetPan(const KyrMath::Vector3& p) const;
  // The point of segment a-b nearest to the listener (a when a == b).
  KyrMath::Vector3 GetNearPt(const KyrMath::Vector3& a, const KyrMath::Vector3& b) const;

  KyrMath::Vector3 pos;
  KyrMath::Vector3 vel;   // per second
  KyrMath::Vector3 face;  // not necessarily unit length
};

class SndEngine;

// ===========================================================================
// Bank emitter: one lasting sound of a loaded bank
// ===========================================================================

class SndBankEmitter {
 public:
  enum eSndBankEmitterType { c2D = 0, c3DGlobal = 1, c3DPoint = 0x10, c3DLine = 0x100, cNoCalc3D = 0, cCalc3D = 0x111 };
  enum eSndBankEmitterState { cNone = 0, cStarting, cPlaying, cOff, cStopping, cWaitPlay, cWaitStop };
  static constexpr float cSndMinVolThreshold = 0.01f;

  void Init(SndEngine* engine);
  void Reset();

  void SetSound(int id);
  void SetType(int t) { type = t; }
  void SetListener(SndListener* l) { pListener = l; }
  void SetVolume(float v) { volume = v; }
  void SetPan(float p) { pan = p; }
  void SetPitchMod(float m) { pitch_mod = m; }
  void SetPitchBend(float b) { pitch_bend = b; }
  void SetVolumeDT(int dtime, int mode) { vol_dtime = dtime; vol_delta_mode = mode; }
  void SetPanDT(int dtime, int mode) { pan_dtime = dtime; pan_delta_mode = mode; }
  void SetPitchModDT(int dtime, int mode) { pitch_mod_dtime = dtime; pitch_mod_delta_mode = mode; }
  void SetPitchBendDT(int dtime, int mode) { pitch_bend_dtime = dtime; pitch_bend_delta_mode = mode; }
  void SetDistVolume(float v) { dist_volume = v; }
  void SetPosition(const KyrMath::Vector3& p) { pos = p; }
  void SetPosition(const KyrMath::Vector3& a, const KyrMath::Vector3& b) { pos = a; pos2 = b; }
  void SetVelocity(const KyrMath::Vector3& v) { vel = v; }
  void SetDistFactor() { dist_factor = 1.0f / (max_dist - min_dist); }
  void SetMinDist(float d) { min_dist = d; SetDistFactor(); }
  void SetMaxDist(float d) { max_dist = d; SetDistFactor(); }
  void SetMinMaxDist(float mn, float mx) { min_dist = mn; max_dist = mx; SetDistFactor(); }
  void SetLabel(const char* text);

  int GetSound() const { return sound; }
  int GetState() const { return state; }
  unsigned int GetHandle() const { return sh; }
  float GetVolume() const { return volume; }
  float GetPan() const { return pan; }
  float GetPitchMod() const { return pitch_mod; }
  float GetDistVolume() const { return dist_volume; }
  const char* GetLabel() const { return label; }
  bool Active() const { return state != cNone; }
  bool IsPlaying() const { return sh != 0; }

  // Plays the sound at vol (times volume and distance) after delay frames;
  // a playing sound is stopped first.
  void Play(float vol, int delay);
  void Stop();
  void Pause();
  void Continue();
  void Set3DParams(float dist, float p, float pm);
  void Process();

  SndEngine* pSE;
  SndListener* pListener;
  int sound;
  int type;
  int state;
  unsigned int sh;
  unsigned int mask;
  float volume, pan, pitch_mod, pitch_bend;
  float prev_volume, prev_pan, prev_pitch_mod, prev_pitch_bend;
  int vol_dtime, pan_dtime, pitch_mod_dtime, pitch_bend_dtime;
  int vol_delta_mode, pan_delta_mode, pitch_mod_delta_mode, pitch_bend_delta_mode;
  float dist_volume;
  float max_dist, min_dist;
  float dist_factor;
  KyrMath::Vector3 pos, pos2, vel;
  int delay_remaining;
  bool paused;
  unsigned int new_play_sh;  // 0 none or failed, 0xFFFFFFFF pending, else the new handle
  unsigned int update_sh;    // 0xFFFFFFFF pending, else the still-playing answer
  float cur_play_vol;
  int cur_play_delay;
  int looper;
  char label[64];

 private:
  void Process3DParams();
  void ProcessDistVolume();
  void AdoptNewHandle();
  void SetSoundParams(float v);
};

// ===========================================================================
// Stream emitter: music and spoken sentences streamed from the disc
// ===========================================================================

// A sentence: up to ten phrases played back to back.
struct SndStreamDialog {
  int loc[10] = {};
  int nPhrases = 0;
  int vol_group = 2;
  int delay = -1;  // frames to hold the started sentence before it is heard
  float vol = 1.0f;
  bool use_reverb = false;
  bool block_cpu = false;
  bool start_paused = false;
};

// A music piece.
struct SndStreamMusic {
  int left_track = 0, right_track = 0;
  int vol_group = 1;
  bool loop = true;
  bool start_paused = false;
};

// The stream last started.
struct SndStreamJob {
  int loc1 = 0, loc2 = 0;
  int vol_group = 0;
  unsigned int flags = 0;  // 1 start paused, 2 reverb, 4 loop
  float vol = 0.0f;
};

class SndStreamEmitter {
 public:
  enum eSndStreamEmitterType { c2D = 0, c3DGlobal = 1, c3D = 16, cNoCalc3D = 0, cCalc3D = 17 };
  enum eSndStreamEmitterState {
    cNone = 0, cMusicStarting, cMusicPlaying, cMusicWaitPlay, cDialogStarting, cDialogPlaying, cDialogWaitPlay,
    cWaitStop, cStopping
  };
  static constexpr int cMaxDialogJobQueueSize = 10;

  void Init(SndEngine* engine);
  void Reset();

  void SetType(int t) { type = t; }
  void SetListener(SndListener* l) { pListener = l; }
  void SetVolume(float v) { volume = v; }
  void SetPan(float p) { pan = p; }
  void SetVolumeDT(int dtime, int mode) { vol_dtime = dtime; vol_delta_mode = mode; }
  void SetPanDT(int dtime, int mode) { pan_dtime = dtime; pan_delta_mode = mode; }
  void SetDistVolume(float v) { dist_volume = v; }
  void SetDistFactor() { dist_factor = 1.0f / (max_dist - min_dist); }
  void SetMinDist(float d) { min_dist = d; SetDistFactor(); }
  void SetMaxDist(float d) { max_dist = d; SetDistFactor(); }
  void SetMinMaxDist(float mn, float mx) { min_dist = mn; max_dist = mx; SetDistFactor(); }
  void SetPosition(const KyrMath::Vector3& p) { pos = p; }
  void SetVelocity(const KyrMath::Vector3& v) { vel = v; }
  void SetLabel(const char* text);
  void SetFadeRates(float in, float out) { fade_in = in; fade_out = out; }

  int GetState() const { return state; }
  unsigned int GetHandle() const { return sh; }
  int GetJobCount() const { return nJobs; }
  float GetVolume() const { return volume; }
  const char* GetLabel() const { return label; }
  bool Active() const { return state != cNone || nJobs >= 1; }
  bool IsPlaying() const { return sh != 0; }

  // Plays start, then loops end when end has a left track. 0 when nothing
  // was done (no track, or a start still pending).
  int PlayMusic(const SndStreamMusic& start, const SndStreamMusic* end);
  // Queues a copy of a sentence; false (nothing queued) for an empty one or
  // when ten sentences already wait.
  bool PlayDialog(const SndStreamDialog& dialog);
  void Stop();
  void Pause();
  void Continue();
  void ClearQueue() { insert_index = active_index = nJobs = 0; }
  void Set3DParams(float dist, float p, float ignored);
  void Process();

  SndEngine* pSE;
  SndListener* pListener;
  int type;
  int state;
  unsigned int sh;
  unsigned int mask;
  SndStreamDialog dialogJobs[cMaxDialogJobQueueSize];
  int insert_index, active_index;
  int nJobs;
  bool loop;
  SndStreamJob curJob;
  float volume, pan;
  float prev_volume, prev_pan;
  int vol_delta_mode, pan_delta_mode;
  int vol_dtime, pan_dtime;
  float dist_volume, max_dist, min_dist, dist_factor;
  KyrMath::Vector3 pos, vel;
  bool paused;
  float fade_vol;
  float fade_in;
  float fade_out;
  unsigned int new_play_sh;
  unsigned int update_sh;
  SndStreamMusic wait_play_start, wait_play_end;
  char label[64];

 private:
  void UpdateHandle();
  bool AdoptStartReply();
  void StartDialog();
  void ContinueDialog();
  void SetSoundParams(float v);
};

// ===========================================================================
// Engine
// ===========================================================================

enum eBankGroups {
  cBankGroupNone = -1, cBankGroupPermanent = 0, cBankGroupFrontEnd = 1, cBankGroupGamePlay = 2,
  cBankGroupEngine = 3, cBankGroupLevel = 4
};

enum eBanks {
  cBankNone = -1,
  cBankGeneral = 0, cBankTrick, cBankFeLoad,
  cBankEngBrazil, cBankEngFrance, cBankEngItaly, cBankEngJapan, cBankEngRussia, cBankEngSpain, cBankEngSweden,
  cBankEngUSA, cBankEngBasic1, cBankEngBasic2,
  cBankAiBrazil, cBankAiFrance, cBankAiItaly, cBankAiJapan, cBankAiRussia, cBankAiSpain, cBankAiSweden,
  cBankAiUSA, cBankAiBasic1, cBankAiBasic2,
  cBankLvArctic, cBankLvAtlantis, cBankLvCanyon, cBankLvCity, cBankLvHawaii, cBankLvJungle, cBankLvLake,
  cBankLvSwamp,
  cNumBanks
};

#define SND_HIT_SOUNDS(W)                                                                                    \
  cSndCraftHitGeneric##W, cSndCraftHitDirt##W, cSndCraftHitWoodBreak##W, cSndCraftHitWoodPost##W,             \
      cSndCraftHitWoodSolid##W, cSndCraftHitPlasticBuoy##W, cSndCraftHitPlasticFiberGlass##W,                 \
      cSndCraftHitStone##W, cSndCraftHitConcrete##W, cSndCraftHitMetalPost##W, cSndCraftHitMetalHollow##W,    \
      cSndCraftHitMetal##W, cSndCraftHitMetalCar##W, cSndCraftHitMetalSolid##W, cSndCraftHitCraft##W
#define SND_ENGINE_SOUNDS(K)                                                                                 \
  cSndCraft##K##BrazilIdle, cSndCraft##K##BrazilRev, cSndCraft##K##FranceIdle, cSndCraft##K##FranceRev,       \
      cSndCraft##K##ItalyIdle, cSndCraft##K##ItalyRev, cSndCraft##K##JapanIdle, cSndCraft##K##JapanRev,       \
      cSndCraft##K##RussiaIdle, cSndCraft##K##RussiaRev, cSndCraft##K##SpainIdle, cSndCraft##K##SpainRev,     \
      cSndCraft##K##SwedenIdle, cSndCraft##K##SwedenRev, cSndCraft##K##USAIdle, cSndCraft##K##USARev,         \
      cSndCraft##K##Basic1Idle, cSndCraft##K##Basic1Rev, cSndCraft##K##Basic2Idle, cSndCraft##K##Basic2Rev

enum eSounds {
  cSndNone = -1,
  cSndFeSelectMusic = 0, cSndFeLoadMusic, cSndFeMenuNavigate, cSndFeMenuBack, cSndFeMenuPopup, cSndFeMenuSelect,
  cSndFeMenuError, cSndCountDownBeep, cSndCountDownGo, cSndUIPointFlash, cSndUIPointTally1, cSndUIPointTally2,
  cSndUIPointShift, cSndUIPointIncrease, cSndUIPlaceChange, cSndUIPlaceChange1st, cSndTurboMeterIncrease,
  cSndTurboMeterMega, cSndTurboMeterMegaLoop, cSndTrickSuccess, cSndTrickFail, cSndResetCraft, cSndCameraChange,
  cSndMultiplier_x2, cSndMultiplier_x3, cSndMultiplier_x5, cSndCraftWaterSplashS, cSndCraftWaterSplashM,
  cSndCraftWaterSplashL, cSndCraftHullSplash, cSndCraftWaterCarveS, cSndCraftWaterCarveM, cSndCraftWaterCarveL,
  cSndCraftWake, cSndCraftSpray, cSndCraftIdleSplash, cSndCraftWind, cSndThrottleShot, cSndCraftEngAir,
  cSndCraftEngSubmergedRev, cSndTurboGateIdle, cSndTurboGateActivated, cSndTurboBoost,
  SND_HIT_SOUNDS(L), SND_HIT_SOUNDS(M), SND_HIT_SOUNDS(H),
  cSndCraftScrapeGeneric, cSndCraftScrapeSand, cSndCraftScrapeDirt, cSndCraftScrapeWood, cSndCraftScrapePlastic,
  cSndCraftScrapePlasticFiberGlass, cSndCraftScrapeStone, cSndCraftScrapeConcrete, cSndCraftScrapeMetalHollow,
  cSndCraftScrapeMetal,
  SND_ENGINE_SOUNDS(Eng), SND_ENGINE_SOUNDS(Ai),
  cSndWaterfallS, cSndWaterfallM, cSndWaterfallL, cSndWaterRapids, cSndWaterRushing, cSndWaterRushingSlow,
  cSndCrowdL, cSndRamp,
  cSndLvArcticBlizzard, cSndLvArcticCaveWind, cSndLvArcticIceBreak, cSndLvArcticFactory, cSndLvArcticHitIceL,
  cSndLvArcticHitIceM, cSndLvArcticHitIceH, cSndLvArcticHitSnowL, cSndLvArcticHitSnowM, cSndLvArcticHitSnowH,
  cSndLvArcticScrapeIce, cSndLvArcticScrapeSnow,
  cSndLvAtlantisOcean, cSndLvAtlantisUnderTheSea, cSndLvAtlantisTunnelAmbience, cSndLvAtlantisSteelDoors,
  cSndLvCanyonWind, cSndLvCanyonMineCart, cSndLvCanyonBirds, cSndLvCanyonMachinery,
  cSndLvCityAmbience, cSndLvCitySubwayTrain, cSndLvCitySteelDoors,
  cSndLvHawaiiWoodCrackle, cSndLvHawaiiLavaAmbience, cSndLvHawaiiLavaBubbleAmbience, cSndLvHawaiiOcean,
  cSndLvHawaiiSeaGulls, cSndLvHawaiiBirdAmbience,
  cSndLvJungleAmbience, cSndLvJungleTribalChant, cSndLvJungleStoneDoorS, cSndLvJungleStoneDoorM,
  cSndLvJungleStoneDoorL,
  cSndLvLakeChainsaw, cSndLvLakeDucks, cSndLvLakeBirds,
  cSndLvSwampAmbience, cSndLvSwampOcean, cSndLvSwampMachinery1, cSndLvSwampMachinery2, cSndLvSwampMachinery3,
  cSndNumSounds
};
#undef SND_HIT_SOUNDS
#undef SND_ENGINE_SOUNDS

struct SndBankDef {
  int id;          // the driver's bank handle, 0 while not loaded
  char fname[128];  // disc path
  int cd_loc;      // first sector, 0 when the file is not on the disc
  int group;       // eBankGroups
};

struct SndBankMap {
  int sound_id;  // index of the sound inside its bank file
  int bank_id;   // eBanks
  int looper;    // 1 when the sound loops
};

struct SndBankEmNode {
  SndBankEmitter* em;
  bool free;
};

struct SndStreamEmNode {
  SndStreamEmitter* em;
  bool free;
};

// The game's bank table (cNumBanks rows, in eBanks order) and sound map
// (cSndNumSounds rows, in eSounds order). The sound indices are those of the
// bank files the disc tools write (docs/AUDIO.md).
extern SndBankDef sSndBankDef[cNumBanks];
extern SndBankMap sSndBankMap[cSndNumSounds];

class SndEngine {
 public:
  static constexpr int cReverbCore = 3;  // both cores
  static constexpr float cKmPerMeter = 0.001f;
  static constexpr float cSecPerHour = 3600.0f;

  SndEngine() = default;
  SndEngine(const SndEngine&) = delete;
  SndEngine& operator=(const SndEngine&) = delete;
  // Returns the pools to where they came from.
  ~SndEngine();

  // Starts the client and makes the pools (from allocator, else the C++
  // heap). Counts below 0 count as 0; a pool the allocator refuses is empty.
  void InitSoundSystem(int nBankEmitters, int nStreamEmitters, int nListenerCount,
                       KyrCore::ZAllocator* allocator = nullptr);
  void InitStreaming(int channels, int buffers);
  void InitSoundBanks(SndBankDef* defs, int n);
  void InitSoundBankMap(SndBankMap* map, int n);
  void Shutdown();

  void LoadBank(int i);
  void LoadBank_CB(int i);
  void UnloadBank(int i);
  void LoadBankGroup(int g);
  void LoadBankGroup_CB(int g);
  void UnloadBankGroup(int g);
  bool IsBankLoaded(int i) const { return banks && i >= 0 && i < nBanks && banks[i].id != 0; }
  // The looper flag of a sound id (0 outside the map).
  int IsLooper(int s) const;

  unsigned int PlaySound(int s, float vol, float pan, float pm, float pb);
  void PlaySound_A(int s, float vol, float pan, float pm, float pb);
  // Queues the play and makes the word at user_data pending (0xFFFFFFFF);
  // cb stores the handle there later. When nothing could be queued (bad id,
  // bank not loaded) the word becomes 0 at once: no reply will come.
  void PlaySound_CB(int s, SndCompletionProc cb, unsigned long long user_data, float vol, float pan, float pm,
                    float pb);
  unsigned int PlayStream(int loc1, int loc2, int group, unsigned int queue, unsigned int flags, float vol, float pan);
  void PlayStream_A(int loc1, int loc2, int group, unsigned int queue, unsigned int flags, float vol, float pan);
  void PlayStream_CB(int loc1, int loc2, int group, unsigned int queue, unsigned int flags, SndCompletionProc cb,
                     unsigned long long user_data, float vol, float pan);
  void PauseSound(unsigned int h) { snd_PauseSound(h); }
  void ContinueSound(unsigned int h) { snd_ContinueSound(h); }
  void StopSound(unsigned int h) { snd_StopSound(h); }
  void PauseStream(unsigned int h) { snd_PauseVAGStream(h); }
  void ContinueStream(unsigned int h) { snd_ContinueVAGStream(h); }
  void StopStream(unsigned int h) { snd_StopVAGStream(h); }
  int SetSoundParams(unsigned int h, unsigned int mask, float vol, float pan, float pm, float pb);
  void SetSoundParams_A(unsigned int h, unsigned int mask, float vol, float pan, float pm, float pb);
  void SetSoundParams_CB(unsigned int h, unsigned int mask, float vol, float pan, float pm, float pb,
                         SndCompletionProc cb, unsigned long long user_data);
  void AutoVol(unsigned int h, float vol, int dtime, int mode);
  void AutoPan(unsigned int h, float pan, int dir, int dtime, int mode);
  void AutoPitchMod(unsigned int h, float pm, int dtime, int mode);
  void AutoPitchBend(unsigned int h, float pb, int dtime, int mode);
  void FadeOut(unsigned int h, float rate);
  void IsStillPlaying_CB(unsigned int h, SndCompletionProc cb, unsigned long long user_data);
  // Speed in metres per second (positive approaching) -> pitch modifier -1..1.
  static float GetDopplerPitchMod(float speed);
  void SetDopplerPitchMod(unsigned int h, float speed);

  static int ConvertVol(float v) { return static_cast<int>(v * 1024.0f); }
  static int ConvertPan(float p) { return static_cast<int>(p); }
  static int ConvertPitchMod(float v) { return static_cast<int>(v * 32767.0f); }
  static int ConvertPitchBend(float v) { return static_cast<int>(v * 32767.0f); }

  void SetGroupVol(int g, float vol);
  void PauseGroup(int g);
  void ContinueGroup(int g);
  void SetReverbType(int t);
  void SetReverbDepth(int d);
  void SetPlaybackMode(int m);

  SndBankEmNode* AllocBankEmitter();
  SndStreamEmNode* AllocStreamEmitter();
  void FreeBankEmitter(SndBankEmNode* node);
  void FreeAllBankEmitters();
  void FreeStreamEmitter(SndStreamEmNode* node);
  void FreeAllStreamEmitters();
  SndListener* GetListener(int i) { return i >= 0 && i < nListeners ? &listeners[i] : nullptr; }
  SndListener* GetClosestListener(const KyrMath::Vector3& pos, int n);
  SndListener* GetClosestListener(const KyrMath::Vector3& a, const KyrMath::Vector3& b, int n);

  void StopAllBankEmitters();
  void StopAllStreamEmitters();
  void StopAllSounds();
  void PauseAllBankEmitters();
  void ContinueAllBankEmitters();
  void PauseAllStreamEmitters();
  void ContinueAllStreamEmitters();

  // The frame's sound step: replies in, emitters, commands out.
  void Process();

  // Completion procedure that stores the reply into the unsigned int whose
  // address is u_data.
  static void StoreReply(unsigned int value, unsigned long long u_data);

  SndBankDef* banks = nullptr;
  int nBanks = 0;
  SndBankMap* bankMap = nullptr;
  int nBankSnds = 0;
  SndBankEmNode* bankEms = nullptr;
  int nBankEms = 0;
  SndStreamEmNode* streamEms = nullptr;
  int nStreamEms = 0;
  SndListener* listeners = nullptr;
  int nListeners = 0;

 private:
  void* Allocate(unsigned int size);
  void Release(void* p);
  void ReleasePools();
  KyrCore::ZAllocator* allocator_ = nullptr;
};
