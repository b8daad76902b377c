// The standard view types: construction, drawing, colours, input and the
// asset handlers of types 0 to 21 and 23 (the other types have files of
// their own).
#include "common/fw/UxViewTypes.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZFont.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxStdBeep.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

using KyrEngine::RGBA8;
using KyrMath::SVector2;
using KyrMath::Vector2;

namespace {

template <class T>
T* As(uxview* v) {
  return reinterpret_cast<T*>(v);
}

// The standard head of every constructor.
template <class T>
T* Begin(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  return As<T>(view);
}

UxColor Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return UxColor{r, g, b, a}; }

UxColor TableColor(int32_t id) { return UxFontMgr_GetColor(id); }

// A drawn vertex colour: the alpha scaled by the port's alpha.
RGBA8 Vertex(const UxColor& c) {
  return RGBA8{c.r, c.g, c.b, static_cast<uint8_t>((int32_t(c.a) * gPort->alpha) >> 9)};
}

bool CanDraw() { return gPort && gPort->kyrRc && gPort->kyrFrameVDC; }

void Corners(Vector2* v, const uxview* view) {
  const UxViewAttr* a = UxView_Attr(view);
  const float x = view->x, y = view->y, w = a->width, h = a->height;
  v[0] = Vector2(x, y);
  v[1] = Vector2(x + w, y);
  v[2] = Vector2(x, y + h);
  v[3] = Vector2(x + w, y + h);
}

void DrawQuad(const uxview* view, const UxColor* c4) {
  if (!CanDraw()) return;
  KyrEngine::ZG4* q = gPort->kyrRc->AddZG4(gPort->kyrFrameVDC, 1);
  if (!q) return;
  Corners(q->V(), view);
  for (int k = 0; k < 4; ++k) q->C()[k] = Vertex(c4[k]);
}

void DrawLine(const uxview* view, const UxColor& c0, const UxColor& c1) {
  if (!CanDraw()) return;
  KyrEngine::ZG2* l = gPort->kyrRc->AddZG2(gPort->kyrFrameVDC, 2);
  if (!l) return;
  l->gifTag.AA1 = 1;
  l->gifTag.ABE = 0;
  const UxViewAttr* a = UxView_Attr(view);
  l->V()[0] = Vector2(view->x, view->y);
  l->V()[1] = Vector2(float(view->x) + a->width, float(view->y) + a->height);
  l->C()[0] = Vertex(c0);
  l->C()[1] = Vertex(c1);
}

// A textured quad in one colour; uv in sixteenths of a texel.
void DrawTexturedQuad(const uxview* view, int32_t texIndex, const UxColor& c, int u0, int v0, int u1, int v1) {
  if (!CanDraw() || !gPort->kyrTexMan || texIndex < 0) return;
  KyrEngine::ZGT4* q = gPort->kyrRc->AddZGT4(gPort->kyrFrameVDC, 1);
  if (!q) return;
  q->SetTexture(gPort->kyrTexMan, texIndex);
  Corners(q->V(), view);
  q->UV()[0] = SVector2(int16_t(u0), int16_t(v0));
  q->UV()[1] = SVector2(int16_t(u1), int16_t(v0));
  q->UV()[2] = SVector2(int16_t(u0), int16_t(v1));
  q->UV()[3] = SVector2(int16_t(u1), int16_t(v1));
  for (int k = 0; k < 4; ++k) q->C()[k] = Vertex(c);
}

// Keeps the port's two font scales and puts them back when it goes.
struct PortSetTextScale {
  float sx, sy;
  PortSetTextScale() : sx(gPort->fontScaleX), sy(gPort->fontScaleY) {}
  ~PortSetTextScale() {
    gPort->fontScaleX = sx;
    gPort->fontScaleY = sy;
  }
};

// Fits the text to the view (text flag 0x800): the port's scales become the
// view's size over the text's measured size at the font's own scales.
void FitText(const uxview* view, const char* text, int32_t fontID, int32_t spaceAfter) {
  gPort->fontScaleX = gPort->fontScaleY = 1.0f;
  const UxFont* f = UxFontMgr_GetFont(fontID);
  if (!f || !f->kyrFont) return;
  f->kyrFont->SetIntercharacterSpacing(float(spaceAfter));
  f->kyrFont->SetFontScale(f->scaleX, f->scaleY);
  const Vector2 m = f->kyrFont->MeasureString(text, static_cast<int>(std::strlen(text)));
  const UxViewAttr* a = UxView_Attr(view);
  if (m.x > 0.0f) gPort->fontScaleX = a->width / m.x;
  if (m.y > 0.0f) gPort->fontScaleY = a->height / m.y;
}

void CopyText(char* dst, const char* src) {
  std::strncpy(dst, src ? src : "", cUxViewTextBufferSize - 1);
  dst[cUxViewTextBufferSize - 1] = 0;
}

