// The pad manager: up to eight controllers (two ports, four slots each
// through a multitap), read once a frame into held, tapped and released
// button words, with auto-repeat of the four directions, the left stick
// folded into the D-pad on request, DualShock pads kept in analog and
// pressure mode, connection tracking and timed vibration.
//
// Pad index p: port p / 4, slot p % 4; with one slot per port only pads 0 and
// 4 exist.
#pragma once

#include <cstdint>

// Button word: set = pressed.
typedef uint16_t ButtonState;
enum : ButtonState {
  PAD_L2 = 0x0001, PAD_R2 = 0x0002, PAD_L1 = 0x0004, PAD_R1 = 0x0008,
  PAD_TRIANGLE = 0x0010, PAD_CIRCLE = 0x0020, PAD_CROSS = 0x0040, PAD_SQUARE = 0x0080,
  PAD_SELECT = 0x0100, PAD_L3 = 0x0200, PAD_R3 = 0x0400, PAD_START = 0x0800,
  PAD_UP = 0x1000, PAD_RIGHT = 0x2000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000,
};

// Sticks: x in the low byte, y in the high byte; 128 centre, 0 left or up,
// 255 right or down.
struct JoyStickState {
  uint16_t joyRight;
  uint16_t joyLeft;
};

struct AllButtonState {
  uint16_t state;
  uint16_t tapState;
  uint16_t releaseState;
};

struct FeedbackState {
  uint8_t Button;
  uint8_t Lock;
  uint8_t Motor0;
  uint8_t Motor1;
  uint8_t Send;
};

struct PressureState {
  uint8_t right, left, up, down, triangle, circle, x, square, L1, R1, L2, R2;
};

// The receive buffer of one pad (32 bytes, as the controller library fills it).
struct Controller {
  uint8_t status;
  uint8_t id;            // high nibble: 4 digital, 7 analog
  uint16_t buttonState;  // active low
};

struct DualShockController {
  uint8_t status;
  uint8_t id;
  uint16_t buttonState;
  JoyStickState joy;
  PressureState pressure;
  uint8_t reserved[12];
};
static_assert(sizeof(DualShockController) == 32, "controller buffer is 32 bytes");

struct ControllerPort {
  DualShockController controller[4];
};

constexpr int kMaxPads = 8;

class PadMgr {
 public:
  void Start(int slotsPerPort);
  void Stop() {}
  void Reset();
  void Process();

  ButtonState GetPadState(int pad) const { return _padState[pad]; }
  ButtonState GetPadTapState(int pad) const { return _padTapState[pad]; }
  ButtonState GetPadReleaseState(int pad) const { return _padReleaseState[pad]; }
  ButtonState GetAllPadsTapState() const { return _allPadState.tapState; }
  const JoyStickState& GetJoyState(int pad) const { return _joyState[pad]; }
  const JoyStickState& GetRawJoyState(int pad) const { return _rawJoyState[pad]; }
  int GetStartPressedPad() const { return _startPressedPad; }
  void SetPadRepeatFlag(int on) { _padRepeatOnFlag = on; }
  void SetPadRepeatDelayRate(int delay, int rate) {
    _padRepeatDelay = delay;
    _padRepeatRate = rate;
  }
  void SetCombineJoyLeftAndDPad(int on) { _combineJoyLeftAndDPad = on; }
  int GetCombineJoyLeftAndDPad() const { return _combineJoyLeftAndDPad; }
  int IsPadConneted(int pad) const { return _padAttachedFlag[pad]; }
  void SetPadConnected(int pad, int flag) { _padAttachedFlag[pad] = flag; }
  int IsNetController(int pad) const { return _padNetControllerFlag[pad]; }
  void SetNetController(int pad, int flag) { _padNetControllerFlag[pad] = flag; }
  void FocusPad(int pad) { _activePad = pad; }
  void FocusLastPad() { _activePad = _lastPad; }
  int LastFocusedPad() const { return _lastPad; }
  int CanShock(int pad) const { return _padCanShockFlag[pad]; }
  int ShockEnabled(int pad) const { return _padShockFlag[pad]; }
  void EnableShock(int pad, int flag) { _padShockFlag[pad] = flag; }

  ButtonState GetFocusedPadTap();
  ButtonState GetFocusedPadState();
  ButtonState GetFocusedPadRelease();

  ButtonState PollPad(int pad, JoyStickState* joy, bool combine);
  void GetPadPressureState(int pad, PressureState* out);
  int GetPadPressureState(int pad, int index);

  void Feedback(int pad, int frames, bool force, int level);
  void ResetFeedback() {}
  bool TestFeedbackType(int pad, bool align);
  bool TestPadConnection(int pad);
  bool ConnectionChanged(int pad);
  bool ConnectionChanged();
  bool IsMultiTapConnected(int port);

  void ProcessRead(ButtonState* states, JoyStickState* joys);
  void ProcessSet(const ButtonState* states, const JoyStickState* joys);

  int _activePad;
  int _lastPad;
  int _startPressedPad;
  int _padRepeatOnFlag;
  int _padRepeatDelay;
  int _padRepeatRate;
  int32_t _padRepeatCount[kMaxPads][4];
  uint16_t _padState[kMaxPads];
  uint16_t _padLastState[kMaxPads];
  uint16_t _padTapState[kMaxPads];
  uint16_t _padReleaseState[kMaxPads];
  AllButtonState _allPadState;
  JoyStickState _joyState[kMaxPads];
  JoyStickState _rawJoyState[kMaxPads];
  ControllerPort _port[2];
  int32_t _padAttachedFlag[kMaxPads];
  int32_t _padNetControllerFlag[kMaxPads];
  int32_t _padCanShockFlag[kMaxPads];
  int32_t _padShockFlag[kMaxPads];
  int32_t _padCanPressModeFlag[kMaxPads];
  int32_t _padPressModeChangeFlag[kMaxPads];
  int32_t _padAnalogModeChangeFlag[kMaxPads];
  FeedbackState _padFeedback[kMaxPads];
  DualShockController* _controllers[kMaxPads];
  int32_t _feedbackMaster;
  int32_t _padFeedbackTimer[kMaxPads];
  int32_t _padChangeIndex;
  int32_t _changedCnt;
  int32_t _combineJoyLeftAndDPad;
  int32_t _slotsPerPort;

  // The stick scaling: dead zone 80..176 reads 128, outside it stretched.
  static int ScaleAnalog(int v);

  ButtonState ReadJoySticks(const DualShockController* controller, JoyStickState* joy, JoyStickState* raw,
                            ButtonState buttons, bool combine);
  void ResetPadPresent();
  void ResetAnalogMode(int pad);
  void ResetPressMode(int pad);
  void ProcessFeedback();
  ButtonState Focused(const uint16_t* bits);
};

// The repeated directions, in order: Up, Down, Left, Right.
extern const ButtonState g_repeatButtonMasks[4];

extern PadMgr gPadMgr;
