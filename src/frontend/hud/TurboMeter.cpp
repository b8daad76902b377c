// The turbo meter: a small spinning gauge of stacked segments in a frame.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/audio/Audio.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "frontend/hud/Hud.h"
#include "game/race/Players.h"

using KyrMath::Matrix33;
using KyrMath::Matrix44;
using KyrMath::Vector3;

namespace {

// Moves a displayed turbo amount toward the player's boost a little per drawn frame and turns it
// into stacked 3D segments with matching sounds. Reset computes the layout; Init adds the sounds
// and the stand-up matrix, so it must run before drawing. DrawProc calls Step once for the new
// amount and spin, then hands the resulting Gauge piece by piece to DrawModel, which takes its
// matrix from ModelMatrix. That matrix depends on state left by Init and by the latest Step.
constexpr float kPi = 3.14159265358979f;
constexpr float kRest = kPi / 4.0f;
// Steps per drawn frame, not per second: filling from 0 to 1 takes 20 frames and draining back
// takes 50.
constexpr float kFill = 0.05f, kDrain = 0.02f;
constexpr float kDepth = 100000.0f;
constexpr int kFrameModel = 11, kMegaModel = 9;

// Shared by all meters and models, so only the first missing model is reported.
bool gWarnedMissing = false;

}  // namespace

