// The place, score, speed and time widgets.
#include <cmath>
#include <cstring>

#include "game/audio/Audio.h"
#include "frontend/hud/tests/HudTestKit.h"

using hudtest::Game;

namespace {
PlayerFEBounds kFull;

// Runs the place's cross-fade to its end.
void Settle(PlayerFERank& r) {
  // A fade adds 16 to the alpha on each draw and needs 16 draws to reach 255, so 20 finish it from
  // any point.
  for (int i = 0; i < 20; ++i) r.DrawProc();
}
}  // namespace

// Process and DrawProc share the change in progress: Process starts one only when none is running,
// and DrawProc advances it. The place shown is numberAhead + 1, so 2 ahead is third.
TEST(Place, AChangeWaitsForTheCrossFadeThenTheNextProcessAppliesIt) {
  Game g;
  g.hasRacer = true;
  g.racer.placed = true;
  PlayerFERank r;
  r.Init(0, &kFull);
  Settle(r);
  g.racer.numberAhead = 2;
  r.Process();
  EXPECT_EQ(r.playerRank.rank, 3);
  EXPECT_EQ(r.changeRank, 1);
  g.racer.numberAhead = 1;
  r.Process();  // ignored while the change fades in
  EXPECT_EQ(r.playerRank.rank, 3);
  r.DrawProc();
  EXPECT_EQ(r.playerRank.color.a, 16);
  EXPECT_EQ(r.prevRank.color.a, 255 - 16);
  // With the draw above this makes 15 draws and an alpha of 240, one step short. The next draw
  // holds the alpha at 255 and ends the change.
  for (int i = 0; i < 14; ++i) r.DrawProc();
  EXPECT_EQ(r.changeRank, 1);  // 16 frames of 16
  r.DrawProc();
  EXPECT_EQ(r.changeRank, 0);
  EXPECT_EQ(r.playerRank.color.a, 255);
  // The place ignored during the fade was not queued. It is read afresh here from numberAhead,
  // still 1, and third becomes the previous place.
  r.Process();
  EXPECT_EQ(r.playerRank.rank, 2);
  EXPECT_EQ(r.prevRank.rank, 3);
  EXPECT_STREQ(r.prevSuffix, "RD");

  // An unplaced racer (between zones) keeps the shown place.
  Settle(r);
  g.racer.placed = false;
  g.racer.numberAhead = 4;
  r.Process();
  EXPECT_EQ(r.playerRank.rank, 2);
}

// The bends of the ordinary sound fit (3 - rank) / 3 with a floor of -1: rank 2 gives 1/3, rank 6
// gives -1, and rank 8 would give -5/3. First place has its own sound, unbent.
TEST(Place, SoundsAndColoursOfAChange) {
  struct Case {
    int rank;
    int sound;
    float bend;
    bool gold;
  } cases[] = {
      {1, cPlaceChange1st, 0.0f, true},   {2, cPlaceChange, 1.0f / 3.0f, false},
      {6, cPlaceChange, -1.0f, false},    {8, cPlaceChange, -1.0f, false},  // -5/3 held at -1
  };
  for (const Case& c : cases) {
    Game g;
    PlayerFERank r;
    r.Init(0, &kFull);
    // Starting from fourth makes each case a real change, as none of them asks for rank 4.
    r.playerRank.rank = 4;
    Settle(r);
    r.SetPlayerRank(c.rank);
    ASSERT_EQ(g.Plays(c.sound).size(), 1u) << c.rank;
    EXPECT_FLOAT_EQ(g.Plays(c.sound)[0].bend, c.bend) << c.rank;
    EXPECT_EQ(r.playerRank.color.r, c.gold ? 175 : 255);
    // Right after the change the old place is still opaque and the new one invisible; the draws
    // that follow cross-fade them.
    EXPECT_EQ(r.prevRank.color.a, 255);
    EXPECT_EQ(r.playerRank.color.a, 0);
  }
}

// Player 0 starts in first place, hence "1", "ST" and the gold colour without any Process call. A
// field of one racer leaves the texts empty.
TEST(Place, ShowsTheRacersAndNothingForASingleRacer) {
  Game g;
  g.racers = 6;
  PlayerFERank r;
  r.Init(0, &kFull);
  r.DrawProc();
  EXPECT_STREQ(r.dispPlayers.message, "/6");
  EXPECT_STREQ(r.dispRank.message, "1");
  EXPECT_STREQ(r.dispSuffix.message, "ST");
  EXPECT_EQ(r.dispRank.color.r, 175);

  Game one;
  one.racers = 1;
  PlayerFERank alone;
  alone.Init(0, &kFull);
  alone.DrawProc();
  EXPECT_STREQ(alone.dispRank.message, "");
  EXPECT_STREQ(alone.dispPlayers.message, "");
}

// Without a racer to ask, the place stays at its starting value, player index + 1, so index 1 is
// second. Once there is a racer, GetPlayerRank answers from numberAhead at once, with no Process
// in between.
TEST(Place, WithoutAnAiRaceThePlaceKeepsItsValue) {
  Game g;
  PlayerFERank r;
  r.Init(1, &kFull);
  Settle(r);
  r.Process();
  EXPECT_EQ(r.GetPlayerRank(), 2);
  g.hasRacer = true;
  g.racer.numberAhead = 4;
  EXPECT_EQ(r.GetPlayerRank(), 5);  // the race's place, not the shown one
}

