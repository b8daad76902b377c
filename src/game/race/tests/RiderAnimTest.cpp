#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/KyrCore/ZLog.h"
#include "game/race/RiderAnim.h"
#include "game/race/tests/RiderFixture.h"

using RiderTest::Db;
using RiderTest::PoseFrame;

namespace {

constexpr float kDt = 1.0f / 30.0f;

// A started clip takes 0.5, 0.8 and then 1.0 of its step; a record speed of
// 30 frames a second over 60 frames is 1/60 of the clip a frame, scaled by
// trick ability; record frame 1 is frame 0.
TEST(RiderClips, StartedTrickRampsUpToItsSpeed) {
  struct Case {
    float trickAbility;
    float speed;  // fraction of the clip per frame at full inertia
  } cases[] = {{0.5f, 1.0f / 60.0f}, {1.0f, 1.2f / 60.0f}, {0.0f, 0.8f / 60.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trickAbility);
    Db db;
    HyTrickAni rec = db.Looping(4);
    TrickAnim t;
    t.attr_trickAbility = c.trickAbility;
    t.Init(&rec);
    EXPECT_EQ(t.startAnimFm, 0);
    EXPECT_EQ(t.animLoopStartFm, 19);
    EXPECT_NEAR(t.transitionFmSpeed, 1.0f / 12.0f, 1e-7f);
    t.Start(kDt);
    EXPECT_EQ(t.animState, ComplexAnim::cAnimGearUp);
    EXPECT_NEAR(t.frameIndex, 0.5f * c.speed, 1e-6f);
    t.Process(kDt, true, false, false);
    EXPECT_NEAR(t.frameIndex, 1.3f * c.speed, 1e-6f);
    t.Process(kDt, true, false, false);
    EXPECT_NEAR(t.frameIndex, 2.3f * c.speed, 1e-6f);
    t.Process(kDt, true, false, false);
    EXPECT_NEAR(t.frameIndex, 3.3f * c.speed, 1e-6f);
    EXPECT_NEAR(PoseFrame(t.resultRotations), 3.3f * c.speed * 60.0f, 0.08f);
  }
}

// Sampling outside the clip is reported and shows the nearest end.
TEST(RiderClips, IndexOutsideTheClipIsClampedAndReported) {
  Db db;
  HyAni rec = db.Plain(3, 0, 20);
  BaseAnim a;
  a.SetClip(&rec);
  struct Case {
    float index;
    float frame;
    bool reported;
  } cases[] = {{0.5f, 10.0f, false}, {1.5f, 19.0f, true}, {-0.25f, 0.0f, true}, {1.0f, 19.0f, false}};
  KyrCore::SetDiagnosticsEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    testing::internal::CaptureStderr();
    a.SetFrameImmediate(c.index);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NEAR(PoseFrame(a.resultRotations), c.frame, 0.01f);
    EXPECT_EQ(out.find("trouble with anim plain: trying to play frame") != std::string::npos, c.reported) << out;
  }
  KyrCore::SetDiagnosticsEnabled(false);
}

TEST(RiderClips, RangesLoopWrapOrStopAtTheirEnd) {
  Db db;
  HyAni rec = db.Plain(3, 0, 10);
  BaseAnim a;
  a.SetClip(&rec);
  a.frameIntertia = 1.0f;
  // Frames 2 to 6 looping at 3 frames a step: 2, 5, (8 - 6 + 2 =) 4, (7 - 6 + 2 =) 3.
  a.SetAnimProps(0.3f, 2, 6, true, false, true);
  const float expect[] = {0.5f, 0.4f, 0.7f - 0.6f + 0.2f};
  for (float e : expect) {
    EXPECT_TRUE(a.Process(kDt));
    EXPECT_NEAR(a.frameIndex, e, 1e-5f);
  }
  // Without the loop the step past the end reports the end and keeps the pose.
  a.SetAnimProps(0.3f, 2, 6, false, false, true);
  EXPECT_TRUE(a.Process(kDt));
  const float shown = PoseFrame(a.resultRotations);
  EXPECT_FALSE(a.Process(kDt));
  EXPECT_FALSE(a.Process(kDt));
  EXPECT_NEAR(a.frameIndex, 0.5f, 1e-6f);  // the position stays inside the range
  EXPECT_NEAR(PoseFrame(a.resultRotations), shown, 1e-3f);
  // No clip: nothing plays.
  BaseAnim none;
  EXPECT_FALSE(none.Process(kDt));
}

