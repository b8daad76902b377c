// The water domain's craft: adding them with their hull regions, the
// course's collision data.
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"

namespace OndelEngine {

using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Vector3;

WaterCraft* WaterDomain::AddCraft(KyrEngine::ZModel* model, ContactPointArray* contacts, KyrCore::ZAllocator* alloc,
                                  bool isCpu) {
  if (nWaterCraft >= kMaxWaterCraft) {
    KyrCore::zprintf("<< err: water domain: a craft beyond the %d allowed is not added\n", kMaxWaterCraft);
    return nullptr;
  }
  auto* craft = new (alloc->zmallocAligned(sizeof(WaterCraft), 4)) WaterCraft();
  // Initialize is not passed the domain, so this link is set first; the hull region is likewise
  // attached before that call.
  craft->wd = this;

  // The hull region: a unit sphere stretched over the model's box, reaching
  // a tenth of the length beyond the stern.
  KyrMath::Vector3 mn(0.0f, 0.0f, 0.0f), mx(0.0f, 0.0f, 0.0f);
  // Without a model the box stays at zero, which leaves the region with no extent at the origin.
  if (model != nullptr) {
    mn = model->boundingBox.mn;
    mx = model->boundingBox.mx;
  }
  const Vector3 e = mx - mn;
  auto* params = new (alloc->zmallocAligned(sizeof(CollisionRegionParams), 4)) CollisionRegionParams();
  const Matrix33 exchange(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  const Matrix33 frame = exchange * Matrix33::ScaleXYZ(Vector3(e.z, e.y, 1.1f * e.x));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) params->tm.m[r][c] = frame.m[r][c];
  }
  // This offset and the 1.1 length factor belong together. For a box from x = -2 to 2, e.x is 4:
  // the origin moves to -2.4, and a length of 4.4 from there ends at 2 again, so only the stern
  // end is extended.
  params->tm.m[3][0] = mn.x - 0.1f * e.x;
  params->tm.m[3][1] = mn.y;
  params->tm.m[3][2] = mn.z + e.z;
  params->type = kCollisionSphere;
  params->mat_type = 6;
  params->friction = 0.0f;
  params->COR = 0.3f;
  params->mass = 0.1f;
  params->misc = 0.0f;
  params->mat_wt = 0.0f;
  craft->collisionRegion = CollisionRegion::CreateCollisionRegion(alloc, params);

  craft->Initialize(alloc, model, contacts, isCpu);
  // The craft joins the list only once it is fully initialised, so the per-frame loops cannot meet
  // a half-built one.
  waterCraft[nWaterCraft++] = craft;
  // The wake source is a member of the craft, so the stored pointer stays valid as long as the
  // craft does.
  AddWakeSource(&craft->wakeSource);
  return craft;
}

// Keeps the caller's array by pointer, so the array must outlive the domain's use of it.
void WaterDomain::SetCollisionGrids(const AACollisionGridSet** sets, int n) {
  collisionGrids = sets;
  nCollisionGrids = n;
  for (int i = 0; i < nWaterCraft; ++i) waterCraft[i]->collisionGridClient.SetGridSets(sets, n);
}

}  // namespace OndelEngine
