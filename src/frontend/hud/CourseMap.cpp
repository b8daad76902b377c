// The course map: a strip of the racers within reach ahead and behind.
#include <cmath>

#include "common/KyrEngine/RenderContext.h"
#include "frontend/hud/Hud.h"
#include "game/race/Players.h"

using KyrMath::Vector2;

namespace {

using Prim = PlayerFEMap::Prim;

void Rgba(uint8_t* c, int r, int g, int b, int a) {
  c[0] = uint8_t(r);
  c[1] = uint8_t(g);
  c[2] = uint8_t(b);
  c[3] = uint8_t(a);
}

// A quad from (x0, y0) to (x1, y1), one colour, alphas for its top and its
// bottom edge.
Prim Quad(float x0, float y0, float x1, float y1, int r, int g, int b, int topAlpha, int bottomAlpha) {
  Prim p;
  p.count = 4;
  p.v[0] = Vector2(x0, y0);
  p.v[1] = Vector2(x1, y0);
  p.v[2] = Vector2(x0, y1);
  p.v[3] = Vector2(x1, y1);
  for (int k = 0; k < 4; ++k) Rgba(p.rgba[k], r, g, b, k < 2 ? topAlpha : bottomAlpha);
  return p;
}

// The fade value k (0-255) as a vertex alpha at the port's alpha.
int Alpha(int k, int portAlpha) { return (k * portAlpha) / 512; }

}  // namespace

// Without bounds the whole 640 x 448 screen applies: the strip starts at (20, 60) and is 328 high,
// with a half of 164 and quarters of 82. Build and its fades rely on quarter, half and quarter
// stacking up to the full height.
void PlayerFEMap::Reset(int player, PlayerFEBounds* bounds) {
  const PlayerFEBounds b = bounds != nullptr ? *bounds : PlayerFEBounds{};
  playerID = player;
  x = b.left + 20;
  y = b.top + 60;
  mapWidth = 6;
  mapHeight = (b.bottom - b.top) - 120;
  halfHeight = static_cast<int>(float(mapHeight) * 0.5f);
  quarterHeight = static_cast<int>(float(mapHeight) * 0.25f);
  mapTolerance = 500;
  fadeOut = false;
}

