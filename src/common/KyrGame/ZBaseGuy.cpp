#include "common/KyrGame/ZBaseGuy.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"

using KyrMath::Box3;
using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Matrix44;
using KyrMath::Quaternion;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace KyrGame {
namespace {

// The bone table is walked recursively; a table whose child counts run
// deeper than this is not followed further.
constexpr unsigned kMaxBoneDepth = 256;

KyrEngine::ZModel_Bones* Bones(KyrEngine::ZModel* m) { return m ? m->bones.get() : nullptr; }

Vector3 RowTimes(const Vector3& v, const Matrix33& R) {
  return Vector3(v.x * R.m[0][0] + v.y * R.m[1][0] + v.z * R.m[2][0],
                 v.x * R.m[0][1] + v.y * R.m[1][1] + v.z * R.m[2][1],
                 v.x * R.m[0][2] + v.y * R.m[1][2] + v.z * R.m[2][2]);
}

}  // namespace

ZBaseGuy::ZBaseGuy()
    : skinModel(nullptr), enabled(1), boneQuats(nullptr), boneMTX(nullptr), worldBoneMTX(nullptr),
      screenBoneMTX(nullptr), reflectionScreenBoneMTX(nullptr), nBonesInSkeleton(0), modelScale(1.0f),
      skinOffset(0.0f), skeletonBox(Box3::cEmpty), boundingBox(Box3::cEmpty), cameraDistance(0.0f),
      closestCameraDistance(0.0f), reflectionBoundingBox(Box3::cEmpty), isReflectionCulled(0),
      marker(0.0f, 0.0f, 0.0f, 1.0f), worldMarker(0.0f, 0.0f, 0.0f, 1.0f), aniMarkerRotation(0, 0, 0, 1),
      useLight(0), lightDir(0.0f, 0.0f, -1.0f), lightIntensity(0.5f), ambientIntensity(0.0f) {}

int ZBaseGuy::Initialize(KyrCore::ZAllocator* allocator, KyrEngine::ZModel* model, AnimContextInitProc) {
  KyrEngine::ZModel_Bones* bones = Bones(model);
  if (!bones || bones->nBones == 0 || !allocator) {
    KyrCore::zprintf("<< err ZBaseGuy::Initialize: no skinned model or no allocator\n");
    return 0;
  }
  const unsigned n = bones->nBones;
  auto* q = static_cast<Quaternion*>(allocator->zmallocAligned(unsigned(sizeof(Quaternion)) * n, 4));
  auto* b = static_cast<Matrix44*>(allocator->zmallocAligned(unsigned(sizeof(Matrix44)) * n, 4));
  auto* w = static_cast<Matrix44*>(allocator->zmallocAligned(unsigned(sizeof(Matrix44)) * n, 4));
  auto* s = static_cast<Matrix44*>(allocator->zmallocAligned(unsigned(sizeof(Matrix44)) * n, 4));
  if (!q || !b || !w || !s) {
    KyrCore::zprintf("<< err ZBaseGuy::Initialize: no memory for %u bones\n", n);
    return 0;
  }
  skinModel = model;
  nBonesInSkeleton = n;
  boneQuats = q;
  boneMTX = b;
  worldBoneMTX = w;
  screenBoneMTX = s;
  for (unsigned i = 0; i < n; ++i) {
    new (&boneQuats[i]) Quaternion(0, 0, 0, 1);
    new (&boneMTX[i]) Matrix44();
    new (&worldBoneMTX[i]) Matrix44();
    new (&screenBoneMTX[i]) Matrix44();
  }
  enabled = 1;
  modelScale = 1.0f;
  skinOffset = 0.0f;
  return 1;
}

void ZBaseGuy::SetSkinModel(KyrEngine::ZModel* model) {
  KyrEngine::ZModel_Bones* bones = Bones(model);
  if (bones && bones->nBones == nBonesInSkeleton) skinModel = model;
}

void ZBaseGuy::SetModelMTX(const Matrix43& M, float s) {
  modelMTX = Matrix44(M);
  modelScale = s;
  fullModelMTX = Matrix44(M * Matrix33::Scale(s));
  const Vector3 t = M.GetTranslation();
  postLightingScaleMTX = Matrix44(Matrix43::Trx(t) * Matrix43(Matrix33::Scale(s)) * Matrix43::Trx(-t));
}

void ZBaseGuy::GetModelMTX(Matrix43& M, float& s) const {
  M = Matrix43(modelMTX);
  s = modelScale;
}

void ZBaseGuy::SetupLights(Vector3 dir, float intensity, float ambient) {
  lightDir = dir;
  lightIntensity = intensity;
  ambientIntensity = ambient;
  useLight = 1;
}

void ZBaseGuy::BuildSkeletonFromAnimStackElement(AnimStackElement& e) {
  KyrEngine::ZModel_Bones* bones = Bones(skinModel);
  if (!enabled || !bones || !boneQuats) return;
  bones->Bone(0)->offset = e.m_RootOffset;
  // A pose holds at most cMaxBones rotations; further bones keep theirs.
  const unsigned n = nBonesInSkeleton < unsigned(AnimStackElement::cMaxBones) ? nBonesInSkeleton
                                                                               : unsigned(AnimStackElement::cMaxBones);
  for (unsigned i = 0; i < n; ++i) boneQuats[i] = e.m_BoneQuats[i];
  marker = Vector4(e.m_Markers[0].x, e.m_Markers[0].y, e.m_Markers[0].z, 1.0f);
  skeletonBox = Box3::cEmpty;
  unsigned index = 0;
  BuildSkeletonFrame(Matrix43(), index, 0);
  Matrix44::HwTransform(&worldMarker, &fullModelMTX, &marker, 1);
  Matrix44::HwMul_M44_N(worldBoneMTX, &modelMTX, boneMTX, nBonesInSkeleton);
  CalculateWorldBoxes();
}

void ZBaseGuy::BuildSkeletonFrame(Matrix43 parent, unsigned& iBone, unsigned depth) {
  if (iBone >= nBonesInSkeleton || depth > kMaxBoneDepth) return;
  const KyrEngine::ZBone* bone = Bones(skinModel)->Bone(iBone);
  const Vector3 P = parent * bone->offset;
  const Matrix33 R(boneQuats[iBone]);
  const Vector3 T = RowTimes(-bone->absOffset, R) + P;
  Matrix44& B = boneMTX[iBone];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) B.m[r][c] = R.m[r][c];
    B.m[r][3] = 0.0f;
  }
  B.m[3][0] = T.x;
  B.m[3][1] = T.y;
  B.m[3][2] = T.z;
  B.m[3][3] = 1.0f;
  skeletonBox.ExpandBy(P);
  ++iBone;
  Matrix43 frame(R);
  frame.SetTranslation(P);
  for (uint32_t c = 0; c < bone->nChildren && iBone < nBonesInSkeleton; ++c) BuildSkeletonFrame(frame, iBone, depth + 1);
}

