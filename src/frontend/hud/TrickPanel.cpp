// The trick panel: trick detection, combo scoring and the points tally.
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

// Indexed by the number of tricks in the combo; SetMultiplier continues from the last entry by 1
// per further trick.
constexpr float kMultiplierTable[4] = {0.0f, 1.0f, 1.5f, 2.0f};
// Seconds a combo stays open after the craft comes down. Process refills it on every frame in the
// air.
constexpr float kGrace = 0.2f;
// Degrees per radian: the craft's angles are radians, while the scoring of flips and rolls works
// in degrees.
constexpr float kDegrees = 57.295776f;

HumanPlayer* HumanOf(int player) {
  HudGame* g = Hud::Game();
  return g != nullptr ? g->Human(player) : nullptr;
}

void Copy(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text != nullptr ? text : ""); }

// A falling alpha: by step, to 0 once below `floor`.
uint8_t Fall(uint8_t a, int step, int floor) { return a < floor ? 0 : uint8_t(std::max(0, a - step)); }

// Decimal with a "," before every group of three digits from the right
// (12345: "12,345"); `out` holds 16.
void Separated(int points, char* out) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", points);
  const int n = static_cast<int>(std::strlen(digits));
  int o = 0;
  for (int i = 0; i < n && o < 15; ++i) {
    out[o++] = digits[i];
    const int left = n - 1 - i;
    // The sign test keeps -123456 from becoming "-,123,456". The longest int, with its sign and
    // three commas, takes 14 characters and fits.
    if (left > 0 && left % 3 == 0 && digits[i] != '-' && o < 15) out[o++] = ',';
  }
  out[o] = 0;
}

}  // namespace

void PlayerFETrickPanel::Init(PlayerFEScore* score, int player, PlayerFEBounds* bounds) {
  // Must come first: it works out the positions that the text items below are given.
  Init(player, bounds);
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  for (PlayerFEMessage* m : {&dispPoints, &dispCurPoints}) {
    m->Init(&b);
    m->SetFont(19);
    m->SetJustify(Msg::cMsgJustifyCenter);
    m->SetPosition(pointStartX, pointStartY);
  }
  // The newest trick is on the top line and the two older ones below it. At a vertical scale of
  // 0.75 the offsets are 18 and 33.
  const int lineY[3] = {trickY, trickY + static_cast<int>(25.0f * b.scaleY), trickY + static_cast<int>(45.0f * b.scaleY)};
  for (int i = 0; i < 3; ++i) {
    dispTrickString[i].Init(&b);
    dispTrickString[i].SetFont(18);
    dispTrickString[i].SetJustify(Msg::cMsgJustifyCenterX);
    dispTrickString[i].SetPosition(trickX, lineY[i]);
  }
  dispMulti.Init(&b);
  dispMulti.SetFont(19);
  dispMulti.SetJustify(Msg::cMsgJustifyLeft);
  dispMulti.SetPosition(multiPosX, multiPosY);
  // May be null; the combo then plays out as usual but its points go nowhere. The panel doesn't
  // own it.
  playerScore = score;
}

void PlayerFETrickPanel::Init(int player, PlayerFEBounds* bounds) {
  Reset(player, bounds);
  HudGame* g = Hud::Game();
  if (g != nullptr && g->Human(player) != nullptr) {
    // Both tally sounds are started silent and from then on only their volume and pitch change.
    // Without a human record here they are not started.
    g->PlayUISound(player, cTally1, 0.0f, 0.0f, 0.0f, 0.0f);
    g->PlayUISound(player, cTally2, 0.0f, 0.0f, 0.0f, 0.0f);
  }
}

void PlayerFETrickPanel::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  fontScaleX = fontScaleY = 1.0f;
  playerID = player;
  pointStartX = (b.left + b.right) / 2;
  pointStartY = b.top + static_cast<int>(75.0f * b.scaleY);
  fadeOut = false;
  multiStartX = b.left;
  trickX = (b.left + b.right) / 2;
  trickY = b.bottom - static_cast<int>(98.0f * b.scaleY);
  // The repeat count is cleared here and not in ResetCombo, so repeating a trick costs points
  // across combos too.
  lastTrickDone = -1;
  nTimesLastTrickDone = 0;
  multiTargetX = static_cast<int>(float(b.right) - 230.0f * b.scaleX);
  multiTargetY = static_cast<int>(float(b.top) + 120.0f * b.scaleY);
  // Twelve steps from the left edge. For bounds of 0 to 320 at scale 0.75 the target is 147 and
  // the step 12. DrawProc computes both again from the width of the points when a combo is
  // settled.
  multiDeltaX = (multiTargetX - multiStartX) / 12;
  // Comes last because it reads playerID and multiStartX, set above.
  ResetCombo();
}

