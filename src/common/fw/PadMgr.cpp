#include "common/fw/PadMgr.h"

#include <cstring>

#include "platform/gs/Vsync.h"
#include "platform/pad/Pad.h"

PadMgr gPadMgr;

const ButtonState g_repeatButtonMasks[4] = {PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT};

namespace {

// The controller library's DMA buffers, one per slot.
alignas(64) uint8_t g_padDmaBuffer[2][4][256];

int PortOf(int pad) { return pad / 4; }
int SlotOf(int pad) { return pad % 4; }

// The active-low button bytes as a button word.
ButtonState Buttons(const DualShockController* c) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(c);
  return static_cast<ButtonState>(~((b[2] << 8) | b[3]) & 0xFFFF);
}

uint16_t Stick(uint8_t x, uint8_t y) { return static_cast<uint16_t>(x | (y << 8)); }

constexpr uint16_t kCentred = 0x8080;

}  // namespace

int PadMgr::ScaleAnalog(int v) {
  if (v >= 80 && v <= 176) return 128;
  if (v < 129) return v * 128 / 80;
  return (v - 176) * 128 / 80 + 128;
}

void PadMgr::Start(int slotsPerPort) {
  scePadInit(0);
  if (slotsPerPort < 1) slotsPerPort = 1;
  if (slotsPerPort > 4) slotsPerPort = 4;
  _slotsPerPort = slotsPerPort;
  _activePad = -1;
  _lastPad = 0;
  _startPressedPad = -1;
  _padRepeatOnFlag = 1;
  _padRepeatDelay = 2;
  _padRepeatRate = 6;
  _combineJoyLeftAndDPad = 1;
  std::memset(_padRepeatCount, 0, sizeof _padRepeatCount);
  std::memset(_padState, 0, sizeof _padState);
  std::memset(_padLastState, 0, sizeof _padLastState);
  std::memset(_padTapState, 0, sizeof _padTapState);
  std::memset(_padReleaseState, 0, sizeof _padReleaseState);
  std::memset(&_allPadState, 0, sizeof _allPadState);
  for (int p = 0; p < kMaxPads; ++p) _joyState[p] = _rawJoyState[p] = JoyStickState{kCentred, kCentred};
  std::memset(_port, 0, sizeof _port);
  std::memset(_padFeedback, 0, sizeof _padFeedback);
  std::memset(_padFeedbackTimer, 0, sizeof _padFeedbackTimer);
  _feedbackMaster = 0;
  _padChangeIndex = 0;
  _changedCnt = 0;
  for (int p = 0; p < kMaxPads; ++p) {
    _controllers[p] = nullptr;
    _padAttachedFlag[p] = 0;
    _padNetControllerFlag[p] = 0;
    _padCanShockFlag[p] = 0;
    _padShockFlag[p] = 1;
    _padCanPressModeFlag[p] = 0;
    _padPressModeChangeFlag[p] = 0;
    _padAnalogModeChangeFlag[p] = 0;
  }
  for (int p = 0; p < kMaxPads; ++p)
    if (SlotOf(p) < _slotsPerPort) scePadPortOpen(PortOf(p), SlotOf(p), g_padDmaBuffer[PortOf(p)][SlotOf(p)]);
  for (int i = 0; i < 10; ++i) sceGsSyncV(0);
  Reset();
}

void PadMgr::Reset() {
  static const unsigned char kAlign[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int p = 0; p < kMaxPads; ++p)
    _controllers[p] = SlotOf(p) < _slotsPerPort ? &_port[PortOf(p)].controller[SlotOf(p)] : nullptr;
  for (int p = 0; p < kMaxPads; ++p) {
    _padCanShockFlag[p] = TestFeedbackType(p, false);
    if (_padCanShockFlag[p] && _controllers[p]) scePadSetActAlign(PortOf(p), SlotOf(p), kAlign);
    _padFeedbackTimer[p] = 0;
    _padPressModeChangeFlag[p] = 0;
    _padAnalogModeChangeFlag[p] = 0;
  }
  _feedbackMaster = 0;
  ResetPadPresent();
}

void PadMgr::ResetPadPresent() {
  for (int p = 0; p < kMaxPads; ++p) {
    if (!_controllers[p])
      _padAttachedFlag[p] = 0;
    else
      _padAttachedFlag[p] =
          _padNetControllerFlag[p] || scePadGetState(PortOf(p), SlotOf(p)) != scePadStateDiscon;
  }
}

void PadMgr::ResetAnalogMode(int pad) {
  if (scePadInfoMode(PortOf(pad), SlotOf(pad), InfoModeIdTable, -1) > 0 &&
      scePadSetMainMode(PortOf(pad), SlotOf(pad), 1, SCE_PAD_MMODE_LOCK) == 1)
    _padAnalogModeChangeFlag[pad] = 1;
}

