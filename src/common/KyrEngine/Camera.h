// The engine's camera: an eye, a world-to-camera rotation, a perspective and
// the picture's size and centre in GS coordinates. Update derives from them
// the screen matrix the VU1 programs project with, the clip matrices of the
// box tests (GS clip volume, cull volume, visible picture), the inverse
// clip-to-screen matrix and the world-space corners of the visible frustum
// and of its near part. CullTestAABB classifies a world box into the clip
// modes of the VU1 programs.
#pragma once

#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

class RenderContext;

// Results of EssentialCamera::CullTestAABB. Any result of 0 or more is the
// clip mode written into VU1 draw-context qword 27.
enum CameraCullResult : int {
  cCullNotVisible = -1,
  cCullClip = 0,         // visible, needs clipping
  cCullInsideGsClip = 1, // wholly inside the GS clip volume
  cCullScissor = 2,      // near the eye: needs scissoring
};

class alignas(16) EssentialCamera {
 public:
  // Narrowest extent a box is given on an axis when the frustum corners are
  // mapped into its unit cube (a flat box would otherwise scale by 2 / 0).
  static constexpr float kMinCullBoxWidth = 1.0e-3f;

  EssentialCamera(float screenW, float zHither, float zYon, float cx, float cy);
  EssentialCamera(RenderContext* rc, float zYon);

  // Placement. A look direction of zero length keeps the current rotation;
  // an `up` parallel to the look direction (or of zero length) is replaced by
  // the camera's current up axis, or when that is parallel too by the world
  // axis least aligned with the view.
  void SetShot(const KyrMath::Vector3& position, const KyrMath::Vector3& target, const KyrMath::Vector3& up);
  void SetShotDirection(const KyrMath::Vector3& position, const KyrMath::Vector3& lookDirection,
                        const KyrMath::Vector3& up);

  // Turns about the camera's own axes (PreYaw: about the world z axis), by
  // `amount` radians; the rotation is re-orthogonalised after each.
  void Pitch(float amount);
  void Yaw(float amount);
  void Roll(float amount);
  void PreYaw(float amount);
  // Moves along the right, up and back axes.
  void TruckH(float amount);
  void TruckV(float amount);
  void Dolly(float amount);

  void SetFOV(float f) { fov = f; }
  void SetZoom(float z) { zoom = z; }
  void SetRenderDimension(float width, float height) { renderWidth = width; renderHeight = height; }
  void SetWindowAspectRatio(float ratio) { windowAspectRatio = ratio; }
  void SetHither(float h);
  void SetYon(float y);
  void SetAspect(float ax, float ay);

  const KyrMath::Matrix44& GetMatrix() const { return cache_screenMTX; }
  const KyrMath::Matrix44& GetClipMatrix() const { return cache_gsClipMTX; }
  const KyrMath::Matrix44& GetCullMatrix() const { return cache_gsCullMTX; }
  const KyrMath::Matrix44& GetInverseClipAndScreenMatrix() const { return cache_gsInverseClipAndScreenMTX; }
  const KyrMath::Matrix44& GetScreenClipMatrix() const { return cache_viewportClipMTX; }
  const KyrMath::Vector4* GetFrustum() const { return cache_frustum; }
  const KyrMath::Vector4* GetScissorFrustum() const { return cache_scissor_frustum; }
  float GetHither() const { return hither; }
  float GetYon() const { return yon; }
  float GetScissorTestPlane() const { return scissor_test_plane; }
  void SetScissorTestPlane(float d) { scissor_test_plane = d; }

  // The camera's axes in world coordinates (columns of the rotation).
  KyrMath::Vector3 GetBasisX() const { return Column(0); }
  KyrMath::Vector3 GetBasisY() const { return Column(1); }
  KyrMath::Vector3 GetBasisZ() const { return Column(2); }
  void SetBasisX(const KyrMath::Vector3& v) { SetColumn(0, v); }
  void SetBasisY(const KyrMath::Vector3& v) { SetColumn(1, v); }
  void SetBasisZ(const KyrMath::Vector3& v) { SetColumn(2, v); }

  // World to camera: the rotation after a translation by -position.
  KyrMath::Matrix43 GetAffineMatrix() const;
  // diag(zoom, zoom, 1) x FovMTX(fov) x the affine matrix.
  KyrMath::Matrix44 GetBasicMatrix() const;

  // Rebuilds every cached matrix and both corner arrays.
  void Update();

  // -1 not visible, 0 visible and needs clipping, 1 wholly inside the GS clip
  // volume, 2 needs scissoring. Uses the VU0 box test, whose program must be
  // resident.
  int CullTestAABB(const KyrMath::Box3& aabb) const;

  void DecomposeCamera(KyrMath::Matrix44& affineCameraMTX, float fov, float scale, bool isOrtho);

  // Fields, in order.
  KyrMath::Vector3 position;
  KyrMath::Matrix33 affineRotMTX;
  float fov;
  float zoom;
  float zHither, zYon;
  float cx, cy;
  float hither, yon;
  float renderWidth, renderHeight;
  float windowAspectRatio;
  KyrMath::Matrix44 cache_screenMTX;
  KyrMath::Matrix44 cache_gsClipMTX;
  KyrMath::Matrix44 cache_gsCullMTX;
  KyrMath::Matrix44 cache_gsInverseClipAndScreenMTX;
  KyrMath::Matrix44 cache_viewportClipMTX;
  KyrMath::Vector4 cache_frustum[8];
  KyrMath::Vector4 cache_scissor_frustum[8];
  float scissor_test_plane;

 private:
  void SetDefaults(float screenW, float zHither, float zYon, float cx, float cy);
  KyrMath::Vector3 Column(int j) const {
    return KyrMath::Vector3(affineRotMTX.m[0][j], affineRotMTX.m[1][j], affineRotMTX.m[2][j]);
  }
  void SetColumn(int j, const KyrMath::Vector3& v) {
    affineRotMTX.m[0][j] = v.x;
    affineRotMTX.m[1][j] = v.y;
    affineRotMTX.m[2][j] = v.z;
  }
};

}  // namespace KyrEngine
