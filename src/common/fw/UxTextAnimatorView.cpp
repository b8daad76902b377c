// The text animator view.
#include "common/fw/UxTextAnimatorView.h"

#include <cstring>

#include "common/KyrEngine/ZFont.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

namespace {

// Draws the rover's character alone, as a text view draws its text.
void DrawRover(UxTextAnimatorView* v) {
  const UxTextAnimatorViewAttr& a = v->attr;
  const int32_t spacing = gPort->spaceAfter;
  const float sx = gPort->fontScaleX, sy = gPort->fontScaleY;
  gPort->spaceAfter = a.spaceAfter;
  gPort->font = a.fontID;
  gPort->textColor = a.textColorID;
  if (a.textFlags & cUxTextFitToView) {
    // Fitted to the view as the rest of the string from the rover would be.
    gPort->fontScaleX = gPort->fontScaleY = 1.0f;
    const UxFont* f = UxFontMgr_GetFont(a.fontID);
    if (f && f->kyrFont) {
      f->kyrFont->SetIntercharacterSpacing(float(a.spaceAfter));
      f->kyrFont->SetFontScale(f->scaleX, f->scaleY);
      const KyrMath::Vector2 m = f->kyrFont->MeasureString(v->rover, static_cast<int>(std::strlen(v->rover)));
      if (m.x > 0.0f) gPort->fontScaleX = a.view.width / m.x;
      if (m.y > 0.0f) gPort->fontScaleY = a.view.height / m.y;
    }
  }
  if (a.textFlags & cUxTextOwnColor) gPort->textColorRGBA = v->color;
  UxGraphicsMgr_MoveTo(v->head.x, v->head.y);
  UxTextMgr_DrawText(v->rover, 1, a.view.width, a.textFlags);
  gPort->spaceAfter = spacing;
  gPort->fontScaleX = sx;
  gPort->fontScaleY = sy;
}

}  // namespace

void UxTextAnimatorView_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* v = reinterpret_cast<UxTextAnimatorView*>(view);
  v->head.drawProc = UxTextAnimatorView_DrawProc;
  v->head.rgbaProc = UxTextAnimatorView_RGBAProc;
  v->initialCntr = v->attr.initialDelay;
  v->delayCntr = v->attr.loopDelay;
  v->frameRateCntr = v->attr.frameRateDelay;
  v->color = (v->attr.textFlags & cUxTextOwnColor) ? UxFontMgr_GetColor(v->attr.textColorID) : UxColor{0, 0, 0, 0};
  v->text = v->rover = UxStringMgr_GetString(v->attr.textID);
}

void UxTextAnimatorView_Destroy(uxview*) {}

void UxTextAnimatorView_RGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  *colors = &reinterpret_cast<UxTextAnimatorView*>(view)->color;
  *count = 1;
}

void UxTextAnimatorView_DrawProc(uxview* view) {
  auto* v = reinterpret_cast<UxTextAnimatorView*>(view);
  if (!v->text) return;
  if (v->initialCntr >= 1) {
    if (v->initialCntr-- == 1) v->attr.view.visible = 1;
    return;
  }
  if (v->delayCntr >= 1) {
    --v->delayCntr;
    return;
  }
  // An empty string has no character to show.
  if (!*v->rover) return;
  DrawRover(v);
  if (v->frameRateCntr >= 0 && v->frameRateCntr-- == 1) {
    ++v->rover;
    v->frameRateCntr = v->attr.frameRateDelay;
    if (!*v->rover) {
      v->rover = v->text;
      v->delayCntr = v->attr.loopDelay;
    }
  }
}
