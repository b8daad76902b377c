// The game's view types: text wipe, count-down and loading picture.
#include "app/UxGameViews.h"

#include <cstring>

#include "app/core/HyApp.h"
#include "game/race/HyBaseGame.h"
#include "game/audio/Audio.h"
#include "frontend/screens/LoadingScreen.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

// The five tables run in parallel: position 0 is the text wipe, 1 the count-down and 2 the loading
// picture, so a new type needs an entry at the same position in each, before the closing zero. The
// loading picture uses the plain texture view's structures. It alone has an asset handler, since
// its texture is chosen at run time.
const uint32_t gGameViewObjectSizes[] = {sizeof(UxTextWipeView), sizeof(UxCountdownView), sizeof(UxTextureView), 0};
const uint32_t gGameViewAttrSizes[] = {sizeof(UxTextWipeViewAttr), sizeof(UxCountdownViewAttr),
                                       sizeof(UxTextureViewAttr), 0};
const UxViewConstructor gGameViewObjectConstructors[] = {UxTextWipeView_Init, UxCountdownView_Init,
                                                         VlLoadingView_Init, nullptr};
const UxViewDestructor gGameViewObjectDestructors[] = {nullptr, nullptr, nullptr, nullptr};
const UxViewAssetHandler gGameViewObjectAssetHandlers[] = {nullptr, nullptr, VlLoadingView_AssetHandler, nullptr};

namespace {

// Must come first in each init procedure, because the code after it reads the attributes from the
// view itself.
void Begin(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
}

// ---------------------------------------------------------------------------
// Text wipe.

// One step of typing in (grow) or wiping out: the first cur characters into
// the buffer, the rest of the text's room cleared, the position moved on.
void WipeStep(const char* text, uint8_t len, int8_t* cur, char* buf, bool grow) {
  // The count can lie outside the text, as the callers detect the end by overshoot, so it is
  // clamped before copying. With length 5, typing shows 0, 2, 4 and 5 characters and leaves cur at
  // 7; wiping shows 5, 3, 1 and 0 and leaves it at -2. The single steps near the ends make odd
  // lengths land exactly on the full and on the empty text.
  int n = *cur > 0 ? *cur : 0;
  if (n > len) n = len;
  std::memcpy(buf, text, static_cast<size_t>(n));
  std::memset(buf + n, 0, static_cast<size_t>(len - n));
  buf[cUxWipeTextBufferSize - 1] = 0;
  if (grow)
    *cur = static_cast<int8_t>(*cur == len - 1 ? *cur + 1 : *cur + 2);
  else
    *cur = static_cast<int8_t>(*cur == 1 ? 0 : *cur - 2);
}

// Only text 1 reacts to the enabled flag, by falling back to colour 0. The font and colour stay
// set in the shared port afterwards.
void DrawWipeText(UxTextWipeView* v, int which) {
  const UxTextWipeViewAttr& a = v->attr;
  const uint32_t flags = which == 1 ? a.textFlags1 : a.textFlags2;
  const char* text = which == 1 ? v->tempText1 : v->tempText2;
  gPort->font = which == 1 ? a.fontID1 : a.fontID2;
  gPort->textColor = which == 1 ? (a.view.enabled ? a.textColorID1 : 0) : a.textColorID2;
  if (flags & cUxWipeTextInTextBox) {
    const UxRect r{v->head.x, v->head.y, static_cast<int16_t>(a.view.width), static_cast<int16_t>(a.view.height)};
    UxTextMgr_DrawTextBox(text, -1, &r, flags);
  } else {
    UxGraphicsMgr_MoveTo(v->head.x, v->head.y);
    UxTextMgr_DrawText(text, -1, a.view.width, flags);
  }
}

// Capped one below the buffer size, which leaves room for the terminator and keeps the writes in
// WipeStep inside the buffer.
uint8_t WipeLength(const char* s) {
  const size_t n = std::strlen(s);
  return static_cast<uint8_t>(n < cUxWipeTextBufferSize - 1 ? n : cUxWipeTextBufferSize - 1);
}

// ---------------------------------------------------------------------------
// Count-down.

// Seconds on the hardware timer since its base.
float Now() {
  KyrEngine::ZTimeManager& t = g_HyApp->hwTimeMan;
  t.Read();
  // The division is done in double and only the seconds are narrowed, so a large tick count does
  // not lose precision beforehand.
  return static_cast<float>(static_cast<double>(t.Elapsed()) / KyrEngine::ZTimeManager::kTicksPerSecond);
}

void SetNumber(UxCountdownView* v, int32_t n) {
  char buf[cUxNumberBufferSize];
  UxTextMgr_FormatNumber(buf, n);
  // Cut to the characters the number text holds.
  size_t len = std::strlen(buf);
  if (len > cUxCountdownNumberSize - 1) len = cUxCountdownNumberSize - 1;
  std::memcpy(v->number, buf, len);
  v->number[len] = 0;
}

UxTextureAsset* TextureAsset(int32_t id) {
  UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  // The range test relies on the texture types lying next to each other in the asset type
  // enumeration.
  if (!h || h->type < cAsset4BitTexture || h->type > cAssetBkgndTexture) return nullptr;
  return reinterpret_cast<UxTextureAsset*>(h);
}

}  // namespace

