// The pad recording of a human player and the replay clock. A recording is
// a caller-given array of pad samples: the craft controller appends each
// frame's sample in pad mode and reads them back in order in replay mode.
// Nothing in the running game makes a recording yet (a human player's replay
// stays null) nor a replay clock. Neither owns memory nor fails: a full
// recording keeps what it has, and reading past the end gives nothing.
#pragma once

#include <cstdint>

#include "game/race/CraftController.h"

namespace HyGame {

class Replay {
 public:
  Replay(PackedPadData* samples, int capacity) : data(samples), size(capacity > 0 && samples ? capacity : 0) {}
  // Appends a sample; false when the recording is full.
  bool StorePadData(const PackedPadData& s) {
    if (count >= size) return false;
    data[count++] = s;
    return true;
  }
  // The next recorded sample into *s; false (and *s kept) past the end.
  bool GetPadData(PackedPadData* s) {
    if (next >= count) return false;
    *s = data[next++];
    return true;
  }
  void Rewind() { next = 0; }

  PackedPadData* data;
  int32_t size;
  int32_t count = 0;  // samples recorded
  int32_t next = 0;   // the next one to read back
};

// The replay clock; the application never makes one.
class ReplayTimeManager {
 public:
  void GetCurrGameTime(int& t) { t = times[index]; }
  void StoreGameTime() {}
  void Reset() { index = 0; }
  int32_t times[1] = {};
  int32_t index = 0;
};

}  // namespace HyGame
