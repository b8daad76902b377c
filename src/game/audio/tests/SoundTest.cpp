// The game audio object against the scripted sound driver: the options'
// presets and volume formulas, what each level and craft loads, the music's
// starts and the phase hooks' commands.

#include "SoundTestKit.h"

namespace sound_test {

using namespace SoundTest;
using namespace SndProtocol;

// Whether a command with this id whose arguments begin with args is among cmds.
bool Has(const std::vector<FakeCommand>& cmds, int command, std::vector<int32_t> args = {}) {
  // Empty args match on the command id alone; otherwise only the leading arguments are compared,
  // so {3, 4} also accepts a command that carries more after them.
  for (const FakeCommand& c : cmds) {
    // The length test has to come before std::equal, which reads args.size() elements from c.args
    // and would run past the end of a shorter command.
    if (c.command != command || c.args.size() < args.size()) continue;
    if (std::equal(args.begin(), args.end(), c.args.begin())) return true;
  }
  return false;
}

// Searches from the back, so the most recent of several equal commands is found. The result points
// into cmds and is valid only while that vector lives unchanged; null means that the command was
// not sent.
const FakeCommand* LastOf(const std::vector<FakeCommand>& cmds, int command) {
  for (auto it = cmds.rbegin(); it != cmds.rend(); ++it)
    if (it->command == command) return &*it;
  return nullptr;
}

TEST_F(Audio, VolumeGroupsFollowTheOptionsSlotAndPhase) {
  // The two slots hold different values throughout, so a setter that reads the wrong slot gives a
  // wrong volume.
  game.options.music[0] = 80, game.options.voices[0] = 50, game.options.announcer[0] = 40;
  game.options.sfx[0] = 60, game.options.engines[0] = 100;
  game.options.music[1] = 20, game.options.voices[1] = 30, game.options.announcer[1] = 10;
  game.options.sfx[1] = 90, game.options.engines[1] = 50;
  // Groups: sfx 0, music 1, voice 2, announcer 3, engine 4, computer engine 5, menu 6 (x 1024).
  const struct {
    const char* what;
    void (Sound::*set)(int);
    int slot;
    // Expected volume by group. In slot 0, sfx 60 is 0.60 x 1024 = 614, which the menu group keeps
    // and the sfx group scales by 0.7 to 430. Engines 100 becomes 768 (x 0.75) for the engine
    // group and 614 (x 0.6) for the computer engines.
    std::map<int, int> volumes;
  } rows[] = {
      {"front end, front-end slot: voices at full, music x 0.85", &Sound::SetFEVolumes, 0,
       {{0, 430}, {1, 696}, {2, 1024}, {3, 1024}, {4, 768}, {5, 614}, {6, 614}}},
      {"front-end volumes of the game slot: music x 0.95", &Sound::SetFEVolumes, 1,
       {{0, 645}, {1, 194}, {2, 1024}, {3, 1024}, {4, 384}, {5, 307}, {6, 921}}},
      {"in game: voices and announcer follow the options", &Sound::SetIGVolumes, 1,
       {{0, 645}, {1, 194}, {2, 307}, {3, 102}, {4, 384}, {5, 307}, {6, 921}}},
      {"in-game volumes of the front-end slot: music x 0.95 always", &Sound::SetIGVolumes, 0,
       {{0, 430}, {1, 778}, {2, 512}, {3, 409}, {4, 768}, {5, 614}, {6, 614}}},
  };
  for (const auto& r : rows) {
    (sound.*r.set)(r.slot);
    sound.Process();
    const std::map<int, int> got = GroupVolumes();
    // Has to be fatal: the loop below uses at(), which throws for a group that is absent.
    ASSERT_EQ(got.size(), r.volumes.size()) << r.what;
    // The tolerance of 1 leaves room for the fraction, as in 80 x 10.24 x 0.85 = 696.32 against
    // 696.
    for (const auto& [group, v] : r.volumes) EXPECT_NEAR(got.at(group), v, 1) << r.what << ", group " << group;
  }
}

TEST_F(Audio, APresetFillsTheEditedSlotAndCustomKeepsThePlayersValues) {
  const struct {
    int preset;
    // The values expected in the edited slot. The preset without announcer sets the rider voices
    // to 0 as well, not the announcer alone.
    int music, voices, announcer, sfx, engines;
  } rows[] = {
      {cSndPresetCustom, 11, 22, 33, 44, 55},  // the player's own values stay
      {cSndPresetNormal, 85, 100, 100, 85, 85},
      {cSndPresetMusic, 100, 85, 85, 70, 70},
      {cSndPresetSFX, 70, 85, 85, 100, 70},
      {cSndPresetEngines, 70, 85, 85, 70, 100},
      {cSndPresetNoAnnouncer, 85, 0, 0, 85, 85},
  };
  for (const auto& r : rows) {
    for (int slot = 0; slot < 2; ++slot) {
      SCOPED_TRACE(testing::Message() << "preset " << r.preset << ", slot " << slot);
      SoundOptions o;
      for (int i = 0; i < 2; ++i) {
        // Both slots receive the same preset, so only the call made below can decide which of them
        // is filled in.
        o.preset[i] = r.preset;
        // Five different numbers that no preset uses, so a value left alone or written to the
        // wrong field shows up.
        o.music[i] = 11, o.voices[i] = 22, o.announcer[i] = 33, o.sfx[i] = 44, o.engines[i] = 55;
      }
      // Assigned afresh in each round, because the round before has already overwritten one slot.
      game.options = o;
      slot == 0 ? sound.SetFEOptions() : sound.SetIGOptions();
      const SoundOptions& g = game.options;
      EXPECT_EQ(g.music[slot], r.music);
      EXPECT_EQ(g.voices[slot], r.voices);
      EXPECT_EQ(g.announcer[slot], r.announcer);
      EXPECT_EQ(g.sfx[slot], r.sfx);
      EXPECT_EQ(g.engines[slot], r.engines);
      const int other = 1 - slot;
      EXPECT_EQ(g.music[other], 11) << "the other slot is not edited";
      EXPECT_EQ(g.voices[other], 22);
    }
  }
}

TEST_F(Audio, TheSoundModeSetsThePlaybackModeAndOnlyTheFrontEndOptionsSetVolumes) {
  const struct {
    // The playback number does not follow the order of the rows: stereo is 2 and mono is 1.
    int mode, playback;
  } rows[] = {{cSndModeSurround, 0}, {cSndModeStereo, 2}, {cSndModeMono, 1}};
  for (const auto& r : rows) {
    // Set in both slots, so that the same playback mode is expected from either options call.
    game.options.mode[0] = game.options.mode[1] = r.mode;
    sound.SetFEOptions();
    sound.Process();
    std::vector<FakeCommand> c = driver.Take();
    EXPECT_TRUE(Has(c, kSetPlaybackMode, {r.playback})) << r.mode;
    EXPECT_TRUE(Has(c, kSetMasterVolume));
    sound.SetIGOptions();
    sound.Process();
    // Take also empties the record. Without the earlier Take, the master volume command of the
    // front-end options would still be listed here and the check for its absence would fail.
    c = driver.Take();
    EXPECT_TRUE(Has(c, kSetPlaybackMode, {r.playback})) << r.mode;
    EXPECT_FALSE(Has(c, kSetMasterVolume)) << "the in-game options screen sets no volumes";
  }
}

TEST(AudioTables, EachLevelAndRescueWorldBringsItsBankSongAndEnvironmentFile) {
  const struct {
    // In mode 2 the rescue number decides and the track is ignored: track 1 with rescue 0 brings
    // the Hawaii bank and song, not the lake's. Rescue 1 and 2 end in the same fallback as track
    // 0: the general bank, no song and no environment file.
    int mode, track, rescue;
    int bank, song;
    const char* env;
  } rows[] = {
      {0, 1, 0, cBankLvLake, cSongLake, "cdrom0:\\RIPTYD\\SOUND\\LAKE.ES;1"},
      {1, 2, 0, cBankLvSwamp, cSongSwamp, "cdrom0:\\RIPTYD\\SOUND\\SWAMP.ES;1"},
      {0, 3, 0, cBankLvCanyon, cSongCanyon, "cdrom0:\\RIPTYD\\SOUND\\CANYON.ES;1"},
      {0, 4, 0, cBankLvJungle, cSongJungle, "cdrom0:\\RIPTYD\\SOUND\\JUNGLE.ES;1"},
      {0, 5, 0, cBankLvArctic, cSongArctic, "cdrom0:\\RIPTYD\\SOUND\\ARCTIC.ES;1"},
      {0, 6, 0, cBankLvHawaii, cSongHawaii, "cdrom0:\\RIPTYD\\SOUND\\HAWAII.ES;1"},
      {0, 7, 0, cBankLvAtlantis, cSongAtlantis, "cdrom0:\\RIPTYD\\SOUND\\ATLANTIS.ES;1"},
      {0, 8, 0, cBankLvCity, cSongCity, "cdrom0:\\RIPTYD\\SOUND\\CITY.ES;1"},
      {0, 0, 0, cBankGeneral, cSongNone, ""},
      {2, 1, 0, cBankLvHawaii, cSongHawaii, "cdrom0:\\RIPTYD\\SOUND\\RJUNGLE.ES;1"},  // the first rescue world
      {2, 1, 1, cBankGeneral, cSongNone, ""},
      {2, 1, 2, cBankGeneral, cSongNone, ""},
  };
  for (const auto& r : rows) {
    const LevelAudio a = LevelAudioFor(r.mode, r.track, r.rescue);
    EXPECT_EQ(a.bank, r.bank) << r.mode << "/" << r.track << "/" << r.rescue;
    EXPECT_EQ(a.song, r.song) << r.mode << "/" << r.track << "/" << r.rescue;
    // Compares the text and not the pointers. The fallback has to be an empty string, since a null
    // pointer would not equal "".
    EXPECT_STREQ(a.envFile, r.env);
  }
  EXPECT_STREQ(sLevelSongData[cSongLake].intro.left_fname, "\\RIPTYD\\SOUND\\MUSIC\\LAKE_F.VPK;1");
  EXPECT_STREQ(sLevelSongData[cSongAtlantis].intro.left_fname, "\\RIPTYD\\SOUND\\MUSIC\\ATLANT_F.VPK;1");
  // The front end's entry and cSongOther3 name the same file, so a change to one does not carry
  // over to the other by itself.
  EXPECT_STREQ(sLevelSongData[cSongFrontEnd].song.left_fname, "\\RIPTYD\\SOUND\\MUSIC\\OTHER3.VPK;1");
  EXPECT_STREQ(sLevelSongData[cSongOther3].song.left_fname, "\\RIPTYD\\SOUND\\MUSIC\\OTHER3.VPK;1");
  EXPECT_STREQ(sLevelSongData[cSongOther4].song.left_fname, "\\RIPTYD\\SOUND\\MUSIC\\OTHER4.VPK;1");
  // A song without an intro is marked by an empty name, which this reads through its first
  // character.
  EXPECT_EQ(sLevelSongData[cSongOther1].intro.left_fname[0], '\0');
}

TEST(AudioTables, CraftNamesChooseTheirEngineBanksAndOthersTheFirstBasicEngine) {
  const struct {
    const char* name;
    // In order: the bank for a human's craft, the bank for a computer racer's craft, and the craft
    // type. A null name and a name that differs only in case both get the values of Generic1.
    CraftAudio audio;
  } rows[] = {
      {"USA", {cBankEngUSA, cBankAiUSA, CraftSound::cCraftTypeUSA}},
      {"Japan", {cBankEngJapan, cBankAiJapan, CraftSound::cCraftTypeJapan}},
      {"France", {cBankEngFrance, cBankAiFrance, CraftSound::cCraftTypeFrance}},
      {"Generic1", {cBankEngBasic1, cBankAiBasic1, CraftSound::cCraftTypeBasic1}},
      {"Generic2", {cBankEngBasic2, cBankAiBasic2, CraftSound::cCraftTypeBasic2}},
      {"usa", {cBankEngBasic1, cBankAiBasic1, CraftSound::cCraftTypeBasic1}},  // names compare exactly
      {nullptr, {cBankEngBasic1, cBankAiBasic1, CraftSound::cCraftTypeBasic1}},
  };
  for (const auto& r : rows) {
    const CraftAudio a = CraftAudioFor(r.name);
    EXPECT_EQ(a.playerBank, r.audio.playerBank) << (r.name ? r.name : "null");
    EXPECT_EQ(a.cpuBank, r.audio.cpuBank) << (r.name ? r.name : "null");
    EXPECT_EQ(a.type, r.audio.type) << (r.name ? r.name : "null");
  }
}

TEST_F(Audio, GamePlayLoadsTheLevelsBanksSetsTheReverbAndStartsItsSongPaused) {
  const struct {
    const char* what;
    int mode, raceType, track, rescue;
    int bank, reverb, song;
    // Whether the trick bank is expected; only the row with race type 1 has it.
    bool trick;
    const char* songFile;
  } rows[] = {
      {"Lake combo race", 0, 0, 1, 0, cBankLvLake, 4, cSongLake, false, "\\RIPTYD\\SOUND\\MUSIC\\LAKE.VPK"},
      {"City trick race", 1, 1, 8, 0, cBankLvCity, 9, cSongCity, true, "\\RIPTYD\\SOUND\\MUSIC\\CITY.VPK"},
      {"first rescue world", 2, 0, 8, 0, cBankLvHawaii, 4, cSongHawaii, false, "\\RIPTYD\\SOUND\\MUSIC\\HAWAII.VPK"},
      {"another rescue world", 2, 0, 1, 2, cBankGeneral, 4, cSongNone, false, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    game.mode = r.mode, game.raceType = r.raceType, game.track = r.track, game.rescue = r.rescue;
    // Every row passes through the front end first, so that its bank is loaded and its removal by
    // EnterGamePlay can be observed.
    sound.EnterFrontEnd();
    Frame();
    // The test's game object is passed by address only; it is not an HyWorld and must not be read
    // as one.
    sound.EnterGamePlay(reinterpret_cast<HyWorld*>(&game));
    sound.Process();
    const std::vector<FakeCommand> c = driver.Take();
    EXPECT_TRUE(sound.snd_engine.IsBankLoaded(r.bank));
    EXPECT_EQ(sound.snd_engine.IsBankLoaded(cBankTrick), r.trick);
    EXPECT_FALSE(sound.snd_engine.IsBankLoaded(cBankFeLoad)) << "the front end's bank goes";
    EXPECT_TRUE(Has(c, kSetReverbType, {3, r.reverb}));
    // Game play starts with the depth at 0; a craft reset raises it to 2000, as the last test
    // shows.
    EXPECT_TRUE(Has(c, kSetReverbDepth, {3, 0, 0}));
    EXPECT_EQ(sound.CurrentSong(), r.song);
    // The song is also written to the options, which is why applying unchanged options later does
    // not restart it.
    EXPECT_EQ(game.options.musicTrack, r.song);
    const FakeCommand* start = LastOf(c, kPlayVAGStreamByLoc);
    if (r.songFile) {
      // Has to be fatal, as the next lines read through the pointer.
      ASSERT_NE(start, nullptr);
      EXPECT_EQ(start->args[0], SectorOf(r.songFile));
      // Bit 1 is paused and bit 4 is looping. Both have to be set while other bits are ignored, so
      // flags of 7 would pass too.
      EXPECT_EQ(start->args[6] & 5, 5) << "paused and looping";
    } else {
      EXPECT_EQ(start, nullptr) << "no song";
    }
    sound.ExitGamePlay();
    Frame();
    // The general bank survives the exit, so for the row that uses it the trick bank is checked
    // instead; otherwise this line would contradict the next one.
    EXPECT_FALSE(sound.snd_engine.IsBankLoaded(r.bank == cBankGeneral ? cBankTrick : r.bank));
    EXPECT_TRUE(sound.snd_engine.IsBankLoaded(cBankGeneral)) << "the general bank stays";
  }
}

TEST_F(Audio, EachRacerGetsItsEngineBankListenerAndMode) {
  // The racer rows keep pointers to these objects, so they are declared ahead of the table and
  // outlive it.
  CraftSound human0, human1, cpu0, cpu1;
  const struct {
    const char* what;
    int humans;
    std::vector<AudioRacer> racers;
    // Parallel to racers, one entry for each. Computer racers have listener -1, and humans take 0
    // and 1 in order. The mode of a human depends on the number of humans: c1P when alone, c2P for
    // both when there are two.
    std::vector<int> banks, listeners, modes, types;
  } rows[] = {
      {"one human, two computer racers",
       1,
       {{nullptr, &human0, nullptr, "Italy", false}, {nullptr, &cpu0, nullptr, "Sweden", true},
        {nullptr, &cpu1, nullptr, "Unknown", true}},
       {cBankEngItaly, cBankAiSweden, cBankAiBasic1},
       {0, -1, -1},
       {CraftSound::c1P, CraftSound::cCpu, CraftSound::cCpu},
       {CraftSound::cCraftTypeItaly, CraftSound::cCraftTypeSweden, CraftSound::cCraftTypeBasic1}},
      {"two humans",
       2,
       {{nullptr, &human0, nullptr, "Generic2", false}, {nullptr, &human1, nullptr, "Brazil", false}},
       {cBankEngBasic2, cBankEngBrazil},
       {0, 1},
       {CraftSound::c2P, CraftSound::c2P},
       {CraftSound::cCraftTypeBasic2, CraftSound::cCraftTypeBrazil}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    game.humans = r.humans;
    game.racers = r.racers;
    sound.EnterGamePlay(reinterpret_cast<HyWorld*>(&game));
    for (size_t i = 0; i < r.racers.size(); ++i) {
      const CraftSound& cs = *r.racers[i].craftSound;
      EXPECT_TRUE(sound.snd_engine.IsBankLoaded(r.banks[i])) << i;
      EXPECT_EQ(cs.listener_id, r.listeners[i]) << i;
      EXPECT_EQ(cs.mode, r.modes[i]) << i;
      EXPECT_EQ(cs.type, r.types[i]) << i;
      // Counts the humans and not the racers: in the first row the two computer racers also hold
      // 1, not 3.
      EXPECT_EQ(cs.nListeners, r.humans) << i;
    }
    // Leaves game play before the next row, so the banks of one line-up cannot satisfy the checks
    // of the next.
    sound.ExitGamePlay();
    Frame();
    for (int b : r.banks) EXPECT_FALSE(sound.snd_engine.IsBankLoaded(b)) << "engine banks go at the end";
  }
}

TEST_F(Audio, TheFrontEndMusicIsOneLoopingBankEmitterThatGamePlayFrees) {
  auto freeNodes = [&] {
    int n = 0;
    // Adds the free flag of each bank emitter as 0 or 1, which gives the number of unused ones.
    for (int i = 0; i < sound.snd_engine.nBankEms; ++i) n += sound.snd_engine.bankEms[i].free;
    return n;
  };
  // The baseline for both later checks: one fewer while the music plays, and the same number again
  // once it has been released.
  const int before = freeNodes();
  sound.EnterFrontEnd();
  sound.Process();
  std::vector<FakeCommand> c = driver.Take();
  EXPECT_TRUE(Has(c, kSetReverbType, {3, 4}));
  EXPECT_TRUE(sound.snd_engine.IsBankLoaded(cBankFeLoad));
  ASSERT_NE(sound.bank_music, nullptr);
  EXPECT_STREQ(sound.bank_music->em->GetLabel(), "BNK_music");
  EXPECT_EQ(sound.bank_music->em->looper, 1);
  const auto [bank, index] = Played(cSndFeSelectMusic);
  EXPECT_TRUE(Has(c, kPlaySoundVolPanPMPB, {bank, index, 1024}));
  EXPECT_EQ(sound.CurrentSong(), cSongFrontEnd);
  sound.EnterFrontEnd();  // again: the same emitter
  Frame();
  EXPECT_EQ(freeNodes(), before - 1);
  // No world is passed here; entering game play is enough to release the music emitter.
  sound.EnterGamePlay(nullptr);
  Frame();
  EXPECT_EQ(sound.bank_music, nullptr);
  EXPECT_EQ(freeNodes(), before);
}

TEST_F(Audio, PhaseHooksSendTheirCommands) {
  CraftSound craft;
  UISound* ui = new UISound;
  game.humans = 1;
  game.racers = {{nullptr, &craft, ui, "USA", false}};
  sound.EnterGamePlay(reinterpret_cast<HyWorld*>(&game));
  for (int f = 0; f < 3; ++f) Frame();  // the song's start is answered
  ASSERT_NE(sound.music->em->GetHandle(), 0u);
  // Kept now because the rows below need the song's handle as an argument; a handle of 0 would
  // mean that the stream has not started.
  const unsigned song = sound.music->em->GetHandle();
  // Leaves a sound playing, so that the pause and continue rows have an emitter to act on.
  ui->Play(cFlash, 1, 0, 0, 0);
  Frame();

  // The rows run in sequence on one Sound, so each hook starts from the state the previous one
  // left: the pause has to precede its return, and the end of game play comes last. The bank ids
  // are read while the table is built, before any hook can unload a bank.
  const struct {
    const char* what;
    void (Sound::*hook)();
    // The first number is the command and the rest are its leading arguments. Group arguments are
    // bit masks, 1 shifted by the group number: sfx 0 is 1, engine 4 is 16 and computer engine 5
    // is 32.
    std::vector<std::vector<int32_t>> has;     // {command, args...}
    // Mask 2 would be the music group. The pause row rules it out because the song is paused
    // through its own stream handle instead.
    std::vector<std::vector<int32_t>> hasNot;  // likewise
  } rows[] = {
      {"the race starts: the music goes on", &Sound::EnterRace, {{kContinueVAGStream, int32_t(song)}}, {}},
      {"pause: sfx, engines and computer engines, the music and every emitter pause",
       &Sound::EnterPauseMenu,
       {{kPauseAllSoundsInGroup, 1}, {kPauseAllSoundsInGroup, 16}, {kPauseAllSoundsInGroup, 32},
        {kPauseVAGStream, int32_t(song)}, {kPauseSound}},
       {{kPauseAllSoundsInGroup, 2}}},
      {"back to the race", &Sound::ExitPauseMenu,
       {{kContinueAllSoundsInGroup, 1}, {kContinueAllSoundsInGroup, 16}, {kContinueAllSoundsInGroup, 32},
        {kContinueVAGStream, int32_t(song)}, {kContinueSound}},
       {}},
      {"the race ends: the race's groups pause, the music plays on", &Sound::ExitRace,
       {{kPauseAllSoundsInGroup, 1}, {kPauseAllSoundsInGroup, 16}, {kPauseAllSoundsInGroup, 32}},
       {{kPauseVAGStream}}},
      {"a movie stops everything", &Sound::EnterMovie, {{kStopAllSounds}, {kStopAllStreams}}, {}},
      {"game play ends: its banks go", &Sound::ExitGamePlay,
       {{kUnloadBank, sound.snd_engine.banks[cBankLvLake].id}, {kUnloadBank, sound.snd_engine.banks[cBankEngUSA].id}},
       {{kUnloadBank, sound.snd_engine.banks[cBankGeneral].id}}},
  };
  for (const auto& r : rows) {
    (sound.*r.hook)();
    sound.Process();
    const std::vector<FakeCommand> c = driver.Take();
    for (const auto& h : r.has)
      EXPECT_TRUE(Has(c, h[0], std::vector<int32_t>(h.begin() + 1, h.end()))) << r.what << ": command " << h[0];
    // An entry without arguments forbids the command altogether, so at the end of the race no
    // stream at all may be paused.
    for (const auto& h : r.hasNot)
      EXPECT_FALSE(Has(c, h[0], std::vector<int32_t>(h.begin() + 1, h.end()))) << r.what << ": command " << h[0];
  }
  // The racer list holds a plain pointer to this object, so it is deleted only after the last hook
  // has run.
  delete ui;
}

TEST_F(Audio, AfterARaceRestartTheSongWaitsSilentForTheRaceAndTheSameSongIsNotRestarted) {
  game.humans = 0;
  sound.EnterGamePlay(reinterpret_cast<HyWorld*>(&game));
  for (int f = 0; f < 3; ++f) Frame();
  sound.EnterRace();
  Frame();
  sound.RaceRestart();
  std::vector<FakeCommand> c;
  // The restart is spread over several frames, so the commands of all six are gathered before they
  // are searched.
  for (int f = 0; f < 6; ++f) {
    sound.Process();
    for (const FakeCommand& x : driver.Take()) c.push_back(x);
  }
  const FakeCommand* start = LastOf(c, kPlayVAGStreamByLoc);
  ASSERT_NE(start, nullptr) << "the song starts again";
  EXPECT_EQ(start->args[0], SectorOf("\\RIPTYD\\SOUND\\MUSIC\\LAKE.VPK"));
  EXPECT_EQ(start->args[6] & 1, 1) << "paused";
  EXPECT_FALSE(Has(c, kContinueVAGStream)) << "silent until the race";
  ASSERT_NE(sound.music->em->GetHandle(), 0u);
  sound.EnterRace();
  sound.Process();
  // The handle is read again here, because the song was started anew after the restart.
  EXPECT_TRUE(Has(driver.Take(), kContinueVAGStream, {int32_t(sound.music->em->GetHandle())}));

  sound.SetIGOptions();  // musicTrack is the playing song
  sound.Process();
  EXPECT_FALSE(Has(driver.Take(), kPlayVAGStreamByLoc));
  game.options.musicTrack = cSongOther2;
  sound.SetIGOptions();
  // One Take after four calls is enough, since the driver goes on recording until its commands are
  // taken.
  for (int f = 0; f < 4; ++f) sound.Process();
  EXPECT_TRUE(Has(driver.Take(), kPlayVAGStreamByLoc, {SectorOf("\\RIPTYD\\SOUND\\MUSIC\\OTHER2.VPK")}));
  EXPECT_EQ(sound.CurrentSong(), cSongOther2);
}

TEST_F(Audio, ACraftResetPlaysTheResetSoundAndSetsTheReverbDepth) {
  sound.ResetCraft(0);
  sound.Process();
  const std::vector<FakeCommand> c = driver.Take();
  const auto [bank, index] = Played(cSndResetCraft);
  // The reset sound goes out with the _A form of the play command, while the front-end music uses
  // the plain form; the two ids are not interchangeable here.
  EXPECT_TRUE(Has(c, kPlaySoundVolPanPMPB_A, {bank, index, 1024}));
  EXPECT_TRUE(Has(c, kSetReverbDepth, {3, 2000, 2000}));
}

}  // namespace sound_test