void UxTextWipeView_Init(uxview* view, const UxViewAttr* attr) {
  Begin(view, attr);
  auto* v = reinterpret_cast<UxTextWipeView*>(view);
  v->head.drawProc = UxTextWipeView_DrawProc;
  const char* t1 = UxStringMgr_GetString(v->attr.textID1);
  const char* t2 = UxStringMgr_GetString(v->attr.textID2);
  // The view keeps the string manager's pointer rather than a copy, so the strings must outlive
  // the view. A missing string becomes empty text, which strlen can take.
  v->text1 = t1 ? t1 : "";
  v->text2 = t2 ? t2 : "";
  v->textLength1 = WipeLength(v->text1);
  v->textLength2 = WipeLength(v->text2);
  // Set means that text 2 is fully gone, so a view that starts unselected goes straight to typing
  // text 1.
  v->doneBackFlag = 1;
  v->curLength1 = v->curLength2 = 0;
  v->doneFlag1 = v->doneFlag2 = 0;
  std::memset(v->tempText1, 0, sizeof v->tempText1);
  std::memset(v->tempText2, 0, sizeof v->tempText2);
}

// Each draw moves the animation one step, so its speed follows the drawing rate. doneFlag2 says
// that text 2 has been typed in full, and a clear doneBackFlag says that it still has to be wiped
// out. The three parts run in order within one draw, so text 1 can start in the same draw that
// ends the wipe-out.
void UxTextWipeView_DrawProc(uxview* view) {
  auto* v = reinterpret_cast<UxTextWipeView*>(view);
  const bool selected = v->attr.view.selected != 0;
  gPort->spaceAfter = v->attr.spaceAfter;
  auto restartText2 = [v] {
    v->doneBackFlag = 1;
    v->curLength2 = 0;
    std::memset(v->tempText2, 0, sizeof v->tempText2);
  };
  // 1. Text 2 types in while selected.
  if (selected) {
    if (!v->doneFlag2) {
      if (v->curLength2 > v->textLength2) {
        v->doneFlag2 = 1;
        // Undoes the last overshoot, so the count equals the text length again (7 back to 5 for
        // five characters). The test in part 2 relies on this to tell a complete text from a
        // partly wiped one.
        v->curLength2 = static_cast<int8_t>(v->curLength2 - 2);
        v->doneBackFlag = 0;
      } else {
        WipeStep(v->text2, v->textLength2, &v->curLength2, v->tempText2, true);
      }
    }
    DrawWipeText(v, 2);
  } else if (!v->doneFlag2) {
    // Deselected before it was complete: text 2 is dropped at once, without a wipe-out. During a
    // wipe-out doneFlag2 is still set, which keeps this branch from cutting it short.
    restartText2();
  }
  // 2. A selection that came back during a wipe-out types text 2 afresh; a
  // deselection wipes it out.
  if (selected) {
    // A count different from the length means a wipe-out had begun. Typing starts again on the
    // next draw, as part 1 has already run.
    if (v->curLength2 != v->textLength2 && !v->doneBackFlag && v->doneFlag2) {
      v->doneFlag2 = 0;
      restartText2();
    }
  } else if (!v->doneBackFlag) {
    // The step before this one has already emptied the buffer, so the draw below shows nothing.
    if (v->curLength2 < 0) {
      v->doneFlag2 = 0;
      v->doneBackFlag = 1;
      v->curLength2 = 0;
    } else {
      WipeStep(v->text2, v->textLength2, &v->curLength2, v->tempText2, false);
    }
    DrawWipeText(v, 2);
  }
  // 3. Text 1 types in once text 2 has gone.
  if (!selected && v->doneBackFlag) {
    if (!v->doneFlag1) {
      if (v->curLength1 > v->textLength1) {
        // Only the count is reset; tempText1 keeps the full text, which is drawn from then on.
        v->curLength1 = 0;
        v->doneFlag1 = 1;
      } else {
        WipeStep(v->text1, v->textLength1, &v->curLength1, v->tempText1, true);
      }
    }
    DrawWipeText(v, 1);
  } else {
    // Lets text 1 type in again after the next deselection. If its typing was interrupted,
    // curLength1 still holds its place and typing resumes there.
    v->doneFlag1 = 0;
  }
}