void OneColor(UxColor* c, UxColor** colors, int32_t* count) {
  *colors = c;
  *count = 1;
}

UxTextureAsset* TextureAsset(int32_t id) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  if (!h || h->type < cAsset4BitTexture || h->type > cAssetBkgndTexture) return nullptr;
  return reinterpret_cast<UxTextureAsset*>(h);
}

// The texture-record part shared by the texture kinds.
template <class T>
void InitTextureFields(T* v, const UxTextureViewAttr& a) {
  v->asset = TextureAsset(a.textureID);
  v->texIndex = v->asset ? v->asset->texture : -1;
  v->color = Color(a.r, a.g, a.b, a.translucent);
}

// Lists a texture with its palette as a view that draws it needs.
void ListTexture(int32_t textureID, int32_t clutID, UxReferencedAssetType* list) {
  const UxTextureAsset* t = TextureAsset(textureID);
  if (!t) return;
  const uint32_t depth = t->depth;
  if (t->header.type == cAssetBkgndTexture) {
    UxAssetMgr_AddVRAMAssetToList(list, cAssetBkgndTexture, textureID);
    if (depth == 4 || depth == 8) UxAssetMgr_AddVRAMAssetToList(list, depth / 8, clutID);
  } else if (depth == 16) {
    UxAssetMgr_AddVRAMAssetToList(list, cAsset16BitTexture, textureID);
  } else if (depth == 4 || depth == 8) {
    UxAssetMgr_AddVRAMAssetToList(list, depth / 8, clutID);
    UxAssetMgr_AddVRAMAssetToList(list, depth / 8 + 2, textureID);
  }
}

// Menu items: the colour of their state.
UxColor* ItemColor(uxview* view, UxColor* def, UxColor* sel, UxColor* dis) {
  const UxViewAttr* a = UxView_Attr(view);
  return a->selected ? sel : a->enabled ? def : dis;
}

// Steps 1 to 3 of drawing a menu item: spacing, font, colour and the pen.
void ItemTextSetup(uxview* view, int32_t spaceAfter, int32_t fontID, int32_t defID, int32_t selID, uint32_t flags,
                   UxColor* def, UxColor* sel, UxColor* dis) {
  const UxViewAttr* a = UxView_Attr(view);
  gPort->spaceAfter = spaceAfter;
  gPort->font = fontID;
  if (flags & cUxTextOwnColor)
    gPort->textColorRGBA = *ItemColor(view, def, sel, dis);
  else
    gPort->textColor = a->selected ? selID : a->enabled ? defID : 0;
  const int32_t diff = int32_t(a->height) - UxTextMgr_GetHeight(nullptr);
  UxGraphicsMgr_MoveTo(view->x, static_cast<int16_t>(diff >= 1 ? view->y + diff / 2 : view->y));
}

int32_t gBkgndFadeStep = 0;
UxColor gBkgndFadeRGB = {0, 0, 0, 0};

}  // namespace

// ---------------------------------------------------------------------------
// Destructors: nothing (the pool goes with the screen).

#define UX_NO_DESTROY(Name) \
  void Name##_Destroy(uxview*) {}
UX_NO_DESTROY(UxGenericView)
UX_NO_DESTROY(UxFlatView)
UX_NO_DESTROY(UxGradientView)
UX_NO_DESTROY(UxTextureView)
UX_NO_DESTROY(UxGradientTextureView)
UX_NO_DESTROY(UxLargeTextureView)
UX_NO_DESTROY(UxTiledTextureView)
UX_NO_DESTROY(UxBkgndView)
UX_NO_DESTROY(UxTextureLabelView)
UX_NO_DESTROY(UxAnimationView)
UX_NO_DESTROY(UxTextMenuItemView)
UX_NO_DESTROY(UxNumericMenuItemView)
UX_NO_DESTROY(UxStaticTextView)
UX_NO_DESTROY(UxDynamicTextView)
UX_NO_DESTROY(UxTextView)
UX_NO_DESTROY(UxFormattedTextView)
UX_NO_DESTROY(UxListView)
UX_NO_DESTROY(UxLineView)
UX_NO_DESTROY(UxGradientLineView)
UX_NO_DESTROY(UxEditTextView)
UX_NO_DESTROY(UxTranslucencyCmd)
UX_NO_DESTROY(UxCroppedTextureView)
#undef UX_NO_DESTROY

// ---------------------------------------------------------------------------
// 0 generic.

void UxGenericView_Init(uxview* view, const UxViewAttr* attr) { Begin<UxGenericView>(view, attr); }

// ---------------------------------------------------------------------------
// 1 flat, 17 line.

void UxFlatView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxFlatView>(view, attr);
  v->head.drawProc = UxFlatView_DrawProc;
  v->head.rgbaProc = UxFlatView_RGBAProc;
  v->color = Color(v->attr.r, v->attr.g, v->attr.b, v->attr.translucent);
}

