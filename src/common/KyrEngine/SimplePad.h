// A minimal reader of one controller through the pad library, with two
// stick response curves.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

namespace KyrEngine {

class SimplePad {
 public:
  // Opens the port and brings the pad to analogue mode (with pressure when
  // it has it), one vertical blank per step. On port 0, slot 0 it waits for
  // a pad; elsewhere a missing pad ends it.
  void Open(int port, int slot);
  // Reads the pad; returns the buttons that changed since the last poll.
  uint32_t Poll();
  bool Connected() const;

  // |x| below 0.25 gives 0; above, (|x| - 0.25) / 0.75 raised to 2^n, with
  // the sign of x.
  static float AnalogPow2(float value, int n);
  // The same dead zone and rescaling, squared once.
  static float SquareAnalog(float value);

  // Fields, in order.
  alignas(16) uint8_t rdata[32];
  alignas(64) uint8_t pad_dma_buf[256];  // the library's buffer for the port
  uint32_t lastPad = 0;
  int port = 0;
  int slot = 0;
  uint32_t paddata = 0;
  uint32_t padChange = 0;
  KyrMath::Vector2 la{0.0f, 0.0f}, ra{0.0f, 0.0f};
  float pressure[12] = {};
};

}  // namespace KyrEngine
