// The standard view types 0 to 29: their attribute records as stored in
// view-definition tables (offsets fixed, little-endian) and their object
// records (the uxview head, a copy of the attribute record, run-time
// fields), with the procedures that screens call.
//
// Types 20 (metafile), 22 and 26 to 29 (movers, sizers, faders, the text
// animator) and 25 (model) have their attribute records here; their objects
// and procedures live in files of their own (UxMetafile, UxViewMover,
// UxViewSizer, UxViewFader, UxTextAnimatorView, UxKmiView).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxView.h"



// Text flags used by views (beside those of the text manager).
enum : uint32_t {
  cUxTextFitToView = 0x800,    // scale the text to the view's size
  cUxTextOwnColor = 0x1000,    // draw in the view's colour record
  cUxTextMenuFlag = 0x100,     // added by menu items and edit text
  cUxTextInTextBox = 0x10000,  // static text: hand the text to the text box
};

// ---------------------------------------------------------------------------
// Attribute records.

using UxGenericViewAttr = UxViewAttr;  // 0

struct UxFlatViewAttr {  // 1, 17
  UxViewAttr view;
  uint8_t r, g, b, translucent;
};

struct UxGradientViewAttr {  // 2
  UxViewAttr view;
  UxColor colors[4];  // top-left, top-right, bottom-left, bottom-right
  uint8_t translucent;
  uint8_t pad[3];
};

struct UxTextureViewAttr {  // 3, 5, 7 (and the game's loading picture)
  UxViewAttr view;
  uint8_t r, g, b, translucent;
  uint8_t shade;
  uint8_t pad[3];
  int32_t textureID;
  int32_t clutID;
};

struct UxGradientTextureViewAttr {  // 4
  UxTextureViewAttr tex;
  UxColor colors[3];  // r1..a3
};

using UxLargeTextureViewAttr = UxTextureViewAttr;  // 5
using UxBkgndViewAttr = UxTextureViewAttr;         // 7

struct UxTiledTextureViewAttr {  // 6
  UxTextureViewAttr tex;
  uint8_t numRows, numCols, fade, pad;
};

struct UxTextureLabelViewAttr {  // 8
  UxTextureViewAttr tex;
  uint8_t selRed, selGreen, selBlue, labelOffset;
  int32_t labelFontID;
  int32_t labelDefColorID;
  int32_t labelSelColorID;
  int32_t labelID;  // string id
  uint32_t labelFlags;
  int32_t spaceAfter;
};

struct UxAnimationViewAttr {  // 9
  UxTextureViewAttr tex;
  uint32_t numFrames;
  int32_t frameDelay;
  int32_t frameAdvance;
};

struct UxTextMenuItemViewAttr {  // 10
  UxFlatViewAttr flat;
  int32_t labelID;  // string id
  int32_t labelFontID;
  int32_t labelDefColorID;
  int32_t labelSelColorID;
  uint8_t labelW;
  uint8_t numItems;
  uint8_t defaultItem;
  uint8_t overlay;
  int32_t stringListID;  // asset id
  int32_t spaceAfter;
  uint32_t textFlags;
};

struct UxNumericMenuItemViewAttr {  // 11
  UxFlatViewAttr flat;
  int32_t labelID;
  int32_t labelFontID;
  int32_t labelDefColorID;
  int32_t labelSelColorID;
  uint8_t labelW;
  uint8_t overlay;
  int16_t min;
  int16_t max;
  int16_t defaultValue;
  int32_t spaceAfter;
  uint32_t textFlags;
};

struct UxStaticTextViewAttr {  // 12
  UxViewAttr view;
  int32_t textID;  // string id
  uint32_t textFlags;
  int32_t fontID;
  int32_t textColorID;
  int32_t spaceAfter;
};

struct UxDynamicTextViewAttr {  // 13, 14
  UxViewAttr view;
  uint32_t textFlags;
  int32_t fontID;
  int32_t textColorID;
  int32_t spaceAfter;
};
using UxTextViewAttr = UxDynamicTextViewAttr;

struct UxFormattedTextViewAttr {  // 15
  UxViewAttr view;
  int32_t textID;  // formatted-text asset id
  uint32_t textFlags;
  int32_t spaceAfter;
};

struct UxListViewAttr {  // 16
  UxViewAttr view;
  uint16_t cellW, cellH, cellOffX, cellOffY, cellGap, numCells, numVisCells, pad;
};

using UxLineViewAttr = UxFlatViewAttr;  // 17

struct UxGradientLineViewAttr {  // 18
  UxViewAttr view;
  UxColor colors[2];
  uint8_t translucent;
  uint8_t pad[3];
};

struct UxEditTextViewAttr {  // 19
  UxViewAttr view;
  int32_t fontID;
  int32_t defColorID;
  int32_t selColorID;
  int32_t maxChars;
  int32_t spaceAfter;
};

