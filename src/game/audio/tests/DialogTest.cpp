/*
 * Runs a Dialog on an SndEngine with small hand-built phrase databases and checks the jobs it
 * queues on its stream emitters. The fixture owns the databases, the engine and the dialog, and
 * its Init can run again in mid-test with another phrase file or a shortened database. The sectors
 * in a job show which sentence was chosen and from which file.
 */
#include <gtest/gtest.h>

#include "SpeechFixture.h"
#include "game/audio/Dialog.h"

namespace dialog_test {

using KyrMath::Vector3;
using speech_fixture::Database;

// The bases lie 1000 sectors apart and the files are 50 long, so a sector belongs to one file
// only.
constexpr int kPpLoc = 1000, kNarLoc = 2000, kCvLoc = 3000;

// The first phrase address of each sentence queued on an emitter.
std::vector<int> Queued(const SndStreamEmitter* em, int fileLoc) {
  std::vector<int> out;
  // The queue is a ring that begins at active_index, so the index has to wrap to give the jobs in
  // playing order.
  for (int k = 0; k < em->nJobs; ++k) {
    const SndStreamDialog& job = em->dialogJobs[(em->active_index + k) % SndStreamEmitter::cMaxDialogJobQueueSize];
    // Undoes base + 1 + address: sector 1008 with base 1000 gives 7. A job without phrases gives
    // -1.
    out.push_back(job.nPhrases > 0 ? job.loc[0] - fileLoc - 1 : -1);
  }
  return out;
}

class Speakers : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.InitSoundSystem(0, 3, 2);
    Init(Dialog::PhraseFile{kPpLoc, 50});
  }
  void Init(Dialog::PhraseFile ppFile) {
    // Tests call Init repeatedly on one engine, so the emitters already taken are released first.
    engine.FreeAllStreamEmitters();
    Dialog::Setup s;
    s.pp = {pp.data(), pp.size()};
    s.nar = {nar.data(), nar.size()};
    s.cv = {cv.data(), cv.size()};
    s.ppFile = ppFile;
    s.narFile = {kNarLoc, 50};
    s.cvFile = {kCvLoc, 50};
    dialog.Init(&engine, s);
  }
  SndStreamEmitter* Shared() { return dialog.announcer.Em(); }

  // Each entry pairs its keys with a list of sentences, and a sentence is a list of phrase
  // addresses.
  std::vector<uint8_t> pp = Database({{{2, 3}, {{7, 8}}}, {{2, 4}, {{9}}}, {{5}, {{60}}}});
  std::vector<uint8_t> nar = Database({{{1}, {{4}}}});
  std::vector<uint8_t> cv = Database({{{18, 6}, {{11}, {12}, {13}}}});
  // Declared before dialog, which receives its address, so it is destroyed after it.
  SndEngine engine;
  Dialog dialog;
};

TEST_F(Speakers, SentencesBecomeDiscSectorsOfTheirPhraseFile) {
  const int keys[2] = {2, 3};
  ASSERT_TRUE(dialog.PlayAnnouncer(keys, 2, Dialog::cRandomPhrase));
  const SndStreamDialog& job = Shared()->dialogJobs[0];
  EXPECT_EQ(job.nPhrases, 2);  // the attribute phrase is dropped
  EXPECT_EQ(job.loc[0], kPpLoc + 1 + 7);
  EXPECT_EQ(job.loc[1], kPpLoc + 1 + 8);
  EXPECT_EQ(job.vol_group, 3);
  EXPECT_TRUE(dialog.IsAnnouncerPlaying());

  // A chosen phrase number picks that sentence of the list; past the list,
  // nothing.
  ASSERT_TRUE(dialog.StartVoice(1, 18, 6, 2, 5));
  const SndStreamDialog& v = dialog.voice[1].Em()->dialogJobs[0];
  // Number 2 is the third sentence, address 13, hence sector 3014.
  EXPECT_EQ(v.loc[0], kCvLoc + 1 + 13);
  EXPECT_EQ(v.vol_group, 2);
  EXPECT_TRUE(v.use_reverb);
  EXPECT_TRUE(v.start_paused);
  EXPECT_EQ(v.delay, 5);
  EXPECT_FALSE(dialog.PlayVoice(0, 18, 6, 3, 0));
  EXPECT_FALSE(dialog.IsVoicePlaying(0));
  EXPECT_FALSE(dialog.PlayVoice(0, 18, -1, Dialog::cRandomPhrase, 0));  // a key of -1 matches nothing
  EXPECT_FALSE(dialog.PlayVoice(2, 18, 6, 0, 0));                       // no third voice
}

