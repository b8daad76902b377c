// The screen bounds and the animated text item.
#include <cstdio>
#include <cstring>

#include "common/fw/UxTextMgr.h"
#include "frontend/hud/Hud.h"

namespace {

// 255 x frameTime / seconds per frame, at least 1 (a frame time of 0 would
// never end the fade); 0 seconds or less acts in one frame.
int32_t AlphaRate(float seconds) {
  // The comparison is negated so that a NaN also ends up here.
  if (!(seconds > 0.0f)) return 255;
  // At 1/60 s a frame, 2 seconds give 255 / 60 / 2 = 2.125, cut to 2 a frame, so a full fade takes
  // 128 frames. The rate comes from the frame time at the call and isn't adjusted when later
  // frames are longer or shorter.
  const float r = 255.0f * Hud::GameFrameTime() / seconds;
  if (!(r >= 1.0f)) return 1;
  return r > 255.0f ? 255 : static_cast<int32_t>(r);
}

// The change per frame that covers `delta` in `seconds` (all at once for 0).
float Rate(float delta, float seconds) {
  if (!(seconds > 0.0f)) return delta;
  // Going from 1.0 to 2.0 in 1 second at 0.02 s a frame gives 0.02 a frame.
  return delta * Hud::GameFrameTime() / seconds;
}

}  // namespace

void PlayerFEObject::FindScreenBounds(PlayerFEBounds* bounds, int player) {
  if (bounds == nullptr) return;
  HudGame* g = Hud::Game();
  const HudOptions o = g != nullptr ? g->Options() : HudOptions{};
  if (o.numPlayers < 2) {
    *bounds = PlayerFEBounds{};
    return;
  }
  if (o.splitTopBottom) {
    bounds->scaleX = 1.0f;
    bounds->scaleY = 0.75f;
    // Any other player number gets the scales alone; the edges keep what the caller had in them.
    if (player != 0 && player != 1) return;
    bounds->left = 0;
    bounds->right = 640;
    bounds->top = player == 0 ? 0 : 224;
    bounds->bottom = player == 0 ? 224 : 448;
  } else {
    bounds->scaleX = 0.75f;
    bounds->scaleY = 1.0f;
    if (player != 0 && player != 1) return;
    bounds->left = player == 0 ? 0 : 320;
    bounds->right = player == 0 ? 320 : 640;
    bounds->top = 0;
    bounds->bottom = 448;
  }
}

// Font and justification are set here and not in Reset, so a later Reset keeps the ones the owner
// has chosen since.
void PlayerFEMessage::Init(const PlayerFEBounds* b) {
  font = 13;
  justify = cMsgJustifyLeft | cMsgJustifyBottom;
  Reset(b);
}

// Null bounds mean the default ones. The empty message makes DrawProc draw nothing until
// SetMessage supplies a text.
void PlayerFEMessage::Reset(const PlayerFEBounds* b) {
  bounds = b != nullptr ? *b : PlayerFEBounds{};
  x = bounds.left + (bounds.right - bounds.left) / 2;
  y = 60;
  masterScaleX = bounds.scaleX;
  masterScaleY = bounds.scaleY;
  color = UxColor{255, 255, 255, 255};
  message[0] = 0;
  scaleX = scaleY = 1.0f;
  permanent = false;
  displayTime = 0.0f;
  fadeInRate = fadeOutRate = 0;
  resizeRateX = resizeRateY = 0.0f;
  flashSizeX = flashSizeY = flashSizeXOg = flashSizeYOg = 1.0f;
  flashRateX = flashRateY = 0.0f;
  dX = dY = targetX = targetY = 0;
}

void PlayerFEMessage::SetMessage(const char* text, float scale, float time, int r, int g, int b, int f) {
  SetMessage(text, scale, time, UxColor{uint8_t(r), uint8_t(g), uint8_t(b), 255}, f);
}

// The flags are replaced, not merged, so the fade, resize and flash setters must be called after
// this. A time of 0 or less makes the message permanent, a null text becomes empty, and a text
// longer than the buffer is cut.
void PlayerFEMessage::SetMessage(const char* text, float scale, float time, UxColor c, int f) {
  std::snprintf(message, sizeof message, "%s", text != nullptr ? text : "");
  scaleX = scaleY = scale;
  permanent = !(time > 0.0f);
  displayTime = time;
  color = c;
  flags = f;
  if (f & cMsgFadeIn) color.a = 0;
}

