// The HUD sounds, the menu sounds and the animated objects' sounds on the
// game audio's engine, against the scripted sound driver.

#include "SoundTestKit.h"

namespace audio_objects_test {

using namespace SoundTest;
using namespace SndProtocol;

// Runs Init after the base SetUp, because the emitters come from the engine of the sound object
// that the base prepares. Each test thus starts with its own set of HUD emitters.
class HudSounds : public Audio {
 protected:
  void SetUp() override {
    Audio::SetUp();
    ui.Init(&sound.snd_engine);
  }
  UISound ui;
};

// Spells out the expected table by enum name rather than by position, so a row moved in kUIRows,
// or an enum value moved without its row, shows up here. The loop flag is compared with the bank
// map's entry for the same sound.
TEST_F(HudSounds, EachIndexHasItsSoundLoopFlagAndLabel) {
  const struct {
    int index;
    int sound;
    const char* label;
  } rows[] = {
      {cFlash, cSndUIPointFlash, "UI_Flash"},           {cTally1, cSndUIPointTally1, "UI_Tally1"},
      {cTally2, cSndUIPointTally2, "UI_Tally2"},        {cShift, cSndUIPointShift, "UI_Shift"},
      {cIncrease, cSndUIPointIncrease, "UI_Increase"},  {cScoreUp, cSndUIPointTally1, "UI_ScoreUp"},
      {cTurboUp, cSndTurboMeterIncrease, "UI_TurboUp"}, {cTurboMega, cSndTurboMeterMega, "UI_TurboMega"},
      {cTurboMegaLoop, cSndTurboMeterMegaLoop, "UI_TurboMegaLoop"},
      {cPlaceChange, cSndUIPlaceChange, "UI_PlaceChange"},
      {cPlaceChange1st, cSndUIPlaceChange1st, "UI_PlaceChange1st"},
      {cTrickSuccess, cSndTrickSuccess, "UI_TrickSuccess"},
      {cTrickFail, cSndTrickFail, "UI_TrickFail"},
  };
  for (const auto& r : rows) {
    SndBankEmitter* em = ui.Emitter(r.index);
    ASSERT_NE(em, nullptr) << r.label;
    EXPECT_EQ(em->GetSound(), r.sound) << r.label;
    EXPECT_EQ(em->looper, sSndBankMap[r.sound].looper) << r.label;
    EXPECT_STREQ(em->GetLabel(), r.label);
    EXPECT_EQ(em->type, SndBankEmitter::c2D) << r.label;
  }
  // Score-up and the first tally share a sound id. Separate emitters let one be stopped or steered
  // without touching the other.
  EXPECT_NE(ui.Emitter(cScoreUp), ui.Emitter(cTally1)) << "the same sound on two emitters";
  EXPECT_EQ(ui.Emitter(-1), nullptr);
  EXPECT_EQ(ui.Emitter(cNumUISounds), nullptr);
  ui.Play(cNumUISounds, 1, 0, 0, 0);  // outside the table: nothing
  ui.SetVolume(-1, 1);
  ui.Stop(99);
  // Process runs first so that any command the three calls might have caused would have been sent
  // before the record is checked.
  sound.Process();
  EXPECT_EQ(Ids(), "");
}

// Checks the values sent with a first play, then plays the same index again while it still sounds.
// The second play has to wait until the old sound has been stopped.
TEST_F(HudSounds, PlaySetsTheWantedValuesAndRestartsASoundStillPlaying) {
  ui.Play(cFlash, 0.5f, 30.0f, 0.0f, 0.25f);
  sound.Process();
  const auto [bank, index] = Played(cSndUIPointFlash);
  std::vector<FakeCommand> c = driver.Take();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].command, kPlaySoundVolPanPMPB);
  // The arguments run bank, index, volume, pan, pitch modifier, bend. Volume 0.5 arrives as 0.5 x
  // 1024 = 512, pan 30 unchanged and bend 0.25 as 8191.
  EXPECT_EQ(c[0].args, (std::vector<int32_t>{bank, index, 512, 30, 0, 8191}));
  Frame();  // answered
  ui.Play(cFlash, 1.0f, 0.0f, 0.0f, 0.0f);
  sound.Process();
  const std::string stop = Ids();
  // Command 21 is the stop and 17 the play. After one Process only the stop may have gone out.
  EXPECT_NE(stop.find("21"), std::string::npos) << "the old sound stops first";
  EXPECT_EQ(stop.find("17"), std::string::npos) << "and the new one waits for the stop";
  for (int f = 0; f < 3; ++f) sound.Process();
  EXPECT_NE(Ids().find("17"), std::string::npos) << "then it starts again";
}