void UxFlatView_DrawProc(uxview* view) {
  const UxColor c = As<UxFlatView>(view)->color;
  const UxColor c4[4] = {c, c, c, c};
  DrawQuad(view, c4);
}

void UxFlatView_RGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  OneColor(&As<UxFlatView>(view)->color, colors, count);
}

void UxFlatView_SetShade(UxFlatView* v, int r, int g, int b, int a) {
  const auto r8 = static_cast<uint8_t>(r), g8 = static_cast<uint8_t>(g), b8 = static_cast<uint8_t>(b),
             a8 = static_cast<uint8_t>(a);
  v->attr.r = r8;
  v->attr.g = g8;
  v->attr.b = b8;
  v->attr.translucent = a8;
  v->color = Color(r8, g8, b8, a8);
}

void UxLineView_Init(uxview* view, const UxViewAttr* attr) {
  UxFlatView_Init(view, attr);
  view->drawProc = UxLineView_DrawProc;
}

void UxLineView_DrawProc(uxview* view) {
  const UxColor c = As<UxLineView>(view)->color;
  DrawLine(view, c, c);
}

// ---------------------------------------------------------------------------
// 2 gradient, 18 gradient line.

void UxGradientView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxGradientView>(view, attr);
  v->head.drawProc = UxGradientView_DrawProc;
  v->head.rgbaProc = UxGradientView_RGBAProc;
  std::memcpy(v->colors, v->attr.colors, sizeof v->colors);
}

void UxGradientView_DrawProc(uxview* view) { DrawQuad(view, As<UxGradientView>(view)->colors); }

void UxGradientView_RGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  *colors = As<UxGradientView>(view)->colors;
  *count = 4;
}

void UxGradientLineView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxGradientLineView>(view, attr);
  v->head.drawProc = UxGradientLineView_DrawProc;
  v->head.rgbaProc = UxGradientLineView_RGBAProc;
  std::memcpy(v->colors, v->attr.colors, sizeof v->colors);
}

void UxGradientLineView_DrawProc(uxview* view) {
  const auto* v = As<UxGradientLineView>(view);
  DrawLine(view, v->colors[0], v->colors[1]);
}

void UxGradientLineView_RGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  *colors = As<UxGradientLineView>(view)->colors;
  *count = 2;
}

// ---------------------------------------------------------------------------
// 3 texture, 23 cropped texture, 4 5 6 7 the textures that draw nothing.

void UxTextureView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxTextureView>(view, attr);
  v->head.drawProc = UxTextureView_DrawProc;
  v->head.rgbaProc = UxTextureView_RGBAProc;
  InitTextureFields(v, v->attr);
}

void UxTextureView_DrawProc(uxview* view) {
  const auto* v = As<UxTextureView>(view);
  if (!v->asset || v->asset->texture < 0) return;
  DrawTexturedQuad(view, v->asset->texture, v->color, 0, 0, int(v->asset->width) * 16, int(v->asset->height) * 16);
}

void UxTextureView_RGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  OneColor(&As<UxTextureView>(view)->color, colors, count);
}

void UxTextureView_SetShade(uxview* view, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto* v = As<UxTextureView>(view);
  v->attr.r = r;
  v->attr.g = g;
  v->attr.b = b;
  v->attr.translucent = a;
  v->color = Color(r, g, b, a);
}

void UxTextureView_SetAsset(uxview* view, UxTextureAsset* texture, void* /*palette*/) {
  auto* v = As<UxTextureView>(view);
  v->asset = texture;
  v->texIndex = texture ? texture->texture : -1;
}

void UxCroppedTextureView_SetAsset(uxview* view, UxTextureAsset* texture, void* /*palette*/) {
  auto* v = As<UxCroppedTextureView>(view);
  v->asset = texture;
  v->texIndex = texture ? texture->texture : -1;
}

void UxTextureView_Flip(uxview* view, int32_t mode) {
  if (mode == 1) --UxView_Attr(view)->width;
}

void UxTextureView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list) {
  const auto* a = reinterpret_cast<const UxTextureViewAttr*>(attr);
  ListTexture(a->textureID, a->clutID, list);
}

void UxCroppedTextureView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxCroppedTextureView>(view, attr);
  v->head.drawProc = UxCroppedTextureView_DrawProc;
  v->head.rgbaProc = UxTextureView_RGBAProc;  // the colour lies where the texture view's does
  InitTextureFields(v, v->attr.tex);
}

void UxCroppedTextureView_DrawProc(uxview* view) {
  const auto* v = As<UxCroppedTextureView>(view);
  if (!v->asset || v->asset->texture < 0) return;
  const auto& a = v->attr;
  DrawTexturedQuad(view, v->asset->texture, v->color, a.u * 16, a.v * 16, (a.u + a.uw) * 16, (a.v + a.vh) * 16);
}

