// The in-race heads-up display: one set of widgets per human player, held
// by the game modes (game/modes) as members and driven from their OSD
// operations (Init after FindScreenBounds, Reset at a restart, Process while
// racing, DrawProc every drawn frame, FadeOut at the finish). The widgets are
// the place (PlayerFERank), the score (PlayerFETrickScore, PlayerFERescueScore),
// the speed (PlayerFESpeedMeter), the clock (PlayerFESplitTime, the race
// time; PlayerFETrickTime, a count-down), the trick panel that detects and
// scores tricks (PlayerFETrickPanel), the spinning turbo gauge
// (PlayerFETurboMeter) and the strip map of the racers near the player
// (PlayerFEMap); every text is a PlayerFEMessage, which the modes also use
// for their own messages.
//
// What a widget reads of the race comes through the installed HudGame
// (HudGame.h); the clock is the race's game clock (game/race/RaceApp.h).
// Drawing goes through the UI framework's current port (gPort) in pixels of
// the 640 x 448 frame: texts by the text manager, the map's strip as Gouraud
// quads and the gauge's models into the port's display list. No operation
// fails: without a port nothing is drawn, without a game nothing is read,
// rates asked over 0 seconds act at once, texts are cut at 127 characters.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/fw/UxGraphicsMgr.h"
#include "frontend/hud/HudGame.h"

namespace KyrEngine {
struct RGBA8;
}

// A player's screen rectangle.
struct PlayerFEBounds {
  int32_t left = 0, right = 640, top = 0, bottom = 448;
  float scaleX = 1.0f, scaleY = 1.0f;
};

class PlayerFEObject {
 public:
  virtual ~PlayerFEObject() = default;
  virtual void Init(int player, PlayerFEBounds* bounds) = 0;
  virtual void DrawProc() = 0;

  // The rectangle of player 0 or 1 by the game's options: the whole screen
  // for one player; halves for two (top and bottom with scales 1.0 x 0.75,
  // or left and right with 0.75 x 1.0). For two players and another player
  // number only the scales are written. A null bounds is ignored.
  static void FindScreenBounds(PlayerFEBounds* bounds, int player);
};

// An animated text: placed by its anchor and justification, faded in and
// out, resized, flashed and moved once a frame by DrawProc.
class PlayerFEMessage {
 public:
  enum eMessageFlags : int32_t {
    cMsgFadeIn = 1,
    cMsgFadeOut = 2,
    cMsgMove = 4,
    cMsgResizeX = 16,
    cMsgResizeY = 32,
    cMsgResize = 48,
    cMsgFlashX = 256,
    cMsgFlashY = 512,
    cMsgFlash = 768,
  };
  enum eMessageJustify : int32_t {
    cMsgJustifyLeft = 1,
    cMsgJustifyRight = 2,
    cMsgJustifyTop = 4,
    cMsgJustifyBottom = 8,
    cMsgJustifyCenterX = 16,
    cMsgJustifyCenterY = 256,
    cMsgJustifyCenter = 272,
  };
  static constexpr int kMaxText = 127;

  PlayerFEMessage() { Init(nullptr); }
  // Font 13, left and bottom, then Reset.
  void Init(const PlayerFEBounds* bounds);
  // Bounds (null: the whole screen), anchor at the middle x and y 60, white,
  // no text, scale 1, not permanent, no time, no rates; the flags stay.
  void Reset(const PlayerFEBounds* bounds);
  // A new text and look; time 0 or less: permanent. The flags replace the
  // running effects; with cMsgFadeIn the text starts transparent.
  void SetMessage(const char* text, float scale, float time, int r, int g, int b, int flags);
  void SetMessage(const char* text, float scale, float time, UxColor color, int flags);
  void SetColor(UxColor c) { color = c; }
  void SetColor(int r, int g, int b, int a);
  // Effects timed by the game clock's frame time now; 0 seconds acts at once.
  void SetFadeInRate(float seconds);
  void SetFadeOutRate(float seconds);
  void SetResizeXParams(float size, float seconds);
  void SetResizeYParams(float size, float seconds);
  void SetResizeParams(float size, float seconds);
  void SetFlashXParams(float size, float seconds);
  void SetFlashYParams(float size, float seconds);
  void SetFlashParams(float size, float seconds);
  void MoveFromTop(int n) { y = bounds.top + n; }
  void MoveFromCenter(int dx, int dy);
  void SetFont(int f) { font = f; }
  void SetJustify(int j) { justify = j; }
  void SetMasterScale(float sx, float sy) {
    masterScaleX = sx;
    masterScaleY = sy;
  }
  void SetScale(float s) { scaleX = scaleY = s; }
  void SetPosition(int px, int py) {
    x = px;
    y = py;
  }
  // Runs the effects, then draws while permanent, timed or fading out.
  void DrawProc();
  // One frame of the effects (DrawProc's first step); true when the text
  // is to be drawn this frame.
  bool StepEffects();
  // The pen for a text w x h pixels (unscaled) at font scales sx, sy.
  void PenPosition(int w, int h, float sx, float sy, int* px, int* py) const;

