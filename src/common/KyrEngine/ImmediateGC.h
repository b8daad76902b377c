// The immediate-mode drawing interface for debug and overlay graphics:
// coloured lines and triangles in 3-D, text at 2-D or 3-D positions, a set
// of lit debug symbols, and small formatting helpers for numbers and times.
// ZGC implements it on the render context.
#pragma once

#include "common/KyrCore/ZString.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/Math/La.h"
#include "common/Math/Quaternion.h"

namespace KyrEngine {

class ImmediateGC {
 public:
  enum PrimMode {
    cNONE = -1,
    cPOINTS = 0,
    cLINES = 1,
    cLINE_STRIP = 2,
    cTRIANGLES = 3,
    cTRIANGLE_STRIP = 4,
    cTRIANGLE_FAN = 5,
  };
  enum Symbol { cDiamond = 0, cSphere = 1, cBox = 2, cPyramid = 3, cCross = 4, cArrow = 5 };
  static constexpr int cNumSymbols = 6;

  ImmediateGC() { Initialize(); }

  virtual void SetColor(RGBA8 c) = 0;
  virtual RGBA8 GetColor() = 0;
  virtual void TextHeight(float h) = 0;
  virtual void TextAlignment(const KyrMath::Vector2& alignment) = 0;
  virtual void TextOut2D(const KyrMath::Vector2& position, const char* text) = 0;
  virtual void Printf(const KyrMath::Vector3& p, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual void Printf(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5))) = 0;
  virtual bool ClipTest(const KyrMath::Vector3& p) const = 0;
  virtual void BasicProject(const KyrMath::Vector3& p, KyrMath::Vector3* out, float* w, float* iw) const = 0;
  virtual bool ClipAndProject(const KyrMath::Vector3& p, KyrMath::Vector2& out) const = 0;
  virtual void Begin(PrimMode mode) = 0;
  virtual void End() = 0;
  virtual void Vertex(const KyrMath::Vector3& p) = 0;
  virtual ~ImmediateGC() = default;

  // Light along +z, unit scale 1.
  void Initialize();
  void SetLightDirection(const KyrMath::Vector3& d) { lightDirection = d; }
  void SetUnitScale(float s) { unitScale = s; }
  void SetSymbolRotation(const KyrMath::Quaternion& q) { symbolRotation = q; }
  void SetSymbolScale(float s) { symbolScale = s; }
  void SetFPS(int fps) { nFPS = fps; }
  void Color(int r, int g, int b, int a = 255);

  // Draws a lit symbol mesh (symbol mod 6; a negative symbol is refused) with
  // the symbol scale and rotation at the position, in the current colour.
  void DrawSymbol(int symbol, const KyrMath::Vector3& position);

  // "%5.2f" of value x unitScale.
  KyrCore::zstring Format(float value) const;
  // The three components so formatted, joined by ", ".
  KyrCore::zstring Format(const KyrMath::Vector3& v) const;
  // [hh:][mm:]ss:ff of a frame count at nFPS frames a second; empty (with a
  // diagnostic) while nFPS is not a positive rate.
  KyrCore::zstring FormatSMPTE(int frames) const;

  // Fields, in order.
  KyrMath::Vector3 lightDirection;
  float unitScale;
  KyrMath::Quaternion symbolRotation;
  float symbolScale = 1.0f;  // to be set before DrawSymbol
  int nFPS = 0;              // to be set before FormatSMPTE
};

// The debug symbol meshes: per symbol, triangles of three vertices of six
// floats (position x, y, z, unit normal x, y, z).
struct SymbolMesh {
  int nTriangles;
  const float* triangles;  // nTriangles x 18 floats
};
const SymbolMesh& GetSymbolMesh(int symbol);

}  // namespace KyrEngine
