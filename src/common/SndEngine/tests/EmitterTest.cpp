// The emitters' state machines against the recording driver, frame by frame:
// each row does something (or nothing) before a frame of the engine, then
// checks the emitter's state and the commands the driver received since the
// previous row (command ids, in order).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FakeDriver.h"
#include "common/SndEngine/SndEngine.h"
#include "platform/cdvd/Cdvd.h"
#include "support/TestPaths.h"

namespace emitter_test {

using KyrMath::Vector3;
using namespace SndProtocol;

// One frame of a script, played by Run().
struct Row {
  const char* what;
  std::function<void()> before;  // may be null
  int state;
  // Ids separated by single spaces and compared as a whole, so an extra command fails the row; an
  // empty string means the driver received nothing.
  const char* commands;
};

// Gives each test a started engine with the permanent banks loaded, one listener, and one emitter
// of each kind taken from the pools.
class Emitters : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitSoundBanks writes into the array it is given, so each test works on its own copy of the
    // shared table.
    for (int i = 0; i < cNumBanks; ++i) banks[i] = sSndBankDef[i];
    // Four bank emitters, two stream emitters and two listeners; the pool and listener tests
    // depend on these numbers.
    engine.InitSoundSystem(4, 2, 2);
    engine.InitSoundBanks(banks, cNumBanks);
    engine.InitSoundBankMap(sSndBankMap, cSndNumSounds);
    engine.LoadBankGroup(cBankGroupPermanent);
    listener = engine.GetListener(0);
    // At the origin, at rest, facing +Y, so a source on +X is heard at 90 degrees.
    listener->Process(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
    bank = engine.AllocBankEmitter()->em;
    stream = engine.AllocStreamEmitter()->em;
    // Drops the commands sent during setup, so the first Ids() of a test reports that test's own.
    driver.Take();
  }

  // The ids of the commands since the last call: "17 25 33".
  std::string Ids() {
    std::ostringstream s;
    bool first = true;
    // Take() empties the list, which is what limits each row to the commands since the row before.
    for (const FakeCommand& c : driver.Take()) {
      s << (first ? "" : " ") << c.command;
      first = false;
    }
    return s.str();
  }

  // Runs one engine frame per row. The step comes before Process(), so commands it sends directly
  // are listed ahead of those the frame adds. Checks are EXPECTs, so a failing row does not stop
  // the ones after it, which then start from a wrong state; read the first failure first.
  template <class Emitter>
  void Run(Emitter* em, const std::vector<Row>& rows) {
    int frame = 0;
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "row " << frame << ": " << r.what);
      if (r.before) r.before();
      engine.Process();
      EXPECT_EQ(em->state, r.state);
      EXPECT_EQ(Ids(), r.commands);
      ++frame;
    }
  }

  // The last command with this id.
  FakeCommand Last(int command) {
    // Of() still finds commands that Take() has handed out, so this works after Run() has drained
    // the list.
    const std::vector<FakeCommand> all = driver.Of(command);
    return all.empty() ? FakeCommand{} : all.back();
  }

  FakeDriver driver;
  SndBankDef banks[cNumBanks];
  SndEngine engine;
  SndListener* listener = nullptr;
  SndBankEmitter* bank = nullptr;
  SndStreamEmitter* stream = nullptr;
};

using B = SndBankEmitter;
using S = SndStreamEmitter;

// In these rows 17 plays, 25 asks whether a handle is still playing, 33 sends parameters and 21
// stops. An answer takes effect one frame after its question, which is why the emitter asks once
// more after the stop before it falls silent. The first play is sent before the frame and has its
// handle by the end of it; the restart is sent within a frame, so it stays in cStarting until the
// next.
TEST_F(Emitters, ALooperGoesOffWhenInaudibleAndRestartsWhenHeardAgain) {
  bank->SetSound(cSndCraftWake);
  bank->SetType(B::c3DPoint);
  bank->SetListener(listener);
  bank->SetPosition(Vector3(0, 10, 0));
  ASSERT_EQ(bank->looper, 1);
  Run(bank, {
                {"play", [&] { bank->Play(0.5f, 0); }, B::cPlaying, "17"},
                {"first playing frame", nullptr, B::cPlaying, "25 33"},
                {"far away: stopped", [&] { bank->SetPosition(Vector3(0, 250, 0)); }, B::cOff, "25 21"},
                {"handle still known", nullptr, B::cOff, "25"},
                {"gone, still inaudible", nullptr, B::cOff, ""},
                {"near again: replays", [&] { bank->SetPosition(Vector3(0, 10, 0)); }, B::cStarting, "17"},
                {"adopted", nullptr, B::cPlaying, ""},
            });
  // Restarted with its last play volume times the distance volume.
  EXPECT_EQ(Last(kPlaySoundVolPanPMPB).args[2], SndEngine::ConvertVol(0.5f * (190.0f / 195.0f)));
}