struct UxMetafileViewAttr {  // 20
  UxViewAttr view;
  int32_t metafileID;
  int32_t parms[4];
};

struct UxTranslucencyCmdAttr {  // 21
  UxViewAttr view;
  int32_t transMode;
};

struct UxMoverViewAttr {  // 22
  UxViewAttr view;
  int32_t viewID;
  int16_t initialDelay, delay, xIncr, yIncr, xMin, xMax, yMin, yMax, flags, count;
};

struct UxCroppedTextureViewAttr {  // 23
  UxTextureViewAttr tex;
  uint16_t u, v, uw, vh;  // texel rectangle
};

struct UxKmiViewAttr {  // 25
  UxViewAttr view;
  int32_t z, kmiID, ktiID, rotUnitsPerDegree, rotStepX, rotStepY, rotStepZ;
};

struct UxSizerViewAttr {  // 26
  UxViewAttr view;
  int32_t viewID;
  int32_t initialDelay;
  float dx, dy;
  int32_t dxyCount, loopCount, loopDelay, anchorType;
  uint32_t flags;
};

struct UxFaderViewAttr {  // 27
  UxViewAttr view;
  int32_t viewID;
  int32_t initialDelay;
  float dr, dg, db, da;
  int32_t fadeCount, loopCount, loopDelay;
  uint32_t flags;
};

struct UxTextAnimatorViewAttr {  // 28
  UxViewAttr view;
  int32_t textID;  // string id
  uint32_t textFlags;
  int32_t fontID, textColorID, spaceAfter, initialDelay, loopDelay, frameRateDelay, animFlags;
};

struct UxPathMoverViewAttr {  // 29
  UxViewAttr view;
  int32_t viewID;
  int16_t initialDelay;
  int16_t pad;
  int32_t loopCount, loopDelay;
  uint32_t flags;
  float step;
  int32_t pathID;  // cAssetPath asset
};

static_assert(sizeof(UxFlatViewAttr) == 28 && sizeof(UxGradientViewAttr) == 44 && sizeof(UxTextureViewAttr) == 40 &&
              sizeof(UxGradientTextureViewAttr) == 52 && sizeof(UxTiledTextureViewAttr) == 44 &&
              sizeof(UxTextureLabelViewAttr) == 68 && sizeof(UxAnimationViewAttr) == 52 &&
              sizeof(UxTextMenuItemViewAttr) == 60 && sizeof(UxNumericMenuItemViewAttr) == 60 &&
              sizeof(UxStaticTextViewAttr) == 44 && sizeof(UxDynamicTextViewAttr) == 40 &&
              sizeof(UxFormattedTextViewAttr) == 36 && sizeof(UxListViewAttr) == 40 &&
              sizeof(UxGradientLineViewAttr) == 36 && sizeof(UxEditTextViewAttr) == 44 &&
              sizeof(UxMetafileViewAttr) == 44 && sizeof(UxTranslucencyCmdAttr) == 28 &&
              sizeof(UxMoverViewAttr) == 48 && sizeof(UxCroppedTextureViewAttr) == 48 && sizeof(UxKmiViewAttr) == 52 &&
              sizeof(UxSizerViewAttr) == 60 && sizeof(UxFaderViewAttr) == 64 && sizeof(UxTextAnimatorViewAttr) == 60 &&
              sizeof(UxPathMoverViewAttr) == 52);
static_assert(offsetof(UxTextureViewAttr, textureID) == 32 && offsetof(UxTextureLabelViewAttr, labelID) == 56 &&
              offsetof(UxTextMenuItemViewAttr, stringListID) == 48 && offsetof(UxNumericMenuItemViewAttr, min) == 46 &&
              offsetof(UxCroppedTextureViewAttr, u) == 40 && offsetof(UxPathMoverViewAttr, pathID) == 48);

// ---------------------------------------------------------------------------
// Object records.

constexpr int cUxViewTextBufferSize = 32;

struct UxGenericView {
  uxview head;
  UxViewAttr attr;
};

struct UxFlatView {  // 1
  uxview head;
  UxFlatViewAttr attr;
  UxColor color;
};
using UxLineView = UxFlatView;  // 17

struct UxGradientView {  // 2
  uxview head;
  UxGradientViewAttr attr;
  UxColor colors[4];
};

struct UxGradientLineView {  // 18
  uxview head;
  UxGradientLineViewAttr attr;
  UxColor colors[2];
};

struct UxTextureView {  // 3 (and the game's loading picture)
  uxview head;
  UxTextureViewAttr attr;
  UxTextureAsset* asset;  // the texture drawn, null when absent
  int32_t texIndex;       // its index in the texture manager
  UxColor color;
};