// Height stands for distance from the player: the middle of the strip is level, the top 500 ahead
// and the bottom 500 behind. out needs room for kMaxPrims entries: three for the strip, four for
// the flag, one for each racer ahead and behind, and the player's triangle.
int PlayerFEMap::Build(Prim* out, int portAlpha) const {
  int n = 0;
  const float fx = float(x), fy0 = float(y), w = float(mapWidth);
  const int edge = Alpha(255, portAlpha);
  // The strip: faded ends round an opaque middle.
  out[n++] = Quad(fx, fy0, fx + w, fy0 + float(quarterHeight), 255, 255, 255, 0, edge);
  out[n++] = Quad(fx, fy0 + float(quarterHeight), fx + w, fy0 + float(quarterHeight + halfHeight), 255, 255, 255, 255,
                  255);
  out[n++] = Quad(fx, fy0 + float(quarterHeight + halfHeight), fx + w, fy0 + float(mapHeight), 255, 255, 255, edge, 0);

  // The fades of the top and bottom quarter for a mark at height m.
  const float q = float(quarterHeight > 0 ? quarterHeight : 1);
  // Full below the top quarter (above the bottom one), fading to 0 at the end.
  auto topFade = [&](float m) {
    // With the top at 60 and a quarter of 82, a mark at 101 gets 255 * 41 / 82, floored to 127,
    // which Alpha turns into 63 at port alpha 255.
    const int k = m >= fy0 + float(quarterHeight) ? 255 : static_cast<int>(std::floor(255.0f * (m - fy0) / q));
    return Alpha(k < 0 ? 0 : k, portAlpha);
  };
  auto bottomFade = [&](float m) {
    // The mirror of topFade, measured up from the bottom end.
    const float end = fy0 + float(mapHeight);
    const int k = m <= end - float(quarterHeight) ? 255 : static_cast<int>(std::floor(255.0f * (end - m) / q));
    return Alpha(k < 0 ? 0 : k, portAlpha);
  };

  HudGame* g = Hud::Game();
  HudRacer r;
  // No AI race: no racers and no flag.
  if (g != nullptr && g->Racer(playerID, &r)) {
    const float tol = float(mapTolerance);
    const float d = r.distToFinish;
    if (d <= tol) {
      // At 500 from the finish the flag enters at the top and at 250 it is halfway to the middle
      // (142 on a full screen), reaching the middle on the line. Its four quads form a
      // checkerboard 10 high whose lower edge is at fy.
      const float fy = fy0 + (1.0f - d / tol) * float(halfHeight);
      const int a = topFade(fy);
      const float xl = fx - 10.0f, xm = fx + w / 2.0f, xr = fx + w + 10.0f;
      out[n++] = Quad(xl, fy - 5.0f, xm, fy, 255, 255, 255, a, a);
      out[n++] = Quad(xm, fy - 5.0f, xr, fy, 0, 0, 0, a, a);
      out[n++] = Quad(xl, fy - 10.0f, xm, fy - 5.0f, 0, 0, 0, a, a);
      out[n++] = Quad(xm, fy - 10.0f, xr, fy - 5.0f, 255, 255, 255, a, a);
    }
    auto racing = [](const BasePlayer* p) { return p != nullptr && (p->flags & BasePlayer::cCrossedFinishLine) == 0; };
    for (int i = 0; i < r.nAhead && i < HudRacer::kMaxRacers; ++i) {
      const float delta = r.aheadDelta[i];
      // Written as a negated test so that a NaN delta is skipped too.
      if (!(delta <= tol) || !racing(r.ahead[i])) continue;
      const float m = fy0 + (1.0f - delta / tol) * float(halfHeight);
      const int a = topFade(m);
      out[n++] = Quad(fx - 10.0f, m, fx + w + 10.0f, m + 3.0f, 255, 0, 0, a, a);
    }
    for (int i = 0; i < r.nBehind && i < HudRacer::kMaxRacers; ++i) {
      const float delta = r.behindDelta[i];
      if (!(delta <= tol) || !racing(r.behind[i])) continue;
      // The plus sign puts racers behind in the lower half: 250 behind gives 60 + 1.5 * 164 = 306,
      // the last height at full alpha.
      const float m = fy0 + (1.0f + delta / tol) * float(halfHeight);
      const int a = bottomFade(m);
      out[n++] = Quad(fx - 10.0f, m, fx + w + 10.0f, m + 3.0f, 255, 0, 0, a, a);
    }
  }

  // The player's mark.
  Prim t;
  t.count = 3;
  // The tip points at the strip from the right, at the height of distance 0.
  const float c = fy0 + float(mapHeight) * 0.5f;
  t.v[0] = Vector2(fx + w + 2.0f, c);
  t.v[1] = Vector2(fx + w + 12.0f, c - 10.0f);
  t.v[2] = Vector2(fx + w + 12.0f, c + 10.0f);
  for (int k = 0; k < 3; ++k) Rgba(t.rgba[k], 255, 0, 0, edge);
  out[n++] = t;
  return n;
}

void PlayerFEMap::DrawProc() {
  if (fadeOut || gPort == nullptr || gPort->kyrRc == nullptr || gPort->kyrFrameVDC == nullptr) return;
  Prim prims[kMaxPrims];
  const int n = Build(prims, gPort->alpha);
  int quads = 0;
  // All quads share one packet, so their number has to be known before it is added.
  for (int i = 0; i < n; ++i) quads += prims[i].count == 4;
  KyrEngine::RenderContext* rc = gPort->kyrRc;
  if (KyrEngine::ZG4* q = rc->AddZG4(gPort->kyrFrameVDC, unsigned(quads))) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
      if (prims[i].count != 4) continue;
      // k runs on across the quads and skips the triangle, so the vertices lie without gaps.
      for (int j = 0; j < 4; ++j, ++k) {
        q->V()[k] = prims[i].v[j];
        const uint8_t* c = prims[i].rgba[j];
        q->C()[k] = KyrEngine::RGBA8{c[0], c[1], c[2], c[3]};
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    if (prims[i].count != 3) continue;
    if (KyrEngine::ZG3* t = rc->AddZG3(gPort->kyrFrameVDC, 3)) {
      for (int j = 0; j < 3; ++j) {
        t->V()[j] = prims[i].v[j];
        const uint8_t* c = prims[i].rgba[j];
        t->C()[j] = KyrEngine::RGBA8{c[0], c[1], c[2], c[3]};
      }
    }
  }
}