// The same four frames for both kinds of sound. The frame in which the driver ends the sound still
// sends 25 and 33, because the emitter has yet to read the answer; the next frame either restarts
// it or returns to cNone.
TEST_F(Emitters, AOneShotThatEndsReturnsToNoneAndALooperIsRestarted) {
  for (int sound : {cSndTrickSuccess, cSndCraftWind}) {
    SCOPED_TRACE(sound);
    bank->SetSound(sound);
    const bool loops = sound == cSndCraftWind;
    Run(bank, {
                  {"play", [&] { bank->Play(1.0f, 0); }, B::cPlaying, "17"},
                  {"playing", nullptr, B::cPlaying, "25 33"},
                  {"driver ends it", [&] { driver.End(driver.lastHandle); }, B::cPlaying, "25 33"},
                  {"learns it ended", nullptr, loops ? B::cStarting : B::cNone, loops ? "17" : ""},
              });
    // Freeing resets the emitter, and marking node 0 as taken again lets the second pass reuse it
    // through the same bank pointer.
    engine.FreeBankEmitter(engine.bankEms);
    engine.bankEms[0].free = false;
    driver.Take();
  }
}

// The stop goes out inside Play(), ahead of the frame's own query. The new play is held in
// cWaitPlay until the driver reports the old handle gone, so the two sounds do not overlap.
TEST_F(Emitters, PlayOverAPlayingSoundStopsItAndStartsOnlyWhenItIsGone) {
  bank->SetSound(cSndTrickSuccess);
  Run(bank, {
                {"play", [&] { bank->Play(1.0f, 0); }, B::cPlaying, "17"},
                {"playing", nullptr, B::cPlaying, "25 33"},
                {"play again: old one stopped", [&] { bank->Play(0.5f, 0); }, B::cWaitPlay, "21 25"},
                {"gone: new play", nullptr, B::cStarting, "17"},
                {"adopted", nullptr, B::cPlaying, ""},
            });
  // The volume of the second Play(): 0.5 * 1024.
  EXPECT_EQ(Last(kPlaySoundVolPanPMPB).args[2], 512);
}

TEST_F(Emitters, StopBeforeThePlayReplyWaitsAndStopsTheSoundWhenItsHandleArrives) {
  bank->SetSound(cSndTrickSuccess);
  bank->Play(1.0f, 0);
  // No handle has arrived yet, so there is nothing to name in a stop command; the request is
  // remembered as cWaitStop.
  bank->Stop();
  EXPECT_EQ(bank->state, B::cWaitStop);
  // The first row also lists the 17 sent by Play() above, since nothing has been taken from the
  // driver in between.
  Run(bank, {
                {"handle arrives: stopped", nullptr, B::cStopping, "17 21"},
                {"still known", nullptr, B::cStopping, "25"},
                {"gone", nullptr, B::cNone, ""},
            });
}

// A delay of 3 gives three frames without a command, and the play goes out in the fourth.
TEST_F(Emitters, ADelayedPlayWaitsItsFrames) {
  bank->SetSound(cSndTrickSuccess);
  bank->Play(1.0f, 3);
  Run(bank, {
                {"1", nullptr, B::cWaitPlay, ""},
                {"2", nullptr, B::cWaitPlay, ""},
                {"3", nullptr, B::cWaitPlay, ""},
                {"queued", nullptr, B::cStarting, "17"},
            });
}

