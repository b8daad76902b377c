// Particle domains: shapes that hand out random points (start positions and
// velocities of particles), tell whether a point lies in them and draw
// themselves for debugging. Moving domains keep their previous placement so
// that particles born during a frame can be spread along the emitter's path;
// a tandem-lines domain used for both position and velocity gives matching
// points from its two segments.
//
// All domains share one generator, ZPDrand, which the emitters use too. Every
// domain constructor reseeds it with the domain's own (32-bit console)
// address, so a level that builds its domains at the same places draws the
// same particles every run.
#pragma once

#include <cstdint>

#include "common/KyrEngine/ImmediateGC.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Random.h"

namespace KyrCore {
class ZAllocator;
}

namespace KyrEngine {

class ZParticleDomain {
 public:
  ZParticleDomain();
  virtual ~ZParticleDomain() = default;

  virtual void SetPosition(const KyrMath::Vector3& p) { position = p; }
  virtual KyrMath::Vector3& GetPosition() { return position; }
  virtual void GetRandomPoint(KyrMath::Vector3& point) { GetRandomPoint(point, nullptr); }
  virtual void GetRandomPoint(KyrMath::Vector3& point, const ZParticleDomain* tandemPD);
  virtual float GetInterpolation() { return R01(); }
  virtual void ContentInside(bool b) { contentInside = b ? 1u : 0u; }
  virtual bool Contains(const KyrMath::Vector3& point);
  virtual void DrawEmitter(ImmediateGC* gc);
  virtual void DrawEmitter(ImmediateGC* gc, const KyrMath::Vector3& offset);

  // The two forms taken from the shared generator's IFast: [0, 1) and [-1, 1).
  static float R01() { return static_cast<float>(ZPDrand.IFast()) * 2.3283064365386963e-10f; }
  static float RS() { return static_cast<float>(static_cast<int32_t>(ZPDrand.IFast())) * 4.656612873077393e-10f; }

  static KyrMath::PseudoRandomNumber ZPDrand;

  KyrMath::Vector3 position;
  uint32_t contentInside;

 protected:
  bool Answer(bool inside) const { return inside ? contentInside != 0 : contentInside == 0; }
};

class ZPDBox : public ZParticleDomain {
 public:
  ZPDBox(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint);
  ZPDBox(const KyrMath::Vector3& origin, const KyrMath::Vector3& axis1, const KyrMath::Vector3& axis2,
         const KyrMath::Vector3& axis3);
  explicit ZPDBox(const KyrMath::Matrix43& mtx);
  void Init(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint);
  void Init(const KyrMath::Vector3& origin, const KyrMath::Vector3& axis1, const KyrMath::Vector3& axis2,
            const KyrMath::Vector3& axis3);
  void Init(const KyrMath::Matrix43& mtx);

  void SetPosition(const KyrMath::Vector3& p) override;
  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point) override;
  bool Contains(const KyrMath::Vector3& point) override;
  void DrawEmitter(ImmediateGC* gc) override { DrawEmitter(gc, KyrMath::Vector3(0.0f, 0.0f, 0.0f)); }
  void DrawEmitter(ImmediateGC* gc, const KyrMath::Vector3& offset) override;

  KyrMath::Matrix43 mtx;     // edge rows and the corner as translation
  KyrMath::Matrix43 invMtx;
};

class ZPDSphereShell : public ZParticleDomain {
 public:
  ZPDSphereShell(const KyrMath::Vector3& center, float minDistance, float maxDistance, bool spatialDistribution);
  void Init(const KyrMath::Vector3& center, float minDistance, float maxDistance, bool spatialDistribution);
  void Update(const KyrMath::Vector3& center);
  void Update(const KyrMath::Vector3& center, const KyrMath::Vector3& prev_center);

  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point, const ZParticleDomain* tandemPD) override;
  float GetInterpolation() override { return r_interp; }
  bool Contains(const KyrMath::Vector3& point) override;

  float minDistance, maxDistance;
  uint32_t spatialDistribution;
  KyrMath::Vector3 prev_position;
  float r_interp;
};

