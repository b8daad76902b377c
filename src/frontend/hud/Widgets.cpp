// The place, score, speed and time widgets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/audio/Audio.h"
#include "common/fw/UxTextMgr.h"
#include "frontend/hud/Hud.h"
#include "game/race/Players.h"

using Msg = PlayerFEMessage;

namespace {

// Formats race state into text items for place, score, speed and time. Reset sets the layout and
// starting values, Process, where a widget has one, reads the game, and DrawProc rebuilds the
// texts and draws them. FadeOut sets a flag that stops the rebuilding, because showing a text
// again would restore its full alpha and undo the fade; the items are still drawn so that the fade
// can run. The trick score also feeds time into a linked clock until that clock is stopped.
constexpr UxColor kWhite{255, 255, 255, 255};

// A permanent text with no effects, drawn at once.
void Show(PlayerFEMessage& m, const char* text, float scale, UxColor c) { m.SetMessage(text, scale, 0.0f, c, 0); }

// The justification, font, anchor and master scales of a widget's text.
void Place(PlayerFEMessage& m, int font, int justify, int x, int y, const PlayerFEBounds* b) {
  m.Init(b);
  m.SetFont(font);
  m.SetJustify(justify);
  m.SetPosition(x, y);
}

}  // namespace

// ---- place ----

void PlayerFERank::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  playerRank.rank = player + 1;
  playerID = player;
  // Starts as a change in progress, so SetPlayerRank ignores new places until DrawProc has
  // completed the first fade.
  changeRank = 1;
  playerRank.color = kYellowGold;
  prevRank.rank = playerRank.rank;
  prevRank.color = UxColor{255, 255, 255, 0};
  x = b.left + 45;
  y = b.top + 50;
  // The texts keep the whole screen's bounds and scale 1.
  Place(dispRank, 19, Msg::cMsgJustifyRight | Msg::cMsgJustifyBottom, x - 5, y, nullptr);
  Place(dispPrevRank, 19, Msg::cMsgJustifyRight | Msg::cMsgJustifyBottom, x - 5, y, nullptr);
  Place(dispSuffix, 12, Msg::cMsgJustifyLeft | Msg::cMsgJustifyBottom, x + 2, y - 20, nullptr);
  Place(dispPrevSuffix, 12, Msg::cMsgJustifyLeft | Msg::cMsgJustifyBottom, x + 2, y - 20, nullptr);
  Place(dispPlayers, 17, Msg::cMsgJustifyLeft | Msg::cMsgJustifyBottom, x, y - 3, nullptr);
  fadeOut = false;
}

void PlayerFERank::Process() {
  HudGame* g = Hud::Game();
  HudRacer r;
  // The place is taken only once the game marks the racer as placed; numberAhead counts from zero,
  // so the leader gets 1.
  if (g != nullptr && g->Racer(playerID, &r) && r.placed) SetPlayerRank(r.numberAhead + 1);
}

// Starts a cross-fade to a new place. A call during a running fade is dropped; Process passes the
// current place again later, so places held only briefly may never be shown.
void PlayerFERank::SetPlayerRank(int rank) {
  if (changeRank) return;
  const int old = playerRank.rank;
  playerRank.rank = rank;
  prevRank.rank = old;
  if (rank == old) return;
  changeRank = 1;
  prevRank.color = playerRank.color;
  playerRank.color = rank == 1 ? kYellowGold : kWhite;
  if (HudGame* g = Hud::Game()) {
    // First place has its own sound. For the others the pitch drops with the place: second bends
    // by 1/3, third by 0, sixth by -1.
    if (rank == 1) {
      g->PlayUISound(playerID, cPlaceChange1st, 1.0f, 0.0f, 0.0f, 0.0f);
    } else {
      // Eighth place would bend by -5/3: the bend stays within -1..1.
      const float bend = std::clamp((3.0f - float(rank)) / 3.0f, -1.0f, 1.0f);
      g->PlayUISound(playerID, cPlaceChange, 1.0f, 0.0f, 0.0f, bend);
    }
  }
  // The old number takes over the full alpha and the new one starts invisible. This has to follow
  // the colour copy above, which would otherwise overwrite the alpha.
  prevRank.color.a = playerRank.color.a;
  playerRank.color.a = 0;
  // Saved now because the next DrawProc overwrites suffix with the one for the new place.
  std::snprintf(prevSuffix, sizeof prevSuffix, "%s", suffix);
}

