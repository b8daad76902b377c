#include "app/standins/hud/Hud.h"

#include <cstdio>

namespace {
constexpr int kScreenW = 640;
constexpr int kScreenH = 448;
}  // namespace

void PlayerFEObject::FindScreenBounds(PlayerFEBounds* bounds, int /*view*/) {
  if (bounds == nullptr) return;
  *bounds = PlayerFEBounds{0, 0, kScreenW, kScreenH};
}

void PlayerFEWidget::Init(int v, PlayerFEBounds* b) {
  view = v;
  bounds = b != nullptr ? *b : PlayerFEBounds{};
  fading = false;
  fadeOutTime = 0.0f;
}

void PlayerFETrickTime::Process() {
  if (stopTimeFlag) return;
  time -= frameTime;
  if (time < 0.0f) time = 0.0f;
}

void PlayerFERank::Process() {
  prevRank = rank;
  if (racersAhead != nullptr) rank = racersAhead(context, view) + 1;
}

void PlayerFEMessage::Init(PlayerFEBounds* b) {
  *this = PlayerFEMessage{};
  if (b != nullptr) bounds = *b;
}

void PlayerFEMessage::SetMessage(const char* t, float s, float dt, int r, int g, int b, int f) {
  SetMessage(t, s, dt, UxColor{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255}, f);
}

void PlayerFEMessage::SetMessage(const char* t, float s, float dt, UxColor c, int f) {
  std::snprintf(text, sizeof text, "%s", t != nullptr ? t : "");
  scale = s;
  displayTime = dt;
  color = c;
  flags = f;
  shown = true;
  ++messages;
}

void PlayerFEMessage::MoveFromCenter(int dx, int dy) {
  x = bounds.x + bounds.w / 2 + dx;
  y = bounds.y + bounds.h / 2 + dy;
}

void PlayerFEMessage::MoveFromTop(int dy) {
  x = bounds.x + bounds.w / 2;
  y = bounds.y + dy;
}
