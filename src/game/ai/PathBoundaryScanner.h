// The boundary scanner: how narrow the water gets ahead of a path cursor.
//
// AI::PathBoundaryScanner, a member of every path cursor, keeps a window of
// the water's width on each side of the path, from the leg under the cursor
// to maxRange ahead (legs of AiParams::pathSampleLn), and finds on each side
// the leg where the channel narrows most below the chord of the window (its
// focus). The cursor sets it to each path it enters and advances it one leg
// at a time; AI::BoundaryScan is a racer's summary of it.
//
// Nothing is owned or allocated. The window holds at most kMaxSamples legs (a
// larger range is clamped); a window of a single sample puts the focus at its
// far end. advance returns false at the path's last leg and keeps the foci.
#pragma once

#include <cstdint>

#include "game/ai/Map.h"

namespace AI {

class PathBoundaryScanner {
 public:
  static constexpr int kMaxSamples = 40;
  static constexpr float cThreshold = 0.3f;
  static constexpr int cComputeFocusAlways = 1;

  // A ring over one side's samples: a push stores at n mod l.
  struct Ring {
    uint32_t n = 0;  // pushes so far
    int32_t l = 1;   // length, maxRangeNumber
  };

  void init(float maxRange, float peLength);
  void setPath(Path* path);
  // One leg on; false once the window's near end passed the path's last leg.
  bool advance();
  void computeFocus(bool left);
  float distLeftFocus() const { return static_cast<float>(indexLeftFocus - indexFirst) * peLength; }
  float distRightFocus() const { return static_cast<float>(indexRightFocus - indexFirst) * peLength; }

  float peLength = 5.0f;
  float maxRange = 0.0f;
  int32_t maxRangeNumber = 1;
  Path* path = nullptr;
  PathElement* first = nullptr;
  float sFirst = 0.0f;
  int32_t indexFirst = 0;
  PathElement* last = nullptr;
  float sLast = 0.0f;
  int32_t indexLast = 0;
  float range = 0.0f;
  int32_t indexLeftFocus = 0;
  PathElement* leftFocus = nullptr;
  float uLeftFocus = 0.0f;
  Ring uLeftQueue;
  float uleft[kMaxSamples] = {};
  int32_t indexRightFocus = 0;
  PathElement* rightFocus = nullptr;
  float uRightFocus = 0.0f;
  Ring uRightQueue;
  float uright[kMaxSamples] = {};
  int32_t uQueueStart = 0;

 private:
  void pushLeg(int index);
};

// A racer's summary of its scanner.
struct BoundaryScan {
  float focus[2] = {0.0f, 0.0f};     // left and right width at the foci
  float focusDist[2] = {0.0f, 0.0f};  // distance ahead of the left and right focus

  void clear() { focus[0] = focus[1] = 0.0f; }
  // left = max(0, focus[0] + u), right = min(0, -focus[1] - u); returns left - right.
  float gap(float& left, float& right, float u) const;
};

}  // namespace AI