TEST_F(Speakers, NarratorCutsOffTheSharedEmitterAndTheAnnouncerQueues) {
  const int a[2] = {2, 3}, b[2] = {2, 4};
  dialog.PlayAnnouncer(a, 2, Dialog::cRandomPhrase);
  dialog.PlayAnnouncer(b, 2, Dialog::cRandomPhrase);
  EXPECT_EQ(Queued(Shared(), kPpLoc), (std::vector<int>{7, 9}));
  dialog.PlayNarrator(1);
  EXPECT_EQ(Queued(Shared(), kNarLoc), (std::vector<int>{4}));
  dialog.PlayAnnouncer(a, 2, Dialog::cRandomPhrase);
  // The narrator's sentence stays and the announcer's waits behind it.
  EXPECT_EQ(Shared()->nJobs, 2);
}

TEST_F(Speakers, MissingOrDamagedDataStaysSilent) {
  const int keys[2] = {2, 3};
  Init(Dialog::PhraseFile{});  // no PP.SDF on the disc
  EXPECT_FALSE(dialog.PlayAnnouncer(keys, 2, Dialog::cRandomPhrase));
  EXPECT_FALSE(dialog.IsAnnouncerPlaying());

  Init(Dialog::PhraseFile{kPpLoc, 50});
  const int beyond[1] = {5};  // phrase 60 lies past the 50-sector file
  EXPECT_FALSE(dialog.PlayAnnouncer(beyond, 1, Dialog::cRandomPhrase));

  // The shorter size reaches the dialog only through the Init that follows.
  pp.resize(pp.size() - 8);
  Init(Dialog::PhraseFile{kPpLoc, 50});
  EXPECT_FALSE(dialog.PlayAnnouncer(keys, 2, Dialog::cRandomPhrase));
  EXPECT_FALSE(dialog.IsAnnouncerPlaying());
}

TEST_F(Speakers, VoicesIn2DAnd3D) {
  SndStreamEmitter* em = dialog.voice[0].Em();
  EXPECT_EQ(std::string(em->GetLabel()), "CV1");
  dialog.SetVoice3D();
  EXPECT_EQ(em->type, SndStreamEmitter::c3D);
  // Values other than the defaults, so that the return to 2D has something to reset.
  em->SetDistVolume(0.2f);
  em->SetPan(80.0f);
  dialog.SetVoice2D(0);
  EXPECT_EQ(em->type, SndStreamEmitter::c2D);
  EXPECT_EQ(em->dist_volume, 1.0f);
  EXPECT_EQ(em->pan, 0.0f);

  engine.GetListener(0)->SetPosition(Vector3(0, 0, 0));
  engine.GetListener(1)->SetPosition(Vector3(500, 0, 0));
  ASSERT_TRUE(dialog.PlayVoice(0, 18, 6, 0, 0));
  dialog.UpdateVoice(0, Vector3(0, 99, 0), 1);
  EXPECT_EQ(em->pListener, engine.GetListener(0));
  EXPECT_EQ(em->pos.y, 99.0f);
  EXPECT_TRUE(dialog.IsVoicePlaying(0));
  dialog.UpdateVoice(0, Vector3(450, 100, 0), 1);  // only listener 0 counts
  EXPECT_FALSE(dialog.IsVoicePlaying(0));
}

}  // namespace dialog_test
