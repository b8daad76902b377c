// The mover view (type 22): draws nothing itself; once a frame while it is
// visible it steps another view of its chain (found by id) by (xIncr, yIncr)
// within bounds, wrapping or bouncing at them.
// The path mover (type 29) moves another view along a path asset: the
// path's vertices are offsets (x, y; z unused) from the target's position
// when the path mover first saw it, passed at equal shares of curStep as it
// runs from 0 to 1 by `step` a frame.
#pragma once

#include <cstdint>

#include "common/fw/UxViewTypes.h"

struct UxViewMover {
  uxview head;
  UxMoverViewAttr attr;
  uxview* movingView;  // the target, found at first use
  int16_t delayCntr;
  int16_t cntr;  // bound hits left; 0 stops, negative never runs out
};

void UxViewMover_Init(uxview* view, const UxViewAttr* attr);
void UxViewMover_Destroy(uxview* view);
void UxViewMover_DrawProc(uxview* view);

struct UxPathAsset;

struct UxPathViewMover {
  uxview head;
  UxPathMoverViewAttr attr;
  uxview* movingView;
  const UxPathAsset* path;  // null when the id names no usable path
  int32_t initialCntr, delayCntr, loopCntr;
  int32_t stepCnt;  // steps taken in the current loop
  float curStep;    // 0 at the path's first vertex, 1 at its last
  int32_t origX, origY;
  float x0, y0, z0, x1, y1, z1;  // the path segment the target is on
};

void UxPathViewMover_Init(uxview* view, const UxViewAttr* attr);
void UxPathViewMover_Destroy(uxview* view);
void UxPathViewMover_DrawProc(uxview* view);