struct UxCroppedTextureView {  // 23
  uxview head;
  UxCroppedTextureViewAttr attr;
  UxTextureAsset* asset;
  int32_t texIndex;
  UxColor color;
};

// 4, 5, 7: built like the texture view; they draw nothing.
struct UxGradientTextureView {
  uxview head;
  UxGradientTextureViewAttr attr;
  UxTextureAsset* asset;
  int32_t texIndex;
  UxColor color;
};
using UxLargeTextureView = UxTextureView;
using UxBkgndView = UxTextureView;

struct UxTiledTextureView {  // 6
  uxview head;
  UxTiledTextureViewAttr attr;
  UxTextureAsset* asset;
  int32_t texIndex;
  UxColor color;
  int32_t tileCount;
};

struct UxTextureLabelView {  // 8
  uxview head;
  UxTextureLabelViewAttr attr;
  UxTextureAsset* asset;
  int32_t texIndex;
  UxColor color;
};

struct UxAnimationView {  // 9
  uxview head;
  UxAnimationViewAttr attr;
  int32_t delayCount;
  int32_t curFrame;
  UxTextureAsset* asset;
};

struct UxTextMenuItemView;
// Gives the text of the current item: fills the cleared buffer, or returns a
// string id whose string is drawn when the buffer stays empty.
using UxTextMenuItemHook = int32_t (*)(UxTextMenuItemView* view, char* text);



struct UxTextMenuItemView {  // 10
  uxview head;
  UxTextMenuItemViewAttr attr;
  UxStringListAsset* stringList;
  int32_t curItem;
  UxTextMenuItemHook itemTextHook;
  UxColor rgbaDefault, rgbaSelected, rgbaDisabled;
};

struct UxNumericMenuItemView {  // 11
  uxview head;
  UxNumericMenuItemViewAttr attr;
  int32_t value;
  UxColor rgbaDefault, rgbaSelected, rgbaDisabled;
};

struct UxStaticTextView {  // 12
  uxview head;
  UxStaticTextViewAttr attr;
  UxColor color;
};

struct UxDynamicTextView {  // 13
  uxview head;
  UxDynamicTextViewAttr attr;
  UxColor color;
  char text[cUxViewTextBufferSize];
};
using UxTextView = UxDynamicTextView;  // 14

struct UxFormattedTextView {  // 15
  uxview head;
  UxFormattedTextViewAttr attr;
};

struct UxListView;
using UxListDrawCellProc = void (*)(UxListView* view, int32_t cell, int32_t selected, const UxRect* rect);
using UxListChangedProc = void (*)(UxListView* view, int32_t newSel, int32_t oldSel);

struct UxListView {  // 16
  uxview head;
  UxListViewAttr attr;
  uint16_t origin;  // first visible cell
  int16_t curSel;   // selected cell, -1 for none
  UxListDrawCellProc drawCellProc;
  UxListChangedProc changedProc;
};

// The letters of the edit-text view and its end mark (index 38).
constexpr int cUxEditTextLetters = 39;
constexpr char cUxEditTextEndMark = static_cast<char>(128);
extern const char gUxEditTextLetters[cUxEditTextLetters + 1];

struct UxEditTextView {  // 19
  uxview head;
  UxEditTextViewAttr attr;
  char text[cUxViewTextBufferSize];
  int32_t curLetter;
  int32_t curPos;
  int32_t monoCharW;
};

struct UxTranslucencyCmd {  // 21
  uxview head;
  UxTranslucencyCmdAttr attr;
};

// ---------------------------------------------------------------------------
// Constructors, destructors, procedures and asset handlers.

#define UX_VIEW_TYPE_PROCS(Name)                                  \
  void Name##_Init(uxview* view, const UxViewAttr* attr);         \
  void Name##_Destroy(uxview* view);

UX_VIEW_TYPE_PROCS(UxGenericView)
UX_VIEW_TYPE_PROCS(UxFlatView)
UX_VIEW_TYPE_PROCS(UxGradientView)
UX_VIEW_TYPE_PROCS(UxTextureView)
UX_VIEW_TYPE_PROCS(UxGradientTextureView)
UX_VIEW_TYPE_PROCS(UxLargeTextureView)
UX_VIEW_TYPE_PROCS(UxTiledTextureView)
UX_VIEW_TYPE_PROCS(UxBkgndView)
UX_VIEW_TYPE_PROCS(UxTextureLabelView)
UX_VIEW_TYPE_PROCS(UxAnimationView)
UX_VIEW_TYPE_PROCS(UxTextMenuItemView)
UX_VIEW_TYPE_PROCS(UxNumericMenuItemView)
UX_VIEW_TYPE_PROCS(UxStaticTextView)
UX_VIEW_TYPE_PROCS(UxDynamicTextView)
UX_VIEW_TYPE_PROCS(UxTextView)
UX_VIEW_TYPE_PROCS(UxFormattedTextView)
UX_VIEW_TYPE_PROCS(UxListView)
UX_VIEW_TYPE_PROCS(UxLineView)
UX_VIEW_TYPE_PROCS(UxGradientLineView)
UX_VIEW_TYPE_PROCS(UxEditTextView)
UX_VIEW_TYPE_PROCS(UxTranslucencyCmd)
UX_VIEW_TYPE_PROCS(UxCroppedTextureView)
#undef UX_VIEW_TYPE_PROCS

