// One skinned character on screen: a skinned model with a bone table and the
// current pose of its skeleton. Each frame the owner hands it a model matrix
// and a pose; the pose becomes one skinning matrix per bone (each bone's own
// model-space rotation about its bind pivot, carried to its posed pivot,
// which is chained through the parents' rotations), the matrices are moved
// into the world, a box around the skeleton is kept for culling, and drawing
// writes the world bone matrices into the model's packet data for the frame
// under construction before calling the model's list.
//
// A character is drawn whole or not at all: only when its box lies wholly
// inside the camera's GS clip volume. The owner selects the skinned VU1
// program (with the identity model matrix in the draw context) before
// AddGuyPackets and the main program after it.
#pragma once

#include <cstdint>

#include "common/Animation/AnimLib/AnimStack.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class VifDmaConstructor;
struct ZModel;
struct ZBone;
}  // namespace KyrEngine

struct AnimContext;

namespace KyrGame {

// A skeleton-update procedure (nothing calls one).
using SkeletonUpdateProc = void (*)(void* pBaseGuy, KyrMath::Quaternion* newBoneQuats,
                                    KyrEngine::ZAniFrameHeader* resultFrame, int nFirstBone, int numBones,
                                    bool bUseRootOffset);
using AnimContextInitProc = void (*)(void*, int, int, AnimContext&, SkeletonUpdateProc);

void UpdateSkeleton(void* pBaseGuy, KyrMath::Quaternion* newBoneQuats, KyrEngine::ZAniFrameHeader* resultFrame,
                    int nFirstBone, int numBones, bool bUseRootOffset);

class ZBaseGuy {
 public:
  static constexpr float cCulled = 1e6f;

  ZBaseGuy();
  virtual ~ZBaseGuy() = default;

  // Binds the model and allocates the bone arrays (16-byte aligned). Returns
  // 1; 0, with a diagnostic and the instance left unbound, when the model has
  // no bone table or the allocator gives no memory.
  int Initialize(KyrCore::ZAllocator* allocator, KyrEngine::ZModel* skinModel,
                 AnimContextInitProc animContextInitProc = nullptr);
  // Replaces the model only when its bone count is the skeleton's.
  void SetSkinModel(KyrEngine::ZModel* model);
  void SetModelMTX(const KyrMath::Matrix43& modelMTX, float modelScale);
  void GetModelMTX(KyrMath::Matrix43& modelMTX, float& modelScale) const;
  void SetSkinOffset(float s) { skinOffset = s; }
  void SetEnabled(bool b) { enabled = b ? 1u : 0u; }
  bool IsEnabled() const { return enabled != 0; }
  void SetupLights(KyrMath::Vector3 lightDir, float lightIntensity, float ambientIntensity);

  void BuildSkeletonFromAnimStackElement(AnimStackElement& animStackElement);
  void UpdateVisibility(const KyrMath::Box3* conservativeBoundingBox, const KyrEngine::EssentialCamera** cameras,
                        int nCameras);
  int CheckIsCulled(const KyrEngine::EssentialCamera* cam);
  virtual void AddGuyPackets(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* frameVDC);
  virtual void CalculateWorldBoxes();
  void WriteSkeletonFrame(unsigned whichFrame, const KyrMath::Matrix44* skeletonFrame, KyrEngine::ZModel* model);

  KyrMath::Vector3 GetBonePivot(unsigned boneIndex) const;
  KyrMath::Vector3 GetNominalBonePivot(unsigned boneIndex) const;
  void GetBonePivotChain(unsigned boneIndex, KyrMath::Vector3* bonePivots, int nBones) const;
  void GetNominalBonePivotChain(unsigned boneIndex, KyrMath::Vector3* bonePivots, int nBones) const;
  KyrMath::Quaternion GetBoneQuat(int iBone) const;
  unsigned GetNumBones() const { return nBonesInSkeleton; }
  unsigned GetNumBonesInSkeleton() const { return nBonesInSkeleton; }
  KyrEngine::ZBone** GetBoneArray() const;
  const KyrMath::Matrix44* GetFullModelMTX() const { return &fullModelMTX; }
  const KyrMath::Quaternion* GetAniMarkerRotation() const { return &aniMarkerRotation; }
  KyrMath::Vector3 GetWorldMarker() const { return KyrMath::Vector3(worldMarker.x, worldMarker.y, worldMarker.z); }
  bool IsCulled() const { return cameraDistance == cCulled; }
  bool IsCulledByAllCameras() const { return closestCameraDistance == cCulled; }
  float GetCameraDistance() const { return cameraDistance; }
  float GetClosestCameraDistance() const { return closestCameraDistance; }
  void DumpSkeleton() const;
  void DumpBone(unsigned& iBone, unsigned depth) const;

  // Fields, in order.
  KyrEngine::ZModel* skinModel;
  uint32_t enabled;
  KyrMath::Quaternion* boneQuats;
  KyrMath::Matrix44* boneMTX;
  KyrMath::Matrix44* worldBoneMTX;
  KyrMath::Matrix44* screenBoneMTX;
  KyrMath::Matrix44* reflectionScreenBoneMTX;
  uint32_t nBonesInSkeleton;
  KyrMath::Matrix44 modelMTX;
  float modelScale;
  KyrMath::Matrix44 cameraScreenMTX, cameraScreenClipMTX, cameraClipMTX;
  KyrMath::Matrix44 postLightingScaleMTX;
  KyrMath::Matrix44 scaleAndScreenMTX;
  KyrMath::Matrix44 fullModelMTX;
  float skinOffset;
  KyrMath::Box3 skeletonBox;
  KyrMath::Box3 boundingBox;
  float cameraDistance;
  float closestCameraDistance;
  KyrMath::Box3 reflectionBoundingBox;
  uint32_t isReflectionCulled;
  KyrMath::Vector4 marker;
  KyrMath::Vector4 worldMarker;
  KyrMath::Quaternion aniMarkerRotation;
  uint32_t useLight;
  KyrMath::Vector3 lightDir;
  float lightIntensity;
  float ambientIntensity;

 private:
  void BuildSkeletonFrame(KyrMath::Matrix43 parent, unsigned& iBone, unsigned depth);
};

}  // namespace KyrGame
