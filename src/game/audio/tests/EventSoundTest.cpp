#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "SpeechFixture.h"
#include "game/audio/EventSound.h"

namespace event_sound_test {

using KyrMath::Vector3;
using speech_fixture::Database;

constexpr int kPpLoc = 1000, kCvLoc = 3000;

// A race of one human (an American rider) and two computer racers.
struct FakeRace : SpeechRace {
  void SetGame(HyBaseGame*) override {}
  int NumPlayers() const override { return 3; }
  int NumHumans() const override { return 1; }
  int TypeOfRace() const override { return type; }
  int TrickDifficulty() const override { return 0; }
  float GameTime() const override { return time; }
  float FrameTime() const override { return 0.5f; }
  bool RaceFinished() const override { return false; }
  const char* RiderName(int p) const override { return p == 0 ? "USA_1" : "Brazil_2"; }
  Vector3 CraftPosition(int p) const override { return Vector3(10.0f * p, 0, 0); }
  int RankDisplay(int) const override { return rank; }
  int GetRank(int) const override { return rank; }
  bool CrossedStart(int) const override { return true; }
  bool CrossedFinish(int) const override { return false; }
  int PlayerAtPlace(int place) const override { return place == rank ? 0 : place <= 3 ? place : -1; }
  bool GuyPosition(int p, float* x, float* y) const override {
    *x = 10.0f * p;
    *y = 0;
    return true;
  }
  bool ZoneDistToFinish(int, float*) const override { return false; }
  int ShortcutTimeInZone(int) const override { return -1; }
  bool Falling(int p, float* speed) const override {
    *speed = fallSpeed;
    return p == faller;
  }
  int CollisionKind(int) const override { return collision; }
  int FeedbackLevel(int) const override { return feedback; }
  void SetFeedbackLevel(int, int level) override { feedback = level; }
  float StuckTime(int) const override { return 0; }
  float StuckOutOfWaterTime(int) const override { return 0; }
  bool AirHeight(int, float*) const override { return false; }

  int type = 0, rank = 1, faller = -1, collision = 0, feedback = 0;
  float time = 5.0f, fallSpeed = 0.0f;
};

class Speech : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.InitSoundSystem(0, 3, 2);
    Dialog::Setup s;
    s.pp = {pp.data(), pp.size()};
    s.cv = {cv.data(), cv.size()};
    s.ppFile = {kPpLoc, 200};
    s.cvFile = {kCvLoc, 200};
    dialog.Init(&engine, s);
    event.Connect(&dialog, &engine, &race, [this] {
      if (draws.empty()) return 0u;  // every chance passes
      const uint32_t v = draws.front();
      draws.pop_front();
      return v;
    });
    event.InitRace(reinterpret_cast<HyBaseGame*>(&race));
  }
  // Runs frames (half a second each) after the gaps have passed.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) event.Process();
  }
  // What the announcer / voice 0 queued since the last call ("" nothing):
  // the first phrase address, then the speakers fall silent again.
  std::string Said() {
    std::string out;
    auto take = [&](SndStreamEmitter* em, int loc, const char* who) {
      for (int k = 0; k < em->nJobs; ++k)
        out += std::string(out.empty() ? "" : " ") + who + std::to_string(em->dialogJobs[k].loc[0] - loc - 1);
      em->Stop();
    };
    take(dialog.announcer.Em(), kPpLoc, "pp");
    take(dialog.voice[0].Em(), kCvLoc, "cv");
    take(dialog.voice[1].Em(), kCvLoc, "cv");
    return out;
  }

  std::vector<uint8_t> pp = Database({
      {{19, 20}, {{1}}},       // mega boost
      {{52, 58}, {{2}}},       // multiplier x2
      {{2, 3}, {{3}}},         // countdown 3
      {{2, 6}, {{4}}},         // go
      {{24, 14, 26}, {{5}}},   // passing into first
      {{9, 14, 11}, {{6}}},    // fall against a craft
      {{46, 14, 7}, {{7}}},    // trick land
  });
  std::vector<uint8_t> cv = Database({
      {{18, 6}, {{20}}},  // the American passes
      {{0, 6}, {{21}}},   // the Brazilian passes
      {{18, 10}, {{22}}}, // the American is hurt
      {{18, 7}, {{23}}},  // the American lands a trick
  });
  SndEngine engine;
  Dialog dialog;
  FakeRace race;
  EventSound event;
  std::deque<uint32_t> draws;
};