namespace {
const char* Suffix(int rank) {
  switch (rank) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
  }
}
}  // namespace

void PlayerFERank::DrawProc() {
  if (!fadeOut) {
    HudGame* g = Hud::Game();
    const int racers = g != nullptr ? g->NumberRacers() : 0;
    // A lone racer has no place to show, so nothing is drawn and a pending fade waits.
    if (racers <= 1) return;
    std::snprintf(suffix, sizeof suffix, "%s", Suffix(playerRank.rank));
    if (changeRank) {
      // The two alphas add up to 255 during the fade. From 0, fifteen draws reach 240 and the
      // sixteenth passes 255, which ends the fade and lets SetPlayerRank accept places again.
      const int a = playerRank.color.a + 16;
      if (a > 255) {
        playerRank.color.a = 255;
        prevRank.color.a = 0;
        changeRank = 0;
      } else {
        playerRank.color.a = uint8_t(a);
        prevRank.color.a = uint8_t(255 - a);
      }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", playerRank.rank);
    Show(dispRank, text, 1.5f, playerRank.color);
    std::snprintf(text, sizeof text, "%d", prevRank.rank);
    Show(dispPrevRank, text, 1.5f, prevRank.color);
    Show(dispSuffix, suffix, 1.0f, playerRank.color);
    Show(dispPrevSuffix, prevSuffix, 1.0f, prevRank.color);
    char count[16];
    std::snprintf(count, sizeof count, "%d", racers);
    // Room for the slash and one digit, so the racer count is expected to stay below ten.
    const char players[3] = {'/', count[0], 0};
    Show(dispPlayers, players, 1.4f, kPlayersColor);
  }
  dispRank.DrawProc();
  dispPrevRank.DrawProc();
  dispSuffix.DrawProc();
  dispPrevSuffix.DrawProc();
  dispPlayers.DrawProc();
}

void PlayerFERank::FadeOut(float seconds) {
  fadeOut = true;
  for (PlayerFEMessage* m : {&dispRank, &dispPrevRank, &dispSuffix, &dispPrevSuffix, &dispPlayers})
    m->SetFadeOutRate(seconds);
}

// Asks the game directly, so the answer can be ahead of the number on screen during a fade; the
// shown place is only the fallback.
int PlayerFERank::GetPlayerRank() const {
  HudGame* g = Hud::Game();
  HudRacer r;
  if (g != nullptr && g->Racer(playerID, &r)) return r.numberAhead + 1;
  return playerRank.rank;
}

// ---- score ----

void PlayerFEScore::Init(int player, PlayerFEBounds* bounds) {
  Reset(player, bounds);
  HudGame* g = Hud::Game();
  // Started silently; the trick score's DrawProc raises the volume while the number counts up.
  if (g != nullptr && g->Human(player) != nullptr) g->PlayUISound(player, cScoreUp, 0.0f, 0.0f, 0.0f, 0.0f);
}

void PlayerFEScore::AddToPlayerScore(int points) {
  prevScore = score;
  score += uint32_t(points);
}

void PlayerFEScore::FadeOut(float seconds) {
  fadeOut = true;
  display.SetFadeOutRate(seconds);
  dispLabel.SetFadeOutRate(seconds);
}

void PlayerFETrickScore::Init(int player, PlayerFEBounds* bounds, PlayerFETime* t) {
  PlayerFEScore::Init(player, bounds);
  // Kept as a plain pointer, so the clock must outlive this widget. Null means that tricks earn no
  // time.
  timer = t;
}

void PlayerFETrickScore::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  playerID = player;
  score = prevScore = displayScore = 0;
  dScore = 0;
  active = false;
  Place(display, 19, Msg::cMsgJustifyRight | Msg::cMsgJustifyTop, b.right - 20, b.top + 25, &b);
  Show(display, "0", 1.0f, kWhite);
  Place(dispLabel, 11, Msg::cMsgJustifyRight | Msg::cMsgJustifyBottom, b.right - 20, b.top + 30, &b);
  Show(dispLabel, "SCORE", 1.25f, kWhite);
  timeBonus.Init(&b);
  timeBonus.SetJustify(Msg::cMsgJustifyCenterX | Msg::cMsgJustifyTop);
  timeBonus.MoveFromTop(10);
  fadeOut = false;
}