void PlayerFETrickPanel::ResetCombo() {
  state = cNone;
  prevTrick = -1;
  inCombo = comboSuccess = prevScoreState = false;
  totalPoints = comboPoints = curPoints = displayPoints = 0;
  scoreX = scoreY = 0;
  comboLength = 0;
  pointString[0] = trickString[0] = prevTrickString[0][0] = prevTrickString[1][0] = 0;
  // Alpha 0 hides the trick lines and the multiplier, since DrawProc skips them at that value.
  const UxColor clear{255, 255, 255, 0};
  pointColor = trickColor = prevTrickColor[0] = prevTrickColor[1] = multiColor = clear;
  multiString[0] = 0;
  pointScale = 1.0f;
  multiPosX = multiStartX;
  multiPosY = 0;
  waitTime = kGrace;
  multiplier = multiplierBoost = 0.0f;
  dPoints = 0;
  holdTime = 0.0f;
  isFlipping = isRolling = isWheeling = false;
  if (HudGame* g = Hud::Game()) {
    g->SetUISoundVolume(playerID, cTally1, 0.0f);
    g->SetUISoundVolume(playerID, cTally2, 0.0f);
  }
}

void PlayerFETrickPanel::ResetCraft() {
  // A combo that has reached cPostCombo is left to finish its animation, so its points aren't lost
  // when the craft is reset.
  if (state < cPostCombo) ResetCombo();
}

void PlayerFETrickPanel::FadeOut(float seconds) {
  fadeOut = true;
  for (PlayerFEMessage* m : {&dispPoints, &dispCurPoints, &dispTrickString[0], &dispTrickString[1],
                             &dispTrickString[2], &dispMulti})
    m->SetFadeOutRate(seconds);
}

void PlayerFETrickPanel::SetPlayerTrickScore(int points) {
  // Number and text are set together: DrawProc tests displayPoints but draws pointString.
  displayPoints = points;
  Separated(points, pointString);
}

void PlayerFETrickPanel::AddBasePoints(int n) {
  // Replaces the points of the current trick but adds to the combo. Here and in IncrementPoints
  // the argument counts double, so callers pass half of what is to be scored: 100 scores 200.
  curPoints = 2 * n;
  comboPoints += 2 * n;
}

void PlayerFETrickPanel::IncrementPoints(int n) {
  curPoints += 2 * n;
  comboPoints += 2 * n;
}

void PlayerFETrickPanel::SetMultiplier() {
  // Two tricks give 1.5, three 2.0, four 3.0, five 4.0. A boost of 0 means none; otherwise it
  // multiplies the result, so five tricks with a boost of 2 give 8.0.
  const float m = comboLength < 4 ? kMultiplierTable[std::max(comboLength, 0)] : 2.0f + float(comboLength - 3);
  multiplier = multiplierBoost > 0.0f ? m * multiplierBoost : m;
  // The label is cut to tenths and stops at 99.9; the multiplier used for scoring has no such
  // limit.
  const int t = std::clamp(static_cast<int>(multiplier * 10.0f), 0, 999);
  std::snprintf(multiString, sizeof multiString, "%d.%d", t / 10, t % 10);
}

void PlayerFETrickPanel::SetNewTrickString(const char* name) {
  ++comboLength;
  // Oldest line first, or the newer names would overwrite the ones still to be moved down.
  Copy(prevTrickString[1], sizeof prevTrickString[1], prevTrickString[0]);
  Copy(prevTrickString[0], sizeof prevTrickString[0], trickString);
  Copy(trickString, sizeof trickString, name);
  trickColor = UxColor{255, 255, 255, 255};
  // An older line becomes visible only once the combo has a trick to put in it; until then its
  // colour keeps alpha 0 from ResetCombo.
  if (comboLength >= 2) prevTrickColor[0] = trickColor;
  if (comboLength >= 3) prevTrickColor[1] = trickColor;
  dispTrickString[0].SetMessage(trickString, 1.0f, 0.0f, trickColor, 0);
  // A time of 0 would make these lines permanent, so a tiny one is used: they begin to fade almost
  // at once, the oldest twice as fast.
  dispTrickString[1].SetMessage(prevTrickString[0], 0.8f, 0.001f, prevTrickColor[0], Msg::cMsgFadeOut);
  dispTrickString[1].SetFadeOutRate(2.0f);
  dispTrickString[2].SetMessage(prevTrickString[1], 0.8f, 0.001f, prevTrickColor[1], Msg::cMsgFadeOut);
  dispTrickString[2].SetFadeOutRate(1.0f);
}