void PadMgr::ResetPressMode(int pad) {
  if (scePadInfoPressMode(PortOf(pad), SlotOf(pad)) == 1 && scePadEnterPressMode(PortOf(pad), SlotOf(pad)) == 1) {
    _padCanPressModeFlag[pad] = 1;
    _padPressModeChangeFlag[pad] = 1;
  } else {
    _padCanPressModeFlag[pad] = 0;
  }
}

ButtonState PadMgr::ReadJoySticks(const DualShockController* c, JoyStickState* joy, JoyStickState* raw,
                                  ButtonState buttons, bool combine) {
  ButtonState result = buttons;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(c);
  uint8_t rx = 128, ry = 128, lx = 128, ly = 128;
  if ((c->id >> 4) == 7) {
    raw->joyRight = Stick(b[4], b[5]);
    raw->joyLeft = Stick(b[6], b[7]);
    rx = static_cast<uint8_t>(ScaleAnalog(b[4]));
    ry = static_cast<uint8_t>(ScaleAnalog(b[5]));
    lx = static_cast<uint8_t>(ScaleAnalog(b[6]));
    ly = static_cast<uint8_t>(ScaleAnalog(b[7]));
    if (combine) {
      if (b[7] < 80) result |= PAD_UP;
      if (b[7] >= 177) result |= PAD_DOWN;
      if (b[6] < 80) result |= PAD_LEFT;
      if (b[6] > 176) result |= PAD_RIGHT;
    }
  } else {
    raw->joyRight = raw->joyLeft = kCentred;
  }
  if (combine) {
    // The direction buttons themselves (not the stick's) override the stick.
    if (buttons & PAD_LEFT)
      lx = 0;
    else if (buttons & PAD_RIGHT)
      lx = 255;
    if (buttons & PAD_UP)
      ly = 0;
    else if (buttons & PAD_DOWN)
      ly = 255;
  }
  joy->joyRight = Stick(rx, ry);
  joy->joyLeft = Stick(lx, ly);
  return result;
}

void PadMgr::ProcessRead(ButtonState* states, JoyStickState* joys) {
  // Keep pads in analog and pressure mode; forget the modes of absent pads.
  for (int p = 0; p < kMaxPads; ++p) {
    DualShockController* c = _controllers[p];
    if (!c) continue;
    if (c->id != 0) {
      if ((c->id >> 4) == 4 && !_padAnalogModeChangeFlag[p]) ResetAnalogMode(p);
      if (!_padPressModeChangeFlag[p]) ResetPressMode(p);
    } else {
      c->joy.joyRight = c->joy.joyLeft = kCentred;
      c->buttonState = 0xFFFF;
      _padAnalogModeChangeFlag[p] = 0;
      _padPressModeChangeFlag[p] = 0;
    }
  }
  for (int p = 0; p < kMaxPads; ++p)
    if (_controllers[p]) scePadRead(PortOf(p), SlotOf(p), reinterpret_cast<unsigned char*>(_controllers[p]));
  for (int p = 0; p < kMaxPads; ++p) {
    DualShockController* c = _controllers[p];
    states[p] = 0;
    joys[p] = _joyState[p];
    if (c && c->id != 0)
      states[p] = ReadJoySticks(c, &joys[p], &_rawJoyState[p], Buttons(c), _combineJoyLeftAndDPad != 0);
  }
}

void PadMgr::ProcessSet(const ButtonState* states, const JoyStickState* joys) {
  _startPressedPad = -1;
  std::memset(&_allPadState, 0, sizeof _allPadState);
  for (int p = 0; p < kMaxPads; ++p) {
    ButtonState previous = _padState[p];
    ButtonState now = states[p];
    _joyState[p] = joys[p];
    _padLastState[p] = previous;
    _padState[p] = now;
    _padTapState[p] = now & ~previous;
    _padReleaseState[p] = previous & ~now;
    _allPadState.state |= now;
    _allPadState.tapState |= _padTapState[p];
    _allPadState.releaseState |= _padReleaseState[p];
    if ((_padTapState[p] & PAD_START) && _startPressedPad == -1) _startPressedPad = p;
    if (!_padRepeatOnFlag) continue;
    for (int d = 0; d < 4; ++d) {
      ButtonState mask = g_repeatButtonMasks[d];
      if (!(now & mask)) continue;
      if (_padTapState[p] & mask) {
        _padRepeatCount[p][d] = _padRepeatDelay;
      } else if (_padRepeatCount[p][d]-- <= 0) {
        _padTapState[p] |= mask;
        _padReleaseState[p] |= mask;
        _allPadState.tapState |= mask;
        _allPadState.releaseState |= mask;
        _padRepeatCount[p][d] = _padRepeatRate;
      }
    }
  }
  ProcessFeedback();
}

void PadMgr::Process() {
  ButtonState states[kMaxPads];
  JoyStickState joys[kMaxPads];
  ProcessRead(states, joys);
  ProcessSet(states, joys);
}