void UxGradientTextureView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxGradientTextureView>(view, attr);
  InitTextureFields(v, v->attr.tex);
}

void UxLargeTextureView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxLargeTextureView>(view, attr);
  InitTextureFields(v, v->attr);
}

int16_t UxBkgndView_Transition(uxview*) { return 1; }

void UxBkgndView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxBkgndView>(view, attr);
  InitTextureFields(v, v->attr);
  v->head.entryProc = v->head.exitProc = UxBkgndView_Transition;
}

void UxTiledTextureView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxTiledTextureView>(view, attr);
  InitTextureFields(v, v->attr.tex);
  v->tileCount = 0;
  if (v->attr.fade) v->head.entryProc = v->head.exitProc = UxBkgndView_Transition;
}

void UxBkgndView_SetFadeStep(int32_t step) { gBkgndFadeStep = step; }
void UxBkgndView_SetFadeRGB(const UxColor* rgb) {
  if (rgb) gBkgndFadeRGB = *rgb;
}
void UxBkgndView_SetDefaultFadeValues(uxview*, const UxColor* rgb, int32_t step) {
  UxBkgndView_SetFadeRGB(rgb);
  UxBkgndView_SetFadeStep(step);
}

// ---------------------------------------------------------------------------
// 8 texture label, 9 animation.

void UxTextureLabelView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxTextureLabelView>(view, attr);
  v->head.drawProc = UxTextureLabelView_DrawProc;
  InitTextureFields(v, v->attr.tex);
}

void UxTextureLabelView_DrawProc(uxview* view) {
  const auto* v = As<UxTextureLabelView>(view);
  gPort->spaceAfter = v->attr.spaceAfter;
  gPort->font = v->attr.labelFontID;
}

void UxTextureLabelView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list) {
  const auto* a = reinterpret_cast<const UxTextureLabelViewAttr*>(attr);
  ListTexture(a->tex.textureID, a->tex.clutID, list);
}

void UxAnimationView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxAnimationView>(view, attr);
  v->head.drawProc = UxAnimationView_DrawProc;
  v->delayCount = v->attr.frameDelay;
  v->curFrame = 0;
  v->asset = TextureAsset(v->attr.tex.textureID);
}

void UxAnimationView_DrawProc(uxview* view) {
  auto* v = As<UxAnimationView>(view);
  if (--v->delayCount > 0) return;
  v->delayCount = v->attr.frameDelay;
  int32_t f = v->curFrame + v->attr.frameAdvance;
  if (f < 0)
    f = v->attr.numFrames ? int32_t(v->attr.numFrames) - 1 : 0;
  else if (uint32_t(f) >= v->attr.numFrames)
    f = 0;
  v->curFrame = f;
  UxAssetMgr_ReplaceTexture(v->asset, TextureAsset(v->attr.tex.textureID + f));
}

void UxAnimationView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list) {
  const auto* a = reinterpret_cast<const UxAnimationViewAttr*>(attr);
  ListTexture(a->tex.textureID, a->tex.clutID, list);
}

// ---------------------------------------------------------------------------
// 10 text menu item, 11 numeric menu item.

void UxTextMenuItemView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxTextMenuItemView>(view, attr);
  v->head.drawProc = UxTextMenuItemView_DrawProc;
  v->head.processProc = UxTextMenuItemView_Process;
  v->head.rgbaProc = UxMenuItemView_RGBAProc;
  v->stringList = nullptr;
  if (v->attr.stringListID > 0) {
    UxAssetHeader* h = UxAssetMgr_GetAsset(v->attr.stringListID);
    if (h && h->type == cAssetStringList) v->stringList = reinterpret_cast<UxStringListAsset*>(h);
  }
  v->curItem = v->attr.defaultItem;
  v->itemTextHook = nullptr;
  if (v->attr.textFlags & cUxTextOwnColor) {
    v->rgbaDefault = TableColor(v->attr.labelDefColorID);
    v->rgbaSelected = TableColor(v->attr.labelSelColorID);
    v->rgbaDisabled = TableColor(0);
  }
}

