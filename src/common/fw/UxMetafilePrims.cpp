// Metafile primitives: construction from records, geometry and drawing.
#include "common/fw/UxMetafilePrims.h"

#include <cstring>

#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxKmiView.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"

using KyrEngine::RGBA8;
using KyrMath::SVector2;
using KyrMath::Vector2;

namespace {

// The current record, copied out (records need not be aligned).
template <class T>
T Rec(MetafileCompiler* c) {
  T r;
  std::memcpy(&r, c->Record(), sizeof r);
  return r;
}

bool Rel(uint8_t determiner) { return determiner == 1; }

// The view's place and the metafile's size deltas.
struct Frame {
  int32_t vx, vy, dw, dh;
};
Frame FrameOf(const Metafile* m) {
  const uxview* v = m->View();
  return Frame{v ? v->x : 0, v ? v->y : 0, m->DW(), m->DH()};
}

int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

// Alpha as sent: the colour's alpha scaled by the port's.
uint8_t ScaledAlpha(uint8_t a) { return static_cast<uint8_t>((int32_t(a) * gPort->alpha) >> 9); }
RGBA8 Vertex(const UxColor& c, uint8_t alpha) { return RGBA8{c.r, c.g, c.b, alpha}; }
RGBA8 Vertex(const UxColor& c) { return Vertex(c, ScaledAlpha(c.a)); }

bool CanDraw() { return gPort && gPort->kyrRc && gPort->kyrFrameVDC; }

UxTextureAsset* TextureAsset(int32_t id) {
  UxAssetHeader* h = id > 0 ? UxAssetMgr_GetAsset(id) : nullptr;
  if (!h || h->type < cAsset4BitTexture || h->type > cAssetBkgndTexture) return nullptr;
  return reinterpret_cast<UxTextureAsset*>(h);
}

void SetColors(UxColor* out, int n, const uint8_t* rgb, const uint8_t* alphas) {
  for (int k = 0; k < n; ++k) out[k] = UxColor{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], alphas[k]};
}

void Quad(const Vector2* v, const RGBA8* c) {
  if (!CanDraw()) return;
  KyrEngine::ZG4* q = gPort->kyrRc->AddZG4(gPort->kyrFrameVDC, 1);
  if (!q) return;
  for (int k = 0; k < 4; ++k) {
    q->V()[k] = v[k];
    q->C()[k] = c[k];
  }
}

// Rectangle corners in packet order: top-left, top-right, bottom-left,
// bottom-right. The stored rows are unsigned; they are read back as the
// signed screen rows they were made from, so a view above the screen's top
// (sliding in) draws where it is.
float Row(uint16_t y) { return static_cast<int16_t>(y); }
void RectCorners(const MetafileRectBasePrim* p, Vector2* v) {
  v[0] = Vector2(p->__x0, Row(p->__y0));
  v[1] = Vector2(p->__x1, Row(p->__y0));
  v[2] = Vector2(p->__x0, Row(p->__y1));
  v[3] = Vector2(p->__x1, Row(p->__y1));
}

void TexturedRect(const MetafileRectBasePrim* p, UxTextureAsset* tex, const RGBA8* c) {
  if (!tex || !CanDraw() || !gPort->kyrTexMan || tex->texture < 0) return;
  KyrEngine::ZGT4* q = gPort->kyrRc->AddZGT4(gPort->kyrFrameVDC, 1);
  if (!q) return;
  q->SetTexture(gPort->kyrTexMan, tex->texture);
  RectCorners(p, q->V());
  const int16_t w = S16(tex->width * 16), h = S16(tex->height * 16);
  q->UV()[0] = SVector2(0, 0);
  q->UV()[1] = SVector2(w, 0);
  q->UV()[2] = SVector2(0, h);
  q->UV()[3] = SVector2(w, h);
  for (int k = 0; k < 4; ++k) q->C()[k] = c[k];
}

}  // namespace

// ---------------------------------------------------------------------------
// Base.

MetafilePrim::MetafilePrim(MetafileCompiler* c)
    : _metafile(c->_metafile), _nextPrim(nullptr), _executeMask(Rec<MetafileOperands_Base>(c).executeMask) {}

void* MetafilePrim::operator new(size_t size, UxMemoryPool* pool) noexcept {
  return pool ? UxMemoryMgr_AllocatePtr(pool, static_cast<uint32_t>(size)) : nullptr;
}