void UxCountdownView_Init(uxview* view, const UxViewAttr* attr) {
  Begin(view, attr);
  auto* v = reinterpret_cast<UxCountdownView*>(view);
  v->head.drawProc = UxCountdownView_DrawProc;
  v->startTime = Now();
  v->elapsedTime = 0.0f;
  v->numIntervalsPassed = 0;
  v->textColor = UxFontMgr_GetColor(v->attr.textColorID);
  // The draw procedure puts the shrinking scale and the fading colour in the port, and these flags
  // make the text use them.
  v->attr.textFlags |= cTextPortFontScale | cTextPortColor;
  v->num = v->attr.startNumber;
  SetNumber(v, v->num);
  v->delay = 0.0f;
}

void UxCountdownView_DrawProc(uxview* view) {
  auto* v = reinterpret_cast<UxCountdownView*>(view);
  HyApp& app = *g_HyApp;
  // The one-second lead-in on the game clock: nothing drawn.
  if (v->delay < 1.0f) {
    // The lead-in adds up game frame time, while the count itself runs on the hardware timer. The
    // start time is therefore taken again when the lead-in ends; the one from the init procedure
    // would already include the wait.
    v->delay += app.gameTimeMan.GetGameFrameTime();
    if (v->delay >= 1.0f) {
      v->delay += 1.0f;
      v->startTime = Now();
      app.sound->Play(cSndCountDownBeep, 1.0f, 0.0f, 0.0f, 0.0f);
      app.sound->event.PlayCountDown(3);
    }
    return;
  }
  const float now = Now();
  v->elapsedTime = now - v->startTime;
  const int32_t start = v->attr.startNumber;
  // With a start number of 3, the passed intervals go 1, 2, 3 while the number goes 2, 1, 0. At 0
  // the extra increment makes it 4, and from then on it only grows by one per draw.
  if (v->numIntervalsPassed < start) {
    if (v->elapsedTime < v->attr.interval) {
      // Fades by 16 per draw and stops at 0, since a byte would wrap: 255 reaches 15 after fifteen
      // draws, then 0. The size shrinks with time instead, from 2.0 to 1.5 after half a second.
      v->textColor.a = static_cast<uint8_t>(v->textColor.a >= 16 ? v->textColor.a - 16 : 0);
      gPort->fontScaleX = gPort->fontScaleY = 2.0f - v->elapsedTime;
    } else {
      ++v->numIntervalsPassed;
      v->num = start - v->numIntervalsPassed;
      // The next interval starts at the draw that noticed the end of this one, so a late draw
      // lengthens the whole count.
      v->startTime = now;
      if (v->num != 0) {
        SetNumber(v, v->num);
        v->textColor.a = 255;
        // The last argument rises as the count falls: 2 gives one third, 1 gives two thirds.
        app.sound->Play(cSndCountDownBeep, 1.0f, 0.0f, 0.0f, static_cast<float>(3 - v->num) / 3.0f);
      } else {
        v->number[0] = 0;
        v->textColor.a = 0;
        ++v->numIntervalsPassed;
        app.sound->Play(cSndCountDownGo, 1.0f, 0.0f, 0.0f, 0.0f);
      }
      app.sound->event.PlayCountDown(v->num);
      gPort->fontScaleX = gPort->fontScaleY = 2.0f;
    }
  } else {
    ++v->numIntervalsPassed;
  }
  gPort->spaceAfter = 0;
  gPort->font = v->attr.fontID;
  gPort->textColorRGBA = v->textColor;
  const int width = UxTextMgr_GetWidth(v->number, nullptr, 0);
  // Centres the number on the view's x: a width of 20 at scale 2 starts 20 to the left.
  UxGraphicsMgr_MoveTo(static_cast<int16_t>(view->x - gPort->fontScaleX * 0.5f * width), view->y);
  UxTextMgr_DrawText(v->number, -1, 0, v->attr.textFlags);
  // The early return above means this view draws no race display during the lead-in.
  if (app.game) app.game->DrawOSD();
}