TEST_F(Emitters, OnlyChangesSetTheMaskAndPanMovesOfLessThanADegreeAreNotSent) {
  bank->SetSound(cSndTrickSuccess);
  bank->Play(1.0f, 0);
  // Adopts the handle, so that the changes below apply to a playing sound.
  engine.Process();
  struct Case {
    const char* what;
    std::function<void()> change;
    int mask;
  };
  // The rows build on each other. A pan of 0.7 is less than a degree from the 0 last sent and is
  // held back; 1.2 is more than a degree from that same 0 and is sent. The parameter command goes
  // out in each frame, with mask 0 when nothing changed.
  const Case cases[] = {
      {"nothing changed", nullptr, 0},
      {"pan under a degree", [&] { bank->SetPan(0.7f); }, 0},
      {"pan a degree", [&] { bank->SetPan(1.2f); }, kParamPan},
      {"volume and bend", [&] { bank->SetVolume(0.5f); bank->SetPitchBend(0.25f); }, kParamVol | kParamBend},
      {"pitch modifier", [&] { bank->SetPitchMod(-0.5f); }, kParamPitchMod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.change) c.change();
    engine.Process();
    EXPECT_EQ(Last(kSetSoundParams).args[1], c.mask);
  }
  // The mask names the pitch modifier alone, yet the command carries the current value of the
  // other parameters too.
  const FakeCommand p = Last(kSetSoundParams);
  EXPECT_EQ(p.args[2], 512);
  EXPECT_EQ(p.args[3], 1);
  // Pitch values fit a scale of 32767 cut toward zero: -0.5 gives -16383.5 and so -16383, and a
  // bend of 0.25 gives 8191.75 and so 8191.
  EXPECT_EQ(p.args[4], -16383);
  EXPECT_EQ(p.args[5], 8191);
  // With a ramp time the change is a ramp command, not a mask bit.
  bank->SetVolumeDT(120, 3);
  bank->SetVolume(1.0f);
  driver.Take();
  engine.Process();
  EXPECT_EQ(Ids(), "25 34 33");
  // The handle, the target volume 1.0 as 1024, then the two values given to SetVolumeDT().
  EXPECT_EQ(Last(kAutoVol).args, (std::vector<int32_t>{static_cast<int32_t>(bank->sh), 1024, 120, 3}));
  EXPECT_EQ(Last(kSetSoundParams).args[1], 0);
}

// The permanent group does not include this sound's bank. Play() sends nothing and leaves no
// pending handle, so Stop() has no reply to wait for and goes straight to cNone.
TEST_F(Emitters, ASoundOfABankNotLoadedQueuesNothingAndCanBeStopped) {
  bank->SetSound(cSndLvLakeDucks);
  bank->Play(1.0f, 0);
  EXPECT_EQ(Ids(), "");
  EXPECT_EQ(bank->new_play_sh, 0u);
  engine.Process();
  EXPECT_EQ(bank->state, B::cStarting);  // retries each frame
  bank->Stop();
  EXPECT_EQ(bank->state, B::cNone);
  EXPECT_EQ(engine.PlaySound(cSndLvLakeDucks, 1, 0, 0, 0), 0u);
  // An index one past the end of the map, and a negative one below, give handle 0 just like the
  // unloaded bank.
  EXPECT_EQ(engine.PlaySound(cSndNumSounds, 1, 0, 0, 0), 0u);
  EXPECT_EQ(engine.PlaySound(-1, 1, 0, 0, 0), 0u);
  EXPECT_EQ(Ids(), "");
}

TEST_F(Emitters, ThreeDSoundsTakePanAndDopplerFromTheListener) {
  bank->SetSound(cSndCraftWake);
  bank->SetType(B::c3DPoint);
  bank->SetListener(listener);
  bank->SetPosition(Vector3(10, 0, 0));   // to the right
  bank->SetVelocity(Vector3(-10, 0, 0));  // closing at 10 m/s
  bank->Play(1.0f, 0);
  engine.Process();
  engine.Process();
  EXPECT_FLOAT_EQ(bank->pan, 90.0f);
  // Moving along -X from x = 10 brings the source straight at the listener, so the full 10 m/s
  // counts, and closing raises the pitch.
  EXPECT_FLOAT_EQ(bank->pitch_mod, SndEngine::GetDopplerPitchMod(10.0f));
  EXPECT_GT(bank->pitch_mod, 0.0f);
  // A line source is heard at its nearest point.
  bank->SetType(B::c3DLine);
  // The nearest point of this segment to the origin is (0, 30, 0): straight ahead, so pan 0, and
  // 30 away, so (200 - 30) / 195, about 0.872.
  bank->SetPosition(Vector3(-20, 30, 0), Vector3(20, 30, 0));
  bank->SetVelocity(Vector3(0, 0, 0));
  engine.Process();
  EXPECT_FLOAT_EQ(bank->pan, 0.0f);
  EXPECT_FLOAT_EQ(bank->dist_volume, (200.0f - 30.0f) / 195.0f);
}