void ZBaseGuy::CalculateWorldBoxes() {
  Vector4 corners[8];
  for (int k = 0; k < 8; ++k)
    corners[k] = Vector4(k & 1 ? skeletonBox.mx.x : skeletonBox.mn.x, k & 2 ? skeletonBox.mx.y : skeletonBox.mn.y,
                         k & 4 ? skeletonBox.mx.z : skeletonBox.mn.z, 1.0f);
  Vector4 bounds[2];
  Matrix44::HwBounds(bounds, &fullModelMTX, corners, 8);
  const Vector3 grow(skinOffset, skinOffset, skinOffset);
  boundingBox = Box3(Vector3(bounds[0].x, bounds[0].y, bounds[0].z) - grow,
                     Vector3(bounds[1].x, bounds[1].y, bounds[1].z) + grow);
}

void ZBaseGuy::UpdateVisibility(const Box3* box, const KyrEngine::EssentialCamera** cameras, int nCameras) {
  if (nCameras <= 0) {
    closestCameraDistance = 0.0f;
    return;
  }
  closestCameraDistance = cCulled;
  if (!box || !cameras) return;
  for (int i = 0; i < nCameras; ++i) {
    const KyrEngine::EssentialCamera* cam = cameras[i];
    if (!cam) continue;
    const int r = KyrEngine::HwAABB_Clip(&cam->cache_viewportClipMTX, box);
    if ((r >> 6) != 0) continue;
    const float z = KyrEngine::HwAABB_Clip_GetClosestZ();
    if (z < closestCameraDistance) closestCameraDistance = z;
  }
}