void PlayerFETrickScore::AddToPlayerScore(int points) {
  if (fadeOut) return;
  active = true;
  prevScore = score;
  score += uint32_t(points);
  // Sized to close the gap in 0.75 seconds: at 30 frames a second, 30000 points give 1333 a frame.
  // Small gaps use the floor of 350 instead, so 735 points take three frames.
  const int step = static_cast<int>(float(score - displayScore) * Hud::GameFrameTime() / 0.75f);
  dScore = std::max(step, 350);
  // With no clock, or a stopped one, the points still count but no time is added.
  if (timer == nullptr || timer->stopTimeFlag) return;
  HudGame* g = Hud::Game();
  const int difficulty = g != nullptr ? g->Options().difficulty : 0;
  // Difficulties beyond expert take expert's divisor.
  const float divisor = difficulty == 0 ? 1500.0f : difficulty == 1 ? 2000.0f : 2750.0f;
  // 735 points at difficulty 0 are worth 0.49 seconds; the cap of 60 seconds is reached there at
  // 90000 points.
  const float bonus = std::min(float(points) / divisor, 60.0f);
  timer->time += bonus;
  // Smaller bonuses are added to the clock but not announced, since they would read +0.0. The text
  // truncates: 0.49 shows as +0.4.
  if (bonus >= 0.1f) {
    const int t = static_cast<int>(bonus * 10.0f);
    char text[32];
    std::snprintf(text, sizeof text, "TIME +%d.%d sec", t / 10, t % 10);
    timeBonus.SetMessage(text, 0.8f, 1.5f, kWhite, Msg::cMsgFadeIn | Msg::cMsgFadeOut);
    timeBonus.SetFadeInRate(0.25f);
    timeBonus.SetFadeOutRate(0.25f);
  }
}

void PlayerFETrickScore::DrawProc() {
  if (!fadeOut) {
    HudGame* g = Hud::Game();
    if (displayScore < score) {
      // The minimum keeps the last step from overshooting the real score.
      displayScore = std::min(displayScore + uint32_t(dScore), score);
      if (g != nullptr) {
        // Faster counting sounds higher: a step of 350 bends by -0.86, 2500 by 0 and 5000 by 1.
        g->SetUISoundPitchBend(playerID, cScoreUp, 2.0f * (float(dScore) / 5000.0f - 0.5f));
        g->SetUISoundVolume(playerID, cScoreUp, 1.0f);
      }
    } else {
      if (g != nullptr) g->SetUISoundVolume(playerID, cScoreUp, 0.0f);
      // Cleared only when the shown number has caught up, so active stays true for the whole
      // count.
      active = false;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%u", displayScore);
    Show(display, text, 1.0f, kWhite);
  }
  display.DrawProc();
  dispLabel.DrawProc();
  timeBonus.DrawProc();
}

void PlayerFERescueScore::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  playerID = player;
  score = prevScore = displayScore = 0;
  dScore = 0;
  active = false;
  Place(display, 19, Msg::cMsgJustifyLeft | Msg::cMsgJustifyTop, b.left + 10, b.top + 10, &b);
  Show(display, "0", 1.5f, kWhite);
  Place(dispLabel, 11, Msg::cMsgJustifyLeft | Msg::cMsgJustifyBottom, b.left + 10, b.top + 20, &b);
  Show(dispLabel, "RESCUE SCORE", 1.25f, kWhite);
}

// Shows the new total at once with a short flash instead of counting up, which is why DrawProc has
// no text to rebuild.
void PlayerFERescueScore::AddToPlayerScore(int points) {
  score += uint32_t(points);
  char text[16];
  std::snprintf(text, sizeof text, "%u", score);
  Show(display, text, 1.5f, kWhite);
  display.SetFlashParams(1.75f, 0.1f);
}

void PlayerFERescueScore::DrawProc() {
  display.DrawProc();
  dispLabel.DrawProc();
}

// ---- speed ----

