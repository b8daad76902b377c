#include "frontend/screens/PictureAsset.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewTypes.h"
#include "platform/gs/libgraph.h"

using KyrCore::zprintf;

namespace {

// Ids already reported as unusable: each is reported once and then skipped.
std::vector<int32_t>& RefusedIds() {
  static std::vector<int32_t> ids;
  return ids;
}

bool Refused(int32_t id) {
  const std::vector<int32_t>& ids = RefusedIds();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void Refuse(int32_t id, const char* why) {
  RefusedIds().push_back(id);
  zprintf("<< err: picture %d %s: not drawn\n", id, why);
}

constexpr uint32_t kHeadBytes = sizeof(UxTextureAsset) - sizeof(UxAssetHeader);  // 32 after the asset header

}  // namespace

UxTextureAsset* Screen_PreparePictureAsset(int32_t assetId, int32_t texIndex) {
  if (Refused(assetId)) return nullptr;
  UxAssetHeader* h = UxAssetMgr_GetAsset(assetId);
  if (!h) {
    Refuse(assetId, "is not in the current database");
    return nullptr;
  }
  if (h->type != cAssetBlob || h->size < kHeadBytes + sizeof(KyrEngine::KtiHeader)) {
    Refuse(assetId, "is not a picture (a texture file behind a 48-byte head)");
    return nullptr;
  }
  auto* picture = reinterpret_cast<UxTextureAsset*>(h);
  if (picture->texture != -1) return picture;  // prepared by an earlier draw
  // First use: the texture file's offsets must lie inside the asset before
  // they become addresses (Relocate checks every table, header and level).
  KyrEngine::KtiHeader* kti = picture->Kti();
  if (!kti->Relocate(h->size - kHeadBytes) || kti->nTextures == 0) {
    Refuse(assetId, "holds a texture file whose offsets lie outside the asset");
    return nullptr;
  }
  KyrEngine::PSTexHeader* t = kti->Texture(0);
  std::snprintf(t->name, sizeof t->name, "%d", assetId);
  picture->texture = texIndex;
  return picture;
}

void Screen_ForgetRefusedPictures() { RefusedIds().clear(); }

void Screen_DrawPictureAsset(uxview* view, int32_t assetId) {
  if (!view) return;
  if (UxView_Attr(view)->type != cViewTexture) {
    if (!Refused(assetId)) Refuse(assetId, "is drawn over a view that is not a texture view");
    return;
  }
  auto* v = reinterpret_cast<UxTextureView*>(view);
  const int32_t texIndex = v->asset ? v->asset->texture : v->texIndex;
  UxTextureAsset* picture = Screen_PreparePictureAsset(assetId, texIndex);
  if (!picture || !gPort || !gPort->kyrRc || !gPort->kyrFrameVDC || !gPort->kyrTexMan || texIndex < 0) return;
  KyrEngine::KtiHeader* kti = picture->Kti();
  // The view's texture entry is shared: it holds this picture only once the
  // paths that may still read the previous one are done.
  sceGsSyncPath(0, 0);
  gPort->kyrTexMan->UploadTextureFromKTI(static_cast<unsigned>(texIndex), kti, 0, true);
  const PictureQuad p = Screen_PictureQuad(view, picture, gPort->alpha);
  KyrEngine::ZGT4* q = gPort->kyrRc->AddZGT4(gPort->kyrFrameVDC, 1);
  if (!q) return;
  q->SetTexture(gPort->kyrTexMan, texIndex);
  for (int k = 0; k < 4; ++k) {
    q->V()[k] = KyrMath::Vector2(p.x[k], p.y[k]);
    q->UV()[k] = KyrMath::SVector2(p.u[k], p.v[k]);
    q->C()[k] = KyrEngine::RGBA8{p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]};
  }
}

PictureQuad Screen_PictureQuad(const uxview* view, const UxTextureAsset* picture, int32_t portAlpha) {
  PictureQuad p{};
  const auto* v = reinterpret_cast<const UxTextureView*>(view);
  const UxViewAttr* a = UxView_Attr(view);
  const float x = view->x, y = view->y, w = a->width, h = a->height;
  const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  // Texture coordinates in sixteenths of a texel: the whole texture, or the
  // square of pad2 + 1 texels at (shade, pad1).
  const KyrEngine::PSTexHeader* t = const_cast<UxTextureAsset*>(picture)->Kti()->Texture(0);
  int u0 = 0, v0 = 0, u1 = (1 << t->tw) * 16, v1 = (1 << t->th) * 16;
  const uint8_t shade = v->attr.shade, pad1 = v->attr.pad[0], pad2 = v->attr.pad[1];
  if (shade || pad1 || pad2) {
    u0 = shade * 16;
    v0 = pad1 * 16;
    u1 = (shade + pad2 + 1) * 16;
    v1 = (pad1 + pad2 + 1) * 16;
  }
  const int us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) {
    p.x[k] = xs[k];
    p.y[k] = ys[k];
    p.u[k] = static_cast<int16_t>(us[k]);
    p.v[k] = static_cast<int16_t>(vs[k]);
  }
  const UxColor c = v->color;
  p.rgba[0] = c.r;
  p.rgba[1] = c.g;
  p.rgba[2] = c.b;
  p.rgba[3] = static_cast<uint8_t>((int32_t(c.a) * portAlpha) >> 9);
  return p;
}