int ZBaseGuy::CheckIsCulled(const KyrEngine::EssentialCamera* cam) {
  cameraDistance = cCulled;
  if (closestCameraDistance == cCulled || !cam) return 1;
  int r = KyrEngine::HwAABB_Clip(&cam->cache_viewportClipMTX, &boundingBox);
  if ((r >> 6) != 0 || (r & 32) != 0) return 1;
  r = KyrEngine::HwAABB_Clip(&cam->cache_gsClipMTX, &boundingBox);
  if ((r & 63) != 0) return 1;
  cameraDistance = KyrEngine::HwAABB_Clip_GetClosestZ();
  return 0;
}

void ZBaseGuy::AddGuyPackets(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* frameVDC) {
  if (!enabled || cameraDistance == cCulled || !skinModel || !worldBoneMTX) return;
  if (useLight) {
    const float len = lightDir.Mag();
    if (len > 0.0f) lightDir /= len;
    KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
    Matrix44 dirs, colours;
    for (int r = 0; r < 3; ++r) {
      dirs.m[r][0] = lightDir.x;
      dirs.m[r][1] = lightDir.y;
      dirs.m[r][2] = lightDir.z;
      dirs.m[r][3] = 1.0f;
      for (int c = 0; c < 3; ++c) colours.m[r][c] = lightIntensity;
      colours.m[r][3] = 1.0f;
    }
    dirs.m[3][0] = dirs.m[3][1] = dirs.m[3][2] = 0.0f;
    dirs.m[3][3] = 1.0f;
    colours.m[3][0] = colours.m[3][1] = colours.m[3][2] = ambientIntensity;
    colours.m[3][3] = 1.0f;
    KyrEngine::Packets::AddDrawContextUpload(frameVDC, list, KyrEngine::cVu1LightMatrix0, dirs);
    KyrEngine::Packets::AddDrawContextUpload(frameVDC, list, KyrEngine::cVu1LightMatrix1, colours);
  }
  WriteSkeletonFrame(rc->iFrame & 1, worldBoneMTX, skinModel);
  rc->AddModelPackets(*skinModel);
}

void ZBaseGuy::WriteSkeletonFrame(unsigned whichFrame, const Matrix44* skeletonFrame, KyrEngine::ZModel* model) {
  KyrEngine::ZModel_Bones* bones = Bones(model);
  if (!bones) return;
  const unsigned n = nBonesInSkeleton < bones->nBonesTillLastUsed ? nBonesInSkeleton : bones->nBonesTillLastUsed;
  model->WriteSkeletonToPackets(whichFrame, skeletonFrame, n);
}

Vector3 ZBaseGuy::GetBonePivot(unsigned i) const {
  if (i >= nBonesInSkeleton) return Vector3(0.0f, 0.0f, 0.0f);
  Matrix44 M;
  Matrix44::HwMul_M44(&M, &fullModelMTX, &boneMTX[i]);
  const Vector3 a = Bones(skinModel)->Bone(i)->absOffset;
  const Vector4 p = M * Vector4(a.x, a.y, a.z, 1.0f);
  return Vector3(p.x, p.y, p.z);
}