// ---------------------------------------------------------------------------
// Geometric bases.

MetafileLineBasePrim::MetafileLineBasePrim(MetafileCompiler* c) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_Line>(c);
  _hsd = r.d.hsd, _vsd = r.d.vsd, _hld = r.d.hld, _vld = r.d.vld;
  _x0 = r.x0, _y0 = r.y0, _x1 = r.x1, _y1 = r.y1;
  MetafileLineBasePrim::Changed();
}

void MetafileLineBasePrim::Changed() {
  const Frame f = FrameOf(_metafile);
  const int32_t lx = Rel(_hld) ? f.dw : 0, ly = Rel(_vld) ? f.dh : 0;
  SetLine(S16(f.vx + _x0 + lx), S16(f.vy + _y0 + ly), S16(f.vx + _x1 + lx + (Rel(_hsd) ? f.dw : 0)),
          S16(f.vy + _y1 + ly + (Rel(_vsd) ? f.dh : 0)));
}

void MetafileLineBasePrim::SetLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  __x0 = x0, __y0 = y0, __x1 = x1, __y1 = y1;
}

MetafileTriBasePrim::MetafileTriBasePrim(MetafileCompiler* c) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_Tri>(c);
  _hsd = r.d.hsd, _vsd = r.d.vsd, _hld = r.d.hld, _vld = r.d.vld;
  _x0 = r.x0, _y0 = r.y0, _x1 = r.x1, _y1 = r.y1, _x2 = r.x2, _y2 = r.y2;
  MetafileTriBasePrim::Changed();
}

void MetafileTriBasePrim::Changed() {
  const Frame f = FrameOf(_metafile);
  const int32_t lx = Rel(_hld) ? f.dw : 0, ly = Rel(_vld) ? f.dh : 0;
  int32_t x0 = f.vx + _x0 + lx, x1 = f.vx + _x1 + lx, x2 = f.vx + _x2 + lx;
  int32_t y0 = f.vy + _y0 + ly, y1 = f.vy + _y1 + ly, y2 = f.vy + _y2 + ly;
  if (Rel(_hsd)) {
    if (x1 != x0) x1 += f.dw;
    if (x2 != x0) x2 += f.dw;
  }
  if (Rel(_vsd)) {
    if (y1 != y0) y1 += f.dh;
    if (y2 != y0) y2 += f.dh;
  }
  SetTri(S16(x0), S16(y0), S16(x1), S16(y1), S16(x2), S16(y2));
}

void MetafileTriBasePrim::SetTri(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  __x0 = x0, __y0 = y0, __x1 = x1, __y1 = y1, __x2 = x2, __y2 = y2;
}

MetafileRectBasePrim::MetafileRectBasePrim(MetafileCompiler* c, bool place) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_Rect>(c);
  _hsd = r.d.hsd, _vsd = r.d.vsd, _hld = r.d.hld, _vld = r.d.vld;
  _x = r.x, _y = r.y, _w = r.w, _h = r.h;
  __x0 = __x1 = 0;
  __y0 = __y1 = 0;
  if (place) MetafileRectBasePrim::Changed();
}

void MetafileRectBasePrim::Changed() {
  const Frame f = FrameOf(_metafile);
  SetRect(S16(f.vx + _x + (Rel(_hld) ? f.dw : 0)), S16(f.vy + _y + (Rel(_vld) ? f.dh : 0)),
          static_cast<uint16_t>(_w + (Rel(_hsd) ? f.dw : 0)), static_cast<uint16_t>(_h + (Rel(_vsd) ? f.dh : 0)));
}

void MetafileRectBasePrim::SetRect(int16_t x, int16_t y, uint16_t w, uint16_t h) {
  __x0 = x;
  __x1 = S16(x + w);
  __y0 = static_cast<uint16_t>(y);
  __y1 = static_cast<uint16_t>(y + h);
}

MetafileQuadBasePrim::MetafileQuadBasePrim(MetafileCompiler* c) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_Quad>(c);
  _hsd = r.d.hsd, _vsd = r.d.vsd, _hld = r.d.hld, _vld = r.d.vld;
  _x0 = r.x0, _y0 = r.y0, _x1 = r.x1, _y1 = r.y1, _x2 = r.x2, _y2 = r.y2, _x3 = r.x3, _y3 = r.y3;
  MetafileQuadBasePrim::Changed();
}

