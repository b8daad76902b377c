/*
 * Drives the sound engine through the game's phases: Init loads the driver and the permanent
 * banks, EnterGamePlay swaps the front-end banks for those of the level and its racers, and
 * ExitGamePlay unloads them. A level's song is started paused while the race is prepared and is
 * released by EnterRace. cur_song and the stored SoundOptions are shared by the phase hooks and
 * the options calls, with slot 0 of each option for the front end and slot 1 for the game. Craft,
 * view and race data are read through `game`, which may be null.
 */
#include "game/audio/Sound.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "common/KyrCore/ZLog.h"
#include "common/Ondel/WaterCraft.h"
#include "game/audio/CraftSound.h"
#include "game/audio/UISound.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/sif/Sif.h"

namespace {

constexpr const char* kSoundModule = "cdrom0:\\RIPTYD\\MODULES\\WexlSND.IRX;1";
constexpr int kModeRescue = 2;
constexpr int kRaceTypeTrick = 1;
constexpr int kTrackCity = 8;
constexpr int kRescueJungle = 0;
// The groups ExitGamePlay unloads. The permanent group is left out, so it stays loaded from Init
// onwards.
constexpr int kBankGroups[] = {cBankGroupGamePlay, cBankGroupEngine, cBankGroupLevel};
// Groups paused at the end of a race and in the pause menu: sfx, engines,
// computer engines.
constexpr int kRaceGroups[] = {Sound::cSndVolGroupSfx, Sound::cSndVolGroupEngine, Sound::cSndVolGroupAiEngine};

// Set by Init and cleared by the destructor of the same object.
Sound* g_current = nullptr;

#define SONG(NAME) "\\RIPTYD\\SOUND\\MUSIC\\" NAME ".VPK;1"
#define NOSONG {"", "", 0, 0}
// Both files of a level song have an empty right name, so InitMusic leaves their right sector at
// 0.
#define LEVEL_SONG(INTRO, SONGNAME) {{SONG(INTRO), "", 0, 0}, {SONG(SONGNAME), "", 0, 0}}

}  // namespace

const SoundVolOpts sSndPresets[cNumSndPresets] = {
    {0, 0, 0, 0, 0},          // custom: the player's own values
    {85, 100, 100, 85, 85},   // normal
    {100, 85, 85, 70, 70},    // music
    {70, 85, 85, 100, 70},    // sfx
    {70, 85, 85, 70, 100},    // engines
    {85, 0, 0, 85, 85},       // no announcer
};

// Indexed by SongID, so a row must stay at its enum position. The sectors are 0 until InitMusic
// looks them up on the disc.
LevelSongData sLevelSongData[cNumSongs] = {
    {NOSONG, {SONG("OTHER3"), "", 0, 0}},   // front end
    LEVEL_SONG("ARCTIC_F", "ARCTIC"),
    LEVEL_SONG("ATLANT_F", "ATLANTIS"),
    LEVEL_SONG("CANYON_F", "CANYON"),
    LEVEL_SONG("CITY_F", "CITY"),
    LEVEL_SONG("HAWAII_F", "HAWAII"),
    LEVEL_SONG("JUNGLE_F", "JUNGLE"),
    LEVEL_SONG("LAKE_F", "LAKE"),
    LEVEL_SONG("SWAMP_F", "SWAMP"),
    {NOSONG, {SONG("OTHER1"), "", 0, 0}},
    {NOSONG, {SONG("OTHER2"), "", 0, 0}},
    {NOSONG, {SONG("OTHER3"), "", 0, 0}},
    {NOSONG, {SONG("OTHER4"), "", 0, 0}},
};

#undef SONG
#undef NOSONG
#undef LEVEL_SONG

