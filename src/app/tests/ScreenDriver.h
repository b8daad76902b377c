// Drives one screen of the front end in the application's tests: builds the
// screen of a node as entered from another node, runs its frames with the
// taps of a pad and finds its views. Used beside AppFixture, after the
// application has started and entered the front end (EnterFrontEnd).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/FrontEnd.h"
#include "app/core/HyApp.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewTypes.h"

struct ScreenDriver {
  // The front end's screen loop of an application state, as the game enters it.
  static void EnterFrontEnd(int state = cFrontEndState) {
    int node = 0, previous = 0;
    g_HyApp->uxApp.appState = static_cast<uint16_t>(state);
    DoInitFrontEnd(state, &node, &previous);
  }
  // The screen of a node, built as entered from `previous`.
  template <typename T = uxscreen>
  T* Create(UxNodeID node, UxNodeID previous) {
    UxScreenMgr_SetNodeState(node, previous);
    UxMemoryMgr_ResetPool(gCurPool);
    screen = UxScreenMgr_CreateScreen(node, gCurPool);
    EXPECT_NE(screen, nullptr);
    EXPECT_NE(screen->views, nullptr) << "the disc has the screen's views";
    return reinterpret_cast<T*>(screen);
  }
  // One frame with the taps of a pad (0 the first player's, 4 the second's).
  UxNodeID Frame(uint32_t taps = 0, int pad = 0) {
    gPadMgr._padAttachedFlag[pad] = 1;
    gPadMgr._padTapState[pad] = static_cast<uint16_t>(taps);
    const UxNodeID n = screen->processProc(screen);
    gPadMgr._padTapState[pad] = 0;
    return n;
  }
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  // Frames without taps until the screen answers other than -2; the frames
  // it stayed in go to *stays.
  UxNodeID Settle(int* stays, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
      const UxNodeID n = Frame();
      if (n != cNodeIsProcessing) {
        if (stays) *stays = i;
        return n;
      }
    }
    return cNodeIsProcessing;
  }
  UxNodeID Settle(int limit = 40) { return Settle(nullptr, limit); }
  uxview* View(uint16_t id) { return UxScreenMgr_FindView(screen, id); }
  int Width(uint16_t id) { return UxView_Attr(View(id))->width; }
  // The current entry of a list view.
  int Entry(uint16_t id) { return reinterpret_cast<UxTextMenuItemView*>(View(id))->curItem; }

  uxscreen* screen = nullptr;
};
