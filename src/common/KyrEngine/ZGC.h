// The immediate-mode drawing context on the render context. Vertices are
// collected per primitive, tested against the camera's clip volume (a line
// or triangle with any vertex outside is dropped whole; a strip is broken
// round outside vertices) and sent in batches of up to 120 as 3-D Gouraud
// packets (Z3DG); text goes through the debug font as font sprite packets.
//
// Per frame and view: SetupForFrame with the camera's matrices and the
// frame's data writer, then Begin / Vertex... / End and text calls. Nothing
// is drawn before the first SetupForFrame. The matrix the VU1 program
// transforms with is sent only when the kind of drawing changes; the 2-D and
// 3-D text matrices are prebuilt packets referenced in place, so the object
// must live in console main memory.
#pragma once

#include <cstdint>

#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/KyrEngine/ImmediateGC.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

class RenderContext;
class VifDmaConstructor;
class ZFont;

// GS primitive types.
enum KyrPrimType {
  cPrimPoint = 0,
  cPrimLine = 1,
  cPrimLineStrip = 2,
  cPrimTriangle = 3,
  cPrimTriangleStrip = 4,
  cPrimTriangleFan = 5,
  cPrimSprite = 6,
};

class ZGC : public ImmediateGC {
 public:
  enum MatrixMode { cMM_Unknown = -1, cMM_Screen = 0, cMM_2D_Draw = 1, cMM_3D_Draw = 2 };
  static constexpr int cVertexPoolSize = 128;
  static constexpr int cFlushVertices = 120;
  static constexpr int cPrintfBufferSize = 128;

  ZGC(RenderContext* rc, ZFont* debugFont);

  void SetColor(RGBA8 color) override { c = color; }
  RGBA8 GetColor() override { return c; }
  // The text height in drawing units: the font's scale = 2h / cell height.
  void TextHeight(float h) override;
  void TextAlignment(const KyrMath::Vector2& alignment) override { textAlignment = alignment; }
  // Draws the text at the position in whatever matrix mode is selected.
  void TextOut2D(const KyrMath::Vector2& position, const char* text) override;
  // Text at a 3-D point, when the point is inside the clip volume and its
  // projection inside the GS window. At most 127 characters (cut).
  void Printf(const KyrMath::Vector3& p, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  // Text at (x, y) of the 640 x 448 canvas. At most 127 characters (cut).
  void Printf(float x, float y, const char* format, ...) override __attribute__((format(printf, 4, 5)));
  bool ClipTest(const KyrMath::Vector3& p) const override;
  void BasicProject(const KyrMath::Vector3& p, KyrMath::Vector3* out, float* w, float* iw) const override;
  bool ClipAndProject(const KyrMath::Vector3& p, KyrMath::Vector2& out) const override;
  void Begin(PrimMode m) override;
  void End() override;
  void Vertex(const KyrMath::Vector3& p) override;

  void SetupForFrame(const KyrMath::Matrix44& cameraScreenMtx, const KyrMath::Matrix44& cameraClipMtx,
                     VifDmaConstructor* data);
  void SetMatrixMode(MatrixMode m);
  void InvalidateMatrixMode() { mm = cMM_Unknown; }
  void InvalidateMatrix() { mm = cMM_Unknown; }
  KyrMath::Vector2 GetTextDim(const char* text) const;
  ZFont* GetDebugFont() const { return debugFont; }

  // Fields, in order.
  RGBA8 c;
  KyrMath::Vector2 textAlignment;
  float textHeight;
  ZFont* debugFont;
  KyrMath::Matrix44 cameraMtx;
  KyrMath::Matrix44 clipMtx;
  KyrMath::Box2 gsWindow;
  RenderContext* rc;
  VifDmaConstructor* frameVDC;
  PrimMode mode;
  KyrMath::Vector3 vertexPool[cVertexPoolSize];
  RGBA8 colorPool[cVertexPoolSize];
  int32_t nVerts;
  uint32_t clipCycle;
  uint32_t edgeCycle;
  MatrixMode mm;
  alignas(16) DrawMatrixUpload imm2dMatrix;
  alignas(16) DrawMatrixUpload imm3dMatrix;
  KyrMath::Matrix44 imm2dMatrix_I;

 private:
  void AddVertex(const KyrMath::Vector3& p);
  void FlushZG(KyrPrimType type, bool lineStyle);
  void CollectSeparate(const KyrMath::Vector3& p, uint32_t k);
  void CollectStrip(const KyrMath::Vector3& p);
  void DropIncomplete();
  bool InsideWindow(const KyrMath::Vector3& q) const;
};

}  // namespace KyrEngine