// Plays two of the loops that StopAll mutes and two sounds that it stops. Score-up is among the
// latter although it shares the first tally's sound, since StopAll chooses by index and not by
// sound id.
TEST_F(HudSounds, StopAllLeavesTheTallyAndMegaLoopsSilentUntilAVolumeRevivesThem) {
  ui.Play(cTally1, 1, 0, 0, 0);
  ui.Play(cTurboMegaLoop, 1, 0, 0, 0);
  ui.Play(cTurboUp, 1, 0, 0, 0);
  ui.Play(cScoreUp, 1, 0, 0, 0);
  for (int f = 0; f < 2; ++f) Frame();
  ui.StopAll();
  for (int f = 0; f < 3; ++f) sound.Process();
  // Empties the driver's record, so that a play command found further down can only come from the
  // SetVolume call.
  driver.Take();
  for (int i : {cTally1, cTurboMegaLoop}) {
    // A muted loop rests in cOff and can come back by volume alone. A stopped sound goes to cNone.
    EXPECT_EQ(ui.Emitter(i)->GetState(), SndBankEmitter::cOff) << i;
    EXPECT_EQ(ui.Emitter(i)->GetVolume(), 0.0f) << i;
  }
  for (int i : {cTurboUp, cScoreUp}) EXPECT_EQ(ui.Emitter(i)->GetState(), SndBankEmitter::cNone) << i;
  ui.SetVolume(cTally1, 0.5f);
  for (int f = 0; f < 3; ++f) sound.Process();
  EXPECT_NE(Ids().find("17"), std::string::npos) << "the tally sounds again without a Play";
  EXPECT_NE(ui.Emitter(cTally1)->GetState(), SndBankEmitter::cOff);
  ui.Close();
  EXPECT_EQ(ui.Emitter(cTally1), nullptr);
}

// Plays each menu sound by its front-end index and checks that the driver is asked for the bank
// and index of the mapped sound.
TEST_F(Audio, MenuSoundsMapToTheirSoundsAndOutOfRangeDoesNothing) {
  const struct {
    int fe, sound;
  } rows[] = {{cSndMenuChime, cSndFeMenuSelect},  {cSndMenuChshheu, cSndFeMenuBack},
              {cSndMenuSwif, cSndFeMenuNavigate}, {cSndMenuWarp, cSndFeMenuPopup},
              {cSndMenuError, cSndFeMenuError},   {cSndMenuThrottleShot, cSndThrottleShot}};
  sound.EnterFrontEnd();
  Frame();
  for (const auto& r : rows) {
    FeSound::Play(r.fe, 0.5f, 0, 0, 0);
    sound.Process();
    std::vector<FakeCommand> c = driver.Take();
    // Other commands may be sent in the same frame. Only the play commands are kept, so the count
    // below is the number of sounds started.
    std::erase_if(c, [](const FakeCommand& x) { return x.command != kPlaySoundVolPanPMPB_A; });
    ASSERT_EQ(c.size(), 1u) << r.fe;
    const auto [bank, index] = Played(r.sound);
    EXPECT_EQ(c[0].command, kPlaySoundVolPanPMPB_A);
    EXPECT_EQ(c[0].args[0], bank) << r.fe;
    EXPECT_EQ(c[0].args[1], index) << r.fe;
    EXPECT_EQ(c[0].args[2], 512) << r.fe;
  }
  // Covers the index just below the range, the one just past its end and one far outside.
  for (int bad : {-1, int(cNumFeSounds), 100}) FeSound::Play(bad, 1, 0, 0, 0);
  sound.Process();
  for (const FakeCommand& x : driver.Take()) EXPECT_NE(x.command, kPlaySoundVolPanPMPB_A);
  EXPECT_EQ(FeSound::StopCraft(), 1) << "no engine preview, yet success";
}

// Starts a game with two humans whose ears are 1000 apart on the x axis, so a test can tell from
// an object's x alone which listener is the nearer. The listeners are processed once here to stand
// at those eye points before the first sound is placed.
class ObjectSounds : public Audio {
 protected:
  void SetUp() override {
    Audio::SetUp();
    game.humans = 2;
    game.eyes[0] = Vector3(0, 0, 0);
    game.eyes[1] = Vector3(1000, 0, 0);
    sound.EnterGamePlay(reinterpret_cast<HyWorld*>(&game));
    for (int h = 0; h < 2; ++h) sound.snd_engine.GetListener(h)->Process(game.eyes[h], Vector3(0, 0, 0), Vector3(0, 1, 0));
    Frame();
  }
};

