// The sizer view (type 26): grows or shrinks another view of its chain
// around an anchor, a step a frame, for a number of loops.
#pragma once

#include <cstdint>

#include "common/fw/UxViewTypes.h"

// Flags shared by the animating views.
enum : uint32_t {
  cUxAnimPingPong = 1,  // reverse at the end of a loop (the mover: bounce)
  cUxAnimHideAtEnd = 2, // hide the target when the animation has finished
};

struct UxViewSizer {
  uxview head;
  UxSizerViewAttr attr;
  uxview* sizingView;
  int32_t dxyCntr, initialCntr, delayCntr, loopCntr;
  int32_t anchorX, anchorY;
  float w, h;
  int32_t origX, origY, origW, origH;
};

void UxViewSizer_Init(uxview* view, const UxViewAttr* attr);
void UxViewSizer_Destroy(uxview* view);
void UxViewSizer_DrawProc(uxview* view);
// One step: the size grows by (dx, dy) and the target is placed by the anchor.
void UxViewSizer_Size(UxViewSizer* sizer, uxview* target);