// ---- stream emitters --------------------------------------------------------------

SndStreamDialog Sentence(std::initializer_list<int> locs) {
  SndStreamDialog d;
  // Appends each location and counts it, relying on a new dialog starting with zero phrases.
  for (int loc : locs) d.loc[d.nPhrases++] = loc;
  return d;
}

// The first phrase starts paused (44) so that its handle is known before anything is heard. The
// later phrases are then queued behind that handle, and 46 sets the chain going. If the first
// phrase played at once, it could end before the others were in line.
TEST_F(Emitters, ASentencePlaysItsPhrasesBackToBackAndTheNextWaitsForItsEnd) {
  ASSERT_TRUE(stream->PlayDialog(Sentence({500, 501, 502})));
  ASSERT_TRUE(stream->PlayDialog(Sentence({600})));
  EXPECT_EQ(stream->nJobs, 2);
  Run(stream, {
                  {"first phrase, paused", nullptr, S::cDialogStarting, "44"},
                  {"the others behind it, then go", nullptr, S::cDialogPlaying, "44 44 46"},
                  {"playing", nullptr, S::cDialogPlaying, "25 33"},
                  {"driver ends the chain", [&] { driver.End(100 + 0); }, S::cDialogPlaying, "25 33"},
                  {"learns it ended", nullptr, S::cNone, ""},
                  {"next sentence", nullptr, S::cDialogStarting, "44"},
              });
  const std::vector<FakeCommand> plays = driver.Of(kPlayVAGStreamByLoc);
  // Three phrases of the first sentence and the single phrase of the second.
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_EQ(plays[0].args[0], 500);
  EXPECT_EQ(plays[0].args[6], kStreamPaused);  // flags
  EXPECT_EQ(plays[0].args[5], 0);              // queue
  for (int i : {1, 2}) {
    EXPECT_EQ(plays[static_cast<size_t>(i)].args[0], 500 + i);
    EXPECT_EQ(plays[static_cast<size_t>(i)].args[5], 100);  // behind the first
    EXPECT_EQ(plays[static_cast<size_t>(i)].args[6], 0);
  }
  EXPECT_EQ(plays[3].args[0], 600);
  EXPECT_EQ(stream->nJobs, 1);  // counted until it plays
}

// Location 500 is refused, so there is no handle to queue behind and 501 is never sent. The skip
// takes a frame of its own before the next sentence starts. That sentence has a single phrase and
// still goes through the paused start and 46.
TEST_F(Emitters, ASentenceWhoseFirstPhraseFailsIsSkipped) {
  driver.failLocs = {500};
  stream->PlayDialog(Sentence({500, 501}));
  stream->PlayDialog(Sentence({600}));
  Run(stream, {
                  {"first phrase refused", nullptr, S::cDialogStarting, "44"},
                  {"sentence skipped", nullptr, S::cNone, ""},
                  {"next sentence", nullptr, S::cDialogStarting, "44"},
                  {"plays", nullptr, S::cDialogPlaying, "46"},
              });
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[0], 600);
}

// Ten sentences fit. A refused one, whether the queue is full or the sentence empty, leaves the
// count at 10, and the first one queued is still the first to play.
TEST_F(Emitters, AnEleventhQueuedSentenceIsRefused) {
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(stream->PlayDialog(Sentence({700 + i})));
  EXPECT_FALSE(stream->PlayDialog(Sentence({800})));
  EXPECT_FALSE(stream->PlayDialog(SndStreamDialog{}));  // empty
  EXPECT_EQ(stream->nJobs, 10);
  EXPECT_EQ(stream->dialogJobs[0].loc[0], 700);  // not overwritten
  engine.Process();
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[0], 700);
}