void MetafileQuadBasePrim::Changed() {
  const Frame f = FrameOf(_metafile);
  const int32_t lx = f.vx + (Rel(_hld) ? f.dw : 0), ly = f.vy + (Rel(_vld) ? f.dh : 0);
  const int32_t sx = Rel(_hsd) ? f.dw : 0, sy = Rel(_vsd) ? f.dh : 0;
  SetQuad(S16(lx + _x0), S16(ly + _y0), S16(lx + _x1), S16(ly + _y1 + sy), S16(lx + _x2 + sx), S16(ly + _y2 + sy),
          S16(lx + _x3 + sx), S16(ly + _y3));
}

void MetafileQuadBasePrim::SetQuad(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                                   int16_t y3) {
  __x0 = x0, __y0 = y0, __x1 = x1, __y1 = y1, __x2 = x2, __y2 = y2, __x3 = x3, __y3 = y3;
}

// ---------------------------------------------------------------------------
// Lines.

namespace {
void Line(const MetafileLineBasePrim* p, RGBA8 c0, RGBA8 c1) {
  if (!CanDraw()) return;
  KyrEngine::ZG2* l = gPort->kyrRc->AddZG2(gPort->kyrFrameVDC, 2);
  if (!l) return;
  l->gifTag.AA1 = 1;
  l->gifTag.ABE = 0;
  l->V()[0] = Vector2(p->__x0, p->__y0);
  l->V()[1] = Vector2(p->__x1, p->__y1);
  l->C()[0] = c0;
  l->C()[1] = c1;
}
}  // namespace

MetafileLinePrim::MetafileLinePrim(MetafileCompiler* c) : MetafileLineBasePrim(c) {
  const auto r = Rec<MetafileOperands_Line>(c);
  _color[0] = UxColor{r.r, r.g, r.b, r.translucent};
}
void MetafileLinePrim::Execute() { Line(this, Vertex(_color[0]), Vertex(_color[0])); }
void MetafileLinePrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 1; }

MetafileGradLinePrim::MetafileGradLinePrim(MetafileCompiler* c) : MetafileLineBasePrim(c) {
  const auto r = Rec<MetafileOperands_GradLine>(c);
  const uint8_t a[2] = {r.a0, r.a1};
  SetColors(_color, 2, &r.r0, a);
}
void MetafileGradLinePrim::Execute() { Line(this, Vertex(_color[0]), Vertex(_color[1])); }
void MetafileGradLinePrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 2; }

// ---------------------------------------------------------------------------
// Triangles: vertices p0, p2, p1.

namespace {
void Tri(const MetafileTriBasePrim* p, RGBA8 c0, RGBA8 c2, RGBA8 c1) {
  if (!CanDraw()) return;
  KyrEngine::ZG3* t = gPort->kyrRc->AddZG3(gPort->kyrFrameVDC, 3);
  if (!t) return;
  t->V()[0] = Vector2(p->__x0, p->__y0);
  t->V()[1] = Vector2(p->__x2, p->__y2);
  t->V()[2] = Vector2(p->__x1, p->__y1);
  t->C()[0] = c0;
  t->C()[1] = c2;
  t->C()[2] = c1;
}
}  // namespace

MetafileTriPrim::MetafileTriPrim(MetafileCompiler* c) : MetafileTriBasePrim(c) {
  const auto r = Rec<MetafileOperands_Tri>(c);
  _color[0] = UxColor{r.r, r.g, r.b, r.translucent};
}
void MetafileTriPrim::Execute() {
  const RGBA8 v = Vertex(_color[0]);
  Tri(this, v, v, v);
}
void MetafileTriPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 1; }

MetafileGradTriPrim::MetafileGradTriPrim(MetafileCompiler* c) : MetafileTriBasePrim(c) {
  const auto r = Rec<MetafileOperands_GradTri>(c);
  const uint8_t a[3] = {r.a0, r.a1, r.a2};
  SetColors(_color, 3, &r.r0, a);
}
void MetafileGradTriPrim::Execute() { Tri(this, Vertex(_color[0]), Vertex(_color[2]), Vertex(_color[1])); }
void MetafileGradTriPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 3; }

// ---------------------------------------------------------------------------
// Rectangles.