  PlayerFEBounds bounds;
  float masterScaleX = 1.0f, masterScaleY = 1.0f;
  int32_t font = 13;
  int32_t justify = cMsgJustifyLeft | cMsgJustifyBottom;
  int32_t x = 320, y = 60;
  char message[kMaxText + 1] = {};
  float scaleX = 1.0f, scaleY = 1.0f;
  bool permanent = false;
  float displayTime = 0.0f;
  UxColor color{255, 255, 255, 255};
  int32_t flags = 0;
  int32_t fadeInRate = 0, fadeOutRate = 0;
  float resizeRateX = 0.0f, resizeRateY = 0.0f;
  float flashSizeX = 1.0f, flashSizeY = 1.0f;
  float flashSizeXOg = 1.0f, flashSizeYOg = 1.0f;
  float flashRateX = 0.0f, flashRateY = 0.0f;
  int32_t dX = 0, dY = 0;
  int32_t targetX = 0, targetY = 0;
};

// ---- place, score, speed and time ----

class PlayerFERank : public PlayerFEObject {
 public:
  struct Rank {
    int32_t rank = 1;
    UxColor color{255, 255, 255, 255};
  };
  static constexpr UxColor kYellowGold{175, 145, 41, 255};
  static constexpr UxColor kWhite{255, 255, 255, 255};
  static constexpr UxColor kPlayersColor{17, 64, 86, 255};

  void Init(int player, PlayerFEBounds* bounds) override { Reset(player, bounds); }
  void Reset(int player, PlayerFEBounds* bounds);
  // The AI race's place when the racer is placed (else it stays).
  void Process();
  // A new place; ignored while a change still fades in.
  void SetPlayerRank(int rank);
  void DrawProc() override;
  void FadeOut(float seconds);
  // The AI race's place (racers ahead + 1); the shown place without one.
  int GetPlayerRank() const;

  PlayerFEMessage dispRank, dispPrevRank, dispSuffix, dispPrevSuffix, dispPlayers;
  int32_t x = 0, y = 0;
  Rank playerRank, prevRank;
  int32_t playerID = 0;
  int32_t changeRank = 0;
  char suffix[3] = {'S', 'T', 0};
  char prevSuffix[3] = {'S', 'T', 0};
  bool fadeOut = false;
};

class PlayerFETime;

class PlayerFEScore : public PlayerFEObject {
 public:
  // Reset, then the silent score-up loop starts.
  void Init(int player, PlayerFEBounds* bounds) override;
  void DrawProc() override = 0;
  virtual void Reset(int player, PlayerFEBounds* bounds) = 0;
  virtual void AddToPlayerScore(int points);
  void FadeOut(float seconds);

  PlayerFEMessage display, dispLabel;
  bool active = false;
  int32_t playerID = 0;
  uint32_t score = 0, prevScore = 0, displayScore = 0;
  int32_t dScore = 0;
  bool fadeOut = false;
};

// The trick score at the top right; a linked clock takes time bonuses.
class PlayerFETrickScore : public PlayerFEScore {
 public:
  using PlayerFEScore::Init;
  void Init(int player, PlayerFEBounds* bounds, PlayerFETime* timer);
  void Reset(int player, PlayerFEBounds* bounds) override;
  void AddToPlayerScore(int points) override;
  void DrawProc() override;