// Rescue is decided first and ignores the track: its jungle world borrows the Hawaii bank and song
// but has an environment file of its own. Any other rescue world or an unknown track gets the
// general bank, no song and an empty file name, which EnterGamePlay takes as nothing to load.
LevelAudio LevelAudioFor(int mode, int track, int rescue) {
  if (mode == kModeRescue) {
    if (rescue == kRescueJungle) return {cBankLvHawaii, cSongHawaii, "cdrom0:\\RIPTYD\\SOUND\\RJUNGLE.ES;1"};
    return {cBankGeneral, cSongNone, ""};
  }
  switch (track) {
    case 1: return {cBankLvLake, cSongLake, "cdrom0:\\RIPTYD\\SOUND\\LAKE.ES;1"};
    case 2: return {cBankLvSwamp, cSongSwamp, "cdrom0:\\RIPTYD\\SOUND\\SWAMP.ES;1"};
    case 3: return {cBankLvCanyon, cSongCanyon, "cdrom0:\\RIPTYD\\SOUND\\CANYON.ES;1"};
    case 4: return {cBankLvJungle, cSongJungle, "cdrom0:\\RIPTYD\\SOUND\\JUNGLE.ES;1"};
    case 5: return {cBankLvArctic, cSongArctic, "cdrom0:\\RIPTYD\\SOUND\\ARCTIC.ES;1"};
    case 6: return {cBankLvHawaii, cSongHawaii, "cdrom0:\\RIPTYD\\SOUND\\HAWAII.ES;1"};
    case 7: return {cBankLvAtlantis, cSongAtlantis, "cdrom0:\\RIPTYD\\SOUND\\ATLANTIS.ES;1"};
    case 8: return {cBankLvCity, cSongCity, "cdrom0:\\RIPTYD\\SOUND\\CITY.ES;1"};
    default: return {cBankGeneral, cSongNone, ""};
  }
}

// The match is exact, including case, so "usa" does not find "USA".
CraftAudio CraftAudioFor(const char* name) {
  struct Row {
    const char* name;
    CraftAudio audio;
  };
  static const Row kRows[] = {
      {"USA", {cBankEngUSA, cBankAiUSA, CraftSound::cCraftTypeUSA}},
      {"Italy", {cBankEngItaly, cBankAiItaly, CraftSound::cCraftTypeItaly}},
      {"Sweden", {cBankEngSweden, cBankAiSweden, CraftSound::cCraftTypeSweden}},
      {"Spain", {cBankEngSpain, cBankAiSpain, CraftSound::cCraftTypeSpain}},
      {"Russia", {cBankEngRussia, cBankAiRussia, CraftSound::cCraftTypeRussia}},
      {"France", {cBankEngFrance, cBankAiFrance, CraftSound::cCraftTypeFrance}},
      {"Brazil", {cBankEngBrazil, cBankAiBrazil, CraftSound::cCraftTypeBrazil}},
      {"Japan", {cBankEngJapan, cBankAiJapan, CraftSound::cCraftTypeJapan}},
      {"Generic1", {cBankEngBasic1, cBankAiBasic1, CraftSound::cCraftTypeBasic1}},
      {"Generic2", {cBankEngBasic2, cBankAiBasic2, CraftSound::cCraftTypeBasic2}},
  };
  if (name)
    for (const Row& r : kRows)
      if (std::strcmp(r.name, name) == 0) return r.audio;
  // Row 8 is Generic1, the answer for a null or unknown name. Inserting a row before it would
  // change this fallback.
  return kRows[8].audio;
}

// The driver's numbers are not those of SndModeID: stereo goes from 1 to 2 and mono from 2 to 1,
// so the option must not be passed on directly. Unknown values become surround.
int PlaybackModeOf(int soundMode) {
  switch (soundMode) {
    case cSndModeStereo: return 2;
    case cSndModeMono: return 1;
    default: return 0;
  }
}

Sound::~Sound() {
  // The test keeps the destruction of one object from clearing another that has become current
  // since.
  if (g_current == this) g_current = nullptr;
}

Sound* Sound::Current() { return g_current; }