void PlayerFESpeedMeter::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  playerID = player;
  Place(dispSpeed, 19, Msg::cMsgJustifyRight | Msg::cMsgJustifyBottom, b.right - 45, b.bottom - 20, &b);
  Show(dispSpeed, "0", 1.0f, kWhite);
  Place(dispUnits, 11, Msg::cMsgJustifyLeft | Msg::cMsgJustifyBottom, b.right - 40, b.bottom - 20, &b);
  Show(dispUnits, "MPH", 1.5f, kWhite);
  fadeOut = false;
}

int PlayerFESpeedMeter::CalculateSpeed() const {
  HudGame* g = Hud::Game();
  HudCraft c;
  if (g == nullptr || !g->Craft(playerID, &c)) return 0;
  // Metres per second to km/h, then to miles if chosen: 30 gives 108 km/h or 67 mph, with the
  // fraction cut off.
  float s = c.speed * 3.6f;
  if (g->Options().mph) s *= 0.6213711f;
  return static_cast<int>(s);
}

void PlayerFESpeedMeter::DrawProc() {
  if (!fadeOut) {
    speed = CalculateSpeed();
    // Stays in place when the speed is negative or needs more than three digits.
    char text[8] = "000";
    if (speed >= 0 && speed < 1000) std::snprintf(text, sizeof text, "%03d", speed);
    Show(dispSpeed, text, 1.0f, kWhite);
    HudGame* g = Hud::Game();
    Show(dispUnits, g != nullptr && g->Options().mph ? "MPH" : "KPH", 1.0f, kWhite);
  }
  dispSpeed.DrawProc();
  dispUnits.DrawProc();
}

void PlayerFESpeedMeter::FadeOut(float seconds) {
  fadeOut = true;
  dispSpeed.SetFadeOutRate(seconds);
  dispUnits.SetFadeOutRate(seconds);
}

// ---- time ----

void PlayerFETime::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  playerID = player;
  time = 0.0f;
  stopTimeFlag = false;
  ResetTime();
  Place(display, 19, Msg::cMsgJustifyLeft | Msg::cMsgJustifyBottom, b.left + 10, b.bottom - 20, &b);
  Show(display, "0:00.00", 1.0f, kWhite);
  fadeOut = false;
}

// Writes minutes, seconds and hundredths; out must hold 32 characters. Negative input and NaN
// become 0, and an hour or more is held just below 60 minutes. 65.25 gives m = 1 and h = 525, and
// as "5.25" is shorter than five characters a zero goes in front: "1:05.25".
void PlayerFETime::Format(float seconds, char* out) {
  const float t = seconds >= 3600.0f ? 3599.99f : (seconds > 0.0f ? seconds : 0.0f);
  const int m = static_cast<int>(std::floor(t / 60.0f));
  const int h = static_cast<int>((t - 60.0f * float(m)) * 100.0f);
  char secs[cUxNumberBufferSize];
  UxTextMgr_FormatRatio(secs, h, 100, 2);
  std::snprintf(out, 32, "%d:%s%s", m, std::strlen(secs) < 5 ? "0" : "", secs);
}

void PlayerFETime::DrawProc() {
  if (!fadeOut) {
    char text[32];
    Format(time, text);
    Show(display, text, 1.0f, kWhite);
  }
  display.DrawProc();
}

void PlayerFETime::FadeOut(float seconds) {
  fadeOut = true;
  display.SetFadeOutRate(seconds);
}

namespace {
bool HasFinished(int player) {
  HudGame* g = Hud::Game();
  HumanPlayer* p = g != nullptr ? g->Human(player) : nullptr;
  // A missing player counts as not finished, so the clocks keep running.
  return p != nullptr && (p->flags & BasePlayer::cCrossedFinishLine) != 0;
}
}  // namespace

void PlayerFETrickTime::Process() {
  if (stopTimeFlag) return;
  // Counts down and holds at zero without setting stopTimeFlag, so a trick bonus can still raise
  // the clock again. Crossing the line freezes it after this frame's step.
  time = std::max(time - Hud::NominalFrameTime(), 0.0f);
  if (HasFinished(playerID)) stopTimeFlag = true;
}

void PlayerFESplitTime::Process() {
  if (stopTimeFlag) return;
  // Copies the elapsed time instead of summing frames, so a skipped call causes no drift.
  time = Hud::NominalElapsedTime();
  if (HasFinished(playerID)) stopTimeFlag = true;
}