void PlayerFETrickPanel::AddToPlayerScore() {
  if (playerScore != nullptr) playerScore->AddToPlayerScore(totalPoints);
}

void PlayerFETrickPanel::ClearTracking() {
  // A flip or roll has to reach 90 degrees again, and a wheelie its half second, before it counts
  // as a new trick.
  isFlipping = isRolling = isWheeling = false;
  wheelieHoldTime = 0.0f;
}

void PlayerFETrickPanel::Feedback(float f) {
  HumanPlayer* p = HumanOf(playerID);
  if (p == nullptr) return;
  // The 8-bit level caps at 255 rather than wrapping.
  const int level = static_cast<int>(float(p->feedbackLevel) + std::clamp(f, 0.0f, 1.0f) * 255.0f);
  // Any call leaves the level at 50 or more, however small the points were.
  p->feedbackLevel = uint8_t(std::clamp(level, 50, 255));
}

// Expects totalPoints to be set by the caller. DrawProc takes the penalty from the boost when it
// meets the state set here.
void PlayerFETrickPanel::Fail() {
  HudGame* g = Hud::Game();
  state = cComboFailure;
  // Takes back one repeat: a trick done twice and then failed scores half the next time, not a
  // quarter.
  if (nTimesLastTrickDone > 0) --nTimesLastTrickDone;
  if (g != nullptr) {
    g->PlayUISound(playerID, cTrickFail, 1.0f, 0.0f, 0.0f, 0.0f);
    g->SpeechTrickFall(playerID);
  }
  // The same points weigh four times as much as on success: 10000 add 51 to the level here,
  // against 12 there.
  Feedback(float(totalPoints) / 50000.0f);
}

void PlayerFETrickPanel::EndCombo(bool landed) {
  // Also writes the label that DrawProc shows during the tally. 1000 points from two tricks become
  // 1500.
  SetMultiplier();
  totalPoints = static_cast<int>(float(comboPoints) * multiplier);
  // A combo without points leaves the state alone; the next frame on the water sets it to cNone.
  if (totalPoints <= 0) return;
  if (!landed) {
    Fail();
    return;
  }
  HudGame* g = Hud::Game();
  state = cComboSuccess;
  if (g != nullptr) {
    g->PlayUISound(playerID, cTrickSuccess, 1.0f, 0.0f, 0.0f, 0.0f);
    // The number of tricks goes before the points: three tricks give 50 whatever they scored,
    // while two tricks worth 1600 give 48.
    const int condition = comboLength >= 3 ? 50 : totalPoints < 1500 ? 47 : 48;
    g->SpeechTrickLand(playerID, condition);
  }
  Feedback(float(totalPoints) / 200000.0f);
}