TEST_F(Emitters, AnIntroPlaysOnceThenTheEndPieceLoops) {
  SndStreamMusic intro, song;
  intro.left_track = 700;
  intro.loop = false;
  song.left_track = 800;
  // The intro is sent from within the call, before any frame has run.
  EXPECT_EQ(stream->PlayMusic(intro, &song), 1);
  EXPECT_EQ(Ids(), "44");
  // No flags, because intro.loop is false. The song leaves loop at its default, and its play below
  // carries kStreamLoop.
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[6], 0);
  // The song needs no further call: once the emitter learns that the intro has ended, it starts
  // the end piece itself.
  Run(stream, {
                  {"adopted", nullptr, S::cMusicPlaying, ""},
                  {"playing", nullptr, S::cMusicPlaying, "25 33"},
                  {"intro ends", [&] { driver.End(100); }, S::cMusicPlaying, "25 33"},
                  {"song starts", nullptr, S::cMusicStarting, "44"},
                  {"song plays", nullptr, S::cMusicPlaying, ""},
              });
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[0], 800);
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[6], kStreamLoop);
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[4], 1);  // music group
}

TEST_F(Emitters, NewMusicWhileMusicPlaysWaitsForTheStop) {
  SndStreamMusic a, b;
  a.left_track = 700;
  b.left_track = 900;
  stream->PlayMusic(a, nullptr);
  // Adopts the first piece's handle, so the stop in the first row has something to name.
  engine.Process();
  driver.Take();
  // PlayMusic() accepts the new piece at once but just stops the old one (47); the new 44 waits
  // for the frame that finds the old stream gone.
  Run(stream, {
                  {"new piece: old stopped", [&] { EXPECT_EQ(stream->PlayMusic(b, nullptr), 1); }, S::cMusicWaitPlay,
                   "47 25"},
                  {"stopped: new piece", nullptr, S::cMusicStarting, "44"},
              });
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[0], 900);
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[6], kStreamLoop);
}

// The stream counterpart of the early stop for bank sounds: 44 is already out, so 47 follows in
// the frame that brings the handle.
TEST_F(Emitters, StopDuringAPendingStartStopsTheStreamWhenItsHandleArrives) {
  SndStreamMusic a;
  a.left_track = 700;
  stream->PlayMusic(a, nullptr);
  stream->Stop();
  EXPECT_EQ(stream->state, S::cWaitStop);
  Run(stream, {
                  {"handle arrives: stopped", nullptr, S::cStopping, "44 47"},
                  {"still known", nullptr, S::cStopping, "25"},
                  {"gone", nullptr, S::cNone, ""},
              });
}

TEST_F(Emitters, AFadeInRisesByItsRateToTheMusicsOwnVolumeAndAStopFadesOut) {
  SndStreamMusic a;
  a.left_track = 700;
  stream->SetVolume(0.5f);
  stream->SetFadeRates(0.25f, 2.0f);
  stream->PlayMusic(a, nullptr);
  // The play command keeps the volume in the upper 16 bits of this argument.
  EXPECT_EQ(Last(kPlayVAGStreamByLoc).args[2] >> 16, 0);  // starts silent
  engine.Process();
  std::vector<int> vols;
  for (int i = 0; i < 5; ++i) {
    engine.Process();
    vols.push_back(Last(kSetSoundParams).args[2]);
  }
  // Each frame adds 0.25 of the music's volume 0.5, which is 0.125 or 128 of 1024. The fourth
  // frame reaches 512, and the fifth shows that it goes no higher.
  EXPECT_EQ(vols, (std::vector<int>{128, 256, 384, 512, 512}));
  driver.Take();
  stream->Stop();
  // A single ramp command on handle 100 does the stopping, with no 47 beside it. The fade-out of
  // 2.0 appears as 480.
  EXPECT_EQ(driver.TakeText(), "34(100,-4,480,2)");
  EXPECT_EQ(stream->state, S::cStopping);
  EXPECT_EQ(stream->fade_out, 0.0f);  // used up by the stop
}