  PlayerFETime* timer = nullptr;
  PlayerFEMessage timeBonus;
};

class PlayerFERescueScore : public PlayerFEScore {
 public:
  void Reset(int player, PlayerFEBounds* bounds) override;
  void AddToPlayerScore(int points) override;
  void DrawProc() override;
};

class PlayerFESpeedMeter : public PlayerFEObject {
 public:
  void Init(int player, PlayerFEBounds* bounds) override { Reset(player, bounds); }
  void Reset(int player, PlayerFEBounds* bounds);
  // The craft's speed in the chosen unit, whole.
  int CalculateSpeed() const;
  void DrawProc() override;
  void FadeOut(float seconds);

  PlayerFEMessage dispSpeed, dispUnits;
  int32_t playerID = 0;
  int32_t speed = 0;
  bool fadeOut = false;
};

class PlayerFETime : public PlayerFEObject {
 public:
  void Init(int player, PlayerFEBounds* bounds) override { Reset(player, bounds); }
  void Reset(int player, PlayerFEBounds* bounds);
  void DrawProc() override;
  virtual void Process() = 0;
  virtual void SetTime(float t) { time = t; }
  virtual void ResetTime() { time = 0.0f; }
  void FadeOut(float seconds);
  // "M:SS.hh" of a time in seconds (capped at 3599.99).
  static void Format(float seconds, char* out);

  PlayerFEMessage display;
  int32_t playerID = 0;
  float time = 0.0f;
  bool stopTimeFlag = false;
  bool fadeOut = false;
};

// A count-down from startTime, stopped when the player finishes.
class PlayerFETrickTime : public PlayerFETime {
 public:
  void Process() override;
  void ResetTime() override { time = startTime; }
  float startTime = 0.0f;
};

// The race clock, stopped when the player finishes.
class PlayerFESplitTime : public PlayerFETime {
 public:
  void Process() override;
};

// ---- the trick panel ----

class PlayerFETrickPanel : public PlayerFEObject {
 public:
  enum eTrickstates : int32_t {
    cNone = 0,
    cReadyTrick = 1,
    cStartTrick = 2,
    cDoingTrick = 3,
    cPostCombo = 4,
    cComboSuccess = 5,
    cComboFailure = 6,
    cPointMultiplier = 7,
    cPointTally = 8,
    cPointHold = 9,
    cPointShift = 10,
    cPointShrink = 11,
  };

  // The virtual Init, then the messages laid out; keeps the score widget.
  void Init(PlayerFEScore* score, int player, PlayerFEBounds* bounds);
  void Init(int player, PlayerFEBounds* bounds) override;
  void Reset(int player, PlayerFEBounds* bounds);
  void ResetCombo();
  // The craft was put back: an open combo is dropped.
  void ResetCraft();
  // Trick detection and combo scoring, once a frame.
  void Process();
  // The tally and the drawing, once a frame.
  void DrawProc() override;
  void FadeOut(float seconds);
  void SetMultiplierBoost(float f) { multiplierBoost = f; }
  void AddMultiplierBoost(float f) { multiplierBoost += f; }
  void SetPlayerTrickScore(int points);

  void AddBasePoints(int n);
  void IncrementPoints(int n);
  void SetMultiplier();
  void SetNewTrickString(const char* name);
  void AddToPlayerScore();