Vector3 ZBaseGuy::GetNominalBonePivot(unsigned i) const {
  if (i >= nBonesInSkeleton) return Vector3(0.0f, 0.0f, 0.0f);
  const KyrEngine::ZModel_Bones* bones = Bones(skinModel);
  const Vector3 a = bones->Bone(i)->absOffset + bones->Bone(0)->offset;
  const Vector4 p = fullModelMTX * Vector4(a.x, a.y, a.z, 1.0f);
  return Vector3(p.x, p.y, p.z);
}

void ZBaseGuy::GetBonePivotChain(unsigned boneIndex, Vector3* out, int nBones) const {
  for (int k = 0; k < nBones; ++k) out[k] = GetBonePivot(boneIndex + unsigned(k));
}

void ZBaseGuy::GetNominalBonePivotChain(unsigned boneIndex, Vector3* out, int nBones) const {
  for (int k = 0; k < nBones; ++k) out[k] = GetNominalBonePivot(boneIndex + unsigned(k));
}

Quaternion ZBaseGuy::GetBoneQuat(int iBone) const {
  if (iBone < 0 || unsigned(iBone) >= nBonesInSkeleton || !boneQuats) return Quaternion(0, 0, 0, 1);
  return boneQuats[iBone];
}

KyrEngine::ZBone** ZBaseGuy::GetBoneArray() const {
  const KyrEngine::ZModel_Bones* bones = Bones(skinModel);
  return bones ? reinterpret_cast<KyrEngine::ZBone**>(bones->boneArray.get()) : nullptr;
}

void ZBaseGuy::DumpSkeleton() const {
  unsigned i = 0;
  if (Bones(skinModel) && nBonesInSkeleton) DumpBone(i, 0);
}

void ZBaseGuy::DumpBone(unsigned& iBone, unsigned depth) const {
  if (iBone >= nBonesInSkeleton || depth > kMaxBoneDepth) return;
  const KyrEngine::ZBone* b = Bones(skinModel)->Bone(iBone);
  for (unsigned d = 0; d < depth; ++d) std::printf("  ");
  std::printf("Bone#%d: \"%s\" : nVerts=%d; nChild=%d; nOffs=%d\n", int(iBone), b->name.c_str(), int(b->nVerts),
              int(b->nChildren), int(b->nMtxOffsets));
  ++iBone;
  for (uint32_t c = 0; c < b->nChildren && iBone < nBonesInSkeleton; ++c) DumpBone(iBone, depth + 1);
}

void UpdateSkeleton(void* pBaseGuy, Quaternion* newBoneQuats, KyrEngine::ZAniFrameHeader* resultFrame, int nFirstBone,
                    int numBones, bool) {
  auto* guy = static_cast<ZBaseGuy*>(pBaseGuy);
  if (!guy || !guy->boneQuats || !newBoneQuats || !resultFrame || numBones <= 0 || nFirstBone < 0 ||
      unsigned(nFirstBone) >= guy->nBonesInSkeleton)
    return;
  const unsigned n = guy->nBonesInSkeleton;
  const unsigned end = unsigned(nFirstBone + numBones) < n ? unsigned(nFirstBone + numBones) : n;
  for (unsigned i = unsigned(nFirstBone); i < end; ++i) guy->boneQuats[i] = newBoneQuats[i];
  for (unsigned i = end; i < n; ++i) guy->boneQuats[i] = newBoneQuats[numBones - 1];
  if (KyrEngine::ZModel_Bones* bones = Bones(guy->skinModel)) bones->Bone(unsigned(nFirstBone))->offset = resultFrame->rootOffset;
  guy->marker = Vector4(resultFrame->marker.x, resultFrame->marker.y, resultFrame->marker.z, 1.0f);
  const int16_t* r = resultFrame->markerRotation;
  guy->aniMarkerRotation = Quaternion(r[0] / 32767.0f, r[1] / 32767.0f, r[2] / 32767.0f, r[3] / 32767.0f);
}

}  // namespace KyrGame
