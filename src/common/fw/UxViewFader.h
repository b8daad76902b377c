// The fader view (type 27): ramps the colours of another view of its chain
// by per-channel steps, for a number of loops.
#pragma once

#include <cstdint>

#include "common/fw/UxViewSizer.h"

constexpr int cUxFaderMaxColors = 4;

struct UxViewFader {
  uxview head;
  UxFaderViewAttr attr;
  uxview* fadingView;
  int32_t fadeCntr, initialCntr, delayCntr, loopCntr;
  float r[cUxFaderMaxColors], g[cUxFaderMaxColors], b[cUxFaderMaxColors], a[cUxFaderMaxColors];
  UxColor* rgba;    // the target's colours
  int32_t rgbaCnt;  // how many of them are faded (at most four)
  UxColor origRGBA[cUxFaderMaxColors];
};

void UxViewFader_Init(uxview* view, const UxViewAttr* attr);
void UxViewFader_Destroy(uxview* view);
void UxViewFader_DrawProc(uxview* view);
// Mode 0 saves the target's colours, mode 1 writes the saved ones back; both
// take the working values from the target's current colours.
void UxViewFader_InitFade(UxViewFader* fader, int32_t mode);
// One step of every channel, clamped to 0..255, into the target's colours.
void UxViewFader_Fade(UxViewFader* fader);