MetafileRectPrim::MetafileRectPrim(MetafileCompiler* c) : MetafileRectBasePrim(c) {
  const auto r = Rec<MetafileOperands_Rect>(c);
  _color[0] = UxColor{r.r, r.g, r.b, r.translucent};
}
void MetafileRectPrim::Execute() {
  Vector2 v[4];
  RectCorners(this, v);
  const RGBA8 c = Vertex(_color[0]);
  const RGBA8 c4[4] = {c, c, c, c};
  Quad(v, c4);
}
void MetafileRectPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 1; }

MetafileGradRectPrim::MetafileGradRectPrim(MetafileCompiler* c) : MetafileRectBasePrim(c) {
  const auto r = Rec<MetafileOperands_GradRect>(c);
  const uint8_t a[4] = {r.a0, r.a1, r.a2, r.a3};
  SetColors(_color, 4, &r.r0, a);
}
void MetafileGradRectPrim::Execute() {
  Vector2 v[4];
  RectCorners(this, v);
  const RGBA8 c4[4] = {Vertex(_color[0]), Vertex(_color[3]), Vertex(_color[1]), Vertex(_color[2])};
  Quad(v, c4);
}
void MetafileGradRectPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 4; }

MetafileTexRectPrim::MetafileTexRectPrim(MetafileCompiler* c) : MetafileRectBasePrim(c) {
  const auto r = Rec<MetafileOperands_TexRect>(c);
  _color[0] = UxColor{r.rect.r, r.rect.g, r.rect.b, r.rect.translucent};
  _texture = TextureAsset(_metafile->ResolveID(r.textureID));
}
void MetafileTexRectPrim::Execute() {
  const RGBA8 c = Vertex(_color[0]);
  const RGBA8 c4[4] = {c, c, c, c};
  TexturedRect(this, _texture, c4);
}
void MetafileTexRectPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 1; }

MetafileGradTexRectPrim::MetafileGradTexRectPrim(MetafileCompiler* c) : MetafileRectBasePrim(c) {
  const auto r = Rec<MetafileOperands_GradTexRect>(c);
  const uint8_t a[4] = {r.rect.a0, r.rect.a1, r.rect.a2, r.rect.a3};
  SetColors(_color, 4, &r.rect.r0, a);
  _texture = TextureAsset(_metafile->ResolveID(r.textureID));
}
void MetafileGradTexRectPrim::Execute() {
  const uint8_t a = ScaledAlpha(_color[0].a);  // every corner takes the first alpha
  const RGBA8 c4[4] = {Vertex(_color[0], a), Vertex(_color[3], a), Vertex(_color[1], a), Vertex(_color[2], a)};
  TexturedRect(this, _texture, c4);
}
void MetafileGradTexRectPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 4; }

// ---------------------------------------------------------------------------
// Quads: vertices p0, p3, p1, p2.

namespace {
void QuadOf(const MetafileQuadBasePrim* p, const RGBA8* c) {
  const Vector2 v[4] = {Vector2(p->__x0, p->__y0), Vector2(p->__x3, p->__y3), Vector2(p->__x1, p->__y1),
                        Vector2(p->__x2, p->__y2)};
  Quad(v, c);
}
}  // namespace

MetafileQuadPrim::MetafileQuadPrim(MetafileCompiler* c) : MetafileQuadBasePrim(c) {
  const auto r = Rec<MetafileOperands_Quad>(c);
  _color[0] = UxColor{r.r, r.g, r.b, r.translucent};
}
void MetafileQuadPrim::Execute() {
  const RGBA8 c = Vertex(_color[0]);
  const RGBA8 c4[4] = {c, c, c, c};
  QuadOf(this, c4);
}
void MetafileQuadPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 1; }

MetafileGradQuadPrim::MetafileGradQuadPrim(MetafileCompiler* c) : MetafileQuadBasePrim(c) {
  const auto r = Rec<MetafileOperands_GradQuad>(c);
  const uint8_t a[4] = {r.a0, r.a1, r.a2, r.a3};
  SetColors(_color, 4, &r.r0, a);
}
void MetafileGradQuadPrim::Execute() {
  const RGBA8 c4[4] = {Vertex(_color[0]), Vertex(_color[3]), Vertex(_color[1]), Vertex(_color[2])};
  QuadOf(this, c4);
}
void MetafileGradQuadPrim::RGBA(UxColor** colors, int* count) { *colors = _color, *count = 4; }

