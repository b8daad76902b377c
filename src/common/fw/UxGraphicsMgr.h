// The UI framework's graphics manager: the graphics port, the 2-D drawing
// state that views, text and metafiles read and write as they draw (pen,
// font, text colour, spacing, font scales, alpha, the engine objects to draw
// into and the 2-D screen matrix), and the small geometry records of the UI.
#pragma once

#include <cstdint>

#include "common/Math/Matrix.h"

namespace KyrEngine {
class OrderTable;
class RenderContext;
class TextureManager;
class VifDmaConstructor;
class ZFont;
struct KyrDmaTag;
}  // namespace KyrEngine

// Ids of assets, strings, colours and fonts.
using UxID = int32_t;

struct UxPoint {
  int16_t x, y;
};
static_assert(sizeof(UxPoint) == 4);

struct UxRect {
  int16_t x, y, w, h;
};
static_assert(sizeof(UxRect) == 8);

struct UxColor {
  uint8_t r, g, b, a;
};
static_assert(sizeof(UxColor) == 4);

enum UxPortScreenRes : int32_t {
  c640by480 = 0,
  c640by448 = 1,
};

struct UxPort {
  UxPoint penLoc;            // where text and numbers are drawn next
  UxID font;                 // index into the font table
  UxID textColor;            // index into the font colour table
  UxColor textColorRGBA;     // used instead under text flag 0x1000
  int32_t spaceAfter;        // extra pixels between characters
  float fontScaleX, fontScaleY;
  int32_t alpha;             // every drawn alpha is (a * alpha) >> 9; 256 is opaque
  KyrEngine::OrderTable* ot[2];
  int32_t* dispID;           // chooses between the two order tables
  uint32_t overlaySlot, dialogSlot, curSlot;
  int32_t transMode;         // translucency mode, 2 by default
  KyrEngine::RenderContext* kyrRc;
  KyrEngine::ZFont* kyrDebugFont;
  KyrEngine::VifDmaConstructor* kyrFrameVDC;  // the packet writer of the frame being built
  KyrEngine::TextureManager* kyrTexMan;       // the UI's texture manager
  int32_t screenRes;         // UxPortScreenRes; -1 after an engine sync
  KyrMath::Matrix44 screenMTX;  // the 2-D draw matrix
};

extern UxPort* gPort;
extern UxPort gDefaultPort;
extern int32_t gDefaultDispID;
extern int32_t gCurDispID;
extern KyrEngine::OrderTable* gCurOT;
extern KyrEngine::KyrDmaTag* gCurOTSlot;

// Sets up gDefaultPort (a null display index means gDefaultDispID) and makes
// it current.
void UxGraphicsMgr_Init(KyrEngine::OrderTable* ot0, KyrEngine::OrderTable* ot1, int32_t* dispID,
                        uint32_t overlaySlot, uint32_t dialogSlot);
// Clears the port and stores the order tables, display index and slots (the
// overlay slot is also the current slot); screenRes -1, transMode 2, font
// scales 1.0, alpha 256.
void UxGraphicsMgr_InitPort(UxPort* port, KyrEngine::OrderTable* ot0, KyrEngine::OrderTable* ot1, int32_t* dispID,
                            uint32_t overlaySlot, uint32_t dialogSlot);
// Makes a port current and syncs it.
void UxGraphicsMgr_SetPort(UxPort* port);
// Current and overlay slot := current, dialog slot := dialog; sync.
void UxGraphicsMgr_SetSlots(uint32_t current, uint32_t dialog);
// Re-selects the order table and slot from the port's display index.
void UxGraphicsMgr_SyncPort();
// Stores the engine objects the port draws into; screenRes -1.
void UxGraphicsMgr_SyncPort(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* frameVDC,
                            KyrEngine::ZFont* font);
// Stores the resolution, computes the 2-D draw matrix for 640 x 480 or
// 640 x 448 into screenMTX and appends its upload to the frame's list (when
// the port has a render context and a packet writer).
void UxGraphicsMgr_SetScreenRes(int32_t res);
void UxGraphicsMgr_MoveTo(int16_t x, int16_t y);
void UxGraphicsMgr_MoveRel(int16_t dx, int16_t dy);
void UxGraphicsMgr_Destroy();