void PlayerFEMessage::SetColor(int r, int g, int b, int a) { color = UxColor{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

// Leaves the alpha alone: the fade starts from 0 only when SetMessage was given cMsgFadeIn.
void PlayerFEMessage::SetFadeInRate(float seconds) {
  flags |= cMsgFadeIn;
  fadeInRate = AlphaRate(seconds);
}

void PlayerFEMessage::SetFadeOutRate(float seconds) {
  flags |= cMsgFadeOut;
  fadeOutRate = AlphaRate(seconds);
}

// The rate is measured from the current scale, so the scale must be set first. StepEffects doesn't
// stop at size; the change goes on while the flag is set, so the display and fade times have to
// bound it.
void PlayerFEMessage::SetResizeXParams(float size, float seconds) {
  flags |= cMsgResizeX;
  resizeRateX = Rate(size - scaleX, seconds);
}

void PlayerFEMessage::SetResizeYParams(float size, float seconds) {
  flags |= cMsgResizeY;
  resizeRateY = Rate(size - scaleY, seconds);
}

void PlayerFEMessage::SetResizeParams(float size, float seconds) {
  SetResizeXParams(size, seconds);
  SetResizeYParams(size, seconds);
}

void PlayerFEMessage::SetFlashXParams(float size, float seconds) {
  flags |= cMsgFlashX;
  flashSizeX = size;
  flashSizeXOg = scaleX;
  // Half the time goes out and half comes back: 1.0 to 1.5 in 0.4 s at 0.02 s a frame is 0.05 a
  // frame, ten frames each way.
  flashRateX = Rate(size - scaleX, seconds * 0.5f);
}

void PlayerFEMessage::SetFlashYParams(float size, float seconds) {
  flags |= cMsgFlashY;
  flashSizeY = size;
  flashSizeYOg = scaleY;
  flashRateY = Rate(size - scaleY, seconds * 0.5f);
}

void PlayerFEMessage::SetFlashParams(float size, float seconds) {
  SetFlashXParams(size, seconds);
  SetFlashYParams(size, seconds);
}

void PlayerFEMessage::MoveFromCenter(int ddx, int ddy) {
  x = bounds.left + (bounds.right - bounds.left) / 2 + ddx;
  y = bounds.top + (bounds.bottom - bounds.top) / 2 + ddy;
}

namespace {

// One pulse of a flash on one axis: out to size, back to the original.
void Flash(float& scale, float& rate, float size, float og, int32_t& flags, int32_t bit) {
  // The sign of rate is the phase: positive on the way out, negative on the way back. Both ends
  // are clamped, so the text returns to exactly its original scale before the flag is cleared.
  scale += rate;
  if (rate > 0.0f) {
    if (scale >= size) {
      scale = size;
      rate = -rate;
    }
  } else if (scale <= og) {
    scale = og;
    flags &= ~bit;
  }
}

void Move(int32_t& v, int32_t d, int32_t target) {
  v += d;
  // Clamps an overshoot in either direction; a step of 0 leaves the value where it is.
  if ((d > 0 && v > target) || (d < 0 && v < target)) v = target;
}

}  // namespace

// Advances every active effect by one frame and tells DrawProc whether the message is still alive.
// It must run once per drawn frame, since the rates are per frame.
bool PlayerFEMessage::StepEffects() {
  if (flags & cMsgFadeIn) {
    const int a = color.a + fadeInRate;
    if (a >= 255) {
      color.a = 255;
      flags &= ~cMsgFadeIn;
    } else {
      color.a = uint8_t(a);
    }
  }
  // The fade-out waits until the display time has run out. A permanent message has none, so its
  // fade starts at once.
  if ((flags & cMsgFadeOut) && displayTime <= 0.0f) {
    const int a = color.a - fadeOutRate;
    if (a < 1) {
      color.a = 0;
      // Clearing the flag is what ends a timed message: the result below turns false in this same
      // frame.
      flags &= ~cMsgFadeOut;
    } else {
      color.a = uint8_t(a);
    }
  }
  if (flags & cMsgResizeX) scaleX += resizeRateX;
  if (flags & cMsgResizeY) scaleY += resizeRateY;
  if (flags & cMsgFlashX) Flash(scaleX, flashRateX, flashSizeX, flashSizeXOg, flags, cMsgFlashX);
  if (flags & cMsgFlashY) Flash(scaleY, flashRateY, flashSizeY, flashSizeYOg, flags, cMsgFlashY);
  if (flags & cMsgMove) {
    Move(x, dX, targetX);
    Move(y, dY, targetY);
  }
  return permanent || displayTime > 0.0f || (flags & cMsgFadeOut);
}

void PlayerFEMessage::PenPosition(int w, int h, float sx, float sy, int* px, int* py) const {
  int pxv = x, pyv = y;
  // Width and height come in unscaled. A text 100 wide at scale 1.5, centred on 320, starts at 320
  // - 75 = 245.
  if (justify & cMsgJustifyCenterX)
    pxv -= static_cast<int>(float(w) * 0.5f * sx);
  else if (justify & cMsgJustifyRight)
    pxv -= static_cast<int>(float(w) * sx);
  // The pen is at the bottom of the text and y grows downward, so centring or hanging the text
  // below y moves the pen down.
  if (justify & cMsgJustifyCenterY)
    pyv += static_cast<int>(float(h) * 0.5f * sy);
  else if (justify & cMsgJustifyTop)
    pyv += static_cast<int>(float(h) * sy);
  *px = pxv;
  *py = pyv;
}

void PlayerFEMessage::DrawProc() {
  if (!StepEffects()) return;
  // Without a port or a text nothing is drawn, but the effects and the display time still advance.
  if (gPort != nullptr && message[0] != 0) {
    gPort->spaceAfter = 0;
    gPort->font = font;
    gPort->textColorRGBA = color;
    const float sx = scaleX * masterScaleX, sy = scaleY * masterScaleY;
    gPort->fontScaleX = sx;
    gPort->fontScaleY = sy;
    int count = 0;
    // Measuring also fills in the count that the draw call below needs.
    const int w = UxTextMgr_GetWidth(message, &count, 0);
    const int h = UxTextMgr_GetHeight(message);
    int px = 0, py = 0;
    PenPosition(w, h, sx, sy, &px, &py);
    UxGraphicsMgr_MoveTo(static_cast<int16_t>(px), static_cast<int16_t>(py));
    UxTextMgr_DrawText(message, count, 0, cTextPortFontScale | cTextPortColor);
    // The port is shared, so its scale goes back to 1 for whoever draws next.
    gPort->fontScaleX = gPort->fontScaleY = 1.0f;
  }
  // Counted down after drawing, so even a very short display time gets one full frame before a
  // fade starts.
  displayTime -= Hud::GameFrameTime();
}