void PlayerFETurboMeter::Init(int player, PlayerFEBounds* bounds) {
  playerID = player;
  Reset(bounds);
  HudGame* g = Hud::Game();
  if (g != nullptr && g->Human(player) != nullptr) {
    // Both sounds start at volume 0; Step afterwards only changes their volume and pitch and never
    // starts them again.
    g->PlayUISound(player, cTurboUp, 0.0f, 0.0f, 0.0f, 0.0f);
    g->PlayUISound(player, cTurboMegaLoop, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  normalizeMTX = Matrix33::RX(kPi / 2.0f);
}

void PlayerFETurboMeter::Reset(PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  spin = kRest;
  turboAmount = 0.0f;
  // With bounds 0..640 by 0..448 and scales of 1, the frame is 30 by 280 at (580, 84), a segment
  // is 22 by 14 and the step between segments is 17.
  turboMeterW = static_cast<int>(30.0f * b.scaleX);
  turboMeterH = static_cast<int>(float(b.bottom - b.top) * 0.625f * b.scaleY);
  turboColorW = turboMegaW = static_cast<int>(float(turboMeterW) * 0.75f);
  const int step = static_cast<int>(float(turboMeterH) * 0.062f);
  turboColorH = turboMegaH = static_cast<int>(float(turboMeterH) * 0.05f);
  x = b.right - turboMeterW - 30;
  y = b.top + (b.bottom - b.top - turboMeterH) / 2;
  // These are the lower edges of the segments, counted upward from the frame's bottom; DrawProc
  // subtracts the segment height to get the top.
  turboColorYOffset[0] = y + turboMeterH;
  for (int i = 1; i < 10; ++i) turboColorYOffset[i] = turboColorYOffset[i - 1] - step;
  turboMegaYOffset = turboColorYOffset[9] - step;
  dispMega.Init(&b);
  dispMega.SetFont(19);
  dispMega.SetJustify(PlayerFEMessage::cMsgJustifyCenterX);
  dispMega.SetPosition(x + turboMeterW / 2, y);
  dispMega.SetMessage("MEGA", 0.5f, 0.0f, UxColor{255, 255, 255, 255}, 0);
  fadeOut = false;
}

void PlayerFETurboMeter::FadeOut(float seconds) {
  fadeOut = true;
  dispMega.SetFadeOutRate(seconds);
}

// Advances the gauge by one frame, so it must run once per drawn frame. Without a game or player
// the boost counts as 0 and the gauge drains.
PlayerFETurboMeter::Gauge PlayerFETurboMeter::Step() {
  Gauge out;
  HudGame* g = Hud::Game();
  HumanPlayer* p = g != nullptr ? g->Human(playerID) : nullptr;
  const float a = p != nullptr ? p->boost.amount : 0.0f;
  const float before = turboAmount;
  if (turboAmount < a) {
    // Within a hair of the turbo counts as there: twenty float steps of 0.05
    // may fall just short of 1.0.
    turboAmount = turboAmount + kFill >= a - 1e-5f ? a : turboAmount + kFill;
    if (g != nullptr) {
      g->SetUISoundVolume(playerID, cTurboUp, 1.0f);
      // Maps the displayed amount 0..1.8 to a bend of -1..1; 0.9 gives no bend.
      g->SetUISoundPitchBend(playerID, cTurboUp, 2.0f * (turboAmount / 1.8f - 0.5f));
    }
  } else {
    if (turboAmount > a) turboAmount = turboAmount - kDrain <= a + 1e-5f ? a : turboAmount - kDrain;
    if (g != nullptr) g->SetUISoundVolume(playerID, cTurboUp, 0.0f);
  }
  const float s = turboAmount;
  // Comparing with the amount before the step fires this once per crossing; the amount must fall
  // back to 1.0 or less before it can sound again.
  if (before <= 1.0f && s > 1.0f && g != nullptr) {
    g->PlayUISound(playerID, cTurboMega, 1.0f, 0.0f, 0.0f, 0.0f);
    g->SpeechMegaBoost(21);
  }
  if (g != nullptr) g->SetUISoundVolume(playerID, cTurboMegaLoop, s > 1.0f ? ((s - 1.0f) / 1.8f) * 0.5f + 0.5f : 0.0f);

  // Splits the amount into tenths: 0.37 gives n = 3 full segments and f = 0.7 of the fourth, while
  // 1.25 gives n = 10, f = 0 and m = 2.5.
  out.n = static_cast<int>(std::floor(s * 10.0f));
  out.f = (s - float(out.n) * 0.1f) * 10.0f;
  if (out.n >= 10) {
    out.n = 10;
    if (s - 1.0f > 0.0f) {
      out.mega = true;
      out.m = (s - 1.0f) * 10.0f;
    }
    out.f = 0.0f;
  }
  // Rounding can leave f slightly below or above zero at a whole tenth; without this a sliver of
  // the next segment would be drawn.
  if (out.f < 1e-4f) out.f = 0.0f;

  // One degree a frame, plus 13 degrees per unit of turbo.
  spin += s * 0.22689281f + 0.01745329f;
  // A filled gauge wraps by a whole turn on passing the rest angle, which keeps spin bounded. An
  // empty one turns on until it reaches that angle and stops there.
  if (out.n > 0 || out.f > 0.0f) {
    if (spin > kRest) spin -= 2.0f * kPi;
  } else if (spin > kRest) {
    spin = kRest;
  }
  meterRotateMTX = Matrix33::RXYZ(Vector3(0.17453294f, 0.0f, spin));
  return out;
}

bool PlayerFETurboMeter::ModelMatrix(const KyrEngine::ZModel* model, const Vector3& scale, int rx, int ry, int rw,
                                     int rh, Matrix44* out) const {
  const KyrMath::Box3& b = model->boundingBox;
  const Vector3 c((b.mn.x + b.mx.x) * 0.5f, (b.mn.y + b.mx.y) * 0.5f, (b.mn.z + b.mx.z) * 0.5f);
  Matrix44 t;
  t.SetTranslation(Vector3(-c.x, -c.y, -c.z));
  // The box is measured without spin or scale, so the fit stays the same while the model turns,
  // and a partly filled segment is drawn smaller instead of being stretched back to full size.
  const Matrix44 standUp = Matrix44(normalizeMTX) * t;  // t first
  const KyrMath::Box2 p = standUp.Project(b);
  const float bw = p.mx.x - p.mn.x, bh = p.mx.y - p.mn.y;
  // A flat projection would divide by zero below; the negated test also rejects NaN. The output
  // matrix is then left untouched.
  if (!(bw > 0.0f) || !(bh > 0.0f)) return false;
  const float sx = float(rw) / bw, sy = float(rh) / bh;
  Matrix44 d;
  d.SetTranslation(Vector3(float(rx) + float(rw) * 0.5f, float(ry) + float(rh) * 0.5f, kDepth));
  // The scale first, then the tilt and spin about the model's own axis, the
  // centring and the stand-up, and last the fit to the rectangle; depth is
  // stretched like the larger side so the depth test tells faces apart.
  const Matrix44 fit(Matrix33::ScaleXYZ(Vector3(sx, sy, std::max(sx, sy))));
  *out = d * fit * Matrix44(normalizeMTX) * t * Matrix44(meterRotateMTX) * Matrix44(Matrix33::ScaleXYZ(scale));
  return true;
}

void PlayerFETurboMeter::DrawModel(int index, const Vector3& scale, int rx, int ry, int rw, int rh) {
  HudGame* g = Hud::Game();
  KyrEngine::ZModel* model = g != nullptr ? g->TurboModel(index) : nullptr;
  if (model == nullptr) {
    if (!gWarnedMissing) {
      std::fprintf(stderr, "turbo meter: model %d is missing; the gauge is drawn without it\n", index);
      gWarnedMissing = true;
    }
    return;
  }
  Matrix44 m;
  if (!ModelMatrix(model, scale, rx, ry, rw, rh, &m)) return;
  KyrEngine::RenderContext* rc = gPort->kyrRc;
  // Every model's matrix goes to the same place, so each upload has to come directly before the
  // packets of its own model.
  KyrEngine::Packets::AddDrawContextUpload(gPort->kyrFrameVDC, rc->GetConstructionVDC(), 12, m);
  rc->AddModelPackets(*model);
}

void PlayerFETurboMeter::DrawProc() {
  if (fadeOut) return;
  // Runs before the renderer check, so the amount and the sounds keep advancing even when nothing
  // can be drawn.
  const Gauge gauge = Step();
  if (gPort == nullptr || gPort->kyrRc == nullptr || gPort->kyrFrameVDC == nullptr) return;
  namespace P = KyrEngine::Packets;
  KyrEngine::RenderContext* rc = gPort->kyrRc;
  KyrEngine::VifDmaConstructor* data = gPort->kyrFrameVDC;
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  rc->AddDoubleBufferedVIFSetup(28);
  P::AddDrawContextUpload(data, list, 0, gPort->screenMTX);
  P::AddDrawContextUpload(data, list, 4, Matrix44::ClipMTX(0.15628816f, 1000.0f, -1000.0f));
  P::Add_ZWrite_ON(list);
  P::Add_ZTE_ON(list);
  const Vector3 one(1.0f, 1.0f, 1.0f);
  DrawModel(kFrameModel, one, x, y, turboMeterW, turboMeterH);
  const int cx = x + (turboMeterW - turboColorW) / 2;
  for (int i = 0; i < gauge.n && i < 10; ++i)
    DrawModel(i, one, cx, turboColorYOffset[i] - turboColorH, turboColorW, turboColorH);
  // The partial segment is the one after the n full ones. The scale acts on the model's z axis,
  // which the stand-up turn makes vertical on screen.
  if (gauge.f > 0.0f && gauge.n < 10)
    DrawModel(gauge.n, gauge.f < 1.0f ? Vector3(1.0f, 1.0f, gauge.f) : one, cx,
              turboColorYOffset[gauge.n] - turboColorH, turboColorW, turboColorH);
  if (gauge.mega)
    DrawModel(kMegaModel, Vector3(1.0f, 1.0f, gauge.m), x + (turboMeterW - turboMegaW) / 2,
              turboMegaYOffset - turboMegaH, turboMegaW, turboMegaH);
  if (KyrEngine::ScreenAndClipMatrixUpload* u = rc->AddScreenAndClipMatrixUpload(data)) u->SetScreenMTX(gPort->screenMTX);
  P::Add_ZWrite_OFF(list);
  P::Add_ZTE_OFF(list);
  if (gauge.mega) {
    // MEGA fades in over the first tenth above 1.0: an amount of 1.05 gives m = 0.5 and alpha 127.
    dispMega.SetColor(255, 255, 255, gauge.m < 1.0f ? static_cast<int>(gauge.m * 255.0f) : 255);
    dispMega.DrawProc();
  }
}
