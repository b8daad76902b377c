// Where the controller stand-in gets its input from: one interface, with
// SDL (controllers and keyboard: platform/host/sdlinput), input-script
// (platform/host/scriptinput) and test implementations.
#pragma once

#include <cstdint>
#include <memory>

namespace Host::Pad {

constexpr int kPads = 8;  // pad index = port * 4 + slot

// Button bits, set = pressed (the order of the controller's two button bytes,
// byte-swapped): what the game's pad manager works with.
enum Button : uint16_t {
  kL2 = 0x0001, kR2 = 0x0002, kL1 = 0x0004, kR1 = 0x0008,
  kTriangle = 0x0010, kCircle = 0x0020, kCross = 0x0040, kSquare = 0x0080,
  kSelect = 0x0100, kL3 = 0x0200, kR3 = 0x0400, kStart = 0x0800,
  kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000,
};

// Pressure byte order of the receive buffer.
enum PressureIndex { kPrRight, kPrLeft, kPrUp, kPrDown, kPrTriangle, kPrCircle, kPrCross, kPrSquare,
                     kPrL1, kPrR1, kPrL2, kPrR2, kPressureCount };

// One pad's input at one moment.
struct Sample {
  bool connected = false;
  uint16_t buttons = 0;  // Button bits
  uint8_t rx = 128, ry = 128, lx = 128, ly = 128;  // 0 left/up, 255 right/down
  uint8_t pressure[kPressureCount] = {};
  int actuators = 2;  // motors the device has (0 when it cannot vibrate)
};

// Pressure bytes for a pad without analog buttons: 255 pressed, 0 released.
void DigitalPressure(Sample* s);

class Source {
 public:
  virtual ~Source() = default;
  // The pad's state at this vertical-blank count. `consume` is set for the
  // controller read of a frame; a source may report a press that began and
  // ended since the previous read, so short presses are not lost.
  virtual Sample Get(int pad, uint64_t frame, bool consume) = 0;
  // Motor state for the pad: small motor on/off, large motor level 0..255.
  virtual void Rumble(int /*pad*/, bool /*small*/, uint8_t /*large*/) {}
};

// The source the stand-in reads (none: every pad disconnected).
void SetSource(std::shared_ptr<Source> source);
Source* GetSource();

// Motor state last sent to a pad through scePadSetActDirect (for tests and
// sources): small on/off and large level.
struct Motors {
  bool small = false;
  uint8_t large = 0;
};
Motors GetMotors(int pad);

// The vertical-blank count the stand-in uses (default: Host::Vsync::Frame()).
void SetFrameCounter(uint64_t (*counter)());

}  // namespace Host::Pad
