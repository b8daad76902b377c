/*
 * Picks an out-segment of a node by weighted chance, by grid slot or by certainty, and answers
 * simple questions about nodes. Draws advance the arena's shared generator, so an extra draw
 * shifts the numbers that later callers get.
 */
#include "game/ai/Branches.h"

#include <cstring>

#include "game/ai/Arena.h"

namespace AI {

int BranchFrequency(const SegmentNode* node, int i) {
  Segment* seg = node->getSegmentOut(i);
  int n = node->getNumberOut();
  // Without attributes the branches share evenly: 3 out-segments give 33 each.
  if (!seg || !seg->attrs.get()) return n > 0 ? 100 / n : 0;
  return seg->attrs.get()->frequency;
}

// Picking i evenly and then accepting it on r makes the odds follow the weights: 75 and 25 are
// taken 3 to 1.
int DrawBranch(const SegmentNode* node, BranchWeight weight, const void* context) {
  int n = node ? node->getNumberOut() : 0;
  if (n < 1) return -1;
  for (int k = 0; k < kMaxBranchDraws; ++k) {
    int r = static_cast<int>(Arena::prand.IFast() % 100u);
    int i = static_cast<int>(Arena::prand.IFast() % static_cast<uint32_t>(n));
    if (r < weight(node, i, context)) return i;
  }
  int best = 0;
  int bestWeight = weight(node, 0, context);
  for (int i = 1; i < n; ++i) {
    int w = weight(node, i, context);
    // The strict comparison keeps the lowest index on a tie.
    if (w > bestWeight) {
      best = i;
      bestWeight = w;
    }
  }
  return best;
}

// With n = 2 the step is 3, so slots 1 to 3 take branch 0 and 4 to 6 branch 1. With n = 4 the step
// is 1 and slots 5 and 6 are held at branch 3.
int FirstNodeBranch(int slot, int n) {
  if (n < 1) return -1;
  int step = 6 / n;
  if (step < 1) step = 1;
  int index = (slot - 1) / step;
  if (index < 0) index = 0;
  if (index > n - 1) index = n - 1;
  return index;
}

int CertainBranch(const SegmentNode* node) {
  int n = node ? node->getNumberOut() : 0;
  for (int i = 0; i < n; ++i) {
    Segment* seg = node->getSegmentOut(i);
    if (seg && seg->attrs.get() && seg->attrs.get()->frequency == 100) return i;
  }
  return -1;
}

bool IsOutSegment(const SegmentNode* node, const Segment* segment) {
  if (!node || !segment) return false;
  for (int i = 0; i < node->getNumberOut(); ++i)
    if (node->getSegmentOut(i) == segment) return true;
  return false;
}

bool IsFinishNode(const SegmentNode* node) {
  const char* name = node ? node->getName() : nullptr;
  return name && std::strncmp(name, "ainodefinish", 12) == 0;
}

}  // namespace AI