void UxFlatView_DrawProc(uxview* view);
void UxFlatView_RGBAProc(uxview* view, UxColor** colors, int32_t* count);
// Both colour copies of a flat view (the attribute's and the drawn one); each
// value is taken modulo 256, the fourth as the fade quads' alpha.
void UxFlatView_SetShade(UxFlatView* view, int r, int g, int b, int a);
void UxGradientView_DrawProc(uxview* view);
void UxGradientView_RGBAProc(uxview* view, UxColor** colors, int32_t* count);
void UxLineView_DrawProc(uxview* view);
void UxGradientLineView_DrawProc(uxview* view);
void UxGradientLineView_RGBAProc(uxview* view, UxColor** colors, int32_t* count);

void UxTextureView_DrawProc(uxview* view);
void UxTextureView_RGBAProc(uxview* view, UxColor** colors, int32_t* count);
void UxTextureView_SetShade(uxview* view, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Takes the texture asset and its texture index (the palette is not used).
void UxTextureView_SetAsset(uxview* view, UxTextureAsset* texture, void* palette);
void UxCroppedTextureView_SetAsset(uxview* view, UxTextureAsset* texture, void* palette);
// Mode 1 narrows the view by one pixel; other modes do nothing.
void UxTextureView_Flip(uxview* view, int32_t mode);
void UxCroppedTextureView_DrawProc(uxview* view);
void UxTextureView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list);
void UxTextureLabelView_DrawProc(uxview* view);
void UxTextureLabelView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list);
void UxAnimationView_DrawProc(uxview* view);
void UxAnimationView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list);

// Entry and exit of background views (and of tiled views with fade set):
// finished at once.
int16_t UxBkgndView_Transition(uxview* view);
void UxBkgndView_SetFadeStep(int32_t step);
void UxBkgndView_SetFadeRGB(const UxColor* rgb);
void UxBkgndView_SetDefaultFadeValues(uxview* view, const UxColor* rgb, int32_t step);

void UxTextMenuItemView_DrawProc(uxview* view);
int32_t UxTextMenuItemView_Process(uxview* view, int32_t step);
void UxMenuItemView_RGBAProc(uxview* view, UxColor** colors, int32_t* count);
void UxNumericMenuItemView_DrawProc(uxview* view);
int32_t UxNumericMenuItemView_Process(uxview* view, int32_t step);

void UxStaticTextView_DrawProc(uxview* view);
void UxStaticTextView_SetTextID(uxview* view, int32_t stringID);
void UxStaticTextView_SetRGBA(uxview* view, const UxColor* color, bool useIt);
void UxTextView_ColorRGBAProc(uxview* view, UxColor** colors, int32_t* count);

void UxDynamicTextView_DrawProc(uxview* view);
void UxTextView_DrawProc(uxview* view);
// Texts are cut to the 31 characters the buffer holds.
void UxDynamicTextView_SetText(uxview* view, const char* text);
void UxDynamicTextView_CatText(uxview* view, const char* text);
void UxDynamicTextView_SetTextID(uxview* view, int32_t stringID);
void UxDynamicTextView_SetValue(uxview* view, int32_t n);
void UxDynamicTextView_SetRatio(uxview* view, int32_t num, int32_t den, int16_t decimals);
void UxDynamicTextView_SetRGBA(uxview* view, const UxColor* color, bool useIt);
void UxTextView_SetRGBA(uxview* view, const UxColor* color, bool useIt);

void UxFormattedTextView_DrawProc(uxview* view);
void UxFormattedTextView_SetTextID(uxview* view, int32_t assetID);

void UxListView_DrawProc(uxview* view);
int32_t UxListView_Process(uxview* view, int32_t step);
void UxListView_ScrollTo(uxview* view, int32_t index);

// The index of c among the edit-text letters, 0 when absent.
int32_t Letter2Index(char c);
void UxEditTextView_DrawProc(uxview* view);
int32_t UxEditTextView_Process(uxview* view, int32_t pads);
void UxEditTextView_SetText(uxview* view, const char* text, bool addEndMark, bool startWithA);
void UxEditTextView_GetText(uxview* view, char* buffer);
void UxEditTextView_ResetSel(uxview* view);

void UxTranslucencyCmd_DrawProc(uxview* view);
