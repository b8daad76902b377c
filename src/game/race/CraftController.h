// The craft controller: one human player's pad turned, each frame, into what
// the watercraft and the rider need: throttle, steering, rider shift, the
// boost request, the debounced shoulder-button chord that picks rider tricks
// (trickIndex) and the craft tricks thrown with the left stick (flips, rolls,
// sub-dive, lift-off, recovery).
//
// Who calls it: HumanPlayer owns one (allocated by AssignController), calls
// Process and then ControlCraft every frame and hands trickIndex to its
// rider. Input comes from the pad manager, or from a pad recording in replay
// mode; the network mode reads nothing and keeps the last sample.
//
// What it owns: nothing; it refers to the game clock and the pad manager.
// How it fails: it does not; a zero stick has the direction (1, 0), and a
// null craft or recording is passed over.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/fw/PadMgr.h"

namespace KyrGame {
class ZGameTimeManager;
}
namespace OndelEngine {
class WaterCraft;
}

namespace HyGame {

class Replay;

// One pad sample as the recorder keeps it: buttons (1 = pressed) and the raw
// sticks (unsigned bytes, 128 about the centre; x right, y down).
struct PackedPadData {
  struct Stick {
    uint8_t x, y;
  };
  struct RawJoyState {
    Stick joyRight;
    Stick joyLeft;
  };
  ButtonState state;
  RawJoyState rawJoyState;
};

class CraftController {
 public:
  enum StreamingMode { cModePad = 0, cModeReplay = 1, cModeNetwork = 2 };
  enum CraftControlMode { cCCM_PreRace = 0, cCCM_Race = 1, cCCM_PostRace = 2 };
  // Cells of the left stick: centre, and eight directions (up is -y).
  enum TrickGridCellID {
    cTG_Center = 0,
    cTG_Right = 1,
    cTG_Left = 3,
    cTG_Down = 4,
    cTG_RightDown = 5,
    cTG_LeftDown = 7,
    cTG_Up = 12,
    cTG_RightUp = 13,
    cTG_LeftUp = 15,
  };
  enum FlickID {
    cFlickNone = 0,
    cFlickRight = 1,
    cFlickRightUp = 2,
    cFlickUp = 3,
    cFlickLeftUp = 4,
    cFlickLeft = 5,
    cFlickLeftDown = 6,
    cFlickDown = 7,
    cFlickRightDown = 8,
  };
  enum FlickState { cFS_Neutral = 0, cFS_Centered = 1, cFS_WaitingForWindup = 2, cFS_Windup = 3, cFS_Flick = 4 };
  enum CraftTrickState {
    cTrickID_None = 0,
    cTrickID_SubDive = 1,
    cTrickID_ForwardFlip = 2,
    cTrickID_BackFlip = 3,
    cTrickID_RollRight = 4,
    cTrickID_RollLeft = 5,
    cTrickID_Recovery = 6,
    cTrickID_LiftOff = 7,
  };

  // Pad bits.
  static constexpr ButtonState kL2 = 0x1, kR2 = 0x2, kL1 = 0x4, kR1 = 0x8, kTriangle = 0x10, kCircle = 0x20,
                               kCross = 0x40, kSquare = 0x80, kSelect = 0x100, kStart = 0x800, kUp = 0x1000,
                               kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;

  static constexpr float cTimeoutSubDive = 1.5f;            // seconds a sub-dive is held at most
  static constexpr float cJoyTrickGridCenterRadius = 0.75f;  // below it the stick is centred
  static constexpr float cFlickCenterMinWaitTime = 0.0f;     // seconds centred before a windup
  static constexpr float cFlickOverMaxTime = 0.28f;          // seconds from windup to throw

  // The windup cell of each flick (by FlickID; -1 for none) and its three
  // throw cells, the middle one its own direction.
  static const int cWindupFlickTGC[9];
  static const int cThrowFlickTGC[9][3];

  // Stores the three and resets to pad mode.
  CraftController(KyrGame::ZGameTimeManager* clock, PadMgr* pads, int padIndex);

  // Clears the input, the chord samples (4, or 2 below 31 frames a second),
  // the flick machine and the craft trick state.
  void Reset(StreamingMode mode);
  // One frame of input; replay may be null.
  void Process(Replay* replay);
  // Drives the craft from this frame's input (nothing for a null craft).
  void ControlCraft(OndelEngine::WaterCraft* craft, CraftControlMode mode);

  // The cell of a stick given as radius and unit direction.
  static TrickGridCellID CalculateJoyTrickGridCoordinate(float radius, const KyrMath::Vector2& theta);
  // The flick whose windup cell is tgc (None when no flick has it).
  static FlickID FindFlickIDfromWindupTGC(int tgc);

  void ProcessTrickChords();
  void ProcessLeftJoyFlickState();
  void SetLeftJoyFlickState(FlickState s);
  void CancelLeftJoyFlick();
  void SetTrickState(CraftTrickState s);

  // Fields, in order.
  StreamingMode streamingMode;
  KyrGame::ZGameTimeManager* gameTimeMan;
  PadMgr* padMgr;
  int32_t padIndex;  // 0..7
  PackedPadData padData{};
  ButtonState buttonState = 0, prevButtonState = 0;
  ButtonState buttonTap = 0;      // newly pressed
  ButtonState buttonRelease = 0;  // newly released
  ButtonState buttonChange = 0;
  KyrMath::Vector2 leftJoyRaw{0.0f, 0.0f}, rightJoyRaw{0.0f, 0.0f};  // -1..+1, x right, y down
  KyrMath::Vector2 leftJoyCombined{0.0f, 0.0f};                      // the left stick with the D-pad over it
  float leftJoyPolarRadius = 0.0f;
  KyrMath::Vector2 leftJoyPolarTheta{1.0f, 0.0f};  // unit direction
  TrickGridCellID leftJoyTGC = cTG_Center;
  float throttle = 0.0f, steeringAmount = 0.0f, riderShiftX = 0.0f;
  bool isBoosting = false;
  int32_t rawTrickIndex[4] = {};  // chord samples, newest first
  int32_t nRawTrickSamples = 4;
  int32_t trickIndex = 0;  // the debounced chord: L2 1, R2 2, L1 4, R1 8, Square 16
  FlickID tentativeLeftJoyFlickID = cFlickNone, leftJoyFlickID = cFlickNone;
  FlickState leftJoyFlickState = cFS_Neutral;
  float leftJoyFlickStateTime = 0.0f;  // seconds in the state
  CraftTrickState craftTrickState = cTrickID_None;
  float trickTriggerTime = 0.0f;   // the clock's game time when the state began
  float trickEllapsedTime = 0.0f;  // seconds in the state
};

}  // namespace HyGame