void UxTextMenuItemView_DrawProc(uxview* view) {
  auto* v = As<UxTextMenuItemView>(view);
  const auto& a = v->attr;
  const uint32_t flags = a.textFlags | cUxTextMenuFlag;
  ItemTextSetup(view, a.spaceAfter, a.labelFontID, a.labelDefColorID, a.labelSelColorID, a.textFlags,
                &v->rgbaDefault, &v->rgbaSelected, &v->rgbaDisabled);
  const UxPoint pen = gPort->penLoc;
  const char* label = UxStringMgr_GetString(a.labelID);
  const uint16_t width = a.flat.view.width;
  if (a.numItems) {
    if (label) UxTextMgr_DrawText(label, -1, a.labelW, flags | 1u);
  } else if (label) {
    const uint32_t just = a.labelW == 0 ? 1u : a.labelW == width ? 2u : 0u;
    UxTextMgr_DrawText(label, -1, width, (flags & ~3u) | just);
  }
  if (!a.numItems) return;
  UxGraphicsMgr_MoveTo(static_cast<int16_t>(view->x + a.labelW + 4), pen.y);
  const char* item = nullptr;
  char buffer[cUxViewTextBufferSize];
  if (v->itemTextHook) {
    std::memset(buffer, 0, sizeof buffer);
    const int32_t id = v->itemTextHook(v, buffer);
    buffer[sizeof buffer - 1] = 0;
    item = buffer[0] ? buffer : UxStringMgr_GetString(id);
  } else if (v->stringList && v->curItem >= 0 && uint32_t(v->curItem) < v->stringList->numStrings) {
    item = UxStringMgr_GetString(v->stringList->Ids()[v->curItem]);
  }
  if (item) UxTextMgr_DrawString(item, -1, flags);
}

int32_t UxTextMenuItemView_Process(uxview* view, int32_t step) {
  auto* v = As<UxTextMenuItemView>(view);
  const int32_t n = v->attr.numItems;
  if (step == 0 || n == 0) return v->curItem;
  int32_t item = v->curItem + step;
  if (item < 0)
    item = n - 1;
  else if (item >= n)
    item = 0;
  v->curItem = item;
  UxStdBeep(cUxBeepMove);
  return item;
}

void UxMenuItemView_RGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  // Both menu-item kinds keep their three colours at the end of the record.
  if (UxView_Attr(view)->type == cViewTextMenuItem) {
    auto* v = As<UxTextMenuItemView>(view);
    OneColor(ItemColor(view, &v->rgbaDefault, &v->rgbaSelected, &v->rgbaDisabled), colors, count);
  } else {
    auto* v = As<UxNumericMenuItemView>(view);
    OneColor(ItemColor(view, &v->rgbaDefault, &v->rgbaSelected, &v->rgbaDisabled), colors, count);
  }
}

void UxNumericMenuItemView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxNumericMenuItemView>(view, attr);
  v->head.drawProc = UxNumericMenuItemView_DrawProc;
  v->head.processProc = UxNumericMenuItemView_Process;
  v->head.rgbaProc = UxMenuItemView_RGBAProc;
  v->value = v->attr.defaultValue;
  if (v->attr.textFlags & cUxTextOwnColor) {
    v->rgbaDefault = TableColor(v->attr.labelDefColorID);
    v->rgbaSelected = TableColor(v->attr.labelSelColorID);
    v->rgbaDisabled = TableColor(0);
  }
}

void UxNumericMenuItemView_DrawProc(uxview* view) {
  auto* v = As<UxNumericMenuItemView>(view);
  const auto& a = v->attr;
  const uint32_t flags = a.textFlags | cUxTextMenuFlag;
  ItemTextSetup(view, a.spaceAfter, a.labelFontID, a.labelDefColorID, a.labelSelColorID, a.textFlags,
                &v->rgbaDefault, &v->rgbaSelected, &v->rgbaDisabled);
  if (const char* label = UxStringMgr_GetString(a.labelID)) UxTextMgr_DrawText(label, -1, a.labelW, flags | 1u);
  if (a.overlay) return;
  UxGraphicsMgr_MoveTo(static_cast<int16_t>(view->x + a.labelW + 5), view->y);
  UxTextMgr_DrawNumber(v->value, 32000, flags);
}

int32_t UxNumericMenuItemView_Process(uxview* view, int32_t step) {
  auto* v = As<UxNumericMenuItemView>(view);
  if (step == 0) return v->value;
  int32_t value = v->value + step;
  bool clamped = false;
  if (value < v->attr.min) {
    value = v->attr.min;
    clamped = true;
  } else if (value > v->attr.max) {
    value = v->attr.max;
    clamped = true;
  }
  v->value = value;
  if (!clamped) UxStdBeep(cUxBeepMove);
  return value;
}

// ---------------------------------------------------------------------------
// 12 static text, 13 dynamic text, 14 text, 15 formatted text.