  PlayerFEMessage dispPoints, dispCurPoints, dispTrickString[3], dispMulti;
  int32_t scoreX = 0, scoreY = 0;
  int32_t trickX = 0, trickY = 0;
  float fontScaleX = 1.0f, fontScaleY = 1.0f;
  int32_t dX = 0, dY = 0;
  PlayerFEScore* playerScore = nullptr;
  int32_t playerID = 0;
  int32_t state = cNone;
  int32_t prevTrick = -1;
  bool prevScoreState = false;
  bool inCombo = false;
  bool comboSuccess = false;
  int32_t totalPoints = 0, comboPoints = 0, curPoints = 0, displayPoints = 0;
  int32_t pointStartX = 0, pointStartY = 0;
  float pointScale = 1.0f;
  char pointString[16] = {};
  UxColor pointColor{255, 255, 255, 0};
  int32_t comboLength = 0;
  char trickString[128] = {};
  char prevTrickString[2][128] = {};
  UxColor trickColor{255, 255, 255, 0};
  UxColor prevTrickColor[2] = {{255, 255, 255, 0}, {255, 255, 255, 0}};
  float multiplier = 0.0f;
  float multiplierBoost = 0.0f;
  char multiString[8] = {};
  int32_t multiPosX = 0, multiPosY = 0;
  int32_t multiStartX = 0, multiTargetX = 0, multiTargetY = 0, multiDeltaX = 0;
  UxColor multiColor{255, 255, 255, 0};
  int32_t lastTrickDone = -1;
  int32_t nTimesLastTrickDone = 0;
  int32_t dPoints = 0;
  float waitTime = 0.2f;
  float multiHoldTime = 0.0f, holdTime = 0.0f;
  float wheelieHoldTime = 0.0f;
  bool isFlipping = false, isRolling = false, isWheeling = false;
  float prevFlipDegs = 0.0f, prevRollDegs = 0.0f;
  bool fadeOut = false;

 private:
  void EndCombo(bool landed);
  void Fail();
  void ClearTracking();
  void Feedback(float f);
};

// ---- the turbo meter ----

class PlayerFETurboMeter : public PlayerFEObject {
 public:
  static constexpr int kModels = 12;

  // What one frame shows: n full segments, the next one filled by f, and
  // the mega part at m (0 when it does not show).
  struct Gauge {
    int n = 0;
    float f = 0.0f;
    bool mega = false;
    float m = 0.0f;
  };

  void Init(int player, PlayerFEBounds* bounds) override;
  void Reset(PlayerFEBounds* bounds);
  void FadeOut(float seconds);
  // Follows the turbo, runs its sounds and the spin (steps 1-6 of a frame).
  Gauge Step();
  void DrawProc() override;

  // The model's draw matrix for the rectangle (x, y, w, h): centred, stood
  // up, tilted and spun by meterRotateMTX, scaled per axis first; false
  // when its box has no size.
  bool ModelMatrix(const KyrEngine::ZModel* model, const KyrMath::Vector3& scale, int rx, int ry, int rw, int rh,
                   KyrMath::Matrix44* out) const;

  PlayerFEMessage dispMega;
  int32_t playerID = 0;
  int32_t x = 0, y = 0;
  int32_t turboMeterW = 0, turboMeterH = 0;
  int32_t turboColorW = 0, turboColorH = 0;
  int32_t turboMegaW = 0, turboMegaH = 0;
  int32_t turboColorYOffset[10] = {};
  int32_t turboMegaYOffset = 0;
  float spin = 0.0f;
  float turboAmount = 0.0f;
  KyrMath::Matrix33 normalizeMTX;
  KyrMath::Matrix33 meterRotateMTX;
  bool fadeOut = false;
  bool warnedMissing = false;

 private:
  void DrawModel(int index, const KyrMath::Vector3& scale, int rx, int ry, int rw, int rh);
};

// ---- the course map ----

class PlayerFEMap : public PlayerFEObject {
 public:
  // One primitive of the strip: a quad (4 vertices: top-left, top-right,
  // bottom-left, bottom-right) or a triangle (3).
  struct Prim {
    int count = 4;
    KyrMath::Vector2 v[4];
    uint8_t rgba[4][4] = {};
  };
  static constexpr int kMaxPrims = 3 + 4 + 2 * HudRacer::kMaxRacers + 1;

  void Init(int player, PlayerFEBounds* bounds) override { Reset(player, bounds); }
  void Reset(int player, PlayerFEBounds* bounds);
  void FadeOut(float) { fadeOut = true; }
  // The frame's primitives at port alpha `portAlpha`; their number.
  int Build(Prim* out, int portAlpha) const;
  void DrawProc() override;

  int32_t x = 0, y = 0;
  int32_t mapWidth = 6, mapHeight = 0;
  int32_t mapTolerance = 500;
  int32_t halfHeight = 0, quarterHeight = 0;
  int32_t playerID = 0;
  bool fadeOut = false;
};
