// Scenes: the static scenery of a course, one cull region per model, filed
// into a containment tree of boxes (the cull tree) that each frame's walk
// tests against the camera. Whole subtrees outside the view are skipped,
// subtrees wholly inside the GS clip volume are taken without tests, and at
// most cMaxVisibleRegions visible regions are collected and then drawn as
// model CALLs with a clip-mode upload whenever the mode changes.
#pragma once

#include <cstdint>

#include "common/KyrEngine/ZAABBTree.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrCore {
class ZAllocator;
}

namespace KyrEngine {

class EssentialCamera;
class OrderTable;
class RenderContext;
class ZScene;
struct ZModel;
struct ZLODInfo;

// An object handed to the object traversals.
struct ZBObject {
  uint32_t type;
  uint32_t size;
  void* ptr;
  KyrMath::Box3 boundingBox;
};

class ZCullRegion;
using ZBObjectFunc = int (*)(ZScene*, ZCullRegion*, ZBObject*, unsigned data);

class ZCullRegion : public ZAABBNode {
 public:
  // A fresh region: empty node and box, flags 0, empty name, no model.
  void MakeEmptyRegion();
  // Halves this grid region along its longer horizontal axis until every
  // piece is at most maxSize wide in x and y (a region with a model is never
  // split).
  void SplitNode(float maxSize, KyrCore::ZAllocator* alloc);
  // Sort comparison of region pointers by currentDistance.
  static int regionDistanceSorter(const void* ap, const void* bp);

  uint32_t regionSize;
  uint32_t target;
  uint8_t flags;
  uint8_t cullFlag;  // clip mode of the last traversal: 0 clip, 1 no test, 2 scissor
  char name[64];
  ZCullRegion* nextRegion;
  ZCullRegion* nextVisibleRegion;
  uint32_t currentLOD;
  ZLODInfo* lodInfo;
  ZModel* model;  // null for the grid regions that only structure the tree
  uint32_t nGObjects;
  ZBObject* gObjectList;
  float currentDistance;
};

class ZCullTree : public ZAABBTree {
 public:
  // Files the top-level regions into a grid of boxes over their union.
  void RebuildTree(KyrCore::ZAllocator* alloc);
  int UpdateNodeVisibility(ZCullRegion*, int, const KyrMath::Matrix44&) { return 0; }
};

// Results of ZScene::CullTestAABB.
enum SceneCullResult : int {
  cSceneCullNotVisible = 0,
  cSceneCullInside = 1,          // wholly inside the GS clip volume
  cSceneCullScissor = -1,        // near the eye and overlapping the near part of the frustum
  cSceneCullFarCrossBeyond = -4, // crosses the far plane and lies wholly beyond the cull volume's far plane
  cSceneCullFarCross = -2,       // crosses the far plane
  cSceneCullBeyondCull = -5,     // wholly beyond the cull volume's far plane
  cSceneCullClip = -3,           // visible, needs clipping
};

class ZScene {
 public:
  static constexpr int cMaxVisibleRegions = 200;

  // Empty: no regions, no channels, an empty box.
  ZScene();

  void AddRegion(ZCullRegion* region) { cullTree.Add(region); }
  void RebuildTree(KyrCore::ZAllocator* alloc) { cullTree.RebuildTree(alloc); }
  void UpdateRegionVisibility(const EssentialCamera* cam) { eCam = cam; }

  // The frame's drawing: walks every channel, then adds the visible models
  // (and their depth-sorted parts into `ot`, which may be null).
  void AddScenePackets(RenderContext* rc, OrderTable* ot);
  void AddScenePackets(RenderContext* rc, unsigned channel);
  // The walks over a sibling list; false once the visible list is full.
  bool AddScenePackets(ZCullRegion* region, RenderContext* rc, unsigned channel);
  bool AddScenePacketsNoClip(ZCullRegion* region, RenderContext* rc, unsigned channel);

  // The scene's classification of a box (SceneCullResult). Uses the VU0 box
  // test, whose program must be resident.
  int CullTestAABB(const EssentialCamera* eCam, const KyrMath::Box3& b);

  int TraverseObjects(ZBObjectFunc func, unsigned data);
  int TraverseVisibleObjects(ZBObjectFunc func, unsigned data);

  char name[64];
  KyrMath::Box3 boundingBox;
  uint32_t nRegions;
  ZCullRegion* cullRegion;
  ZCullRegion* firstVisibleRegion;
  ZCullRegion* visibleRegions[cMaxVisibleRegions];
  int nVisibleRegions;
  ZCullTree cullTree;
  const EssentialCamera* eCam;
  uint32_t nChannels;
  uint32_t* channelList;
  ZBObjectFunc packetFunc;
  // Set by a walk that stopped with the visible list full while regions were
  // still to be visited; reported once per frame.
  bool visibleListOverflow;
};

int ClipTest(KyrMath::Matrix44, KyrMath::Box3);

}  // namespace KyrEngine
