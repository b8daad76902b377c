#include "platform/pad/Pad.h"

#include <cstring>

#include "platform/gs/Vsync.h"
#include "platform/pad/PadSource.h"

namespace Host::Pad {
namespace {

struct Slot {
  bool open = false;
  bool connected = false;  // as last seen from the source
  uint64_t plugFrame = 0;  // searching while the frame count is not past this
  bool analog = false;
  bool locked = false;
  bool pressure = false;
  uint8_t align[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Motors motors;
};

Slot g_slots[kPadPorts][kPadSlots];
std::shared_ptr<Source> g_source;

bool Valid(int port, int slot) { return port >= 0 && port < kPadPorts && slot >= 0 && slot < kPadSlots; }

// Power-up state of a pad that has just been plugged in.
void PowerUp(Slot& s, uint64_t frame) {
  s.plugFrame = frame;
  s.analog = s.locked = s.pressure = false;
  std::memset(s.align, 0xFF, sizeof s.align);
  s.motors = Motors{};
}

// Asks the source and follows plugging and unplugging.
Sample Query(int port, int slot, bool consume) {
  Sample in;
  if (g_source) in = g_source->Get(port * kPadSlots + slot, Vsync::Frame(), consume);
  Slot& s = g_slots[port][slot];
  if (in.connected && !s.connected) PowerUp(s, Vsync::Frame());
  if (!in.connected && s.connected) s.motors = Motors{};
  s.connected = in.connected;
  return in;
}

int StateOf(int port, int slot, const Sample&) {
  const Slot& s = g_slots[port][slot];
  if (!s.open || !s.connected) return scePadStateDiscon;
  return Vsync::Frame() > s.plugFrame ? scePadStateStable : scePadStateFindCTP1;
}

// Stable pad or not; refreshes the connection first.
bool Stable(int port, int slot, Sample* out = nullptr) {
  if (!Valid(port, slot)) return false;
  Sample in = Query(port, slot, false);
  if (out) *out = in;
  return StateOf(port, slot, in) == scePadStateStable;
}

void Nothing(unsigned char* rdata) {
  std::memset(rdata, 0, kPadBufferSize);
  rdata[0] = 0xFF;
  rdata[2] = rdata[3] = 0xFF;
  rdata[4] = rdata[5] = rdata[6] = rdata[7] = 0x80;
}

}  // namespace

void DigitalPressure(Sample* s) {
  static constexpr uint16_t kBits[kPressureCount] = {kRight, kLeft, kUp, kDown, kTriangle, kCircle,
                                                     kCross, kSquare, kL1, kR1, kL2, kR2};
  for (int i = 0; i < kPressureCount; ++i) s->pressure[i] = (s->buttons & kBits[i]) ? 255 : 0;
}

void SetSource(std::shared_ptr<Source> source) { g_source = std::move(source); }
Source* GetSource() { return g_source.get(); }

Motors GetMotors(int pad) {
  if (pad < 0 || pad >= kPads) return {};
  return g_slots[pad / kPadSlots][pad % kPadSlots].motors;
}

}  // namespace Host::Pad

using namespace Host::Pad;

int scePadInit(int) {
  for (auto& port : g_slots)
    for (auto& s : port) s = Slot{};
  return 1;
}

int scePadEnd() {
  for (auto& port : g_slots)
    for (auto& s : port) s.open = false;
  return 1;
}

int scePadPortOpen(int port, int slot, void* dmaBuffer) {
  if (!Valid(port, slot) || !dmaBuffer || g_slots[port][slot].open) return 0;
  Slot& s = g_slots[port][slot];
  s.open = true;
  s.connected = false;  // a pad found now is set up as newly plugged
  Query(port, slot, false);
  return 1;
}

int scePadPortClose(int port, int slot) {
  if (!Valid(port, slot) || !g_slots[port][slot].open) return 0;
  g_slots[port][slot].open = false;
  return 1;
}

int scePadRead(int port, int slot, unsigned char* rdata) {
  if (!rdata) return 0;
  if (!Valid(port, slot)) {
    Nothing(rdata);
    return 0;
  }
  Sample in = Query(port, slot, true);
  const Slot& s = g_slots[port][slot];
  if (StateOf(port, slot, in) != scePadStateStable) {
    Nothing(rdata);
    return 0;
  }
  std::memset(rdata, 0, kPadBufferSize);
  rdata[0] = 0;
  rdata[1] = !s.analog ? 0x41 : s.pressure ? 0x79 : 0x73;
  uint16_t low = static_cast<uint16_t>(~in.buttons);
  rdata[2] = static_cast<unsigned char>(low >> 8);
  rdata[3] = static_cast<unsigned char>(low & 0xFF);
  if (s.analog) {
    rdata[4] = in.rx;
    rdata[5] = in.ry;
    rdata[6] = in.lx;
    rdata[7] = in.ly;
    if (s.pressure) std::memcpy(rdata + 8, in.pressure, kPressureCount);
  } else {
    rdata[4] = rdata[5] = rdata[6] = rdata[7] = 0x80;
  }
  return kPadBufferSize;
}

int scePadGetState(int port, int slot) {
  if (!Valid(port, slot)) return scePadStateDiscon;
  Sample in = Query(port, slot, false);
  return StateOf(port, slot, in);
}

int scePadGetReqState(int, int) { return scePadReqStateComplete; }

int scePadInfoMode(int port, int slot, int term, int offs) {
  if (!Stable(port, slot)) return 0;
  const Slot& s = g_slots[port][slot];
  switch (term) {
    case InfoModeCurID:
    case InfoModeCurExID:
      return s.analog ? 7 : 4;
    case InfoModeCurExOffs:
      return s.analog ? 1 : 0;
    case InfoModeIdTable:
      if (offs == -1) return 2;
      if (offs == 0) return 4;
      if (offs == 1) return 7;
      return 0;
    default:
      return 0;
  }
}

int scePadSetMainMode(int port, int slot, int offs, int lock) {
  if (!Stable(port, slot) || (offs != 0 && offs != 1)) return 0;
  Slot& s = g_slots[port][slot];
  s.analog = offs == 1;
  if (lock == SCE_PAD_MMODE_LOCK) s.locked = true;
  if (lock == SCE_PAD_MMODE_UNLOCK) s.locked = false;
  return 1;
}

int scePadInfoPressMode(int port, int slot) { return Stable(port, slot) ? 1 : 0; }

int scePadEnterPressMode(int port, int slot) {
  if (!Stable(port, slot)) return 0;
  g_slots[port][slot].pressure = true;
  return 1;
}

int scePadExitPressMode(int port, int slot) {
  if (!Stable(port, slot)) return 0;
  g_slots[port][slot].pressure = false;
  return 1;
}

int scePadInfoAct(int port, int slot, int actno, int term) {
  Sample in;
  if (!Stable(port, slot, &in)) return 0;
  if (actno == -1) return in.actuators;
  if (actno < 0 || actno >= in.actuators || actno > 1) return 0;
  switch (term) {
    case InfoActFunc: return 1;                  // vibration
    case InfoActSub: return actno == 0 ? 0 : 1;  // small, large
    case InfoActSize: return actno == 0 ? 0 : 1; // on/off, 8-bit level
    case InfoActCurr: return actno == 0 ? 10 : 50;
    default: return 0;
  }
}

int scePadSetActAlign(int port, int slot, const unsigned char* data) {
  if (!data || !Stable(port, slot)) return 0;
  std::memcpy(g_slots[port][slot].align, data, 6);
  return 1;
}

int scePadSetActDirect(int port, int slot, const unsigned char* data) {
  Sample in;
  if (!data || !Stable(port, slot, &in)) return 0;
  Slot& s = g_slots[port][slot];
  auto level = [&](int act) -> uint8_t {
    if (act >= in.actuators) return 0;
    uint8_t idx = s.align[act];
    return idx < 6 ? data[idx] : 0;
  };
  Motors m{level(0) != 0, level(1)};
  if (m.small != s.motors.small || m.large != s.motors.large) {
    s.motors = m;
    if (g_source) g_source->Rumble(port * kPadSlots + slot, m.small, m.large);
  }
  return 1;
}

int scePadGetSlotMax(int port) {
  if (port < 0 || port >= kPadPorts) return 0;
  if (!g_source) return 1;
  for (int slot = 1; slot < kPadSlots; ++slot)
    if (g_source->Get(port * kPadSlots + slot, Host::Vsync::Frame(), false).connected) return kPadSlots;
  return 1;
}