// ---- the engine ---------------------------------------------------------------------

TEST_F(Emitters, PoolsHandOutTheLowestFreeNode) {
  SndBankEmNode* nodes[3] = {};
  for (SndBankEmNode*& n : nodes) n = engine.AllocBankEmitter();  // nodes 1..3 (0 is the fixture's)
  EXPECT_EQ(nodes[0], &engine.bankEms[1]);
  EXPECT_EQ(engine.AllocBankEmitter(), nullptr);
  nodes[2]->em->SetSound(cSndCraftWind);
  nodes[2]->em->Play(1.0f, 0);
  // Freeing also stops the emitter, even one whose play has just been issued.
  engine.FreeBankEmitter(nodes[2]);
  engine.FreeBankEmitter(nodes[0]);
  engine.FreeBankEmitter(nullptr);
  EXPECT_EQ(nodes[2]->em->state, B::cNone);
  // Node 3 was freed before node 1, so getting 1 first shows that the index decides and not the
  // order of freeing.
  EXPECT_EQ(engine.AllocBankEmitter(), &engine.bankEms[1]);
  EXPECT_EQ(engine.AllocBankEmitter(), &engine.bankEms[3]);
  EXPECT_EQ(engine.AllocStreamEmitter(), &engine.streamEms[1]);
  EXPECT_EQ(engine.AllocStreamEmitter(), nullptr);
}

// A bank counts as loaded while it has a handle, so a repeated load and an unload without a load
// both send nothing.
TEST_F(Emitters, BanksLoadOnceAndUnloadOnlyWhenLoaded) {
  const size_t loads = driver.calls.size();
  engine.LoadBank(cBankGeneral);  // loaded by the fixture
  EXPECT_EQ(driver.calls.size(), loads);
  engine.UnloadBank(cBankTrick);
  EXPECT_EQ(Ids(), "");
  engine.LoadBank(cBankTrick);
  EXPECT_TRUE(engine.IsBankLoaded(cBankTrick));
  EXPECT_EQ(Ids(), "8");
  // Unloading a group passes over its banks that are not loaded: the 6 and 8 below belong to the
  // trick bank alone.
  engine.UnloadBankGroup(cBankGroupGamePlay);
  EXPECT_FALSE(engine.IsBankLoaded(cBankTrick));
  engine.Process();
  EXPECT_EQ(Ids(), "6 8");
  // The asynchronous form stores the handle when a flush finishes the load.
  engine.LoadBank_CB(cBankFeLoad);
  EXPECT_FALSE(engine.IsBankLoaded(cBankFeLoad));
  engine.Process();
  EXPECT_TRUE(engine.IsBankLoaded(cBankFeLoad));
}

// Emitters are stopped one by one, but their stop commands have to share a call, so that the
// driver gets them together.
TEST_F(Emitters, StoppingEveryBankEmitterLeavesAsOneBatch) {
  for (int i = 0; i < 3; ++i) {
    SndBankEmitter* em = i == 0 ? bank : engine.AllocBankEmitter()->em;
    em->SetSound(cSndCraftWind);
    em->Play(1.0f, 0);
  }
  engine.Process();
  engine.Process();
  // Clears the earlier calls so that calls[0] is the one made by StopAllBankEmitters().
  driver.calls.clear();
  driver.Take();
  engine.StopAllBankEmitters();
  engine.Process();
  ASSERT_GE(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].fno, unsigned{kBatch});
  // Compares the first 11 characters, exactly these four ids, because the frame adds commands of
  // its own after them.
  EXPECT_EQ(Ids().substr(0, 11), "21 21 21 24");
}

TEST_F(Emitters, ClosestListenerPrefersTheLowerIndexOnEqualDistance) {
  engine.GetListener(1)->SetPosition(Vector3(0, 0, 0));
  // Both listeners are at the origin, 5 away, so the lower index wins.
  EXPECT_EQ(engine.GetClosestListener(Vector3(5, 0, 0), 2), engine.GetListener(0));
  engine.GetListener(1)->SetPosition(Vector3(4, 0, 0));
  EXPECT_EQ(engine.GetClosestListener(Vector3(5, 0, 0), 2), engine.GetListener(1));
  // The count of 1 leaves listener 1 out, although it is closer.
  EXPECT_EQ(engine.GetClosestListener(Vector3(5, 0, 0), 1), engine.GetListener(0));
  // Distance is taken to the nearest point of the segment: (0, 3, 0) for listener 0 and (4, 3, 0)
  // for listener 1, both 3 away, so this is a tie as well.
  EXPECT_EQ(engine.GetClosestListener(Vector3(-10, 3, 0), Vector3(10, 3, 0), 2), engine.GetListener(0));
}