TEST(Score, TheDisplayCatchesUpAtLeast350AFrame) {
  Game g;
  PlayerFETrickScore s;
  s.Init(0, &kFull, nullptr);
  EXPECT_EQ(g.Plays(cScoreUp).size(), 1u);
  EXPECT_EQ(g.Plays(cScoreUp)[0].value, 0.0f);  // the loop starts silent
  s.AddToPlayerScore(100);
  // 100 points would give a step of 100 / 30 / 0.75, about 4, so the minimum of 350 applies.
  EXPECT_EQ(s.dScore, 350);
  EXPECT_TRUE(s.active);
  // One step of 350 would pass the target, so the display stops at 100. The loop stays audible for
  // this draw, and the next one, finding nothing left to count, silences it and clears active.
  s.DrawProc();
  EXPECT_EQ(s.displayScore, 100u);
  EXPECT_STREQ(s.display.message, "100");
  EXPECT_EQ(g.Last(cScoreUp, 'v'), 1.0f);
  s.DrawProc();
  EXPECT_FALSE(s.active);
  EXPECT_EQ(g.Last(cScoreUp, 'v'), 0.0f);

  s.AddToPlayerScore(30000);  // (30100 - 100) / 30 / 0.75
  EXPECT_EQ(s.dScore, 1333);
}

// The points worth one second depend on the difficulty: 1,500 at 0, 2,000 at 1 and 2,750 at 2,
// which 7 shares. 200,000 points at difficulty 0 would be 133 seconds but are held at 60. 150
// points at difficulty 1 still add 0.075 seconds to the clock, though no text is shown.
TEST(Score, TimeBonusByDifficulty) {
  struct Case {
    int difficulty;
    int points;
    float bonus;
    const char* text;
  } cases[] = {
      {1, 3000, 1.5f, "TIME +1.5 sec"}, {1, 150, 0.075f, ""},          {0, 3000, 2.0f, "TIME +2.0 sec"},
      {2, 2750, 1.0f, "TIME +1.0 sec"}, {7, 2750, 1.0f, "TIME +1.0 sec"}, {0, 200000, 60.0f, "TIME +60.0 sec"},
  };
  for (const Case& c : cases) {
    Game g;
    g.options.difficulty = c.difficulty;
    PlayerFETrickTime clock;
    clock.Init(0, &kFull);
    clock.SetTime(10.0f);
    PlayerFETrickScore s;
    s.Init(0, &kFull, &clock);
    s.AddToPlayerScore(c.points);
    EXPECT_FLOAT_EQ(clock.time, 10.0f + c.bonus) << c.points;
    EXPECT_STREQ(s.timeBonus.message, c.text) << c.points;
  }
}

// The factor is 3.6 for KPH and about 2.237 for MPH, and fractions are dropped: 7.5 is 27 KPH or
// 16.8 MPH, shown as 016. A speed of 300 is 1080 KPH, too long for three digits, and reads 000.
TEST(Speed, ThreeDigitsInTheChosenUnit) {
  struct Case {
    float speed;
    bool mph;
    const char* text;
    const char* unit;
  } cases[] = {{7.5f, false, "027", "KPH"}, {7.5f, true, "016", "MPH"}, {2.0f, false, "007", "KPH"},
               {300.0f, false, "000", "KPH"}};
  for (const Case& c : cases) {
    Game g;
    g.options.mph = c.mph;
    g.craft.speed = c.speed;
    PlayerFESpeedMeter m;
    m.Init(0, &kFull);
    m.DrawProc();
    EXPECT_STREQ(m.dispSpeed.message, c.text) << c.speed;
    EXPECT_STREQ(m.dispUnits.message, c.unit);
  }
}

TEST(Time, MinutesSecondsAndHundredths) {
  struct Case {
    float t;
    const char* text;
  } cases[] = {{0.0f, "0:00.00"}, {65.25f, "1:05.25"}, {599.5f, "9:59.50"}, {3725.4f, "59:59.98"}};
  // The last case would be 62:05.40 and is held at the largest time shown, 59:59.98.
  for (const Case& c : cases) {
    char text[32];
    PlayerFETime::Format(c.t, text);
    EXPECT_STREQ(text, c.text) << c.t;
  }
}

TEST(Time, TheClocksStopWhenThePlayerFinishes) {
  Game g;
  PlayerFESplitTime split;
  split.Init(0, &kFull);
  g.clock.nominalEllapsedTime = 12.5f;
  split.Process();
  EXPECT_EQ(split.time, 12.5f);
  // The Process that first sees the finish flag still takes the clock's time, 13.0, and only then
  // stops. That is why the later 20.0 has no effect.
  g.human[0].flags = BasePlayer::cCrossedFinishLine;
  g.clock.nominalEllapsedTime = 13.0f;
  split.Process();
  EXPECT_TRUE(split.stopTimeFlag);
  g.clock.nominalEllapsedTime = 20.0f;
  split.Process();
  EXPECT_EQ(split.time, 13.0f);

  g.human[0].flags = 0;
  PlayerFETrickTime down;
  // Set before Init, because Init takes the starting time from it.
  down.startTime = 0.05f;
  down.Init(0, &kFull);
  EXPECT_EQ(down.time, 0.05f);
  down.Process();
  down.Process();
  EXPECT_EQ(down.time, 0.0f);  // not below 0
}
