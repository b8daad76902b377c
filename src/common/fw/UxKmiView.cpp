// The model view and the model-fit drawing.
#include "common/fw/UxKmiView.h"

#include <cmath>

#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

using KyrMath::Matrix33;
using KyrMath::Matrix44;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265358979f;

// Turns the model upside down about its box's centre (screen y grows down).
Matrix44 CentreAndFlip(const KyrMath::Box3& b) {
  Matrix44 t;
  t.SetTranslation(Vector3(-(b.mn.x + b.mx.x) * 0.5f, -(b.mn.y + b.mx.y) * 0.5f, -(b.mn.z + b.mx.z) * 0.5f));
  return Matrix44(Matrix33::RX(kPi)) * t;  // t first
}

bool Positive(float v) { return v > 0.0f && std::isfinite(v); }

// The stretch of the model's depth. The depth buffer holds whole screen-space
// depth units and the depth test lets the later of two equal depths through;
// the model is drawn without back-face culling, so at a silhouette a back face
// within one depth unit of the front one shows through. Left at one unit per
// model unit while x and y are stretched by s, depth was resolved s times more
// coarsely than the picture, and back faces came through as saw teeth along
// the silhouettes. So depth takes the larger of the two stretches, but no more
// than keeps the whole model (any turn: half its box's diagonal) within a
// quarter of z of its centre, and never less than one.
float DepthScale(const KyrMath::Box3& b, const Vector2& s, float z) {
  float k = std::fmax(s.x, s.y);
  const float r = 0.5f * (b.mx - b.mn).Mag();
  if (Positive(r) && k * r > 0.25f * std::fabs(z)) k = 0.25f * std::fabs(z) / r;
  return k > 1.0f ? k : 1.0f;
}

}  // namespace

Vector2 UxModelFit_Scale(float boxW, float boxH, float rectW, float rectH) {
  rectW = rectW > 0.0f ? rectW : 0.0f;
  rectH = rectH > 0.0f ? rectH : 0.0f;
  const bool hasW = Positive(boxW), hasH = Positive(boxH);
  float sx = hasW ? rectW / boxW : 0.0f;
  float sy = hasH ? rectH / boxH : 0.0f;
  if (!hasW) sx = sy;
  if (!hasH) sy = sx;
  return Vector2(sx, sy);
}

Matrix44 UxModelFit_Matrix(const KyrEngine::ZModel* model, float x0, float y0, float x1, float y1, float z,
                           const Vector3& rotate) {
  const KyrMath::Box3& b = model->boundingBox;
  const Matrix44 a = CentreAndFlip(b);
  const KyrMath::Box2 p = a.Project(b);
  const Vector2 s = UxModelFit_Scale(p.mx.x - p.mn.x, p.mx.y - p.mn.y, x1 - x0, y1 - y0);
  Matrix44 d;
  d.SetTranslation(Vector3((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z));
  // A first, then the turn, the stretch and the move to the rectangle (the
  // right-hand factor of a product applies first).
  return d * Matrix44(Matrix33::ScaleXYZ(Vector3(s.x, s.y, DepthScale(b, s, z)))) * Matrix44(Matrix33::RXYZ(rotate)) * a;
}

void UxModelFit_Draw(KyrEngine::ZModel* model, float x0, float y0, float x1, float y1, float z, Vector3* rotate,
                     bool rotating, float unitsPerDegree, const Vector3& steps, bool primitiveContexts) {
  if (!model) return;
  const Matrix44 w = UxModelFit_Matrix(model, x0, y0, x1, y1, z, *rotate);
  if (rotating) {
    const float k = 2.0f * kPi / 360.0f / unitsPerDegree;
    rotate->x += steps.x * k;
    rotate->y += steps.y * k;
    rotate->z += steps.z * k;
  }
  KyrEngine::RenderContext* rc = gPort ? gPort->kyrRc : nullptr;
  KyrEngine::VifDmaConstructor* data = gPort ? gPort->kyrFrameVDC : nullptr;
  if (!rc || !data) return;
  namespace P = KyrEngine::Packets;
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  rc->AddDoubleBufferedVIFSetup(28);
  if (primitiveContexts) {
    rc->AddInitialContext(data);
    P::Add_NormalAlpha(list);
  }
  P::AddDrawContextUpload(data, list, 0, gPort->screenMTX);
  P::AddDrawContextUpload(data, list, 4, Matrix44::ClipMTX(0.15628816f, 1000.0f, -1000.0f));
  P::AddDrawContextUpload(data, list, 12, w);
  P::Add_ZWrite_ON(list);
  P::Add_ZTE_ON(list);
  rc->AddModelPackets(*model);
  if (KyrEngine::ScreenAndClipMatrixUpload* u = rc->AddScreenAndClipMatrixUpload(data)) u->SetScreenMTX(gPort->screenMTX);
  P::Add_ZWrite_OFF(list);
  P::Add_ZTE_OFF(list);
}

void UxKmiView_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* v = reinterpret_cast<UxKmiView*>(view);
  v->head.drawProc = UxKmiView_DrawProc;
  if (v->attr.rotUnitsPerDegree == 0) v->attr.rotUnitsPerDegree = 1000;
  v->rotate = Vector3(0.0f, 0.0f, 0.0f);
  v->kmi = static_cast<KyrEngine::ZModel*>(UxAssetMgr_GetKmi(v->attr.kmiID));
  if (v->kmi && v->attr.ktiID > 0 && gPort && gPort->kyrRc)
    gPort->kyrRc->ResolveTextures(v->kmi, gPort->kyrTexMan, 0.0f, nullptr);
}

void UxKmiView_Destroy(uxview*) {}

void UxKmiView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list) {
  const auto* a = reinterpret_cast<const UxKmiViewAttr*>(attr);
  if (a->ktiID != 0) UxAssetMgr_AddVRAMAssetToList(list, cAsset8BitTexture, a->ktiID);
}

void UxKmiView_DrawProc(uxview* view) {
  auto* v = reinterpret_cast<UxKmiView*>(view);
  if (!v->kmi) return;
  const UxKmiViewAttr& a = v->attr;
  const float x0 = view->x, y0 = view->y;
  UxModelFit_Draw(v->kmi, x0, y0, x0 + a.view.width, y0 + a.view.height, float(a.z), &v->rotate, a.view.enabled != 0,
                  float(a.rotUnitsPerDegree), Vector3(float(a.rotStepX), float(a.rotStepY), float(a.rotStepZ)), false);
}
