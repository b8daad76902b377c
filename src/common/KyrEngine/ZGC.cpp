#include "common/KyrEngine/ZGC.h"

#include <cstdarg>
#include <cstdio>

#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZFont.h"

namespace KyrEngine {

using KyrMath::Matrix44;
using KyrMath::Vector2;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {

constexpr float kCanvasW = 640.0f, kCanvasH = 448.0f;

uint8_t Half(uint8_t v) { return static_cast<uint8_t>((v + 1) / 2); }

}  // namespace

ZGC::ZGC(RenderContext* context, ZFont* font)
    : c{255, 255, 255, 255},
      textAlignment(0.0f, 0.0f),
      textHeight(0.0f),
      debugFont(font),
      rc(context),
      frameVDC(nullptr),
      mode(cNONE),
      nVerts(0),
      clipCycle(0),
      edgeCycle(0),
      mm(cMM_Unknown),
      imm2dMatrix(DrawMatrixUpload::tmplt),
      imm3dMatrix(DrawMatrixUpload::tmplt) {
  Initialize();
  symbolRotation = KyrMath::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
  const float W = static_cast<float>(rc->GetScreenWidth()), H = static_cast<float>(rc->GetScreenHeight());
  gsWindow = KyrMath::Box2(2048.0f - W / 2.0f, 2048.0f - H / 2.0f, 2048.0f + W / 2.0f, 2048.0f + H / 2.0f);
  const Matrix44 draw2d = rc->Calculate2dDrawMatrix(Vector2(0.0f, 0.0f), Vector2(kCanvasW, kCanvasH));
  imm2dMatrix.SetMtx(draw2d);
  imm3dMatrix.SetMtx(Matrix44());
  imm2dMatrix_I = draw2d.Inverse();
}

void ZGC::SetupForFrame(const Matrix44& cameraScreenMtx, const Matrix44& cameraClipMtx, VifDmaConstructor* data) {
  cameraMtx = cameraScreenMtx;
  clipMtx = cameraClipMtx;
  frameVDC = data;
  mm = cMM_Unknown;
}

void ZGC::SetMatrixMode(MatrixMode m) {
  if (m == mm || !frameVDC) return;
  switch (m) {
    case cMM_Screen:
      if (ScreenAndClipMatrixUpload* u = rc->AddScreenAndClipMatrixUpload(frameVDC)) {
        u->SetScreenMTX(cameraMtx);
        u->SetClipMTX(clipMtx);
        u->fogSettings = Vector3(0.0f, 0.0f, 0.0f);
        u->doFog = 0;
      }
      break;
    case cMM_2D_Draw:
      Packets::AddRef(rc->GetConstructionVDC(), zref_DrawMatrix, &imm2dMatrix, sizeof(DrawMatrixUpload) / 16);
      break;
    case cMM_3D_Draw:
      Packets::AddRef(rc->GetConstructionVDC(), zref_DrawMatrix, &imm3dMatrix, sizeof(DrawMatrixUpload) / 16);
      break;
    case cMM_Unknown:
      break;
  }
  mm = m;
}

// ---- text ----

void ZGC::TextHeight(float h) {
  textHeight = h;
  if (debugFont) debugFont->SetFontScale(2.0f * h / static_cast<float>(debugFont->metrics->CellHeight()));
}

Vector2 ZGC::GetTextDim(const char* text) const {
  return debugFont ? debugFont->MeasureString(text, -1) : Vector2(0.0f, 0.0f);
}

void ZGC::TextOut2D(const Vector2& position, const char* text) {
  if (!frameVDC || !debugFont) return;
  Vector2 at = position;
  if (textAlignment.x != 0.0f || textAlignment.y != 0.0f) {
    const Vector2 dim = GetTextDim(text);
    at -= Vector2(textAlignment.x * dim.x, textAlignment.y * dim.y);
  }
  debugFont->AddString(at, RGBA8{Half(c.r), Half(c.g), Half(c.b), Half(c.a)}, text, -1, rc, frameVDC);
}

void ZGC::Printf(const Vector3& p, const char* format, ...) {
  if (ClipTest(p)) return;
  char text[cPrintfBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // longer text is cut
  va_end(args);
  Vector3 q;
  float w, iw;
  BasicProject(p, &q, &w, &iw);
  if (!InsideWindow(q)) return;
  SetMatrixMode(cMM_3D_Draw);
  TextOut2D(Vector2(q.x, q.y), text);
}

void ZGC::Printf(float x, float y, const char* format, ...) {
  char text[cPrintfBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // longer text is cut
  va_end(args);
  SetMatrixMode(cMM_2D_Draw);
  TextOut2D(Vector2(x, y), text);
}

// ---- projection ----

bool ZGC::ClipTest(const Vector3& p) const {
  const Vector4 q = clipMtx * Vector4(p.x, p.y, p.z, 1.0f);
  return q.x > q.w || q.x < -q.w || q.y > q.w || q.y < -q.w || q.z > q.w || q.z < -q.w;
}

void ZGC::BasicProject(const Vector3& p, Vector3* out, float* w, float* iw) const {
  const Vector4 q = cameraMtx * Vector4(p.x, p.y, p.z, 1.0f);
  *iw = 1.0f / q.w;
  *out = Vector3(q.x * *iw, q.y * *iw, q.z * *iw);
  *w = q.w;
}

bool ZGC::InsideWindow(const Vector3& q) const {
  return q.x > gsWindow.mn.x && q.x < gsWindow.mx.x && q.y > gsWindow.mn.y && q.y < gsWindow.mx.y;
}

bool ZGC::ClipAndProject(const Vector3& p, Vector2& out) const {
  if (ClipTest(p)) return false;
  Vector3 q;
  float w, iw;
  BasicProject(p, &q, &w, &iw);
  if (!InsideWindow(q)) return false;
  const Vector4 canvas = imm2dMatrix_I * Vector4(q.x, q.y, 0.0f, 1.0f);
  out = Vector2(canvas.x, canvas.y);
  return true;
}

// ---- primitives ----

void ZGC::Begin(PrimMode m) {
  mode = m;
  nVerts = 0;
  clipCycle = 0;
  edgeCycle = 0;
  SetMatrixMode(cMM_Screen);
}

void ZGC::AddVertex(const Vector3& p) {
  vertexPool[nVerts] = p;
  colorPool[nVerts] = c;
  ++nVerts;
}

// Lines (k = 2) and triangles (k = 3): a primitive with a vertex outside the
// clip volume leaves nothing behind.
void ZGC::CollectSeparate(const Vector3& p, uint32_t k) {
  if (clipCycle == 0) {
    if (ClipTest(p)) {
      clipCycle = 1;
      nVerts -= static_cast<int32_t>(edgeCycle);
    } else {
      AddVertex(p);
    }
  }
  if (++edgeCycle == k) edgeCycle = clipCycle = 0;
  if (nVerts >= cFlushVertices) {
    if (k == 2) FlushZG(cPrimLine, true);
    else FlushZG(cPrimTriangle, false);
  }
}

// A strip: a segment with an end outside is left out by ending the strip
// there; a full batch goes on in the next one from its last vertex.
void ZGC::CollectStrip(const Vector3& p) {
  clipCycle = (clipCycle << 1) | (ClipTest(p) ? 1u : 0u);
  if (clipCycle & 3u) {
    FlushZG(cPrimLineStrip, true);
    AddVertex(p);
    return;
  }
  AddVertex(p);
  if (nVerts >= cFlushVertices) {
    const Vector3 last = vertexPool[nVerts - 1];
    const RGBA8 lastColor = colorPool[nVerts - 1];
    FlushZG(cPrimLineStrip, true);
    vertexPool[0] = last;
    colorPool[0] = lastColor;
    nVerts = 1;
  }
}

void ZGC::Vertex(const Vector3& p) {
  switch (mode) {
    case cLINES:
      CollectSeparate(p, 2);
      break;
    case cTRIANGLES:
      CollectSeparate(p, 3);
      break;
    case cLINE_STRIP:
      CollectStrip(p);
      break;
    default:
      break;  // other modes take no vertices
  }
}

// An incomplete last primitive is dropped: its vertices collected so far,
// none when it was already rejected (they went then).
void ZGC::DropIncomplete() {
  if (clipCycle == 0) nVerts -= static_cast<int32_t>(edgeCycle);
  edgeCycle = clipCycle = 0;
}

void ZGC::End() {
  switch (mode) {
    case cLINES:
      DropIncomplete();
      FlushZG(cPrimLine, true);
      break;
    case cLINE_STRIP:
      FlushZG(cPrimLineStrip, true);
      break;
    case cTRIANGLES:
      DropIncomplete();
      FlushZG(cPrimTriangle, false);
      break;
    default:
      break;
  }
}

void ZGC::FlushZG(KyrPrimType type, bool lineStyle) {
  if (nVerts >= 2 && frameVDC) {
    if (Z3DG* z = rc->AddZ3DG(frameVDC, static_cast<unsigned>(nVerts))) {
      z->gifTag.PRIM = type;
      if (lineStyle) {
        z->gifTag.AA1 = 1;
        z->gifTag.ABE = 0;
      }
      Vector3* v = z->V();
      RGBA8* col = z->C();
      for (int i = 0; i < nVerts; ++i) {
        v[i] = vertexPool[i];
        col[i] = RGBA8{colorPool[i].r, colorPool[i].g, colorPool[i].b, Half(colorPool[i].a)};
      }
    }
  }
  nVerts = 0;
}

}  // namespace KyrEngine