namespace {

struct TextLook {
  uint32_t flags;
  int32_t fontID, colorID, spaceAfter;
};

// Draws text as the text views do; keeps the port's spacing when asked.
void DrawViewText(uxview* view, const char* text, const TextLook& look, UxColor* own, bool restoreSpacing,
                  bool textBox) {
  const int32_t spacing = gPort->spaceAfter;
  PortSetTextScale scales;
  gPort->spaceAfter = look.spaceAfter;
  gPort->font = look.fontID;
  gPort->textColor = look.colorID;
  if (look.flags & cUxTextFitToView) FitText(view, text, look.fontID, look.spaceAfter);
  if (look.flags & cUxTextOwnColor) gPort->textColorRGBA = *own;
  const UxViewAttr* a = UxView_Attr(view);
  if (textBox && (look.flags & cUxTextInTextBox)) {
    UxRect r{view->x, view->y, static_cast<int16_t>(a->width), static_cast<int16_t>(a->height)};
    UxTextMgr_DrawTextBox(text, -1, &r, look.flags);
  } else {
    UxGraphicsMgr_MoveTo(view->x, view->y);
    UxTextMgr_DrawText(text, -1, a->width, look.flags);
  }
  if (restoreSpacing) gPort->spaceAfter = spacing;
}

}  // namespace

void UxTextView_ColorRGBAProc(uxview* view, UxColor** colors, int32_t* count) {
  if (UxView_Attr(view)->type == cViewStaticText)
    OneColor(&As<UxStaticTextView>(view)->color, colors, count);
  else
    OneColor(&As<UxDynamicTextView>(view)->color, colors, count);
}

void UxStaticTextView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxStaticTextView>(view, attr);
  v->head.drawProc = UxStaticTextView_DrawProc;
  v->head.rgbaProc = UxTextView_ColorRGBAProc;
  v->color = TableColor(v->attr.textColorID);
}

void UxStaticTextView_DrawProc(uxview* view) {
  auto* v = As<UxStaticTextView>(view);
  const char* s = UxStringMgr_GetString(v->attr.textID);
  if (!s) return;
  DrawViewText(view, s, {v->attr.textFlags, v->attr.fontID, v->attr.textColorID, v->attr.spaceAfter}, &v->color,
               true, true);
}

void UxStaticTextView_SetTextID(uxview* view, int32_t stringID) { As<UxStaticTextView>(view)->attr.textID = stringID; }

void UxStaticTextView_SetRGBA(uxview* view, const UxColor* color, bool useIt) {
  auto* v = As<UxStaticTextView>(view);
  v->color = *color;
  if (useIt) v->attr.textFlags |= cUxTextOwnColor;
}

void UxDynamicTextView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxDynamicTextView>(view, attr);
  v->head.drawProc = UxDynamicTextView_DrawProc;
  v->head.rgbaProc = UxTextView_ColorRGBAProc;
  v->color = TableColor(v->attr.textColorID);
  v->text[0] = 0;
}

void UxTextView_Init(uxview* view, const UxViewAttr* attr) {
  UxDynamicTextView_Init(view, attr);
  view->drawProc = UxTextView_DrawProc;
}

void UxDynamicTextView_DrawProc(uxview* view) {
  auto* v = As<UxDynamicTextView>(view);
  v->text[cUxViewTextBufferSize - 1] = 0;
  if (!v->text[0]) return;
  DrawViewText(view, v->text, {v->attr.textFlags, v->attr.fontID, v->attr.textColorID, v->attr.spaceAfter}, &v->color,
               true, false);
}

void UxTextView_DrawProc(uxview* view) {
  auto* v = As<UxTextView>(view);
  v->text[cUxViewTextBufferSize - 1] = 0;
  DrawViewText(view, v->text, {v->attr.textFlags, v->attr.fontID, v->attr.textColorID, v->attr.spaceAfter}, &v->color,
               false, false);
}

void UxDynamicTextView_SetText(uxview* view, const char* text) { CopyText(As<UxDynamicTextView>(view)->text, text); }

void UxDynamicTextView_CatText(uxview* view, const char* text) {
  char* buf = As<UxDynamicTextView>(view)->text;
  const size_t used = strnlen(buf, cUxViewTextBufferSize - 1);
  std::strncat(buf + used, text ? text : "", cUxViewTextBufferSize - 1 - used);
  buf[cUxViewTextBufferSize - 1] = 0;
}

void UxDynamicTextView_SetTextID(uxview* view, int32_t stringID) {
  UxDynamicTextView_SetText(view, UxStringMgr_GetString(stringID));
}

void UxDynamicTextView_SetValue(uxview* view, int32_t n) {
  char buf[16];
  UxTextMgr_FormatNumber(buf, n);
  UxDynamicTextView_SetText(view, buf);
}

void UxDynamicTextView_SetRatio(uxview* view, int32_t num, int32_t den, int16_t decimals) {
  char buf[16];
  UxTextMgr_FormatRatio(buf, num, den, decimals);
  UxDynamicTextView_SetText(view, buf);
}

void UxDynamicTextView_SetRGBA(uxview* view, const UxColor* color, bool useIt) {
  auto* v = As<UxDynamicTextView>(view);
  v->color = *color;
  if (useIt) v->attr.textFlags |= cUxTextOwnColor;
}