class ZPDLine : public ZParticleDomain {
 public:
  ZPDLine(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint);
  void Init(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint);
  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point) override;
  void DrawEmitter(ImmediateGC* gc) override { DrawEmitter(gc, KyrMath::Vector3(0.0f, 0.0f, 0.0f)); }
  void DrawEmitter(ImmediateGC* gc, const KyrMath::Vector3& offset) override;

  KyrMath::Vector3 offset;
};

// Several segments; a point picks a segment with probability proportional
// to its length. Segments that all have zero length are picked evenly.
class ZPDLines : public ZParticleDomain {
 public:
  ZPDLines(KyrMath::Vector3* lineStart, KyrMath::Vector3* lineEnd, int nLines, KyrCore::ZAllocator* allocator);
  ZPDLines& operator+=(const KyrMath::Vector3& v);
  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point) override;

  KyrMath::Vector3* linePos;
  KyrMath::Vector3* lineOff;
  float* lineWeight;
  int numLines;
};

class ZPDTandemLines : public ZParticleDomain {
 public:
  ZPDTandemLines(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint,
                 const KyrMath::Vector3& minPoint2, const KyrMath::Vector3& maxPoint2);
  void Init(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint, const KyrMath::Vector3& minPoint2,
            const KyrMath::Vector3& maxPoint2);
  void Update(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint, const KyrMath::Vector3& minPoint2,
              const KyrMath::Vector3& maxPoint2);
  void Update(const KyrMath::Vector3& minPoint, const KyrMath::Vector3& maxPoint, const KyrMath::Vector3& minPoint2,
              const KyrMath::Vector3& maxPoint2, const KyrMath::Vector3& prevMinPoint,
              const KyrMath::Vector3& prevMaxPoint, const KyrMath::Vector3& prevMinPoint2,
              const KyrMath::Vector3& prevMaxPoint2);

  void GetRandomPoint(KyrMath::Vector3& point) override;
  void GetRandomPoint(KyrMath::Vector3& point, const ZParticleDomain* tandemPD) override;
  float GetInterpolation() override { return r_interp; }
  void DrawEmitter(ImmediateGC* gc) override { DrawEmitter(gc, KyrMath::Vector3(0.0f, 0.0f, 0.0f)); }
  void DrawEmitter(ImmediateGC* gc, const KyrMath::Vector3& offset) override;
  virtual void GetRandomPoint(KyrMath::Vector3& point, float gen, float interp);
  virtual void GetTandemPoint(KyrMath::Vector3& point);

  KyrMath::Vector3 offset, prev_position, prev_offset, position2, offset2, prev_position2, prev_offset2;
  float r_gen, r_interp;
};

class ZPDEllipse : public ZParticleDomain {
 public:
  ZPDEllipse(const KyrMath::Vector3& center, const KyrMath::Vector3& radius1, const KyrMath::Vector3& radius2);
  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point) override;

  KyrMath::Vector3 radius1, radius2;
};

class ZPDRing : public ZParticleDomain {
 public:
  ZPDRing(const KyrMath::Vector3& center, const KyrMath::Vector3& minRadius, const KyrMath::Vector3& maxRadius);
  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point) override;

  KyrMath::Vector3 minRadius, maxRadius;
};

class ZPDPlane : public ZParticleDomain {
 public:
  ZPDPlane(const KyrMath::Vector3& position, const KyrMath::Vector3& base, const KyrMath::Vector3& top);
  using ZParticleDomain::GetRandomPoint;
  void GetRandomPoint(KyrMath::Vector3& point) override;
  bool Contains(const KyrMath::Vector3& point) override;

  KyrMath::Vector3 axis1, axis2, normal;
};

}  // namespace KyrEngine
