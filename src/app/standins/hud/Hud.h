// Stand-in of the heads-up display's widgets: one of each kind a game mode
// holds per human view (split time, rank, trick score, speed meter, trick
// panel, course map, turbo meter, messages, trick and rescue counters). The
// modes build them, feed them every frame and read back the values they keep
// (the time, the place, the score, whether a trick is still being counted,
// the last message and fade asked for); nothing is drawn. Every operation is
// total: bad views, null bounds and null texts are taken as they come and
// never fail. The real widgets replace this library under the same names.
#pragma once

#include <cstdint>

#include "common/fw/UxGraphicsMgr.h"

// A rectangle of the screen in pixels.
struct PlayerFEBounds {
  int32_t x = 0, y = 0, w = 0, h = 0;
};

class PlayerFEObject {
 public:
  // The rectangle of a human player's view: the whole 640 x 448 screen for
  // every view in the stand-in. A null bounds is ignored.
  static void FindScreenBounds(PlayerFEBounds* bounds, int view);
};

// What every widget keeps of its set-up and of the fades it was asked for.
class PlayerFEWidget {
 public:
  void Init(int view, PlayerFEBounds* bounds);
  void Reset(int view, PlayerFEBounds* bounds) { Init(view, bounds); }
  void Process() {}
  void DrawProc() {}
  // Fading out over `seconds`; the stand-in only remembers the request.
  void FadeOut(float seconds) {
    fadeOutTime = seconds;
    fading = true;
  }

  int32_t view = 0;
  PlayerFEBounds bounds;
  bool fading = false;
  float fadeOutTime = 0.0f;
};

// A running count of the game clock (the split time or a count-down).
class PlayerFETime : public PlayerFEWidget {
 public:
  virtual ~PlayerFETime() = default;
  virtual void SetTime(float t) { time = t; }
  float time = 0.0f;
};

// The race's running time: Process adds `frameTime` (set by the mode, the
// game clock's frame time) while counting.
class PlayerFESplitTime : public PlayerFETime {
 public:
  void Process() { time += frameTime; }
  float frameTime = 0.0f;
};

// The trick mode's count-down: Process takes `frameTime` off the time left
// until it reaches 0, unless stopTimeFlag holds it.
class PlayerFETrickTime : public PlayerFETime {
 public:
  void SetTime(float t) override {
    time = t;
    startTime = t;
  }
  void Process();
  float frameTime = 0.0f;
  float startTime = 0.0f;
  bool stopTimeFlag = false;
};

// The human's place: the racers ahead + 1, asked of the mode through
// `racersAhead` (set by the mode; none keeps the place).
class PlayerFERank : public PlayerFEWidget {
 public:
  void Process();
  int32_t GetPlayerRank() const { return rank; }
  int (*racersAhead)(void* context, int view) = nullptr;
  void* context = nullptr;
  int32_t rank = 0;
  int32_t prevRank = 0;
};

// The trick score; `active` while points are still being counted in.
class PlayerFETrickScore : public PlayerFEWidget {
 public:
  void Init(int view, PlayerFEBounds* bounds, PlayerFETime* timer) {
    PlayerFEWidget::Init(view, bounds);
    time = timer;
    score = 0;
    active = false;
  }
  void Reset(int view, PlayerFEBounds* bounds, PlayerFETime* timer) { Init(view, bounds, timer); }
  PlayerFETime* time = nullptr;
  uint32_t score = 0;
  bool active = false;
};

// The tricks being scored and the multiplier; `state` 0 when idle.
class PlayerFETrickPanel : public PlayerFEWidget {
 public:
  void Init(PlayerFETrickScore* score, int view, PlayerFEBounds* bounds) {
    PlayerFEWidget::Init(view, bounds);
    scoreDisplay = score;
    state = 0;
    multiplier = 1.0f;
    resets = 0;
  }
  void Reset(PlayerFETrickScore* score, int view, PlayerFEBounds* bounds) { Init(score, view, bounds); }
  // The craft was reset: the trick in progress is dropped.
  void ResetCraft() {
    state = 0;
    ++resets;
  }
  void AddMultiplierBoost(float m) { multiplier = m; }
  PlayerFETrickScore* scoreDisplay = nullptr;
  int32_t state = 0;
  float multiplier = 1.0f;
  int32_t resets = 0;
};

class PlayerFESpeedMeter : public PlayerFEWidget {};
class PlayerFEMap : public PlayerFEWidget {};
class PlayerFETurboMeter : public PlayerFEWidget {};

// The rescue mode's score.
class PlayerFERescueScore : public PlayerFEWidget {
 public:
  virtual ~PlayerFERescueScore() = default;
  virtual void AddToPlayerScore(int points) { score += points; }
  int32_t score = 0;
};

// The score shown beside a time (the trick panel's total).
class PlayerFEScore : public PlayerFEWidget {
 public:
  uint32_t score = 0;
};

// A text message. The stand-in keeps the last text (cut to 63 characters)
// with its look, placing and rates.
class PlayerFEMessage {
 public:
  enum Flags { cFadeIn = 1, cFadeOut = 2, cMove = 4, cResizeX = 16, cResizeY = 32 };
  void Init(PlayerFEBounds* b);
  void Reset(PlayerFEBounds* b) { Init(b); }
  // displayTime 0 or less: the text stays.
  void SetMessage(const char* text, float scale, float displayTime, int r, int g, int b, int flags);
  void SetMessage(const char* text, float scale, float displayTime, UxColor color, int flags);
  void SetFadeInRate(float s) { fadeInRate = s; }
  void SetFadeOutRate(float s) { fadeOutRate = s; }
  void SetResizeParams(float target, float s) {
    resizeTarget = target;
    resizeTime = s;
  }
  void MoveFromCenter(int dx, int dy);
  void MoveFromTop(int dy);
  void Process() {}
  void DrawProc() {}

  PlayerFEBounds bounds;
  char text[64] = {};
  bool shown = false;
  int32_t messages = 0;  // how many were set since Init
  float scale = 1.0f, displayTime = 0.0f;
  UxColor color = {255, 255, 255, 255};
  int32_t flags = 0;
  float fadeInRate = 0.0f, fadeOutRate = 0.0f;
  float resizeTarget = 0.0f, resizeTime = 0.0f;
  int32_t justify = 0;
  int32_t x = 0, y = 0;
};