TEST(RiderClips, StateNames) {
  const char* names[] = {"cAnimInactive", "cAnimGearUp",   "cAnimLoop",      "cAnimAltLoop",
                         "cAnimGearDown", "cAnimComplete", "unknown state!", "unknown state!",
                         "cAnimInternalTransition"};
  ComplexAnim c;
  char buf[64];
  for (int s = 0; s <= 8; ++s) {
    c.animState = s;
    c.GetAnimStateBuf(buf);
    EXPECT_STREQ(buf, names[s]) << s;
  }
}

// A looping trick goes gear-up, loop, alternative loop; let go it blends
// out of the loop and winds down to complete. A play-once trick goes from
// gear-up straight to complete.
TEST(RiderClips, StagedClipStates) {
  Db db;
  HyTrickAni looping = db.Looping(4), once = db.PlayOnce(8);
  struct Case {
    HyTrickAni* rec;
    int holdFrames;
    std::vector<int> states;  // the distinct states in order
  } cases[] = {
      {&looping, 70, {1, 2, 3, 8, 4, 5}},
      {&looping, 10, {1, 4, 5}},
      {&once, 80, {1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rec->name.get() + std::to_string(c.holdFrames));
    TrickAnim t;
    t.Init(c.rec);
    t.Start(kDt);
    std::vector<int> seen{t.animState};
    for (int f = 0; f < 200; ++f) {
      const bool play = f < c.holdFrames;
      t.Process(kDt, play, false, false);
      if (t.animState != seen.back()) seen.push_back(t.animState);
    }
    EXPECT_EQ(seen, c.states);
  }
  // Points count in the loops.
  TrickAnim t;
  t.Init(&looping);
  t.Start(kDt);
  for (int f = 0; f < 40; ++f) t.Process(kDt, true, false, false);
  ASSERT_EQ(t.animState, ComplexAnim::cAnimLoop);
  EXPECT_NEAR(t.pointTotal, 100.0f * t.loopTimer, 1e-3f);
  EXPECT_GT(t.pointTotal, 0.0f);
}

// A fall plays its whole clip (a flying part included), so the rider
// reaches the frames where he climbs back; it completes when the clip ends
// or, with timeToReset, once that time has passed.
TEST(RiderClips, FallCompletion) {
  struct Case {
    int frames;
    int flyStart, flyEnd;
    float timeToReset;
    bool byClipEnd;  // else by the time
  } cases[] = {
      {16, 1, 1, 0.0f, true},    // the clip's end
      {16, 5, 12, 0.0f, true},   // flies, and still plays to the end
      {120, 1, 1, 2.0f, false},  // 2.0 s although the clip lasts 4 s
      {16, 1, 1, 2.0f, true},    // a shorter clip completes when it ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames * 100 + c.flyStart);
    Db db;
    HyFallAni rec = db.Fall(0, 0, 360, c.frames);
    rec.flyStartFm = c.flyStart;
    rec.flyEndFm = c.flyEnd;
    rec.timeToReset = c.timeToReset;
    FallingAnim f;
    f.Init(&rec);
    EXPECT_EQ(f.willEverFly, c.flyStart != c.flyEnd);
    EXPECT_NEAR(f.transSpeedIn, 1.0f / 3.0f, 1e-7f);
    f.Start(kDt);
    int n = 0;
    float lastFrame = 0.0f;
    while (!f.IsComplete() && n < 500) {
      f.Process(kDt);
      ++n;
      lastFrame = std::max(lastFrame, f.GetCurrentFrame());
    }
    EXPECT_EQ(f.animPlayComplete, c.byClipEnd);
    if (c.byClipEnd) {
      EXPECT_EQ(n, c.frames - 1);  // 1/16 of the clip a frame, the last frame 15/16
      EXPECT_GT(lastFrame, float(c.frames - 1 - 4));
    } else {
      EXPECT_GT(f.resetTimer, c.timeToReset);
      EXPECT_LE(f.resetTimer, c.timeToReset + kDt + 1e-4f);
    }
  }
}

TEST(RiderClips, RadianAngleFromVector) {
  const float pi = 3.14159265f;
  struct Case {
    float x, y, angle;
  } cases[] = {{0, 0, 0},        {1, 0, 0},         {-1, 0, pi},        {0, 2, pi / 2},
               {0, -2, 1.5f * pi}, {1, 1, pi / 4},  {-1, 1, 0.75f * pi}, {-1, -1, 1.25f * pi},
               {1, -1, 1.75f * pi}};
  for (const Case& c : cases) EXPECT_NEAR(RadianAngleFromVector(KyrMath::Vector2(c.x, c.y)), c.angle, 1e-5f) << c.x << "," << c.y;
}

// The riding clip's sub-animations: an event starts one only after the
// repeat pause, a held chord starts its taunt at once, pause or not.
TEST(RiderClips, ChordTauntPlaysDuringTheRepeatPause) {
  struct Case {
    const char* what;
    bool chord;
    bool event;
    bool starts;
  } cases[] = {
      {"chord held", true, false, true},
      {"taunt event", false, true, false},
      {"nothing", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Db db;
    db.plain.push_back(db.Plain(HyAni::kTaunt, 16, 10));
    WrapDB* w = db.Build();
    RidingAnim r;
    ASSERT_TRUE(r.Init(w, 1, 0, 2, 3, 4, 5, 0, &db.alloc));
    ASSERT_EQ(r.subAnims[2].numSubAni, 1);
    ASSERT_EQ(r.miscAnimRepeatTimer, 29);  // Init's own frame counted one
    KyrMath::Vector3 none(0, 0, 0);
    r.buttonPressIndex = c.chord ? 16 : 0;
    if (c.event) r.SetEventFlag(RidingAnim::cRidingTaunt, true);
    r.Process(kDt, 0, 0, 0, none);
    EXPECT_EQ(r.miscAnimState != RidingAnim::cMiscInactive, c.starts);
    EXPECT_EQ(r.currentEvent, c.starts ? RidingAnim::cRidingTaunt : 0);
  }
}

// A taunt blends in, plays and blends out, then waits out the pause.
TEST(RiderClips, SubAnimationRunsItsCourse) {
  Db db;
  db.plain.push_back(db.Plain(HyAni::kTaunt, 16, 30));
  WrapDB* w = db.Build();
  RidingAnim r;
  ASSERT_TRUE(r.Init(w, 1, 0, 2, 3, 4, 5, 0, &db.alloc));
  KyrMath::Vector3 none(0, 0, 0);
  for (int f = 0; f < 30; ++f) r.Process(kDt, 0, 0, 0, none);  // the pause runs out
  r.SetEventFlag(RidingAnim::cRidingTaunt, true);
  std::vector<int> seen;
  for (int f = 0; f < 60 && (seen.empty() || seen.back() != 0); ++f) {
    r.Process(kDt, 0, 0, 0, none);
    if (seen.empty() || seen.back() != r.miscAnimState) seen.push_back(r.miscAnimState);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(r.miscAnimRepeatTimer, RidingAnim::kMiscRepeatFrames - 1);
  EXPECT_EQ(r.currentEvent, 0);
}

TEST(RiderClips, PresentationCopiesFitTheirBudget) {
  Db db;
  WrapDB* pres = NewWrapHyPresentationAniDB(db.alloc, 4);
  ASSERT_NE(pres, nullptr);
  EXPECT_EQ(pres->NumPresentationAnis(), 4);
  EXPECT_EQ(pres->wrapHyPresentationAniDB->totalSizeOfClass, -1);
  HyPresentationAni clip{};
  db.Head(clip, "wave", 10);
  clip.presentationType = 3;
  clip.soundPhraseId = 7;
  const uint32_t frameBytes = clip.data->FrameSize();
  struct Case {
    int index;
    int budget;
    bool copied;
    int frames;
  } cases[] = {
      {0, 100000, true, 10},
      {1, int(4 + 6 * frameBytes), true, 5},  // over by 4 frames' bytes: 5 dropped
      {4, 100000, false, 0},                  // beyond the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(CopyAndAssignPresAni(db.alloc, pres, &clip, c.index, c.budget), c.copied);
    if (!c.copied) continue;
    HyPresentationAni* r = pres->GetPresentationAni(c.index);
    EXPECT_STREQ(r->name.get(), "wave");
    EXPECT_NE(r->name.get(), clip.name.get());
    EXPECT_NE(r->data.get(), clip.data.get());
    EXPECT_EQ(r->data->NumFrames(), c.frames);
    EXPECT_EQ(r->soundPhraseId, 7);
    EXPECT_EQ(0, std::memcmp(r->data->Frame(c.frames - 1), clip.data->Frame(c.frames - 1), frameBytes));
  }
}

}  // namespace