void Sound::Init() {
  // Set before anything can fail, so Current() answers this object even when the missing heap ends
  // Init early.
  g_current = this;
  random.SetMasterSeed(0x5eed5);
  KyrCore::zprintf("Loading Wexl modules...\n");
  sceCdDiskReady(0);
  if (sceSifLoadModule(kSoundModule, 0, nullptr) < 0) KyrCore::zprintf("Can't load module %s\n", kSoundModule);
  if (!engineHeap) {
    KyrCore::zprintf("Sound: no heap for the sound engine\n");
    // started_ stays false and no music emitter is taken, which is why the music calls check
    // `music` for null.
    return;
  }
  KyrCore::zprintf("Initializing sound engine...\n");
  snd_engine.InitSoundSystem(150, 4, 2, engineHeap);
  snd_engine.InitStreaming(5, 12);
  // The bank definitions and the sound map are handed over before the first bank group is loaded.
  snd_engine.InitSoundBanks(sSndBankDef, cNumBanks);
  snd_engine.InitSoundBankMap(sSndBankMap, cSndNumSounds);
  snd_engine.LoadBankGroup(cBankGroupPermanent);

  KyrCore::zprintf("Initializing sound members...\n");
  // Takes a stream emitter, so it has to follow InitStreaming.
  InitMusic();
  Dialog::Setup setup;
  // The order fixes the index passed to SpeechDatabase: 0 is pp, 1 is nar and 2 is cv. Without a
  // game the blobs keep their defaults.
  Dialog::Blob* blobs[] = {&setup.pp, &setup.nar, &setup.cv};
  for (int i = 0; i < 3; ++i)
    if (game) game->SpeechDatabase(i, &blobs[i]->data, &blobs[i]->bytes);
  setup.ppFile = Dialog::FindPhraseFile("PP.SDF");
  setup.narFile = Dialog::FindPhraseFile("NAR.SDF");
  setup.cvFile = Dialog::FindPhraseFile("CV.SDF");
  // The callback holds `this`, which stays valid because Sound cannot be copied and owns the
  // dialog that uses it.
  setup.random = [this] { return random.IFast(); };
  dialog.Init(&snd_engine, setup);
  event.Connect(&dialog, &snd_engine, speech, [this] { return random.IFast(); });
  env_sound.Init(&snd_engine);
  started_ = true;

  // Covers every volume group in use except the master, which is set separately below.
  SetFEVolumes(0);
  masterVolume = volumeScale;
  snd_engine.SetGroupVol(cSndVolGroupMaster, masterVolume);
}

void Sound::InitMusic() {
  auto sector = [](const char* name) {
    // An unnamed track gives 0 without a disc search, the same value as a file that is not found.
    if (!name[0]) return 0;
    sceCdlFILE file{};
    return sceCdSearchFile(&file, name) ? static_cast<int>(file.lsn) : 0;
  };
  for (LevelSongData& s : sLevelSongData) {
    for (SongFileData* f : {&s.intro, &s.song}) {
      f->sectorL = sector(f->left_fname);
      f->sectorR = sector(f->right_fname);
    }
  }
  music = snd_engine.AllocStreamEmitter();
  if (music) music->em->SetLabel("Music");
  // Only records the choice; no song is started here.
  cur_song = game ? game->GetSoundOptions().musicTrack : cSongFrontEnd;
  usingBankMusic = true;
}

namespace {

// The stereo stream of a song file's two tracks.
SndStreamMusic SongStream(const SongFileData& f, int volGroup, bool loop, bool paused) {
  SndStreamMusic m;
  m.left_track = f.sectorL;
  m.right_track = f.sectorR;
  m.vol_group = volGroup;
  m.loop = loop;
  m.start_paused = paused;
  return m;
}

}  // namespace