void VlLoadingView_Init(uxview* view, const UxViewAttr* attr) {
  Begin(view, attr);
  auto* v = reinterpret_cast<UxTextureView*>(view);
  // The choice is also written into the definition passed in, despite its const, so the definition
  // must lie in writable memory.
  const int32_t picture = DetermineLoadingScreenAsset();
  // The definition names the picture from now on.
  const_cast<UxTextureViewAttr*>(reinterpret_cast<const UxTextureViewAttr*>(attr))->textureID = picture;
  v->attr.textureID = picture;
  v->head.drawProc = UxTextureView_DrawProc;
  v->head.rgbaProc = UxTextureView_RGBAProc;
  UxTextureView_SetAsset(view, TextureAsset(picture), UxAssetMgr_GetAsset(v->attr.clutID));
  v->color = UxColor{v->attr.r, v->attr.g, v->attr.b, v->attr.translucent};
}

// Works from the definition alone and so determines the picture itself; it has to arrive at the
// same one as the init procedure, or the listed assets will not match what is shown. Nothing is
// listed if the picture is not a loaded texture.
void VlLoadingView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list) {
  const auto* a = reinterpret_cast<const UxTextureViewAttr*>(attr);
  const int32_t picture = DetermineLoadingScreenAsset();
  const UxTextureAsset* t = TextureAsset(picture);
  if (!t) return;
  const uint32_t depth = t->depth;
  if (t->header.type == cAssetBkgndTexture) {
    UxAssetMgr_AddVRAMAssetToList(list, cAssetBkgndTexture, picture);
    if (depth != 16) UxAssetMgr_AddVRAMAssetToList(list, depth / 8, a->clutID);
  } else if (depth == 16) {
    UxAssetMgr_AddVRAMAssetToList(list, cAsset16BitTexture, picture);
  } else {
    // The list types follow from the depth: 4 bits give 0 for the colour table and 2 for the
    // picture, 8 bits give 1 and 3. A 16-bit picture has no colour table.
    UxAssetMgr_AddVRAMAssetToList(list, depth / 8, a->clutID);
    UxAssetMgr_AddVRAMAssetToList(list, depth / 8 + 2, picture);
  }
}
