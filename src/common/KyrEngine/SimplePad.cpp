#include "common/KyrEngine/SimplePad.h"

#include <cmath>

#include "platform/gs/Vsync.h"
#include "platform/pad/Pad.h"

namespace KyrEngine {

namespace {

bool Stable(int state) { return state == scePadStateStable || state == scePadStateFindCTP1; }

float Stick(uint8_t b) { return static_cast<float>(b) * 0.007843138f - 1.0f; }

}  // namespace

void SimplePad::Open(int p, int s) {
  port = p;
  slot = s;
  lastPad = 0;
  const bool first = port == 0 && slot == 0;
  if (first) scePadInit(0);
  scePadPortOpen(port, slot, pad_dma_buf);
  int step = 0;
  for (;;) {
    sceGsSyncV(0);
    const int state = scePadGetState(port, slot);
    if (state == scePadStateDiscon) {
      if (!first) return;
      step = 0;
      continue;
    }
    switch (step) {
      case 0:
        if (Stable(state)) {
          int id = scePadInfoMode(port, slot, InfoModeCurExID, 0);
          if (id == 0) id = scePadInfoMode(port, slot, InfoModeCurID, 0);
          if (id == 4) step = 40;
          else if (id == 7) step = 70;
        }
        break;
      case 40:
        if (scePadInfoMode(port, slot, InfoModeCurExID, 0) != 0)
          step = scePadSetMainMode(port, slot, 1, SCE_PAD_MMODE_LOCK) == 1 ? 42 : 41;
        else
          step = 99;
        break;
      case 41:
        if (scePadSetMainMode(port, slot, 1, SCE_PAD_MMODE_LOCK) == 1) step = 42;
        break;
      case 42:
        if (state != scePadStateExecCmd) step = 0;
        break;
      case 70:
        step = scePadInfoPressMode(port, slot) == 1 ? 76 : 99;
        break;
      case 76:
        if (scePadEnterPressMode(port, slot) == 1) step = 77;
        break;
      case 77: {
        const int req = scePadGetReqState(port, slot);
        if (req == scePadReqStateComplete) step = 99;
        else if (req == scePadReqStateFailed) step = 76;
        break;
      }
      default:
        if (Stable(state)) return;
        break;
    }
  }
}

uint32_t SimplePad::Poll() {
  uint32_t buttons = 0;
  if (scePadRead(port, slot, rdata) == 0) {
    la = KyrMath::Vector2(0.0f, 0.0f);
    ra = KyrMath::Vector2(0.0f, 0.0f);
  } else {
    buttons = ~(static_cast<uint32_t>(rdata[2]) << 8 | rdata[3]) & 0xFFFFu;
    ra = KyrMath::Vector2(Stick(rdata[4]), Stick(rdata[5]));
    la = KyrMath::Vector2(Stick(rdata[6]), Stick(rdata[7]));
    for (int i = 0; i < 12; ++i) pressure[i] = static_cast<float>(rdata[8 + i]) / 255.0f;
  }
  padChange = buttons ^ lastPad;
  lastPad = paddata = buttons;
  return padChange;
}

bool SimplePad::Connected() const { return scePadGetState(port, slot) != scePadStateDiscon; }

float SimplePad::AnalogPow2(float x, int n) {
  const float a = std::fabs(x);
  if (a < 0.25f) return 0.0f;
  float v = (a - 0.25f) / 0.75f;
  for (int i = 0; i < n; ++i) v *= v;
  return x < 0.0f ? -v : v;
}

float SimplePad::SquareAnalog(float x) {
  const float a = std::fabs(x);
  float v = a < 0.25f ? 0.0f : (a - 0.25f) / 0.75f;
  v *= v;
  return x < 0.0f ? -v : v;
}

}  // namespace KyrEngine
