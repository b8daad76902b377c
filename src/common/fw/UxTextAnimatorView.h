// The text animator view (type 28): shows a string one character at a time
// at its own position, each for frameRateDelay frames, and repeats it after
// loopDelay frames.
#pragma once

#include <cstdint>

#include "common/fw/UxViewTypes.h"

struct UxTextAnimatorView {
  uxview head;
  UxTextAnimatorViewAttr attr;
  const char* text;   // the string, null when the id names none
  const char* rover;  // the character shown
  int32_t initialCntr, delayCntr, frameRateCntr;
  UxColor color;
};

void UxTextAnimatorView_Init(uxview* view, const UxViewAttr* attr);
void UxTextAnimatorView_Destroy(uxview* view);
void UxTextAnimatorView_DrawProc(uxview* view);
void UxTextAnimatorView_RGBAProc(uxview* view, UxColor** colors, int32_t* count);