ButtonState PadMgr::Focused(const uint16_t* bits) {
  if (_activePad != -1) {
    _lastPad = _activePad;
    return _padAttachedFlag[_activePad] ? bits[_activePad] : 0;
  }
  for (int p = 0; p < kMaxPads; ++p) {
    if (_padAttachedFlag[p] && bits[p]) {
      _lastPad = p;
      return bits[p];
    }
  }
  return 0;
}

ButtonState PadMgr::GetFocusedPadTap() { return Focused(_padTapState); }
ButtonState PadMgr::GetFocusedPadState() { return Focused(_padState); }
ButtonState PadMgr::GetFocusedPadRelease() { return Focused(_padReleaseState); }

ButtonState PadMgr::PollPad(int pad, JoyStickState* joy, bool combine) {
  DualShockController* c = _controllers[pad];
  if (!c) return 0;
  ButtonState buttons = Buttons(c);
  if (!joy) return buttons;
  JoyStickState raw;
  return ReadJoySticks(c, joy, &raw, buttons, combine);
}

void PadMgr::GetPadPressureState(int pad, PressureState* out) {
  if (_controllers[pad] && out) *out = _controllers[pad]->pressure;
}

int PadMgr::GetPadPressureState(int pad, int index) {
  if (!_controllers[pad] || index < 0 || index >= 12) return 0;
  return reinterpret_cast<const uint8_t*>(&_controllers[pad]->pressure)[index];
}

bool PadMgr::TestFeedbackType(int pad, bool align) {
  static const unsigned char kAlign[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  if (!_controllers[pad]) return false;
  int state = scePadStateDiscon;
  for (int i = 0; i < 99999; ++i) {
    state = scePadGetState(PortOf(pad), SlotOf(pad));
    if (state == scePadStateStable || state == scePadStateDiscon || state == scePadStateFindCTP1) break;
  }
  if (state != scePadStateStable) return false;
  bool can = scePadInfoAct(PortOf(pad), SlotOf(pad), -1, 0) >= 1;
  if (can && align) scePadSetActAlign(PortOf(pad), SlotOf(pad), kAlign);
  return can;
}

void PadMgr::Feedback(int pad, int frames, bool force, int level) {
  if (!_padCanShockFlag[pad]) return;
  if (!_padShockFlag[pad] && !force) return;
  if (!_controllers[pad]) return;
  if (_padFeedbackTimer[pad] != 0) return;
  // A vibration of no length would never be switched off.
  if (frames <= 0) return;
  _padFeedback[pad].Motor0 = 1;
  _padFeedback[pad].Motor1 = static_cast<uint8_t>(level);
  unsigned char data[6] = {_padFeedback[pad].Motor0, _padFeedback[pad].Motor1, 0, 0, 0, 0};
  _padFeedback[pad].Send = static_cast<uint8_t>(scePadSetActDirect(PortOf(pad), SlotOf(pad), data));
  _padFeedbackTimer[pad] = frames;
  _feedbackMaster = frames;
}

void PadMgr::ProcessFeedback() {
  if (_feedbackMaster == 0) return;
  _feedbackMaster = 0;
  int32_t remaining = 0;
  for (int p = 0; p < kMaxPads; ++p) {
    if (!_controllers[p] || _padFeedbackTimer[p] == 0) continue;
    if (--_padFeedbackTimer[p] == 0) {
      _padFeedback[p].Motor0 = 0;
      _padFeedback[p].Motor1 = 0;
      unsigned char data[6] = {0, 0, 0, 0, 0, 0};
      _padFeedback[p].Send = static_cast<uint8_t>(scePadSetActDirect(PortOf(p), SlotOf(p), data));
      if (!_padFeedback[p].Send) _padFeedbackTimer[p] = 10;
    }
    remaining += _padFeedbackTimer[p];
  }
  _feedbackMaster = remaining;
}

bool PadMgr::TestPadConnection(int pad) {
  if (!_controllers[pad]) return false;
  if (_padNetControllerFlag[pad]) return true;
  return scePadGetState(PortOf(pad), SlotOf(pad)) != scePadStateDiscon;
}

bool PadMgr::ConnectionChanged(int pad) {
  if (!_controllers[pad]) return false;
  if ((_padAttachedFlag[pad] != 0) == TestPadConnection(pad)) {
    _changedCnt = 0;
    return false;
  }
  return true;
}

bool PadMgr::ConnectionChanged() {
  int pad = _padChangeIndex % kMaxPads;
  _padChangeIndex = (pad + 1) % kMaxPads;  // kept small: only its value modulo 8 matters
  if ((_padAttachedFlag[pad] != 0) == TestPadConnection(pad)) return false;
  if (!ConnectionChanged(pad)) return false;
  if (_changedCnt++ >= 1) {
    _changedCnt = 0;
    return true;
  }
  return false;
}

bool PadMgr::IsMultiTapConnected(int port) { return _slotsPerPort == 4 && scePadGetSlotMax(port) >= 2; }
