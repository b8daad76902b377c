#include "common/KyrEngine/Camera.h"

#include <cmath>

#include "common/KyrEngine/RenderContext.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"

namespace KyrEngine {

using KyrMath::Box3;
using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Matrix44;
using KyrMath::Vector2;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {

constexpr float kDefaultAspect = 1.3333334f;
constexpr float kDefaultFov = 1.0471976f;  // 60 degrees
// Width in pixels of the GS clip volume (the guard band around the picture).
constexpr float kGsClipWidth = 4075.0f;
// A cross product of `up` with the view axis shorter than this fraction of
// |up| counts as parallel: its direction would be noise.
constexpr float kParallelTolerance = 1.0e-6f;

// Maps the box onto the cube from -1 to 1: translate by minus its centre,
// then scale by 2 / extent per axis. An axis narrower than the floor gets the
// floor's scale, so a flat box acts as a thin slab instead of scaling by
// infinity.
Matrix44 BoxToUnitCube(const Box3& b, float minWidth) {
  const Vector3 c = b.Center();
  Matrix44 m;
  for (int i = 0; i < 3; ++i) {
    float width = b.mx[i] - b.mn[i];
    if (!(width >= minWidth)) width = minWidth;
    const float s = 2.0f / width;
    m.m[i][i] = s;
    m.m[3][i] = -c[i] * s;
  }
  return m;
}

}  // namespace

EssentialCamera::EssentialCamera(float screenW, float zHither_, float zYon_, float cx_, float cy_) {
  SetDefaults(screenW, zHither_, zYon_, cx_, cy_);
}

EssentialCamera::EssentialCamera(RenderContext* rc, float zYon_) {
  SetDefaults(static_cast<float>(rc->screenW), static_cast<float>(rc->maxZBuffer), zYon_, 2048.0f, 2048.0f);
  renderWidth = static_cast<float>(rc->screenW);
  renderHeight = static_cast<float>(rc->screenH);
}

void EssentialCamera::SetDefaults(float screenW, float zHither_, float zYon_, float cx_, float cy_) {
  // The position is left to the first SetShot, as the rotation's placement
  // is; it starts at the origin so that an early Update sees a number.
  position = Vector3(0.0f, 0.0f, 0.0f);
  affineRotMTX.Identity();
  fov = kDefaultFov;
  zoom = 1.0f;
  zHither = zHither_;
  zYon = zYon_;
  cx = cx_;
  cy = cy_;
  hither = 10.0f;
  yon = 1000.0f;
  renderWidth = screenW;
  renderHeight = screenW / kDefaultAspect;
  windowAspectRatio = kDefaultAspect;
  for (Vector4& v : cache_frustum) v = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  for (Vector4& v : cache_scissor_frustum) v = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  scissor_test_plane = 20.0f;
}

// ---------------------------------------------------------------------------
// Placement and moves.

void EssentialCamera::SetShot(const Vector3& pos, const Vector3& target, const Vector3& up) {
  SetShotDirection(pos, target - pos, up);
}

void EssentialCamera::SetShotDirection(const Vector3& pos, const Vector3& lookDirection, const Vector3& up) {
  position = pos;
  Vector3 z = -lookDirection;
  if (!(z.Mag() > 0.0f)) return;  // nothing to look along: keep the rotation
  z.Normalize();

  Vector3 x = up % z;
  if (!(x.Mag() > kParallelTolerance * up.Mag())) {
    // `up` gives no right axis. Keep the picture's current up as far as it
    // is usable, else take the world axis least aligned with the view.
    x = Column(1) % z;
    if (!(x.Mag() > kParallelTolerance * Column(1).Mag())) {
      const Vector3 a(std::fabs(z.x), std::fabs(z.y), std::fabs(z.z));
      Vector3 axis(0.0f, 0.0f, 0.0f);
      if (a.x <= a.y && a.x <= a.z)
        axis.x = 1.0f;
      else if (a.y <= a.z)
        axis.y = 1.0f;
      else
        axis.z = 1.0f;
      x = axis % z;
    }
  }
  x.Normalize();
  Vector3 y = z % x;
  y.Normalize();
  SetColumn(0, x);
  SetColumn(1, y);
  SetColumn(2, z);
}

void EssentialCamera::Pitch(float amount) {
  affineRotMTX = Matrix33::RX(amount) * affineRotMTX;
  affineRotMTX.Orthogonalize();
}

void EssentialCamera::Yaw(float amount) {
  affineRotMTX = Matrix33::RY(amount) * affineRotMTX;
  affineRotMTX.Orthogonalize();
}

void EssentialCamera::Roll(float amount) {
  affineRotMTX = Matrix33::RZ(amount) * affineRotMTX;
  affineRotMTX.Orthogonalize();
}

void EssentialCamera::PreYaw(float amount) {
  affineRotMTX = affineRotMTX * Matrix33::RZ(amount);
  affineRotMTX.Orthogonalize();
}

void EssentialCamera::TruckH(float amount) { position += Column(0) * amount; }
void EssentialCamera::TruckV(float amount) { position += Column(1) * amount; }
void EssentialCamera::Dolly(float amount) { position += Column(2) * amount; }

void EssentialCamera::SetHither(float h) { hither = std::fabs(h); }
void EssentialCamera::SetYon(float y) { yon = std::fabs(y); }

void EssentialCamera::SetAspect(float /*ax*/, float ay) { renderHeight = renderWidth * -ay / windowAspectRatio; }

// ---------------------------------------------------------------------------
// Matrices.

Matrix43 EssentialCamera::GetAffineMatrix() const {
  return Matrix43(affineRotMTX) * Matrix43::Trx(-position);
}

Matrix44 EssentialCamera::GetBasicMatrix() const {
  const Matrix33 zoomFov = Matrix33::ScaleXYZ(Vector3(zoom, zoom, 1.0f)) * Matrix33::FovMTX(fov);
  return Matrix44(zoomFov * GetAffineMatrix());
}

void EssentialCamera::Update() {
  const Matrix44 B = GetBasicMatrix();
  const float ay = (renderHeight / renderWidth) * windowAspectRatio;

  cache_screenMTX =
      Matrix44::ScreenMTX(renderWidth / 2.0f, 1.0f, -ay, cx, cy, zHither, zYon, -hither, -yon) * B;
  const Vector2 s(renderWidth / kGsClipWidth, renderWidth / kGsClipWidth * ay);
  cache_gsClipMTX = Matrix44::ClipMTX(s, -hither, -yon) * B;
  cache_gsCullMTX = Matrix44::ClipMTX(s, -hither, -yon * 0.5f) * B;
  cache_viewportClipMTX = Matrix44::ClipMTX(Vector2(1.0f, windowAspectRatio), -hither, -yon) * B;
  cache_gsInverseClipAndScreenMTX = cache_screenMTX * cache_gsClipMTX.Inverse();

  // The corners of the visible volume in clip space, far face then near face,
  // taken back into the world.
  const Matrix44 toWorld = cache_viewportClipMTX.Inverse();
  const Vector4 clipCorners[8] = {
      Vector4(yon, yon, -yon, yon),          Vector4(-yon, yon, -yon, yon),
      Vector4(-yon, -yon, -yon, yon),        Vector4(yon, -yon, -yon, yon),
      Vector4(hither, hither, hither, hither), Vector4(-hither, hither, hither, hither),
      Vector4(-hither, -hither, hither, hither), Vector4(hither, -hither, hither, hither),
  };
  for (int i = 0; i < 8; ++i) cache_frustum[i] = toWorld * clipCorners[i];

  const float t = (scissor_test_plane - hither) / (yon - hither);
  for (int i = 0; i < 4; ++i) {
    cache_scissor_frustum[i] = cache_frustum[4 + i] + (cache_frustum[i] - cache_frustum[4 + i]) * t;
    cache_scissor_frustum[4 + i] = cache_frustum[4 + i];
  }
}

// ---------------------------------------------------------------------------
// Culling.

int EssentialCamera::CullTestAABB(const Box3& aabb) const {
  // Bits 6 and up: wholly beyond a plane; bits 0-5: planes crossed (bit 5
  // the far plane).
  constexpr int kOutside = ~0x3F;
  constexpr int kCrossing = 0x3F;
  constexpr int kFarPlane = 0x20;

  const int viewport = HwAABB_Clip(&cache_viewportClipMTX, &aabb);
  if (viewport & (kOutside | kFarPlane)) return cCullNotVisible;

  const int gsClip = HwAABB_Clip(&cache_gsClipMTX, &aabb);
  if (!(gsClip & kCrossing)) return cCullInsideGsClip;
  // The nearest depth belongs to the GS clip test just made; read it before
  // anything else can use VU0.
  const float closest = HwAABB_Clip_GetClosestZ();

  // The box crosses planes of the volume: it may still miss the frustum
  // itself, which shows when every frustum corner lies beyond one face of
  // the box.
  const Matrix44 toCube = BoxToUnitCube(aabb, kMinCullBoxWidth);
  if (toCube.HwClipTest2(cache_frustum, 8) == 2) return cCullNotVisible;

  if (closest >= scissor_test_plane) return cCullClip;
  return toCube.HwClipTest2(cache_scissor_frustum, 8) == 2 ? cCullClip : cCullScissor;
}

void EssentialCamera::DecomposeCamera(Matrix44& affineCameraMTX, float /*fov*/, float scale, bool isOrtho) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) affineRotMTX.m[i][j] = affineCameraMTX.m[i][j];
  Vector3 t = affineCameraMTX.GetTranslationV3();
  if (isOrtho) t.z = -2.0f * scale;
  for (int i = 0; i < 3; ++i) position[i] = -(affineRotMTX.Row(i) * t);
}

}  // namespace KyrEngine