// Mounts a disc holding a single bank file. It has to be mounted before InitSoundBanks(), which
// looks the files up.
TEST(SoundBanks, EachBankGetsItsFilesFirstSectorAndAMissingFileKeepsZero) {
  const std::filesystem::path disc = TestPaths::ScratchDir("snd_banks_disc");
  std::filesystem::create_directories(disc / "RIPTYD" / "SOUND");
  std::ofstream(disc / "RIPTYD" / "SOUND" / "GENERAL.BNK") << "bank";
  ASSERT_TRUE(Host::Disc::Mount(disc.string()));
  SndBankDef defs[cNumBanks];
  for (int i = 0; i < cNumBanks; ++i) defs[i] = sSndBankDef[i];
  // A leftover handle, to show that initialising clears it even for a bank whose file is missing.
  defs[cBankTrick].id = 5;
  SndEngine engine;
  engine.InitSoundBanks(defs, cNumBanks);
  EXPECT_EQ(defs[cBankGeneral].cd_loc, static_cast<int>(Host::Disc::kFirstFileSector));
  EXPECT_EQ(defs[cBankTrick].cd_loc, 0);
  EXPECT_EQ(defs[cBankTrick].id, 0);
}

TEST(SoundMap, SharedRowsPlayTheSameSoundAndLoopersAreMarked) {
  // Rows are the same sound when both the bank and the sound number within it match; sound numbers
  // alone repeat across banks.
  auto same = [](int a, int b) {
    return sSndBankMap[a].bank_id == sSndBankMap[b].bank_id && sSndBankMap[a].sound_id == sSndBankMap[b].sound_id;
  };
  EXPECT_TRUE(same(cSndCraftHitDirtM, cSndCraftHitGenericM));
  EXPECT_TRUE(same(cSndCraftScrapeDirt, cSndCraftScrapeGeneric));
  EXPECT_TRUE(same(cSndResetCraft, cSndCountDownGo));
  EXPECT_TRUE(same(cSndCameraChange, cSndFeMenuSelect));
  EXPECT_FALSE(same(cSndCraftHitWoodBreakL, cSndCraftHitGenericL));
  struct Row {
    int sound, bank, looper;
  };
  for (const Row r : {Row{cSndFeSelectMusic, cBankFeLoad, 1}, Row{cSndMultiplier_x5, cBankTrick, 0},
                      Row{cSndCraftAiUSARev, cBankAiUSA, 1}, Row{cSndCraftEngBasic2Idle, cBankEngBasic2, 1},
                      Row{cSndLvArcticHitSnowH, cBankLvArctic, 0}, Row{cSndLvSwampMachinery3, cBankLvSwamp, 1},
                      Row{cSndCrowdL, cBankGeneral, 1}, Row{cSndCraftHitCraftH, cBankGeneral, 0}}) {
    EXPECT_EQ(sSndBankMap[r.sound].bank_id, r.bank) << r.sound;
    EXPECT_EQ(sSndBankMap[r.sound].looper, r.looper) << r.sound;
  }
  EXPECT_EQ(sSndBankMap[cSndCraftEngUSARev].sound_id, 1);
  // Sounds are used as indexes into sSndBankMap, so an entry added or removed in the middle of the
  // enum would shift later sounds onto wrong rows. These fixed points turn such a shift into a
  // build error.
  static_assert(cSndCraftHitGenericL == 43 && cSndCraftScrapeGeneric == 88 && cSndCraftEngBrazilIdle == 98 &&
                cSndCraftAiBrazilIdle == 118 && cSndWaterfallS == 138 && cSndLvArcticBlizzard == 146 &&
                cSndNumSounds == 188 && cNumBanks == 31);
}

}  // namespace emitter_test
