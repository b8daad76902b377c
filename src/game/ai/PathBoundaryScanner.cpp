/*
 * Slides a window of channel widths along a path and picks, on each side, the leg that dips
 * furthest below the straight line between the window's two ends. setPath fills the window from
 * leg 0 and advance moves it on by one leg; both store through pushLeg, and computeFocus reads the
 * same rings. Call init first, since it sets the ring length. Stitch paths bypass the window and
 * use one fixed width.
 */
#include "game/ai/PathBoundaryScanner.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AiParams.h"

namespace AI {

// A range of 100 with samples of 5 gives floor(20) + 1 = 21 legs, the extra one being the leg
// under the cursor. The fallback to 1 keeps the ring length from being a zero divisor.
void PathBoundaryScanner::init(float range, float sampleLength) {
  maxRange = range;
  peLength = sampleLength;
  float samples = sampleLength > 0.0f ? std::floor(range / sampleLength) + 1.0f : 1.0f;
  // The rings hold kMaxSamples values: a longer range is clamped to them.
  maxRangeNumber = samples >= 1.0f ? static_cast<int32_t>(std::min(samples, float{kMaxSamples})) : 1;
  uLeftQueue = Ring{0, maxRangeNumber};
  uRightQueue = Ring{0, maxRangeNumber};
}

void PathBoundaryScanner::pushLeg(int index) {
  const PathElement* e = path->getPathElement(index);
  uleft[uLeftQueue.n % static_cast<uint32_t>(uLeftQueue.l)] = e->leftDist;
  ++uLeftQueue.n;
  uright[uRightQueue.n % static_cast<uint32_t>(uRightQueue.l)] = e->rightDist;
  ++uRightQueue.n;
}

void PathBoundaryScanner::setPath(Path* p) {
  path = p;
  if (!p) return;
  if (p->dynamic == AiParams::stichPathIndicator) {
    uLeftFocus = uRightFocus = AiParams::stichPathBoundaryDist;
    return;
  }
  first = last = p->getPathElement(0);
  sFirst = 0.0f;
  indexFirst = 0;
  uLeftQueue = Ring{0, maxRangeNumber};
  uRightQueue = Ring{0, maxRangeNumber};
  pushLeg(0);
  indexLast = 0;
  sLast = range = 0.0f;
  int steps = std::min(maxRangeNumber - 1, p->numberElements);
  for (int i = 0; i < steps; ++i) {
    if (indexLast < p->numberElements - 1) {
      ++indexLast;
      last = p->getPathElement(indexLast);
      sLast += last->length;
      range += last->length;
      pushLeg(indexLast);
    } else {
      ++uQueueStart;
    }
  }
  uQueueStart = 0;
  computeFocus(true);
  computeFocus(false);
}

bool PathBoundaryScanner::advance() {
  if (!path || path->dynamic == AiParams::stichPathIndicator) return true;
  if (indexLast < path->numberElements - 1) {
    ++indexLast;
    last = path->getPathElement(indexLast);
    sLast += last->length;
    range += last->length;
    pushLeg(indexLast);
  } else {
    // With the closing element already in the window nothing is pushed; raising the skip count
    // drops the nearest sample, so the window shrinks.
    ++uQueueStart;
  }
  ++indexFirst;
  if (indexFirst >= path->numberElements - 1) return false;
  first = path->getPathElement(indexFirst);
  sFirst += first->length;
  range -= first->length;
  if (cComputeFocusAlways) {
    computeFocus(true);
    computeFocus(false);
  }
  return true;
}

void PathBoundaryScanner::computeFocus(bool left) {
  const Ring& ring = left ? uLeftQueue : uRightQueue;
  const float* samples = left ? uleft : uright;
  const uint32_t l = static_cast<uint32_t>(ring.l);
  const int k = static_cast<int>(std::min<uint32_t>(ring.n, l)) - uQueueStart;
  int focus = indexLast;
  // A window of one sample has no chord: the focus is its far end.
  if (k > 1) {
    const uint32_t skip = static_cast<uint32_t>(uQueueStart);
    // A ring that is not full starts at slot 0; a full one has its oldest sample where the next
    // push would land, slot 2 for l = 4 and n = 6.
    const uint32_t oldest = ring.n < l ? skip : (ring.n + skip) % l;
    const float f = samples[oldest];
    const float g = samples[(ring.n - 1) % l];
    const float slope = (g - f) / static_cast<float>(k - 1);
    float best = cThreshold;
    int bestIndex = -1;
    for (int i = 0; i < k; ++i) {
      // Widths 10, 7, 6 give a chord of 10, 8, 6, so the middle leg dips by 1. The strict
      // comparison keeps the nearest of equal dips; with none above cThreshold the focus stays at
      // the far end.
      float dip = f + static_cast<float>(i) * slope - samples[(oldest + static_cast<uint32_t>(i)) % l];
      if (dip > best) {
        best = dip;
        bestIndex = i;
      }
    }
    if (bestIndex >= 0) focus = indexFirst + bestIndex;
  }
  const PathElement* e = path ? path->getPathElement(focus) : nullptr;
  if (left) {
    indexLeftFocus = focus;
    leftFocus = const_cast<PathElement*>(e);
    uLeftFocus = e ? e->leftDist : 0.0f;
  } else {
    indexRightFocus = focus;
    rightFocus = const_cast<PathElement*>(e);
    uRightFocus = e ? e->rightDist : 0.0f;
  }
}

float BoundaryScan::gap(float& left, float& right, float u) const {
  left = std::max(0.0f, focus[0] + u);
  right = std::min(0.0f, -focus[1] - u);
  return left - right;
}

}  // namespace AI