// Reads the rider and craft once per frame, scores what they do and decides when the combo ends.
// It must run before DrawProc, which plays the start effects of cStartTrick; the next call here
// replaces that state.
void PlayerFETrickPanel::Process() {
  // From cPostCombo on, DrawProc moves the state along until ResetCombo opens the panel to new
  // tricks.
  if (state >= cPostCombo) return;
  HudGame* g = Hud::Game();
  if (g == nullptr || g->Human(playerID) == nullptr) return;
  const float dt = Hud::GameFrameTime();
  HudRider rider;
  HudCraft craft;
  const bool hasRider = g->Rider(playerID, &rider);
  // The result isn't checked: an untouched HudCraft has no clean air and no flags, so it counts as
  // on the water.
  g->Craft(playerID, &craft);
  const bool wheelie = (craft.physicsFlags & HudCraft::cPhysicsIsPoppingWheelie) != 0;

  if (!craft.canSustainAirTrick && !wheelie) {
    // On the water.
    if (craft.physicsFlags & HudCraft::cPhysicsIsSubDiving) {
      // A dive keeps the combo open, or opens one, and refills the grace time, so a jump out of
      // the water carries on from it.
      inCombo = true;
      waitTime = kGrace;
      return;
    }
    // Within the grace time the points and the trick count are kept, so taking off again continues
    // the same combo.
    if (inCombo && waitTime > 0.0f) {
      waitTime -= dt;
      ClearTracking();
      return;
    }
    if (inCombo) {
      inCombo = false;
      // A landing needs a rider who has neither fallen nor had the last trick interrupted;
      // anything else settles the combo as a failure.
      EndCombo(hasRider && !rider.lastTrickInterrupted && !rider.inFall);
    } else {
      state = cNone;
      multiplierBoost = 0.0f;
    }
    waitTime -= dt;
    ClearTracking();
    return;
  }

  // In the air, or on a wheelie.
  const bool same = hasRider && rider.pastPointsStart && rider.animDBIndex == prevTrick;
  // The lowest state in the air; a trick, turn or wheelie found below raises it.
  state = cReadyTrick;
  if (hasRider && rider.inTrick) {
    const int i = rider.animDBIndex;
    // A trick begins on the first frame past its points start and continues while the frame before
    // was also past it. The animation must have been seen a frame earlier, because prevTrick is
    // set at the end of this block.
    if (same && prevScoreState) {
      // While the rider asks for a transition the trick earns nothing and the state stays at
      // cReadyTrick.
      if (!rider.requestingTransition) {
        state = cDoingTrick;
        IncrementPoints(static_cast<int>(float(rider.pointsPerSecondApex) * dt));
      }
    } else if (same) {
      state = cStartTrick;
      if (lastTrickDone != i) {
        lastTrickDone = i;
        nTimesLastTrickDone = 0;
      } else {
        ++nTimesLastTrickDone;
        g->SpeechRepetitive(playerID);
      }
      if (rider.riderSpecific) g->SpeechTrickCustom(playerID);
      // Each repeat in a row halves the base: 600 a second gives 600, then 300, then 150, before
      // the doubling in AddBasePoints. The cap keeps the shift within an int.
      const int halvings = std::min(nTimesLastTrickDone, 30);
      AddBasePoints(rider.pointsPerSecondApex / (1 << halvings));
      SetNewTrickString(rider.animName);
    }
    prevTrick = i;
  } else {
    prevTrick = -1;
  }

  // Flips and rolls: 200 at 90 degrees, then about a point a degree.
  struct Turn {
    // Pointers to the panel's own fields let one loop follow both turns, each with its own flag
    // and last angle.
    uint32_t flag;
    float angle;
    bool* active;
    float* prev;
    const char* name;
  };
  const float pitch = craft.rollPitchYaw.y, roll = craft.rollPitchYaw.x;
  const Turn turns[2] = {
      {HudCraft::cPhysicsIsFlipping, pitch, &isFlipping, &prevFlipDegs, pitch >= 0.0f ? "Front Flip" : "Back Flip"},
      {HudCraft::cPhysicsIsRolling, roll, &isRolling, &prevRollDegs, "Barrel Roll"},
  };
  for (const Turn& t : turns) {
    if (craft.physicsFlags & t.flag) {
      const float a = std::fabs(t.angle) * kDegrees;
      if (*t.active) {
        // Keeps a start found earlier in this frame, which DrawProc still has to announce.
        if (state != cStartTrick) state = cDoingTrick;
        // From 100 to 110 degrees this passes 5, which scores 10. The last angle is stored on
        // every turning frame, even before 90 degrees, so the first difference is a single frame's
        // worth.
        IncrementPoints(static_cast<int>((a - *t.prev) * 0.5f));
      } else if (a >= 90.0f) {
        state = cStartTrick;
        *t.active = true;
        AddBasePoints(100);
        SetNewTrickString(t.name);
      }
      *t.prev = a;
    } else {
      *t.active = false;
    }
  }

  if (wheelie) {
    wheelieHoldTime += dt;
    // Short bounces don't count: the wheelie must last half a second without a break. It then
    // scores 150, and about 300 for each further second.
    if (wheelieHoldTime >= 0.5f) {
      if (isWheeling) {
        state = cDoingTrick;
        IncrementPoints(static_cast<int>(dt * 150.0f));
      } else {
        isWheeling = true;
        state = cStartTrick;
        AddBasePoints(75);
        SetNewTrickString("Wheelie");
      }
    }
  } else {
    isWheeling = false;
    wheelieHoldTime = 0.0f;
  }

  // The points grow with the combo: 1.5 times at 2000, and no more than double from 4000 on.
  pointScale = std::min(float(comboPoints) / 4000.0f + 1.0f, 2.0f);
  SetPlayerTrickScore(comboPoints);

  // A fall in the air fails the combo at once, without waiting for the water or the grace time.
  // The total is worked out here because Fail uses it.
  if (inCombo && hasRider && rider.inFall) {
    SetMultiplier();
    totalPoints = static_cast<int>(float(comboPoints) * multiplier);
    if (totalPoints > 0) Fail();
  }
  inCombo = true;
  // Saved last, since the trick test above needs the value of the previous frame.
  prevScoreState = same;
  waitTime = kGrace;
}