// Leaves cur_song alone, so callers record the song themselves. cSongNone is -1 and fails the
// range check.
bool Sound::StartSong(int s, bool paused) {
  if (!music || s < 0 || s >= cNumSongs) return false;
  const SndStreamMusic m = SongStream(sLevelSongData[s].song, cSndVolGroupMusic, true, paused);
  // Silent start, full volume on the first playing frame; a stop fades out.
  music->em->SetFadeRates(std::numeric_limits<float>::max(), 1.0f);
  return music->em->PlayMusic(m, nullptr) != 0;
}

void Sound::Process() { snd_engine.Process(); }

void Sound::ProcessGame() {
  if (!game) return;
  const int humans = game->NumHumans();
  // Bounded by the engine's listeners as well, since there may be fewer of them than human
  // players.
  for (int h = 0; h < humans && h < snd_engine.nListeners; ++h) {
    KyrMath::Vector3 eye(0, 0, 0), at(0, 0, 0);
    // A player without a view is skipped, so the listener is not moved to the origin.
    if (!game->HumanView(h, &eye, &at)) continue;
    const AudioRacer r = game->Racer(h);
    const KyrMath::Vector3 vel = r.craft ? r.craft->LinearVelocity() : KyrMath::Vector3(0, 0, 0);
    // The facing is the vector from eye to target and is passed on without being normalised.
    snd_engine.GetListener(h)->Process(eye, vel, at - eye);
  }
  // Runs over computer racers too, after the listeners have been given this frame's positions.
  const int racers = game->NumRacers();
  for (int i = 0; i < racers; ++i)
    if (CraftSound* cs = game->Racer(i).craftSound) cs->Process();
  env_sound.ProcessGame();
  event.Process();
}

// Unlike ProcessGame, gives the listeners no velocity and does not advance the race speech.
void Sound::ProcessPres(const KyrMath::Vector3& pos, const KyrMath::Vector3& face) {
  if (!game) return;
  const int humans = game->NumHumans();
  for (int h = 0; h < humans && h < snd_engine.nListeners; ++h)
    snd_engine.GetListener(h)->Process(pos, KyrMath::Vector3(0, 0, 0), face);
  const int racers = game->NumRacers();
  for (int i = 0; i < racers; ++i)
    if (CraftSound* cs = game->Racer(i).craftSound) cs->Process();
  env_sound.ProcessPreRace();
}

void Sound::Play(int id, float vol, float pan, float mod, float bend) {
  snd_engine.PlaySound_A(id, vol, pan, mod, bend);
}

// --- Options -----------------------------------------------------------------

namespace {

// A preset other than custom fills the five volumes of slot i.
void ApplyPreset(SoundOptions& o, int i) {
  const int p = o.preset[i];
  // Custom and out-of-range presets leave the player's volumes as they are. Preset 2, for
  // instance, writes music 100, voices and announcer 85, sfx and engines 70.
  if (p <= cSndPresetCustom || p >= cNumSndPresets) return;
  const SoundVolOpts& v = sSndPresets[p];
  o.music[i] = v.music;
  o.voices[i] = v.voices;
  o.announcer[i] = v.announcer;
  o.sfx[i] = v.sfx;
  o.engines[i] = v.engines;
}

}  // namespace

void Sound::SetFEOptions() {
  if (!game) return;
  SoundOptions o = game->GetSoundOptions();
  ApplyPreset(o, 0);
  // Must come before SetFEVolumes, which reads the options again from the game and would otherwise
  // apply the old volumes.
  game->SetSoundOptions(o);
  snd_engine.SetPlaybackMode(PlaybackModeOf(o.mode[0]));
  SetFEVolumes(0);
}

// Works on slot 1 and sets no group volumes; those change only when SetFEVolumes or SetIGVolumes
// is called.
void Sound::SetIGOptions() {
  if (!game) return;
  SoundOptions o = game->GetSoundOptions();
  ApplyPreset(o, 1);
  game->SetSoundOptions(o);
  snd_engine.SetPlaybackMode(PlaybackModeOf(o.mode[1]));
  // An unchanged choice does not restart the song. If the start is refused, cur_song keeps its old
  // value, so a later call tries again.
  if (o.musicTrack != cur_song && StartSong(o.musicTrack, false)) cur_song = o.musicTrack;
}

