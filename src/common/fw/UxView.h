// Views: the head record of every view object, the attribute head that every
// attribute record of a view-definition table starts with, the view types,
// and the layout of view-definition tables.
//
// A view object is a uxview head, directly behind it a copy of its attribute
// record, and behind that the type's own run-time fields (UxViewTypes.h).
// Attribute records and tables are little-endian, as the host is.
#pragma once

#include <cstdint>

struct UxColor;
struct UxMemoryPool;
struct UxReferencedAssetType;

enum UxViewTypes : uint16_t {
  cViewGeneric = 0,
  cViewFlat = 1,
  cViewGradient = 2,
  cViewTexture = 3,
  cViewGradientTexture = 4,
  cViewLargeTexture = 5,
  cViewTiledTexture = 6,
  cViewBkgnd = 7,
  cViewTextureLabel = 8,
  cViewAnimation = 9,
  cViewTextMenuItem = 10,
  cViewNumericMenuItem = 11,
  cViewStaticText = 12,
  cViewDynamicText = 13,
  cViewText = 14,
  cViewFormattedText = 15,
  cViewList = 16,
  cViewLine = 17,
  cViewGradientLine = 18,
  cViewEditText = 19,
  cViewMetafile = 20,
  cCmdTranslucencyMode = 21,
  cViewMover = 22,
  cViewCroppedTexture = 23,
  cViewNOP = 24,
  cViewKmi = 25,
  cViewSizer = 26,
  cViewFader = 27,
  cViewTextAnimator = 28,
  cViewPathMover = 29,
  cNumStdViewTypes = 30,
  cViewAppTypesBase = 100,
};

// The common head of every attribute record (24 bytes as stored).
struct UxViewAttr {
  uint16_t type;    // UxViewTypes; application types from 100
  uint16_t id;      // unique within a definition
  uint16_t width;
  uint16_t height;
  int16_t startX;   // where the view starts and where its exit slides it
  int16_t startY;
  int16_t targetX;  // where the entry slide takes it
  int16_t targetY;
  int16_t accelX;   // pixels a frame of the slides; 0 jumps at once
  int16_t accelY;
  uint8_t enabled;  // menus skip disabled items
  uint8_t selected; // the current menu item
  uint8_t visible;  // drawn only while set
  uint8_t pad;
};
static_assert(sizeof(UxViewAttr) == 24);

struct uxview;

using UxViewProcessProc = int32_t (*)(uxview* view, int32_t pads);
using UxViewDrawProc = void (*)(uxview* view);
using UxViewSizeProc = void (*)(uxview* view, int32_t width, int32_t height);
using UxViewLocateProc = void (*)(uxview* view, int32_t x, int32_t y);
using UxViewRGBAProc = void (*)(uxview* view, UxColor** colors, int32_t* count);
// One step of a transition; true when it has finished.
using UxViewTransitionProc = int16_t (*)(uxview* view);

struct uxview {
  UxViewProcessProc processProc;  // input handling; null for views without input
  UxViewDrawProc drawProc;
  UxViewSizeProc sizeProc;
  UxViewLocateProc locateProc;
  UxViewRGBAProc rgbaProc;
  UxViewTransitionProc entryProc;
  UxViewTransitionProc exitProc;
  UxMemoryPool* pool;  // the pool the view was allocated from
  uxview* viewList;    // the first view of its chain
  uxview* nextView;    // null at the end of the chain
  int16_t x, y;        // screen pixels
  int16_t speedX, speedY;
  int16_t transitionFlag;  // 1 while a slide moves, 0 when it has arrived
  int16_t pad;
};

// The attribute copy behind the head.
inline UxViewAttr* UxView_Attr(uxview* v) { return reinterpret_cast<UxViewAttr*>(v + 1); }
inline const UxViewAttr* UxView_Attr(const uxview* v) { return reinterpret_cast<const UxViewAttr*>(v + 1); }

// Procedures of the view-type registry.
using UxViewConstructor = void (*)(uxview* view, const UxViewAttr* attr);
using UxViewDestructor = void (*)(uxview* view);
// Adds the graphics-memory assets that the view of this record draws.
using UxViewAssetHandler = void (*)(const UxViewAttr* attr, UxReferencedAssetType* list);

// A view-definition table, the payload of a cAssetViewDefTable asset: this
// head, then numDefs definitions back to back.
struct UxViewDefCacheHeader {
  uint32_t id;
  uint32_t numDefs;
};
static_assert(sizeof(UxViewDefCacheHeader) == 8);

// One definition: this head, then numViews attribute records back to back,
// each as long as its type's attribute size. `size` counts from the start of
// this definition to the start of the next.
struct UxViewDefHeader {
  int32_t id;
  uint32_t numViews;
  uint32_t size;
};
static_assert(sizeof(UxViewDefHeader) == 12);

using UxViewDef = UxViewDefHeader;