MetafileGradCycleQuadPrim::MetafileGradCycleQuadPrim(MetafileCompiler* c) : MetafileQuadBasePrim(c) {
  const auto r = Rec<MetafileOperands_GradCycleQuad>(c);
  const uint8_t* st = &r.sr0;  // per corner: start r, g, b, target r, g, b
  for (int k = 0; k < 4; ++k)
    for (int ch = 0; ch < 3; ++ch) {
      _start[3 * k + ch] = st[6 * k + ch];
      _target[3 * k + ch] = st[6 * k + 3 + ch];
      _cur[3 * k + ch] = _start[3 * k + ch];
    }
  std::memcpy(_step, &r.r0Step, sizeof _step);
  _alpha = r.a0;
  _initialDelay = _initialCntr = r.initialDelay;
  _stepDelay = _stepCntr = r.stepDelay;
  _cntr = r.count;
  _flags = r.flags;
}

void MetafileGradCycleQuadPrim::Execute() {
  // Drawn as a gradient quad in the current colours, with the first alpha.
  const uint8_t a = ScaledAlpha(_alpha);
  RGBA8 corner[4];
  for (int k = 0; k < 4; ++k)
    corner[k] = RGBA8{static_cast<uint8_t>(_cur[3 * k]), static_cast<uint8_t>(_cur[3 * k + 1]),
                      static_cast<uint8_t>(_cur[3 * k + 2]), a};
  const RGBA8 c4[4] = {corner[0], corner[3], corner[1], corner[2]};
  QuadOf(this, c4);

  if (_cntr == 0) return;
  if (_initialCntr != 0) {
    --_initialCntr;
    return;
  }
  if (_stepCntr < 1) return;
  if (_stepCntr-- == 1) {
    _stepCntr = _stepDelay;
    Cycle();
  }
}

void MetafileGradCycleQuadPrim::Cycle() {
  for (int k = 0; k < 12; ++k) _cur[k] = static_cast<int16_t>(_cur[k] + _step[k]);
  bool bounced = false;
  for (int k = 0; k < 12; ++k) {
    if (_step[k] == 0) continue;
    if (_cur[k] < _target[k]) {
      if (_cur[k] <= _start[k]) {
        _step[k] = static_cast<int8_t>(-_step[k]);
        _cur[k] = _start[k];
        bounced = true;
      }
    } else {
      _step[k] = static_cast<int8_t>(-_step[k]);
      _cur[k] = _target[k];
      bounced = true;
    }
  }
  if (bounced && _cntr >= 1) --_cntr;
}

// ---------------------------------------------------------------------------
// Model: fitted to its rectangle, turning while the view is enabled.

MetafileKMIPrim::MetafileKMIPrim(MetafileCompiler* c) : MetafileRectBasePrim(c, false) {
  const auto r = Rec<MetafileOperands_KMI>(c);
  _kmi = UxAssetMgr_GetKmi(_metafile->ResolveID(r.kmiID));
  _rotUnitsPerDegree = r.rotUnitsPerDegree == 0 ? 1000.0f : float(r.rotUnitsPerDegree);
  _z = r.z;
  _rotate = KyrMath::Vector3(0.0f, 0.0f, 0.0f);
  _rotStepX = float(r.rotStepX);
  _rotStepY = float(r.rotStepY);
  _rotStepZ = float(r.rotStepZ);
  if (_kmi && gPort && gPort->kyrRc)
    gPort->kyrRc->ResolveTextures(static_cast<KyrEngine::ZModel*>(_kmi), gPort->kyrTexMan, 0.0f, nullptr);
}

void MetafileKMIPrim::Execute() {
  if (!_kmi) return;
  const uxview* v = _metafile->View();
  UxModelFit_Draw(static_cast<KyrEngine::ZModel*>(_kmi), __x0, Row(__y0), __x1, Row(__y1), float(_z), &_rotate,
                  v && UxView_Attr(v)->enabled, _rotUnitsPerDegree, KyrMath::Vector3(_rotStepX, _rotStepY, _rotStepZ),
                  true);
}

MetafileTexQuadPrim::MetafileTexQuadPrim(MetafileCompiler* c) : MetafileQuadBasePrim(c) {}