// Scales the percentages of slot i to driver volumes and holds voices and announcer at full
// whatever the options say. An sfx value of 85 gives 0.85 * 0.7 = 0.595 for effects but 0.85 for
// the menu group.
void Sound::SetFEVolumes(int i) {
  if (i < 0 || i > 1) return;
  const SoundOptions o = game ? game->GetSoundOptions() : SoundOptions{};
  snd_engine.SetGroupVol(cSndVolGroupSfx, o.sfx[i] * 0.01f * 0.7f);
  // Music is a little louder with the game's slot: 85 percent gives about 0.81 there and 0.72 in
  // the front end.
  snd_engine.SetGroupVol(cSndVolGroupMusic, o.music[i] * 0.01f * (i == 1 ? 0.95f : 0.85f));
  snd_engine.SetGroupVol(cSndVolGroupVoice, 1.0f);
  snd_engine.SetGroupVol(cSndVolGroupAnnouncer, 1.0f);
  snd_engine.SetGroupVol(cSndVolGroupEngine, o.engines[i] * 0.01f * 0.75f);
  snd_engine.SetGroupVol(cSndVolGroupAiEngine, o.engines[i] * 0.01f * 0.6f);
  snd_engine.SetGroupVol(cSndVolGroupMenu, o.sfx[i] * 0.01f);
}

// Differs from SetFEVolumes in that voices and announcer follow the options, so the preset without
// announcer silences that group only here. Music uses the 0.95 factor for both slots.
void Sound::SetIGVolumes(int i) {
  if (i < 0 || i > 1) return;
  const SoundOptions o = game ? game->GetSoundOptions() : SoundOptions{};
  snd_engine.SetGroupVol(cSndVolGroupSfx, o.sfx[i] * 0.01f * 0.7f);
  snd_engine.SetGroupVol(cSndVolGroupMusic, o.music[i] * 0.01f * 0.95f);
  snd_engine.SetGroupVol(cSndVolGroupVoice, o.voices[i] * 0.01f);
  snd_engine.SetGroupVol(cSndVolGroupAnnouncer, o.announcer[i] * 0.01f);
  snd_engine.SetGroupVol(cSndVolGroupEngine, o.engines[i] * 0.01f * 0.75f);
  snd_engine.SetGroupVol(cSndVolGroupAiEngine, o.engines[i] * 0.01f * 0.6f);
  snd_engine.SetGroupVol(cSndVolGroupMenu, o.sfx[i] * 0.01f);
}

void Sound::PauseMusic() {
  if (music) music->em->Pause();
}

void Sound::ContinueMusic() {
  if (music) music->em->Continue();
}

// --- Race events -----------------------------------------------------------------

void Sound::ResetCraft(int human) {
  event.ResetCraft(human);
  snd_engine.SetReverbDepth(2000);
  Play(cSndResetCraft, 1.0f, 0.0f, 0.0f, 0.0f);
  dialog.StopAllVoices();
}

void Sound::RaceRestart() {
  event.Reset();
  env_sound.StartAllSounds(game);
  // Has to precede StartSong, or it would stop the newly started song as well.
  snd_engine.StopAllStreamEmitters();
  if (game)
    for (int h = 0; h < game->NumHumans(); ++h)
      if (UISound* ui = game->Racer(h).uiSound) ui->StopAll();
  snd_engine.SetReverbDepth(2000);
  // Paused again, as in EnterGamePlay; EnterRace lets it play.
  if (cur_song != cSongNone) StartSong(cur_song, true);
}

// --- Phase hooks ------------------------------------------------------------------