// Draws the panel and plays out a settled combo, one step a frame: the multiplier slides in, the
// points count up, hold, and then either fade into the score or shrink away. A combo with a
// multiplier of 1 or less goes straight to the hold.
void PlayerFETrickPanel::DrawProc() {
  HudGame* g = Hud::Game();
  if (g == nullptr || g->Human(playerID) == nullptr) return;
  HumanPlayer* p = g->Human(playerID);
  const float dt = Hud::GameFrameTime();
  switch (state) {
    case cStartTrick: {
      pointColor = UxColor{255, 255, 255, 253};
      g->PlayUISound(playerID, cFlash, 1.0f, 0.0f, 0.0f, 0.0f);
      char text[16];
      Separated(curPoints, text);
      // Shown for 0.1 s and faded over 0.9 s, which matches the 1 second of growth. The two
      // setters follow SetMessage because it resets the flags.
      dispCurPoints.SetMessage(text, pointScale, 0.1f, pointColor, Msg::cMsgFadeOut | Msg::cMsgResize);
      dispCurPoints.SetResizeParams(pointScale + 2.0f, 1.0f);
      dispCurPoints.SetFadeOutRate(0.9f);
      break;
    }
    case cDoingTrick: pointColor = UxColor{255, 255, 255, 253}; break;
    case cComboSuccess:
    case cComboFailure: {
      if (state == cComboSuccess) {
        comboSuccess = true;
        pointColor = UxColor{0, 255, 0, 253};
        // 2500 points give 1.0 of boost; a failure costs 3.0 whatever the combo was worth.
        p->boost.IncreaseBoost(2.0f * float(totalPoints) / 5000.0f);
      } else {
        comboSuccess = false;
        pointColor = UxColor{255, 0, 0, 253};
        p->boost.DecreaseBoost(3.0f);
      }
      if (multiplier <= 1.0f) {
        state = cPointHold;
        dPoints = 0;
      } else {
        state = cPointMultiplier;
        g->PlayUISound(playerID, cShift, 1.0f, 0.0f, 0.0f, 0.0f);
      }
      int w = 0, h = 0;
      if (gPort != nullptr) {
        // The width depends on the font, so the port needs the points' font before measuring.
        // Without a port both sizes stay 0.
        gPort->font = dispPoints.font;
        gPort->spaceAfter = 0;
        w = UxTextMgr_GetWidth(pointString, nullptr, 0);
        h = UxTextMgr_GetHeight(pointString);
      }
      const int left = pointStartX - static_cast<int>(float(w) * 0.5f * pointScale);
      const int base = pointStartY + static_cast<int>(float(h) * 0.5f * pointScale);
      multiPosY = multiTargetY = base + 35;
      multiPosX = multiStartX;
      multiTargetX = left + static_cast<int>(float(w) * 0.85f);
      multiDeltaX = static_cast<int>(float(multiTargetX - multiStartX) / 12.0f);
      const int sx = playerScore != nullptr ? playerScore->display.x : pointStartX;
      const int sy = playerScore != nullptr ? playerScore->display.y : pointStartY;
      dX = (sx - left) / 7;
      dY = (sy - base) / 7;
      break;
    }
    case cPointMultiplier:
      // Stops one step early and snaps to the target, so the truncated step can't overshoot. From
      // 0 to 147 by 12 that is twelve steps and the snap.
      if (multiPosX < multiTargetX - multiDeltaX) {
        multiPosX += multiDeltaX;
        // From 235 on, adding 21 would wrap the 8-bit alpha.
        multiColor.a = multiColor.a >= 235 ? 255 : uint8_t(multiColor.a + 21);
      } else {
        multiPosX = multiTargetX;
        multiColor.a = 255;
        state = cPointTally;
        multiHoldTime = 0.0f;
        // Spreads the points the multiplier added over 0.75 s: from 1000 to 1500 at 0.03 s a frame
        // is about 20 a frame.
        dPoints = static_cast<int>(float(totalPoints - displayPoints) * dt / 0.75f);
      }
      break;
    case cPointTally:
      // A step that truncates to 0 would never finish the tally.
      displayPoints += std::max(dPoints, 1);
      if (displayPoints < totalPoints) {
        // The multiplier stays readable for 0.4 s of the tally before it fades.
        if (multiHoldTime >= 0.4f) multiColor.a = uint8_t(std::max(0, multiColor.a - 24));
        multiHoldTime += dt;
      } else {
        // The last step may overshoot, so the shown number is set to the exact total.
        displayPoints = totalPoints;
        state = cPointHold;
        multiColor.a = 0;
      }
      SetPlayerTrickScore(displayPoints);
      pointScale = std::min(float(displayPoints) / 4000.0f + 1.0f, 2.0f);
      break;
    case cPointHold:
      holdTime += dt;
      if (holdTime >= 0.75f) {
        // comboSuccess was stored when the combo was settled, because the state no longer tells
        // how it ended.
        if (comboSuccess) {
          state = cPointShift;
          g->PlayUISound(playerID, cShift, 1.0f, 0.0f, 0.0f, 0.0f);
        } else {
          state = cPointShrink;
        }
      }
      break;
    case cPointShift:
      scoreX += dX;
      scoreY += dY;
      // From 253 the alpha drops to 37 in six frames, to 1 in the seventh and to 0 in the eighth,
      // which ends the shift.
      pointColor.a = Fall(pointColor.a, 36, 37);
      trickColor.a = Fall(trickColor.a, 36, 37);
      if (pointColor.a == 0) {
        state = cNone;
        // The score must be paid before ResetCombo, which clears totalPoints.
        if (totalPoints > 0) AddToPlayerScore();
        ResetCombo();
      }
      break;
    case cPointShrink:
      pointColor.a = uint8_t(std::max(0, pointColor.a - 21));
      trickColor.a = uint8_t(std::max(0, trickColor.a - 21));
      // About twelve frames from scale 1 and twice that from scale 2. The scale ends the state,
      // not the alpha, and no points are paid.
      pointScale -= 1.0f / 12.0f;
      if (pointScale <= 0.0f) {
        state = cNone;
        ResetCombo();
      }
      break;
    default: break;
  }

  // The states above still advance and a finished combo is still paid; only the drawing and the
  // tally sounds stop. Reset clears the flag.
  if (fadeOut) {
    g->SetUISoundVolume(playerID, cTally1, 0.0f);
    g->SetUISoundVolume(playerID, cTally2, 0.0f);
    return;
  }
  if (state == cDoingTrick || state == cPointTally) {
    // The second tally sound comes in with the points: silent at 0, a quarter of full volume at
    // 1000 and full from 4000.
    const float pitch = std::min(float(comboPoints) / 4000.0f, 1.0f);
    g->SetUISoundPitchBend(playerID, cTally1, pitch);
    g->SetUISoundVolume(playerID, cTally1, 1.0f);
    g->SetUISoundPitchBend(playerID, cTally2, pitch);
    g->SetUISoundVolume(playerID, cTally2, pitch);
  } else {
    g->SetUISoundVolume(playerID, cTally1, 0.0f);
    g->SetUISoundVolume(playerID, cTally2, 0.0f);
  }
  if (displayPoints > 0) {
    dispCurPoints.DrawProc();
    // The points stay where they are while they fade towards the score.
    dispPoints.SetMessage(pointString, pointScale, 0.0f, pointColor, 0);
    dispPoints.DrawProc();
  }
  if (trickColor.a > 0) {
    // Set again each frame because the fade is kept in trickColor. The two older lines run on
    // their own timers, and all three go when this alpha reaches 0.
    dispTrickString[0].SetMessage(trickString, 1.0f, 0.0f, trickColor, 0);
    for (PlayerFEMessage& m : dispTrickString) m.DrawProc();
  }
  if (multiColor.a > 0) {
    // The position is passed on each frame, since the slide moves multiPosX and not the text item.
    dispMulti.SetPosition(multiPosX, multiPosY);
    char text[24];
    std::snprintf(text, sizeof text, "COMBO x%s", multiString);
    dispMulti.SetMessage(text, 0.85f, 0.0f, multiColor, 0);
    dispMulti.DrawProc();
  }
}