// Each row gives an object's group and name, the label its emitter must carry, and whether it
// behaves as a kicker or a door. Matching is by prefix: the name ANIM_Zone3_Door01Left05 gets the
// label ANIM_Zone3_Door01Left, without the trailing digits.
TEST_F(ObjectSounds, NamesMapGroupFirstAndTheFirstMatchingRowLabelsTheEmitter) {
  const struct {
    const char* group;
    const char* name;
    const char* label;  // null: no sound
    bool kicker;
  } rows[] = {
      {"AnimKickerRamp", "Door01", "AnimKicker", true},  // the group decides whatever the name
      {"Scenery", "AnimKicker3", "AnimKicker", true},      // else the object's own name
      {"ANIM_DoorLeft", "AnimDoor01Left", "AnimDoor01Left", false},  // rows in order: an earlier row's name wins
      {"ANIM_DoorLeft", "AnimKicker", "AnimKicker", true},
      {"Set", "ANIM_Zone3_Door01Left05", "ANIM_Zone3_Door01Left", false},
      {"AnimDoor02Left", "x", "AnimDoor02Left", false},
      {"ANIMTriggerGate", "", "ANIMTriggerGate", false},
      {"Anim", "Kicker", nullptr, false},  // shorter than every prefix
      {"Doors", "DoorLeft", nullptr, false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& r : rows) {
    AnimatedObjectSound aos;
    aos.Init(r.group, r.name);
    // An object that matches no row takes no emitter and gets no procedures, and null strings must
    // be accepted like any other mismatch.
    if (!r.label) {
      EXPECT_EQ(aos.sound, nullptr);
      EXPECT_EQ(aos.playProc, nullptr);
      EXPECT_EQ(aos.stopProc, nullptr);
      continue;
    }
    ASSERT_NE(aos.sound, nullptr) << r.label;
    EXPECT_STREQ(aos.sound->em->GetLabel(), r.label);
    EXPECT_EQ(aos.sound->em->type, SndBankEmitter::c3DPoint);
    EXPECT_EQ(aos.playProc, r.kicker ? &AOS_PlayKicker : &AOS_PlayDoor) << r.label;
    EXPECT_EQ(aos.stopProc, r.kicker ? &AOS_StopKicker : &AOS_StopDoor) << r.label;
    EXPECT_EQ(aos.processProc, nullptr);
  }
}

// Plays the same door on four tracks, since the track picks the door's sound, then checks that a
// kicker ignores a second play while the first still sounds.
TEST_F(ObjectSounds, DoorsSoundByTrackAndAKickerStillSoundingIsNotRestarted) {
  const struct {
    int track;
    int sound;  // cSndNone: silent
  } doors[] = {{7, cSndLvAtlantisSteelDoors}, {4, cSndLvJungleStoneDoorL}, {8, cSndLvCitySteelDoors}, {1, cSndNone}};
  for (const auto& d : doors) {
    game.track = d.track;
    AnimatedObjectSound door;
    door.Init("AnimDoor03Left", "Door");
    // The door is 990 from the first human and 10 from the second, so listener 1 must be chosen.
    door.Play(Vector3(990, 0, 0));
    SndBankEmitter* em = door.sound->em;
    if (d.sound == cSndNone) {
      EXPECT_EQ(em->GetState(), SndBankEmitter::cNone) << "no door sound on track " << d.track;
      // Stopping a door that never started must leave its emitter untouched.
      door.Stop(Vector3(0, 0, 0));
      EXPECT_EQ(em->GetState(), SndBankEmitter::cNone);
      continue;
    }
    EXPECT_EQ(em->GetSound(), d.sound);
    EXPECT_EQ(em->looper, 1);
    EXPECT_EQ(em->pListener, sound.snd_engine.GetListener(1)) << "the nearer human hears it";
    EXPECT_EQ(em->min_dist, 100.0f);
    EXPECT_EQ(em->max_dist, 200.0f);
    EXPECT_NE(em->GetState(), SndBankEmitter::cNone);
    door.Stop(Vector3(0, 0, 0));
    Frame();
  }

  AnimatedObjectSound kicker;
  kicker.Init("AnimKicker", "Ramp");
  kicker.Play(Vector3(10, 0, 0));
  SndBankEmitter* em = kicker.sound->em;
  EXPECT_EQ(em->GetSound(), cSndRamp);
  EXPECT_EQ(em->min_dist, 75.0f);
  EXPECT_EQ(em->max_dist, 250.0f);
  EXPECT_EQ(em->pListener, sound.snd_engine.GetListener(0));
  for (int f = 0; f < 2; ++f) Frame();
  // At x = 900 the second human would be nearer, 100 against 900. Had the call restarted the
  // kicker, both the position and the listener would have changed.
  kicker.Play(Vector3(900, 0, 0));  // still sounding: ignored
  EXPECT_EQ(em->pos.x, 10.0f);
  EXPECT_EQ(em->pListener, sound.snd_engine.GetListener(0));
}

// Uses the plain Audio fixture, which has not entered game play here. Init still gets an emitter,
// but Play must leave it idle.
TEST_F(Audio, ObjectSoundsNeedARunningGame) {
  AnimatedObjectSound kicker;
  kicker.Init("AnimKicker", "Ramp");
  ASSERT_NE(kicker.sound, nullptr);
  kicker.Play(Vector3(0, 0, 0));  // no game play: nothing
  EXPECT_EQ(kicker.sound->em->GetState(), SndBankEmitter::cNone);
}

}  // namespace audio_objects_test