void Sound::EnterFrontEnd() {
  snd_engine.SetReverbType(4);
  snd_engine.SetReverbDepth(0);
  snd_engine.LoadBankGroup(cBankGroupFrontEnd);
  if (game) {
    SoundOptions o = game->GetSoundOptions();
    // The stored track and cur_song are set to the same song, so that SetIGOptions sees no change
    // between them.
    o.musicTrack = cSongFrontEnd;
    game->SetSoundOptions(o);
  }
  cur_song = cSongFrontEnd;
  dialog.SetVoice2D();
  // The emitter is kept when the front end is entered again. EnterGamePlay and ExitGamePlay clear
  // the pointer, after which a new one is allocated here.
  if (!bank_music) {
    bank_music = snd_engine.AllocBankEmitter();
    if (bank_music) {
      SndBankEmitter* em = bank_music->em;
      em->SetSound(cSndFeSelectMusic);
      em->SetVolumeDT(120, 3);
      em->SetLabel("BNK_music");
    }
  }
  if (bank_music) bank_music->em->Play(1.0f, 0);
  SetFEVolumes(0);
}

void Sound::EnterGamePlay(HyWorld* w) {
  world = w;
  const LevelAudio level = game ? LevelAudioFor(game->Mode(), game->Track(), game->Rescue()) : LevelAudio{cBankGeneral, cSongNone, ""};
  snd_engine.SetReverbType(game && game->Mode() != kModeRescue && game->Track() == kTrackCity ? 9 : 4);
  snd_engine.SetReverbDepth(0);
  // The emitter plays a front-end sound, so it is released before that bank group is unloaded
  // below.
  if (bank_music) {
    snd_engine.FreeBankEmitter(bank_music);
    bank_music = nullptr;
  }
  snd_engine.StopAllSounds();
  snd_engine.UnloadBankGroup(cBankGroupFrontEnd);
  // A race that ended paused these groups; the new game's sounds are heard.
  for (int g : kRaceGroups) snd_engine.ContinueGroup(g);

  snd_engine.LoadBank(level.bank);
  if (game && game->Mode() != kModeRescue && game->RaceType() == kRaceTypeTrick) snd_engine.LoadBank(cBankTrick);

  const int humans = game ? game->NumHumans() : 0;
  const int racers = game ? game->NumRacers() : 0;
  // Rescue has no track number for the craft sounds, so they are given 0.
  const int track = game && game->Mode() != kModeRescue ? game->Track() : 0;
  for (int i = 0; i < racers; ++i) {
    const AudioRacer r = game->Racer(i);
    if (!r.craftSound) continue;
    const CraftAudio a = CraftAudioFor(r.craftName);
    // The racer's bank is loaded before its craft sound is initialised. A computer craft gets the
    // cpu bank and human index -1; a human gets the player bank and its own index, which relies on
    // humans coming first among the racers.
    if (r.cpu) {
      snd_engine.LoadBank(a.cpuBank);
      r.craftSound->Init(&snd_engine, r.craft, humans, -1, a.type, CraftSound::cCpu, track);
    } else {
      snd_engine.LoadBank(a.playerBank);
      r.craftSound->Init(&snd_engine, r.craft, humans, i, a.type, humans == 1 ? CraftSound::c1P : CraftSound::c2P,
                         track);
    }
  }
  for (int h = 0; h < humans; ++h)
    if (UISound* ui = game->Racer(h).uiSound) ui->Init(&snd_engine);
  event.Reset();
  if (level.envFile[0]) env_sound.LoadEnvSounds(level.envFile, game);
  env_sound.LoadTurboGates(game);
  // Comes after both loads, so that the file's sounds and the turbo gates are there to be started.
  env_sound.StartAllSounds(game);

  cur_song = level.song;
  if (game) {
    SoundOptions o = game->GetSoundOptions();
    o.musicTrack = level.song;
    // The front end's options carry into the game.
    o.preset[1] = o.preset[0];
    o.mode[1] = o.mode[0];
    o.music[1] = o.music[0];
    o.voices[1] = o.voices[0];
    o.announcer[1] = o.announcer[0];
    o.sfx[1] = o.sfx[0];
    o.engines[1] = o.engines[0];
    game->SetSoundOptions(o);
  }
  // Started paused, so the stream is already set up when EnterRace calls ContinueMusic.
  if (cur_song != cSongNone) StartSong(cur_song, true);
}

