/*
 * Turns pad samples into craft commands in two passes: Process reads the input and runs the chord
 * vote and the flick machine, then ControlCraft maps leftJoyFlickID to a trick state and its
 * forces. Process has to run first, since ControlCraft works from what it stored. Control also
 * flows back: ControlCraft cancels the flick when a sub-dive times out or a flip or roll meets
 * water, and the trick state follows on its next call.
 */
#include "game/race/CraftController.h"

#include <cmath>

#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/Replay.h"

namespace HyGame {

// Each windup lies opposite its flick: cFlickRight (1) winds up at cTG_Left, cFlickUp (3) at
// cTG_Down. The order must match FlickID, which is the index.
const int CraftController::cWindupFlickTGC[9] = {
    -1, cTG_Left, cTG_LeftDown, cTG_Down, cTG_RightDown, cTG_Right, cTG_RightUp, cTG_Up, cTG_LeftUp,
};

// The outer two cells are the neighbours of the flick's direction. Only the middle one starts a
// flick, but any of the three keeps it going.
const int CraftController::cThrowFlickTGC[9][3] = {
    {-1, -1, -1},
    {cTG_RightDown, cTG_Right, cTG_RightUp},
    {cTG_Right, cTG_RightUp, cTG_Up},
    {cTG_RightUp, cTG_Up, cTG_LeftUp},
    {cTG_Up, cTG_LeftUp, cTG_Left},
    {cTG_LeftUp, cTG_Left, cTG_LeftDown},
    {cTG_Left, cTG_LeftDown, cTG_Down},
    {cTG_LeftDown, cTG_Down, cTG_RightDown},
    {cTG_Down, cTG_RightDown, cTG_Right},
};

namespace {

// A stick axis byte (0..255, about 128 at rest) as -1..+1.
float Axis(uint8_t a) { return a * (2.0f / 255.0f) - 1.0f; }

float FrameTime(const KyrGame::ZGameTimeManager* clock) { return clock ? clock->GetGameFrameTime() : 0.0f; }
float GameTime(const KyrGame::ZGameTimeManager* clock) { return clock ? clock->GetGameEllapsedTime() : 0.0f; }

bool InWater(const OndelEngine::WaterCraft* craft) {
  const OndelEngine::CraftStateRelativeToWater s = craft->GetCraftVsWater();
  return s == OndelEngine::cWS_FullySubmerged || s == OndelEngine::cWS_PartiallySubmerged;
}

}  // namespace

CraftController::CraftController(KyrGame::ZGameTimeManager* clock, PadMgr* pads, int pad)
    : streamingMode(cModePad), gameTimeMan(clock), padMgr(pads), padIndex(pad) {
  Reset(cModePad);
}

void CraftController::Reset(StreamingMode mode) {
  streamingMode = mode;
  // The vote spans about the same time at either rate: 2 samples at 30 frames a second and 4 at 60
  // are both about 67 ms. Without a clock it is 4.
  nRawTrickSamples = gameTimeMan && gameTimeMan->GetNominalFPS() < 31 ? 2 : 4;
  for (int32_t& s : rawTrickIndex) s = 0;
  // With the button masks at zero, a button held through a reset counts as newly pressed in the
  // next Process.
  buttonState = prevButtonState = 0;
  leftJoyTGC = cTG_Center;
  throttle = steeringAmount = riderShiftX = 0.0f;
  isBoosting = false;
  trickIndex = 0;
  tentativeLeftJoyFlickID = leftJoyFlickID = cFlickNone;
  craftTrickState = cTrickID_None;
  trickTriggerTime = trickEllapsedTime = 0.0f;
  leftJoyFlickState = cFS_Neutral;
  leftJoyFlickStateTime = 0.0f;
}

void CraftController::Process(Replay* replay) {
  // 1. This frame's sample.
  switch (streamingMode) {
    case cModePad:
      if (padMgr && padIndex >= 0 && padIndex < kMaxPads) {
        padData.state = padMgr->GetPadState(padIndex);
        const JoyStickState& joy = padMgr->GetRawJoyState(padIndex);
        // The low byte is x and the high byte y: 0x80FF unpacks to x 255, y 128.
        padData.rawJoyState.joyRight = {uint8_t(joy.joyRight & 0xFF), uint8_t(joy.joyRight >> 8)};
        padData.rawJoyState.joyLeft = {uint8_t(joy.joyLeft & 0xFF), uint8_t(joy.joyLeft >> 8)};
      }
      if (replay) replay->StorePadData(padData);
      break;
    case cModeReplay:
      if (replay) replay->GetPadData(&padData);
      break;
    case cModeNetwork:
      break;  // nothing feeds a networked controller: the last sample stays
  }

  // 2. Buttons and sticks.
  const ButtonState state = padData.state;
  buttonTap = state & ~buttonState;
  buttonRelease = buttonState & ~state;
  buttonChange = state ^ buttonState;
  prevButtonState = buttonState;
  buttonState = state;
  leftJoyRaw = KyrMath::Vector2(Axis(padData.rawJoyState.joyLeft.x), Axis(padData.rawJoyState.joyLeft.y));
  rightJoyRaw = KyrMath::Vector2(Axis(padData.rawJoyState.joyRight.x), Axis(padData.rawJoyState.joyRight.y));

  // 3. Polar form of the previous frame's combined stick. A stick at the
  // very centre has no direction: it points along +x.
  leftJoyPolarRadius = std::sqrt(leftJoyCombined.x * leftJoyCombined.x + leftJoyCombined.y * leftJoyCombined.y);
  if (leftJoyPolarRadius > 0.0f)
    leftJoyPolarTheta = KyrMath::Vector2(leftJoyCombined.x / leftJoyPolarRadius, leftJoyCombined.y / leftJoyPolarRadius);
  else
    leftJoyPolarTheta = KyrMath::Vector2(1.0f, 0.0f);
  // The cell comes from the previous call's leftJoyCombined, which is rebuilt only further down.
  // The flick machine therefore sees the stick one frame late, while steering uses this frame's.
  leftJoyTGC = CalculateJoyTrickGridCoordinate(leftJoyPolarRadius, leftJoyPolarTheta);

  // 4. What the craft and the rider are asked.
  const ButtonState b = buttonState;
  throttle = (b & (kCross | kSquare)) ? 1.0f : 0.0f;
  isBoosting = (b & kSquare) != 0;
  leftJoyCombined = leftJoyRaw;
  // The D-pad replaces an axis with full deflection, and left wins if both sides are pressed. As
  // the result also feeds the grid cell, flicks can be thrown on the D-pad too.
  if (b & kLeft)
    leftJoyCombined.x = -1.0f;
  else if (b & kRight)
    leftJoyCombined.x = 1.0f;
  if (b & kUp)
    leftJoyCombined.y = -1.0f;
  else if (b & kDown)
    leftJoyCombined.y = 1.0f;
  steeringAmount = leftJoyCombined.x;
  riderShiftX = leftJoyCombined.y;
  ProcessTrickChords();
  ProcessLeftJoyFlickState();
}

void CraftController::ProcessTrickChords() {
  const int32_t chord = (buttonState & 0xF) | ((buttonState & kSquare) ? 16 : 0);
  // Shifts from the oldest end, so no sample is overwritten before it is copied.
  for (int i = 3; i > 0; --i) rawTrickIndex[i] = rawTrickIndex[i - 1];
  rawTrickIndex[0] = chord;
  const int n = nRawTrickSamples;
  int count = 1;
  for (int i = 1; i < n; ++i)
    if (rawTrickIndex[i] == chord) ++count;
  // The newest chord needs a strict majority: 3 of 4 samples, or 2 of 2. Otherwise the old
  // trickIndex stands, so buttons pressed a frame apart do not pick a wrong trick on the way.
  if (count > n / 2) trickIndex = chord;
}

CraftController::TrickGridCellID CraftController::CalculateJoyTrickGridCoordinate(float radius,
                                                                                  const KyrMath::Vector2& theta) {
  // theta is a unit vector, so x alone is the cosine of the angle and the sign of y picks the
  // upper or lower half. The four main directions are about 75 degrees wide and the diagonals only
  // 15, which makes a diagonal hard to hit by accident.
  if (radius < cJoyTrickGridCenterRadius) return cTG_Center;
  const float x = theta.x;
  const bool up = theta.y < 0.0f;
  if (x > 0.793353f) return cTG_Right;                      // cos 37.5 degrees
  if (x > 0.608761f) return up ? cTG_RightUp : cTG_RightDown;  // cos 52.5 degrees
  if (x > -0.608791f) return up ? cTG_Up : cTG_Down;
  if (x > -0.793466f) return up ? cTG_LeftUp : cTG_LeftDown;
  return cTG_Left;
}

CraftController::FlickID CraftController::FindFlickIDfromWindupTGC(int tgc) {
  for (int f = cFlickRight; f <= cFlickRightDown; ++f)
    if (cWindupFlickTGC[f] == tgc) return FlickID(f);
  return cFlickNone;
}

void CraftController::SetLeftJoyFlickState(FlickState s) {
  leftJoyFlickState = s;
  leftJoyFlickStateTime = 0.0f;
}

// Clears the ID at once instead of waiting for the neutral state's next pass. The stick must
// return to the centre before another flick can start.
void CraftController::CancelLeftJoyFlick() {
  leftJoyFlickID = cFlickNone;
  SetLeftJoyFlickState(cFS_Neutral);
}

void CraftController::ProcessLeftJoyFlickState() {
  leftJoyFlickStateTime += FrameTime(gameTimeMan);
  const int t = leftJoyTGC;
  switch (leftJoyFlickState) {
    case cFS_Neutral:
      // Leaving the flick state keeps leftJoyFlickID until this runs on the next Process, so the
      // trick is asked for one frame longer.
      leftJoyFlickID = cFlickNone;
      if (t == cTG_Center) SetLeftJoyFlickState(cFS_Centered);
      break;
    case cFS_Centered:
      // The time was advanced above and the minimum is 0, so with a running clock the wait ends on
      // the first call after centring, even if the stick has already moved.
      if (leftJoyFlickStateTime > cFlickCenterMinWaitTime)
        SetLeftJoyFlickState(cFS_WaitingForWindup);
      else if (t != cTG_Center)
        SetLeftJoyFlickState(cFS_Neutral);
      break;
    case cFS_WaitingForWindup:
      if (t == cTG_Center) break;
      tentativeLeftJoyFlickID = FindFlickIDfromWindupTGC(t);
      SetLeftJoyFlickState(cFS_Windup);
      break;
    case cFS_Windup:
      // A flick right goes cTG_Left, cTG_Center, cTG_Right: the stick may stay in the windup cell
      // or the centre for up to 0.28 seconds before the middle throw cell completes it. Any other
      // cell, even a neighbour of the throw direction, drops the attempt, so sweeping slowly round
      // the rim throws nothing.
      if (t == cTG_Center || t == cWindupFlickTGC[tentativeLeftJoyFlickID]) {
        if (leftJoyFlickStateTime > cFlickOverMaxTime) SetLeftJoyFlickState(cFS_Neutral);
      } else if (t == cThrowFlickTGC[tentativeLeftJoyFlickID][1]) {
        leftJoyFlickID = tentativeLeftJoyFlickID;
        SetLeftJoyFlickState(cFS_Flick);
      } else {
        SetLeftJoyFlickState(cFS_Neutral);
      }
      break;
    case cFS_Flick: {
      const int* cells = cThrowFlickTGC[leftJoyFlickID];
      if (t != cells[0] && t != cells[1] && t != cells[2]) SetLeftJoyFlickState(cFS_Neutral);
      break;
    }
  }
}

void CraftController::SetTrickState(CraftTrickState s) {
  craftTrickState = s;
  trickTriggerTime = GameTime(gameTimeMan);
  trickEllapsedTime = 0.0f;
}

void CraftController::ControlCraft(OndelEngine::WaterCraft* craft, CraftControlMode mode) {
  if (!craft) return;
  // 1. The trick the stick asks for.
  CraftTrickState want = cTrickID_None;
  switch (leftJoyFlickID) {
    // The diagonal flicks reach the default and ask for no trick.
    case cFlickUp: want = craft->CanSubDive() ? cTrickID_SubDive : cTrickID_ForwardFlip; break;
    case cFlickRight: want = cTrickID_RollRight; break;
    case cFlickLeft: want = cTrickID_RollLeft; break;
    case cFlickDown: want = cTrickID_BackFlip; break;
    default: break;
  }
  // 2. A new flip or roll only in the air.
  if (want != craftTrickState && want >= cTrickID_ForwardFlip && want <= cTrickID_RollLeft &&
      !craft->CanInitiateAirTrick())
    want = cTrickID_None;
  // 3. What follows a trick the stick no longer asks for.
  if (want == cTrickID_None && craftTrickState != cTrickID_None) {
    // Recovery outranks lift-off and renews itself on each call until IsCatSafe is true.
    if (!craft->IsCatSafe()) {
      want = cTrickID_Recovery;
    } else if (craftTrickState == cTrickID_SubDive) {
      // A sub-dive hands over to lift-off even when it was cancelled by its timeout. Lift-off then
      // lasts while the craft is in water below cLiftOff_NoForceZ, for about 2 seconds at most.
      want = cTrickID_LiftOff;
    } else if (craftTrickState == cTrickID_LiftOff && craft->HKP_FoundWater() &&
               craft->Get_HKP_WaterRelativeZ() < OndelEngine::cLiftOff_NoForceZ && trickEllapsedTime < 2.0f) {
      want = cTrickID_LiftOff;
    }
  }
  // 4. The state and its times.
  if (want != craftTrickState)
    SetTrickState(want);
  else
    trickEllapsedTime += FrameTime(gameTimeMan);
  // 5. Throttle, steering and shift.
  if (mode == cCCM_PostRace)
    craft->SetControllerData(0.0f, 0.0f, 0.0f);
  else
    craft->SetControllerData(throttle, steeringAmount, riderShiftX);
  // 6. The craft's trick forces.
  bool catsFeet = false, righting = false;
  // All five values are sent on every call, so whatever the current state leaves at its default is
  // switched off and no force outlives its trick.
  float subDive = 0.0f, flip = 0.0f, roll = 0.0f;
  switch (craftTrickState) {
    case cTrickID_None: catsFeet = true; break;
    case cTrickID_SubDive:
      subDive = 1.0f;
      catsFeet = true;
      if (trickEllapsedTime > cTimeoutSubDive) CancelLeftJoyFlick();
      break;
    // Water cancels the flick for these four states further down, but craftTrickState changes only
    // on the next call, so the force is still sent this time.
    case cTrickID_ForwardFlip: flip = 1.0f; break;
    case cTrickID_BackFlip: flip = -1.0f; break;
    case cTrickID_RollRight: roll = 1.0f; break;
    case cTrickID_RollLeft: roll = -1.0f; break;
    // Out of the water, recovery applies nothing: no righting, no cat's feet and no trick force.
    case cTrickID_Recovery: righting = InWater(craft); break;
    case cTrickID_LiftOff:
      subDive = -1.0f;
      catsFeet = true;
      break;
  }
  // 7. A flip or roll ends in the water.
  if (craftTrickState >= cTrickID_ForwardFlip && craftTrickState <= cTrickID_RollLeft && InWater(craft))
    CancelLeftJoyFlick();
  // 8. In this order.
  craft->SetCatsFeetState(catsFeet);
  craft->SetSubDivingState(subDive);
  craft->SetFlipTrickState(flip);
  craft->SetRollTrickState(roll);
  craft->SetRightingState(righting);
}

}  // namespace HyGame