TEST_F(Speech, OnlyTheFirstEventInTheOrderSpeaksAndTheRestIsDropped) {
  Frames(80);  // forty seconds: every gap has passed
  event.SetStateMultiplier(2.0f);
  event.SetStateMegaBoost(20);
  Frames(1);
  EXPECT_EQ(Said(), "pp1");
  Frames(1);
  EXPECT_EQ(Said(), "");

  struct Case {
    const char* what;
    uint32_t draw;
    const char* said;
  };
  // The multiplier speaks with chance 0.75: a draw below 3/4 of 2^32.
  for (const Case c : {Case{"draw passes", 0xBFFFFFFFu, "pp2"}, Case{"draw fails", 0xC0000000u, ""}}) {
    Frames(10);
    draws = {c.draw};
    event.SetStateMultiplier(2.0f);
    Frames(1);
    EXPECT_EQ(Said(), c.said) << c.what;
  }
  for (float ignored : {4.0f, 1.5f}) {
    event.SetStateMultiplier(ignored);
    EXPECT_EQ(event.state, 0) << ignored;
  }
}

TEST_F(Speech, AnnouncerRowsKeepTheirGaps) {
  Frames(80);
  event.SetStateMultiplier(2.0f);
  Frames(1);
  EXPECT_EQ(Said(), "pp2");
  // The multiplier's gap is 4 seconds: after 3 seconds the event is lost.
  Frames(5);
  event.SetStateMultiplier(2.0f);
  Frames(1);
  EXPECT_EQ(Said(), "");
  Frames(1);
  event.SetStateMultiplier(2.0f);
  Frames(1);
  EXPECT_EQ(Said(), "pp2");
}

TEST_F(Speech, RiderVoicesAndTheAnnouncerWaitForEachOther) {
  Frames(80);
  // A rider line playing keeps the announcer silent.
  event.SetStateTrickLand(0, 7);  // the announcer's trick comment needs a passing row: the rider speaks
  Frames(1);
  EXPECT_EQ(dialog.voice[0].Em()->nJobs, 1);
  event.SetStateMultiplier(2.0f);
  Frames(1);
  EXPECT_EQ(Said(), "cv23");

  // A trick-land line waits while the announcer speaks.
  const int keys[2] = {2, 3};
  dialog.PlayAnnouncer(keys, 2, Dialog::cRandomPhrase);
  event.SetStateTrickLand(0, 7);
  Frames(1);
  EXPECT_EQ(Said(), "pp3");
}

TEST_F(Speech, PassingAndFallsAreDetected) {
  Frames(80);
  race.rank = 2;  // the Brazilian (player 1) passes the human, in his own voice
  draws = {0xFFFFFFFFu, 0};
  Frames(1);
  EXPECT_EQ(Said(), "cv21");
  EXPECT_EQ(dialog.voice[0].Em()->type, SndStreamEmitter::c3D);
  race.rank = 1;  // and back: the announcer calls the human into first
  draws = {0};
  Frames(1);
  EXPECT_EQ(Said(), "pp5");

  // The human falls against another craft next to the listener.
  engine.GetListener(0)->SetPosition(Vector3(0, 0, 0));
  race.faller = 0;
  race.fallSpeed = 2.0f;
  race.collision = 1;
  race.feedback = 100;
  Frames(1);
  EXPECT_EQ(Said(), "pp6 cv22");
  EXPECT_EQ(race.feedback, 255);  // saturates instead of wrapping
  race.feedback = 0;
  race.fallSpeed = 0.25f;
  Frames(1);
  EXPECT_EQ(race.feedback, 63);
}

TEST_F(Speech, CountdownAndTheFirstSecond) {
  struct Case {
    int n;
    const char* said;
  };
  for (const Case c : {Case{3, "pp3"}, Case{0, "pp4"}, Case{4, ""}}) {
    const int keys[2] = {2, 6};
    dialog.PlayAnnouncer(keys, 2, Dialog::cRandomPhrase);
    event.PlayCountDown(c.n);  // stops what the announcer says first
    EXPECT_EQ(Said(), c.said) << c.n;
  }

  race.time = 0.5f;  // nothing is detected in the game's first second
  race.rank = 3;
  Frames(80);
  EXPECT_EQ(Said(), "");
  EXPECT_EQ(event.prev_rank[0], 1);  // still the reset's place
}

}  // namespace event_sound_test