void UxTextView_SetRGBA(uxview* view, const UxColor* color, bool useIt) { UxDynamicTextView_SetRGBA(view, color, useIt); }

void UxFormattedTextView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxFormattedTextView>(view, attr);
  v->head.drawProc = UxFormattedTextView_DrawProc;
}

void UxFormattedTextView_DrawProc(uxview* view) {
  auto* v = As<UxFormattedTextView>(view);
  gPort->spaceAfter = v->attr.spaceAfter;
  UxGraphicsMgr_MoveTo(view->x, view->y);
  UxTextMgr_DrawFormattedText(v->attr.textID, v->attr.view.width, v->attr.textFlags);
}

void UxFormattedTextView_SetTextID(uxview* view, int32_t assetID) {
  As<UxFormattedTextView>(view)->attr.textID = assetID;
}

// ---------------------------------------------------------------------------
// 16 list.

void UxListView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxListView>(view, attr);
  v->head.drawProc = UxListView_DrawProc;
  v->head.processProc = UxListView_Process;
  if (v->attr.numVisCells == 0) {
    const uint32_t pitch = uint32_t(v->attr.cellOffY) + v->attr.cellH + v->attr.cellGap;
    if (pitch == 0) {
      // A definition without a cell pitch: one visible cell.
      KyrCore::zprintf("<< err: list view %u has no cell pitch and no visible-cell count; showing one cell\n",
                       v->attr.view.id);
      v->attr.numVisCells = 1;
    } else {
      v->attr.numVisCells = static_cast<uint16_t>(v->attr.view.height / pitch);
    }
  }
  UxListView_ScrollTo(view, -1);
}

void UxListView_ScrollTo(uxview* view, int32_t index) {
  auto* v = As<UxListView>(view);
  if (index < 0 || v->attr.numCells == 0) {
    v->origin = 0;
    v->curSel = -1;
    return;
  }
  const int32_t n = v->attr.numCells, vis = v->attr.numVisCells;
  const int32_t sel = index < n - 1 ? index : n - 1;
  v->curSel = static_cast<int16_t>(sel);
  if (sel < vis)
    v->origin = 0;
  else
    v->origin = static_cast<uint16_t>(sel < n - vis ? sel : n - vis);
}

int32_t UxListView_Process(uxview* view, int32_t step) {
  auto* v = As<UxListView>(view);
  if (v->curSel < 0) return -1;
  const int32_t n = v->attr.numCells, vis = v->attr.numVisCells;
  const int32_t old = v->curSel;
  int32_t sel = old;
  if (step < 0) {
    if (sel > 0) {
      --sel;
      if (sel < v->origin) v->origin = static_cast<uint16_t>(sel);
    }
  } else if (step > 0) {
    if (sel < n - 1) {
      ++sel;
      const int32_t lastOrigin = n - vis > 0 ? n - vis : 0;
      if (sel >= v->origin + vis && v->origin < lastOrigin) ++v->origin;
    }
  }
  if (sel != old) {
    v->curSel = static_cast<int16_t>(sel);
    UxStdBeep(cUxBeepMove);
    if (v->changedProc) v->changedProc(v, sel, old);
  }
  return v->curSel;
}

void UxListView_DrawProc(uxview* view) {
  auto* v = As<UxListView>(view);
  if (!v->drawCellProc) return;
  const auto& a = v->attr;
  for (int32_t i = v->origin, k = 0; i < a.numCells && i < v->origin + a.numVisCells; ++i, ++k) {
    const UxRect r{static_cast<int16_t>(view->x + a.cellOffX), static_cast<int16_t>(view->y + a.cellOffY + k * a.cellH),
                   static_cast<int16_t>(a.cellW), static_cast<int16_t>(a.cellH)};
    v->drawCellProc(v, i, i == v->curSel, &r);
  }
}

// ---------------------------------------------------------------------------
// 19 edit text.

const char gUxEditTextLetters[cUxEditTextLetters + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'!\x80";

namespace {

// The most characters the edit buffer takes: the text, the end mark after
// it and the terminator must fit in the 32-byte buffer.
constexpr int32_t cEditMaxChars = cUxViewTextBufferSize - 2;

int32_t MaxChars(const UxEditTextView* v) {
  const int32_t m = v->attr.maxChars;
  return m < 0 ? 0 : m > cEditMaxChars ? cEditMaxChars : m;
}

int32_t TextLength(const UxEditTextView* v) {
  return static_cast<int32_t>(strnlen(v->text, cUxViewTextBufferSize - 1));
}

}  // namespace

int32_t Letter2Index(char c) {
  for (int32_t i = 0; i < cUxEditTextLetters; ++i)
    if (gUxEditTextLetters[i] == c) return i;
  return 0;
}

void UxEditTextView_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxEditTextView>(view, attr);
  v->head.drawProc = UxEditTextView_DrawProc;
  v->head.processProc = UxEditTextView_Process;
  if (v->attr.maxChars != MaxChars(v)) {
    KyrCore::zprintf("<< err: edit-text view %u: maxChars %d does not fit its %d-byte buffer; using %d\n",
                     v->attr.view.id, v->attr.maxChars, cUxViewTextBufferSize, MaxChars(v));
    v->attr.maxChars = MaxChars(v);
  }
  UxEditTextView_SetText(view, "", false, false);
  v->monoCharW = 0;
}