void Sound::ExitGamePlay() {
  env_sound.Reset();
  snd_engine.FreeAllBankEmitters();
  // FreeAllBankEmitters has released this one too; a kept pointer would make EnterFrontEnd play
  // through a freed emitter.
  bank_music = nullptr;
  snd_engine.StopAllSounds();
  for (int g : kBankGroups) snd_engine.UnloadBankGroup(g);
  world = nullptr;
}

void Sound::EnterPreRace() {
  EnterFlyThrough();
  // Uses the game's slot but keeps voices and announcer at full for the presentation; ExitPreRace
  // then applies the player's values for them.
  SetFEVolumes(1);
}

void Sound::EnterFlyThrough() {
  // Guards the table index below, since cur_song is -1 when the level has no song.
  if (cur_song < 0 || cur_song >= cNumSongs) return;
  if (game && game->Mode() == kModeRescue) return;
  // The intro goes through the dialog in the announcer group and does not loop, so ExitFlyThrough
  // ends it with StopAnnouncer and not through `music`.
  dialog.PlayFlyThrough(SongStream(sLevelSongData[cur_song].intro, cSndVolGroupAnnouncer, false, false), 0.9f);
}

void Sound::ExitFlyThrough() { dialog.StopAnnouncer(); }

void Sound::ExitPreRace() { SetIGVolumes(1); }

void Sound::EnterRace() {
  dialog.StopAllVoices();
  dialog.SetVoice3D();
  ContinueMusic();
}

// The music group is not among those paused, so the song is left as it is. The paused groups stay
// so until EnterGamePlay or ExitPauseMenu continues them.
void Sound::ExitRace() {
  StopCraftSounds();
  env_sound.StopAllSounds(game);
  if (game)
    for (int h = 0; h < game->NumHumans(); ++h)
      if (UISound* ui = game->Racer(h).uiSound) ui->StopAll();
  for (int g : kRaceGroups) snd_engine.PauseGroup(g);
}

void Sound::EnterPostRace() {
  env_sound.StartAllSounds(game);
  dialog.SetVoice2D();
  dialog.Stop();
  SetFEVolumes(1);
}

void Sound::ExitPostRace() { dialog.Stop(); }

void Sound::EnterPostRaceMenu() { env_sound.StopAllSounds(game); }

// ExitPauseMenu undoes the three pauses, but speech stopped here is not resumed. The menu group is
// not in kRaceGroups and so is not paused with the others.
void Sound::EnterPauseMenu() {
  snd_engine.PauseAllBankEmitters();
  for (int g : kRaceGroups) snd_engine.PauseGroup(g);
  PauseMusic();
  dialog.Stop();
}

void Sound::ExitPauseMenu() {
  snd_engine.ContinueAllBankEmitters();
  for (int g : kRaceGroups) snd_engine.ContinueGroup(g);
  ContinueMusic();
}

void Sound::EnterMovie() { snd_engine.StopAllSounds(); }

// Racers without a craft sound are passed over, and StartCraftSounds does the same.
void Sound::StopCraftSounds() {
  if (!game) return;
  for (int i = 0; i < game->NumRacers(); ++i)
    if (CraftSound* cs = game->Racer(i).craftSound) cs->StopSounds();
}

void Sound::StartCraftSounds() {
  if (!game) return;
  for (int i = 0; i < game->NumRacers(); ++i)
    if (CraftSound* cs = game->Racer(i).craftSound) cs->StartSounds();
}
