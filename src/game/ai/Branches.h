// Branch choice at a segment node: the weighted draw over a node's
// out-segments and the spread of the grid over the first node's branches.
//
// Shared by the path switcher (a racer left to itself) and the race scripts
// (a racer answering its path request). Pure functions on the map records;
// the draws take their numbers from the arena's generator.
//
// Failure: a node without out-segments gives -1 (no branch). A draw never
// hangs: after kMaxBranchDraws refused draws (every weight 0, or weights so
// small they keep losing) it takes the first out-segment of largest weight.
#pragma once

#include "game/ai/Map.h"

namespace AI {

constexpr int kMaxBranchDraws = 100;

// Weight of out-segment i of a node for the weighted draw (any scale where a
// draw below 100 that is below the weight takes the segment).
using BranchWeight = int (*)(const SegmentNode* node, int i, const void* context);

// Draws r below 100 and i below n until r < weight(i); -1 when the node has
// no out-segments.
int DrawBranch(const SegmentNode* node, BranchWeight weight, const void* context);

// The branch of the first node after the start line for grid slot `slot`
// among n out-segments: (slot - 1) / (6 / n), the step at least 1 and the
// index held to 0..n-1. -1 when n < 1.
int FirstNodeBranch(int slot, int n);

// The first out-segment whose attributes have frequency 100, or -1.
int CertainBranch(const SegmentNode* node);

// A segment's frequency, or 100 / n when it has no attributes.
int BranchFrequency(const SegmentNode* node, int i);

// True when `segment` is one of `node`'s out-segments.
bool IsOutSegment(const SegmentNode* node, const Segment* segment);

// True when the node's name begins with "ainodefinish".
bool IsFinishNode(const SegmentNode* node);

}  // namespace AI
