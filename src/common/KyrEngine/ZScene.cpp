#include "common/KyrEngine/ZScene.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"

namespace KyrEngine {

using KyrMath::Box3;
using KyrMath::Matrix44;
using KyrMath::Vector3;

namespace {

ZCullRegion* NewGridRegion(KyrCore::ZAllocator* alloc, const Box3& bounds) {
  void* mem = alloc->zmallocAligned(sizeof(ZCullRegion), 4);
  if (!mem) {
    KyrCore::zprintf("<< err: scene: no memory for a grid region\n");
    return nullptr;
  }
  auto* r = new (mem) ZCullRegion();
  r->MakeEmptyRegion();
  r->SetBounds(bounds);
  return r;
}

ZCullRegion* AsRegion(ZAABBNode* n) { return static_cast<ZCullRegion*>(n); }

// The matrix that maps the box onto the cube from -1 to 1. An axis narrower
// than the camera's floor width takes the floor's scale, so a flat box acts
// as a thin slab instead of scaling by 2 / 0.
Matrix44 BoxToUnitCube(const Box3& b) {
  Matrix44 m;
  for (int i = 0; i < 3; ++i) {
    float width = b.mx[i] - b.mn[i];
    if (!(width >= EssentialCamera::kMinCullBoxWidth)) width = EssentialCamera::kMinCullBoxWidth;
    const float s = 2.0f / width;
    const float c = (b.mn[i] + b.mx[i]) * 0.5f;
    m.m[i][i] = s;
    m.m[3][i] = -c * s;
  }
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// Regions and the cull tree.

void ZCullRegion::MakeEmptyRegion() {
  MakeEmpty();
  regionSize = 0;
  target = 0;
  flags = 0;
  cullFlag = 0;
  std::memset(name, 0, sizeof name);
  nextRegion = nullptr;
  nextVisibleRegion = nullptr;
  currentLOD = 0;
  lodInfo = nullptr;
  model = nullptr;
  nGObjects = 0;
  gObjectList = nullptr;
  currentDistance = 0.0f;
}

void ZCullRegion::SplitNode(float maxSize, KyrCore::ZAllocator* alloc) {
  ZCullRegion* r = this;
  while (r && !r->model) {
    const float wx = std::max(0.0f, r->bounds.mx.x - r->bounds.mn.x);
    const float wy = std::max(0.0f, r->bounds.mx.y - r->bounds.mn.y);
    // A box that is not a number wide cannot be split into smaller ones.
    if (!(wx > maxSize) && !(wy > maxSize)) return;
    if (!(wx == wx) || !(wy == wy)) return;
    Box3 a = r->bounds, b = r->bounds;
    if (wy < wx) {
      a.mx.x = b.mn.x = (r->bounds.mn.x + r->bounds.mx.x) * 0.5f;
    } else {
      a.mx.y = b.mn.y = (r->bounds.mn.y + r->bounds.mx.y) * 0.5f;
    }
    ZCullRegion* A = NewGridRegion(alloc, r->bounds);
    ZCullRegion* B = NewGridRegion(alloc, r->bounds);
    if (!A || !B) return;
    A->bounds = a;
    B->bounds = b;
    A->area = B->area = r->area * 0.5f;
    A->parent = B->parent = r;
    r->firstChild = A;
    B->InsertBefore(A);  // A, then B at the end
    A->SplitNode(maxSize, alloc);
    r = B;
  }
}

int ZCullRegion::regionDistanceSorter(const void* ap, const void* bp) {
  const auto* a = *static_cast<const ZCullRegion* const*>(ap);
  const auto* b = *static_cast<const ZCullRegion* const*>(bp);
  return a->currentDistance < b->currentDistance ? -1 : 1;
}

void ZCullTree::RebuildTree(KyrCore::ZAllocator* alloc) {
  if (!root || !root->nextSibling) return;
  Box3 all = Box3::cEmpty;
  float maxX = 0.0f, maxY = 0.0f;
  for (ZAABBNode* n = root; n; n = n->nextSibling) {
    all += n->bounds;
    maxX = std::max(maxX, std::max(0.0f, n->bounds.mx.x - n->bounds.mn.x));
    maxY = std::max(maxY, std::max(0.0f, n->bounds.mx.y - n->bounds.mn.y));
  }
  for (int i = 0; i < 3; ++i) {
    all.mn[i] -= 1.0f;
    all.mx[i] += 1.0f;
  }
  ZCullRegion* grid = NewGridRegion(alloc, all);
  if (!grid) return;  // the regions stay as they are, a flat list
  // Regions of no extent would split the grid down to nothing: keep the
  // pieces at least 1 unit wide.
  grid->SplitNode(std::max(2.0f * std::max(maxX, maxY), 1.0f), alloc);
  ZAABBTree fresh;
  fresh.Add(grid);
  fresh.Add(this);
  root = fresh.root;
}

// ---------------------------------------------------------------------------
// The scene.

ZScene::ZScene()
    : boundingBox(Box3::cEmpty),
      nRegions(0),
      cullRegion(nullptr),
      firstVisibleRegion(nullptr),
      nVisibleRegions(0),
      eCam(nullptr),
      nChannels(0),
      channelList(nullptr),
      packetFunc(nullptr),
      visibleListOverflow(false) {
  std::memset(name, 0, sizeof name);
  std::fill(std::begin(visibleRegions), std::end(visibleRegions), nullptr);
}

int ZScene::CullTestAABB(const EssentialCamera* cam, const Box3& b) {
  constexpr int kOutside = ~0x3F;
  constexpr int kCrossing = 0x3F;
  constexpr int kFarPlane = 0x20;
  constexpr int kBeyondFar = 0x20 << 6;

  if (HwAABB_Clip(&cam->GetScreenClipMatrix(), &b) & kOutside) return cSceneCullNotVisible;
  const int gs = HwAABB_Clip(&cam->GetClipMatrix(), &b);
  if (!(gs & kCrossing)) return cSceneCullInside;
  const float closest = HwAABB_Clip_GetClosestZ();
  const Matrix44 toCube = BoxToUnitCube(b);
  if (toCube.HwClipTest2(cam->GetFrustum(), 8) == 2) return cSceneCullNotVisible;
  if (closest < cam->GetScissorTestPlane() && toCube.HwClipTest2(cam->GetScissorFrustum(), 8) != 2)
    return cSceneCullScissor;
  const bool c = (HwAABB_Clip(&cam->GetCullMatrix(), &b) & kBeyondFar) != 0;
  const bool f = (gs & kFarPlane) != 0;
  if (f) return c ? cSceneCullFarCrossBeyond : cSceneCullFarCross;
  return c ? cSceneCullBeyondCull : cSceneCullClip;
}

bool ZScene::AddScenePackets(ZCullRegion* region, RenderContext* rc, unsigned channel) {
  for (ZCullRegion* R = region; R; R = AsRegion(R->nextSibling)) {
    if (nVisibleRegions >= cMaxVisibleRegions) {
      visibleListOverflow = true;
      return false;
    }
    const int r = CullTestAABB(eCam, R->bounds);
    if (r == cSceneCullFarCrossBeyond && !rc->doYonCull) {
      if (!AddScenePackets(AsRegion(R->firstChild), rc, channel)) return false;
      continue;
    }
    if (r == cSceneCullNotVisible) continue;
    if ((r == cSceneCullInside || r == cSceneCullBeyondCull) && rc->doNoCull)
      R->cullFlag = 1;
    else if (r == cSceneCullScissor && rc->doScissor)
      R->cullFlag = 2;
    else
      R->cullFlag = 0;
    if (R->model) visibleRegions[nVisibleRegions++] = R;
    const bool more = r == cSceneCullInside ? AddScenePacketsNoClip(AsRegion(R->firstChild), rc, channel)
                                            : AddScenePackets(AsRegion(R->firstChild), rc, channel);
    if (!more) return false;
  }
  return true;
}

bool ZScene::AddScenePacketsNoClip(ZCullRegion* region, RenderContext* rc, unsigned channel) {
  for (ZCullRegion* R = region; R; R = AsRegion(R->nextSibling)) {
    if (nVisibleRegions >= cMaxVisibleRegions) {
      visibleListOverflow = true;
      return false;
    }
    R->cullFlag = 1;
    if (R->model) visibleRegions[nVisibleRegions++] = R;
    if (!AddScenePacketsNoClip(AsRegion(R->firstChild), rc, channel)) return false;
  }
  return true;
}

void ZScene::AddScenePackets(RenderContext* rc, unsigned channel) {
  AddScenePackets(AsRegion(cullTree.root), rc, channel);
}

void ZScene::AddScenePackets(RenderContext* rc, OrderTable* ot) {
  nVisibleRegions = 0;
  visibleListOverflow = false;
  if (!eCam) {
    KyrCore::zprintf("..warning: scene \"%.64s\" drawn without a camera\n", name);
    return;
  }
  for (uint32_t i = 0; i < nChannels; ++i) AddScenePackets(rc, channelList[i]);
  if (visibleListOverflow)
    KyrCore::zprintf("..warning: scene \"%.64s\": the visible list is full at %d regions; the regions not yet "
                     "visited are not drawn this frame\n",
                     name, cMaxVisibleRegions);
  if (nVisibleRegions == 0) return;
  VifDmaConstructor* list = rc->GetConstructionVDC();
  uint32_t last = 0xFFFF;
  for (int i = 0; i < nVisibleRegions; ++i) {
    ZCullRegion* R = visibleRegions[i];
    if (R->cullFlag != last) {
      Packets::AddDrawContextUpload_I(list, 27, R->cullFlag);
      last = R->cullFlag;
    }
    rc->AddModelPackets(*R->model);
    if (ot) ot->AddModelDynamicPackets(R->model);
  }
  if (last != 0) Packets::AddDrawContextUpload_I(list, 27, 0);
}

int ZScene::TraverseObjects(ZBObjectFunc func, unsigned data) {
  int result = 1;
  for (ZCullRegion* r = cullRegion; r; r = r->nextRegion)
    for (uint32_t i = 0; i < r->nGObjects; ++i)
      if ((result = func(this, r, &r->gObjectList[i], data)) <= 0) return result;
  return result;
}

int ZScene::TraverseVisibleObjects(ZBObjectFunc func, unsigned data) {
  int result = 1;
  for (ZCullRegion* r = firstVisibleRegion; r; r = r->nextVisibleRegion)
    for (uint32_t i = 0; i < r->nGObjects; ++i)
      if ((result = func(this, r, &r->gObjectList[i], data)) <= 0) return result;
  return result;
}

int ClipTest(Matrix44, Box3) { return 1; }

}  // namespace KyrEngine