// ---------------------------------------------------------------------------
// Text.

MetafileTextBasePrim::MetafileTextBasePrim(MetafileCompiler* c) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_Text>(c);
  _textID = _metafile->ResolveID(r.textID);
  _width = r.width;
  _flags = r.flags;
}

MetafileTextPrim::MetafileTextPrim(MetafileCompiler* c) : MetafileTextBasePrim(c), _text(""), _textLen(0) {
  if (_textID >= 1) {
    _text = UxStringMgr_GetString(_textID);
    if (!_text) _text = "";
    _textLen = static_cast<int32_t>(std::strlen(_text));
  }
}
void MetafileTextPrim::Execute() {
  if (_textID >= 1) UxTextMgr_DrawText(_text, _textLen, _width, _flags);
}

MetafileMetaTextPrim::MetafileMetaTextPrim(MetafileCompiler* c) : MetafileTextPrim(c) {
  _parseProcID = Rec<MetafileOperands_MetaText>(c).parseProcID;
  std::memset(_parsedText, 0, sizeof _parsedText);
  _textLen = 0;
  if (MetafileParseProc proc = gMetafileMgr.GetParseProc(_parseProcID)) {
    proc(_text, _parsedText);
    _parsedText[sizeof _parsedText - 1] = 0;
    _textLen = static_cast<int32_t>(std::strlen(_parsedText));
  }
}
void MetafileMetaTextPrim::Execute() { UxTextMgr_DrawText(_parsedText, _textLen, _width, _flags); }

MetafileFormTextPrim::MetafileFormTextPrim(MetafileCompiler* c) : MetafileTextBasePrim(c) {}
void MetafileFormTextPrim::Execute() {
  if (_textID >= 1) UxTextMgr_DrawFormattedText(_textID, _width, _flags);
}

// ---------------------------------------------------------------------------
// Pen and port state.

MetafileMoveToPrim::MetafileMoveToPrim(MetafileCompiler* c) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_MoveTo>(c);
  _hsd = r.d.hsd, _vsd = r.d.vsd, _hld = r.d.hld, _vld = r.d.vld;
  _x = r.x, _y = r.y;
  MetafileMoveToPrim::Changed();
}
void MetafileMoveToPrim::Changed() {
  const Frame f = FrameOf(_metafile);
  _curX = S16(f.vx + _x + (Rel(_hld) ? f.dw : 0));
  _curY = S16(f.vy + _y + (Rel(_vld) ? f.dh : 0));
}
void MetafileMoveToPrim::Execute() { UxGraphicsMgr_MoveTo(_curX, _curY); }

MetafileSetTransModePrim::MetafileSetTransModePrim(MetafileCompiler* c)
    : MetafilePrim(c), _mode(Rec<MetafileOperands_SetTransMode>(c).mode) {}
void MetafileSetTransModePrim::Execute() { gPort->transMode = gPort->alpha = _mode; }

MetafileSetSpaceAfterPrim::MetafileSetSpaceAfterPrim(MetafileCompiler* c)
    : MetafilePrim(c), _spaceAfter(Rec<MetafileOperands_SetSpaceAfter>(c).spaceAfter) {}
void MetafileSetSpaceAfterPrim::Execute() { gPort->spaceAfter = _spaceAfter; }

MetafileSetFontPrim::MetafileSetFontPrim(MetafileCompiler* c)
    : MetafilePrim(c), _fontID(_metafile->ResolveID(Rec<MetafileOperands_SetFont>(c).fontID)) {}
void MetafileSetFontPrim::Execute() { gPort->font = _fontID; }

MetafileSetTextColorPrim::MetafileSetTextColorPrim(MetafileCompiler* c)
    : MetafilePrim(c), _textColorID(_metafile->ResolveID(Rec<MetafileOperands_SetTextColor>(c).colorID)) {}
void MetafileSetTextColorPrim::Execute() { gPort->textColor = _textColorID; }

MetafileSetTextScalePrim::MetafileSetTextScalePrim(MetafileCompiler* c) : MetafilePrim(c) {
  const auto r = Rec<MetafileOperands_SetTextScale>(c);
  _scaleX = r.scaleX;
  _scaleY = r.scaleY;
}
void MetafileSetTextScalePrim::Execute() {
  gPort->fontScaleX = _scaleX;
  gPort->fontScaleY = _scaleY;
}