void UxEditTextView_SetText(uxview* view, const char* text, bool addEndMark, bool startWithA) {
  auto* v = As<UxEditTextView>(view);
  const int32_t max = MaxChars(v);
  v->curLetter = 0;
  v->curPos = 0;
  if (text && text[0]) {
    int32_t len = static_cast<int32_t>(strnlen(text, max));
    std::memset(v->text, 0, sizeof v->text);
    std::memcpy(v->text, text, len);
    if (addEndMark) {
      v->text[len] = cUxEditTextEndMark;
      v->curLetter = cUxEditTextLetters - 1;
    }
    v->curPos = len;
  } else {
    std::memset(v->text, 0, max + 1);
    if (startWithA) v->text[0] = 'A';
  }
}

void UxEditTextView_GetText(uxview* view, char* buffer) {
  auto* v = As<UxEditTextView>(view);
  const int32_t len = TextLength(v);
  std::memcpy(buffer, v->text, len);
  buffer[len] = 0;
}

void UxEditTextView_ResetSel(uxview* view) {
  auto* v = As<UxEditTextView>(view);
  const int32_t len = TextLength(v);
  if (len > 0) v->curPos = len;
}

int32_t UxEditTextView_Process(uxview* view, int32_t pads) {
  auto* v = As<UxEditTextView>(view);
  const int32_t max = MaxChars(v);
  char* t = v->text;
  if ((pads & PAD_RIGHT) && v->curPos < max) {
    UxStdBeep(cUxBeepMove);
    v->curLetter = v->curLetter >= cUxEditTextLetters - 1 ? 0 : v->curLetter + 1;
    t[v->curPos] = gUxEditTextLetters[v->curLetter];
    return 0;
  }
  if ((pads & PAD_LEFT) && v->curPos < max) {
    UxStdBeep(cUxBeepMove);
    v->curLetter = v->curLetter <= 0 ? cUxEditTextLetters - 1 : v->curLetter - 1;
    t[v->curPos] = gUxEditTextLetters[v->curLetter];
    return 0;
  }
  if (pads & PAD_CROSS) {
    UxStdBeep(cUxBeepAccept);
    if (t[v->curPos] == cUxEditTextEndMark) {
      t[v->curPos] = 0;
      return 1;
    }
    if (v->curPos >= max) return 0;
    ++v->curPos;
    t[v->curPos] = v->curPos >= max ? cUxEditTextEndMark : gUxEditTextLetters[v->curLetter];
    return 0;
  }
  if (pads & PAD_SQUARE) {
    UxStdBeep(cUxBeepAccept);
    if (v->curPos == 0) {
      t[0] = cUxEditTextEndMark;
    } else {
      t[v->curPos] = 0;
      --v->curPos;
    }
    v->curLetter = Letter2Index(t[v->curPos]);
    return 0;
  }
  if ((pads & PAD_CIRCLE) && t[0]) {
    UxStdBeep(cUxBeepAccept);
    int32_t len = TextLength(v);
    if (len > 0 && t[len - 1] == cUxEditTextEndMark) t[--len] = 0;
    v->curPos = len;
    return 1;
  }
  return 0;
}

void UxEditTextView_DrawProc(uxview* view) {
  auto* v = As<UxEditTextView>(view);
  gPort->spaceAfter = v->attr.spaceAfter;
  gPort->font = v->attr.fontID;
  UxGraphicsMgr_MoveTo(view->x, view->y);
  const int32_t len = TextLength(v);
  for (int32_t i = 0; i < len; ++i) {
    gPort->textColor = i == v->curPos ? v->attr.selColorID : v->attr.defColorID;
    UxTextMgr_DrawChar(v->text[i], cUxTextMenuFlag);
    UxGraphicsMgr_MoveRel(static_cast<int16_t>(v->monoCharW), 0);
  }
}

// ---------------------------------------------------------------------------
// 21 translucency command.

void UxTranslucencyCmd_Init(uxview* view, const UxViewAttr* attr) {
  auto* v = Begin<UxTranslucencyCmd>(view, attr);
  v->head.drawProc = UxTranslucencyCmd_DrawProc;
}

void UxTranslucencyCmd_DrawProc(uxview* view) {
  const int32_t mode = As<UxTranslucencyCmd>(view)->attr.transMode;
  gPort->transMode = mode;
  gPort->alpha = mode;
}
