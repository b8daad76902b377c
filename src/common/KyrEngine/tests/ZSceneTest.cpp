#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <cstring>
#include <vector>

#include "ModelTestUtil.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/ZAABBTree.h"
#include "common/KyrEngine/ZScene.h"
#include "ksibuild/KsiBuilder.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

using namespace KyrEngine;
using namespace ModelTest;
using KyrMath::Box3;
using KyrMath::Vector3;

namespace {

// ---------------------------------------------------------------------------
// The box tree.

struct Node : ZAABBNode {
  explicit Node(const Box3& b) { SetBounds(b); }
};

std::vector<ZAABBNode*> List(ZAABBNode* head) {
  std::vector<ZAABBNode*> out;
  for (ZAABBNode* n = head; n; n = n->nextSibling) out.push_back(n);
  return out;
}

// Every list: the head's prev is the last node, prev links mirror next links,
// areas ascend, and each node filed by AddTo lies strictly inside its parent
// (the grid's halves share their parent's faces).
void ExpectSound(ZAABBNode* head, ZAABBNode* parent = nullptr, bool (*filed)(ZAABBNode*) = nullptr) {
  if (!head) return;
  const auto nodes = List(head);
  EXPECT_EQ(head->prevSibling, nodes.back());
  for (size_t i = 1; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->prevSibling, nodes[i - 1]);
    EXPECT_LE(nodes[i - 1]->area, nodes[i]->area);
  }
  for (ZAABBNode* n : nodes) {
    if (parent && (!filed || filed(n))) {
      EXPECT_TRUE(parent->StrictlyContains(n));
    }
    ExpectSound(n->firstChild, n, filed);
  }
}

TEST(ZAABBTree, NodesFileByAreaAndContainment) {
  Node small(Box3(1, 1, 1, 2, 2, 2));         // area 1
  Node medium(Box3(10, 10, 0, 13, 13, 3));    // area 9, far from the others
  Node big(Box3(0, 0, 0, 5, 5, 5));           // area 25, contains small
  Node inside(Box3(3, 3, 1, 4, 4, 4));        // area 1, inside big
  Node touching(Box3(0, 0, 1, 1, 1, 2));      // touches big's faces: not strictly inside
  ZAABBTree tree;
  tree.Add(&small);
  tree.Add(&medium);
  EXPECT_EQ(List(tree.root), (std::vector<ZAABBNode*>{&small, &medium}));
  // A larger node takes the smaller siblings it contains as children.
  tree.Add(&big);
  EXPECT_EQ(List(tree.root), (std::vector<ZAABBNode*>{&medium, &big}));
  EXPECT_EQ(List(big.firstChild), (std::vector<ZAABBNode*>{&small}));
  EXPECT_EQ(small.parent, &big);
  // A smaller node goes under the first larger sibling that contains it.
  tree.Add(&inside);
  EXPECT_EQ(List(big.firstChild).size(), 2u);
  tree.Add(&touching);
  EXPECT_EQ(touching.parent, nullptr);
  EXPECT_EQ(tree.root, &touching);  // the new head of the top level
  ExpectSound(tree.root);

  // Removing the head, a middle node and the last keeps the links sound.
  touching.RemoveFrom(tree.root);
  EXPECT_EQ(tree.root, &medium);
  big.RemoveFrom(tree.root);
  EXPECT_EQ(List(tree.root), (std::vector<ZAABBNode*>{&medium}));
  EXPECT_EQ(medium.prevSibling, &medium);
  EXPECT_EQ(big.prevSibling, &big);
  EXPECT_EQ(big.nextSibling, nullptr);
  ExpectSound(tree.root);

  // One tree takes another's top level under its root.
  ZAABBTree other;
  Node host(Box3(-100, -100, -100, 100, 100, 100));
  other.Add(&host);
  other.Add(&tree);
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_EQ(List(host.firstChild), (std::vector<ZAABBNode*>{&medium}));
  EXPECT_EQ(host.FindBestContainerFor(&inside), &host);  // no child holds or overlaps it
}

TEST(ZAABBTree, FindBestContainerDescendsThroughContainingChildren) {
  Node root(Box3(0, 0, 0, 100, 100, 100));
  Node a(Box3(1, 1, 1, 50, 50, 50));
  Node b(Box3(60, 60, 1, 90, 90, 50));
  Node aa(Box3(2, 2, 2, 20, 20, 20));
  root.AddChild(&a);
  root.AddChild(&b);
  a.AddChild(&aa);
  Node probe(Box3(3, 3, 3, 4, 4, 4));
  EXPECT_EQ(root.FindBestContainerFor(&probe), &aa);
  Node straddle(Box3(45, 45, 3, 70, 70, 4));  // overlaps b (100) more than a (25)
  EXPECT_EQ(root.FindBestContainerFor(&straddle), &b);
  Node away(Box3(95, 5, 3, 99, 9, 4));
  EXPECT_EQ(root.FindBestContainerFor(&away), &root);
}

// ---------------------------------------------------------------------------
// Scenes.

class ZSceneTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Host::Diag::Count(), 0u); }

  // A .ksi image of boxes, one model each, placed in the rig's heap.
  std::vector<uint8_t> Ksi(const std::vector<Box3>& boxes) {
    std::vector<std::vector<uint8_t>> models;
    for (const Box3& b : boxes) models.push_back(CompileOrDie(Kmic::Box("box", b.mn, b.mx, {200, 200, 200, 255}, "")));
    std::vector<uint8_t> ksi;
    std::string error;
    EXPECT_TRUE(Ksi::Build(models, 0, &ksi, &error)) << error;
    return ksi;
  }
  ZScene* Load(Rig& rig, const std::vector<uint8_t>& ksi, bool expectOk = true) {
    auto* scene = new (rig.alloc.zmallocAligned(sizeof(ZScene), 4)) ZScene();
    auto* at = static_cast<unsigned char*>(rig.Place(ksi));
    EXPECT_EQ(rig.rc->LoadScene(scene, at, int(ksi.size()), rig.txMan, &rig.alloc, nullptr, 0.0f, true), expectOk);
    return scene;
  }
  static int CountRegions(ZAABBNode* n, bool withModel) {
    int c = 0;
    for (; n; n = n->nextSibling)
      c += ((static_cast<ZCullRegion*>(n)->model != nullptr) == withModel ? 1 : 0) + CountRegions(n->firstChild, withModel);
    return c;
  }
};

TEST_F(ZSceneTest, LoadingBuildsTheGridAndFilesTheRegions) {
  Rig rig;
  // One model: its region alone at the top, no grid.
  ZScene* one = Load(rig, Ksi({Box3(0, 0, 0, 4, 4, 4)}));
  ASSERT_NE(one->cullTree.root, nullptr);
  EXPECT_EQ(one->cullTree.root->nextSibling, nullptr);
  EXPECT_NE(static_cast<ZCullRegion*>(one->cullTree.root)->model, nullptr);
  EXPECT_EQ(one->nChannels, 1u);
  EXPECT_EQ(one->channelList[0], 0u);

  // No bytes: no regions, one channel.
  ZScene* none = Load(rig, {});
  EXPECT_EQ(none->cullTree.root, nullptr);
  EXPECT_EQ(none->nChannels, 1u);

  // Spread boxes: a grid region over their union, halved until each piece is
  // at most twice the largest region; every model region lies strictly
  // inside its parent.
  std::vector<Box3> boxes;
  for (int i = 0; i < 6; ++i) boxes.push_back(Box3(40.0f * i, 0, 0, 40.0f * i + 4, 4, 4));
  ZScene* row = Load(rig, Ksi(boxes));
  auto* grid = static_cast<ZCullRegion*>(row->cullTree.root);
  EXPECT_EQ(grid->model, nullptr);
  EXPECT_EQ(grid->nextSibling, nullptr);
  EXPECT_FLOAT_EQ(grid->bounds.mn.x, -1.0f);
  EXPECT_FLOAT_EQ(grid->bounds.mx.x, 205.0f);
  EXPECT_EQ(CountRegions(row->cullTree.root, true), 6);
  EXPECT_GT(CountRegions(row->cullTree.root, false), 8);
  ExpectSound(row->cullTree.root, nullptr, [](ZAABBNode* n) { return static_cast<ZCullRegion*>(n)->model != nullptr; });
  // The models are relocated where they lie and bound.
  for (ZAABBNode* n = grid; n; n = n->firstChild ? n->firstChild : n->nextSibling) {
    auto* r = static_cast<ZCullRegion*>(n);
    if (r->model) {
      EXPECT_EQ(r->model->target, Host::Mem::ToAddr(r->model));
      break;
    }
  }
}

TEST_F(ZSceneTest, RegionsOfNoExtentStillBuildAFiniteTree) {
  Rig rig;
  // Flat and point-like models (a box of zero width on every axis would be
  // split forever: the grid keeps its pieces at least 1 unit wide).
  Kmic::Mesh dot = Kmic::Box("dot", Vector3(5, 5, 5), Vector3(5, 5, 5), {}, "");
  std::vector<std::vector<uint8_t>> models = {CompileOrDie(dot), CompileOrDie(Kmic::Box("dot2", Vector3(60, 9, 0),
                                                                                         Vector3(60, 9, 0), {}, ""))};
  std::vector<uint8_t> ksi;
  std::string error;
  ASSERT_TRUE(Ksi::Build(models, 0, &ksi, &error)) << error;
  ZScene* s = Load(rig, ksi);
  EXPECT_EQ(CountRegions(s->cullTree.root, true), 2);
  EXPECT_LT(CountRegions(s->cullTree.root, false), 2048);
}

TEST_F(ZSceneTest, UnsoundScenesAreRefusedBeforeAnythingIsRelocated) {
  Rig rig;
  const std::vector<uint8_t> good = Ksi({Box3(0, 0, 0, 1, 1, 1), Box3(5, 0, 0, 6, 1, 1)});
  uint32_t first;
  std::memcpy(&first, good.data(), 4);
  struct Case {
    const char* what;
    uint32_t at;      // offset of the word changed
    uint32_t value;
    uint32_t cut;     // bytes cut from the end
  } cases[] = {
      {"zero size of the second model", first, 0, 0},
      {"second model runs past the end", first, uint32_t(good.size()), 0},
      {"size not a multiple of 16", first, uint32_t(good.size() - first) - 8, 0},
      {"truncated image", 0, first, 64},
      {"a model that fails its checks", first + uint32_t(offsetof(ZModel, nPackets)), 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + c.at, &c.value, 4);
    bytes.resize(bytes.size() - c.cut);
    auto* scene = new (rig.alloc.zmallocAligned(sizeof(ZScene), 4)) ZScene();
    auto* at = static_cast<unsigned char*>(rig.Place(bytes));
    EXPECT_FALSE(rig.rc->LoadScene(scene, at, int(bytes.size()), rig.txMan, &rig.alloc, nullptr, 0.0f, true))
        << c.what;
    EXPECT_EQ(scene->cullTree.root, nullptr) << c.what;
    EXPECT_EQ(std::memcmp(at, bytes.data(), bytes.size()), 0) << c.what;
  }
}

// The file forms read from the host: a model file is relocated in its own
// block; a scene file whose models do not run to its end exactly is refused
// before anything is read into the scene.
TEST_F(ZSceneTest, ModelAndSceneFiles) {
  Rig rig;
  const auto dir = TestPaths::ScratchDir("scene-files");
  Host::FileIo::SetDataRoot(dir.string());
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const std::vector<uint8_t> ksi = Ksi({Box3(0, 0, 0, 1, 1, 1), Box3(5, 0, 0, 6, 1, 1), Box3(9, 0, 0, 10, 1, 1)});
  write("good.ksi", ksi);
  std::vector<uint8_t> zero = ksi;
  uint32_t first;
  std::memcpy(&first, zero.data(), 4);
  std::memset(zero.data() + first, 0, 4);
  write("zero.ksi", zero);
  write("cut.ksi", std::vector<uint8_t>(ksi.begin(), ksi.end() - 32));
  write("box.kmi", CompileOrDie(Kmic::Box("box", Vector3(0, 0, 0), Vector3(1, 1, 1), {}, ""), 0x00400000));

  ZModel* m = rig.rc->LoadModel("host:box.kmi", rig.txMan, &rig.alloc, nullptr, 0.0f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->target, Host::Mem::ToAddr(m));
  EXPECT_EQ(rig.rc->LoadModel("host:missing.kmi", rig.txMan, &rig.alloc, nullptr, 0.0f), nullptr);

  ZScene good;
  EXPECT_TRUE(rig.rc->LoadScene(&good, "host:good.ksi", rig.txMan, &rig.alloc, nullptr, 0.0f));
  EXPECT_EQ(CountRegions(good.cullTree.root, true), 3);
  EXPECT_EQ(good.nChannels, 1u);
  for (const char* bad : {"host:zero.ksi", "host:cut.ksi", "host:missing.ksi"}) {
    ZScene s;
    EXPECT_FALSE(rig.rc->LoadScene(&s, bad, rig.txMan, &rig.alloc, nullptr, 0.0f)) << bad;
    EXPECT_EQ(s.cullTree.root, nullptr) << bad;
  }
}

// Classification of boxes against a camera at the origin looking along +y
// (hither 1, yon 2000, scissor test plane 20).
TEST_F(ZSceneTest, BoxClassification) {
  Rig rig;
  rig.cam->SetShot(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  rig.cam->Update();
  ZScene scene;
  struct Case {
    const char* what;
    Box3 box;
    int expected;
  } cases[] = {
      {"behind the eye", Box3(-5, -60, -5, 5, -50, 5), cSceneCullNotVisible},
      {"wholly inside", Box3(-5, 100, -5, 5, 110, 5), cSceneCullInside},
      {"outside the picture but inside the guard band", Box3(70, 100, -5, 80, 110, 5), cSceneCullNotVisible},
      {"near and overlapping the near frustum", Box3(-3, 0.5f, -3, 3, 10, 3), cSceneCullScissor},
      {"crossing a side plane", Box3(-2000, 100, -5, 0, 110, 5), cSceneCullClip},
      {"crossing the far plane", Box3(-5, 900, -5, 5, 2500, 5), cSceneCullFarCross},
      {"crossing the far plane, beyond the cull far plane", Box3(-5, 1500, -5, 5, 2500, 5),
       cSceneCullFarCrossBeyond},
      {"crossing side planes beyond the cull far plane", Box3(-5000, 1100, -5, 5000, 1200, 5),
       cSceneCullBeyondCull},
      {"straddles the far and a side plane, misses the frustum", Box3(1200, 1950, -5, 3000, 2500, 5),
       cSceneCullNotVisible},
  };
  for (const Case& c : cases) EXPECT_EQ(scene.CullTestAABB(rig.cam, c.box), c.expected) << c.what;
  // A box of no width on an axis gets a defined answer, that of a box a hair
  // wider.
  for (const Box3& flat : {Box3(-5, 100, 0, 5, 110, 0), Box3(-3, 5, -3, 3, 5, 3), Box3(0, 0.5f, 0, 0, 10, 0)}) {
    Box3 wide = flat;
    for (int i = 0; i < 3; ++i)
      if (wide.mx[i] == wide.mn[i]) wide.mx[i] += EssentialCamera::kMinCullBoxWidth;
    EXPECT_EQ(scene.CullTestAABB(rig.cam, flat), scene.CullTestAABB(rig.cam, wide));
  }
}

// Reads back the clip-mode uploads (inline CNT packets writing qword 27) the
// list holds from `from` on, and the CALLs.
struct ListTally {
  std::vector<uint32_t> modes;
  int calls = 0;
};
ListTally Tally(const uint8_t* from, const uint8_t* to) {
  ListTally t;
  for (const uint8_t* p = from; p < to;) {
    KyrDmaShortTag tag;
    std::memcpy(&tag, p, 8);
    if (tag.ID == cTagCALL) ++t.calls;
    if (tag.ID == cTagCNT && tag.QWC == 1) {
      uint32_t unpack, value;
      std::memcpy(&unpack, p + 24, 4);  // after STCYCL, FLUSHE and STMASK
      std::memcpy(&value, p + 28, 4);
      if ((unpack & 0x3FF) == cVu1ModelWord) t.modes.push_back(value);
    }
    p += 16 + (tag.ID == cTagCNT ? 16u * tag.QWC : 0u);
  }
  return t;
}

TEST_F(ZSceneTest, TheWalkListsAtMost200RegionsAndSaysSo) {
  Rig rig;
  std::vector<Box3> boxes;
  for (int i = 0; i < 250; ++i) {
    const float x = float(i % 25) * 6.0f - 75.0f, z = float(i / 25) * 6.0f - 30.0f;
    boxes.push_back(Box3(x, 400, z, x + 2, 402, z + 2));
  }
  ZScene* scene = Load(rig, Ksi(boxes));
  std::strcpy(scene->name, "crowd");
  rig.cam->SetShot(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  rig.BeginFrame();
  scene->UpdateRegionVisibility(rig.cam);
  const uint8_t* before = rig.rc->GetConstructionVDC()->dmaTop;
  KyrCore::SetDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  scene->AddScenePackets(rig.rc, static_cast<OrderTable*>(nullptr));
  const std::string diag = testing::internal::GetCapturedStderr();
  KyrCore::SetDiagnosticsEnabled(false);
  EXPECT_EQ(scene->nVisibleRegions, ZScene::cMaxVisibleRegions);
  EXPECT_NE(diag.find("scene \"crowd\": the visible list is full at 200 regions"), std::string::npos) << diag;
  const ListTally t = Tally(before, rig.rc->GetConstructionVDC()->dmaTop);
  EXPECT_EQ(t.calls, 200);
  // All wholly inside the GS clip volume: one upload of mode 1, then 0 again.
  EXPECT_EQ(t.modes, (std::vector<uint32_t>{1, 0}));
  rig.EndFrame();

  // A scene whose visible regions all need clipping uploads mode 0 once and
  // makes no closing upload; a full list with nothing left over says nothing.
  std::vector<Box3> wide;
  for (int i = 0; i < 3; ++i) wide.push_back(Box3(-3000.0f + 10.0f * i, 300, -5, 10.0f * i, 310, 5));
  ZScene* clipped = Load(rig, Ksi(wide));
  rig.BeginFrame();
  clipped->UpdateRegionVisibility(rig.cam);
  before = rig.rc->GetConstructionVDC()->dmaTop;
  clipped->AddScenePackets(rig.rc, static_cast<OrderTable*>(nullptr));
  EXPECT_FALSE(clipped->visibleListOverflow);
  const ListTally c = Tally(before, rig.rc->GetConstructionVDC()->dmaTop);
  EXPECT_EQ(c.calls, 3);
  EXPECT_EQ(c.modes, (std::vector<uint32_t>{0}));
  rig.EndFrame();
}

TEST_F(ZSceneTest, ExactlyFullListWithNothingLeftIsNotReported) {
  Rig rig;
  std::vector<Box3> boxes;
  for (int i = 0; i < 200; ++i) {
    const float x = float(i % 20) * 6.0f - 60.0f, z = float(i / 20) * 6.0f - 30.0f;
    boxes.push_back(Box3(x, 400, z, x + 2, 402, z + 2));
  }
  ZScene* scene = Load(rig, Ksi(boxes));
  rig.cam->SetShot(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  rig.BeginFrame();
  scene->UpdateRegionVisibility(rig.cam);
  scene->AddScenePackets(rig.rc, static_cast<OrderTable*>(nullptr));
  EXPECT_EQ(scene->nVisibleRegions, 200);
  EXPECT_FALSE(scene->visibleListOverflow);
  rig.EndFrame();
}

// The depth-sorted parts of visible models go into the order table, which
// the list then calls.
TEST_F(ZSceneTest, SortedPartsGoThroughTheOrderTable) {
  Rig rig;
  Kmic::Mesh glass = Kmic::Box("glass", Vector3(-10, 100, -10), Vector3(10, 102, 10), {200, 240, 255, 100}, "");
  glass.materials[0].sorted = true;
  Kmic::Mesh m = Kmic::Box("crate", Vector3(-20, 120, -20), Vector3(20, 160, 20), {255, 160, 60, 255}, "");
  m.Append(glass);
  std::vector<uint8_t> ksi;
  std::string error;
  ASSERT_TRUE(Ksi::Build({CompileOrDie(m)}, 0, &ksi, &error));
  ZScene* scene = Load(rig, ksi);
  auto* region = static_cast<ZCullRegion*>(scene->cullTree.root);
  ASSERT_EQ(region->model->nDynamicObjects, 1u);
  OrderTable ot;
  ot.Initialize(&rig.alloc, 16, &rig.data[rig.rc->iFrame & 1]);
  rig.cam->SetShot(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  std::vector<uint8_t> pictures[2];
  for (int withOt = 0; withOt < 2; ++withOt) {
    for (int f = 0; f < 3; ++f) {
      rig.BeginFrame();
      ot.imVDC = &rig.data[rig.rc->iFrame & 1];
      ot.SetupTableForFrame(rig.cam);
      scene->UpdateRegionVisibility(rig.cam);
      scene->AddScenePackets(rig.rc, withOt ? &ot : nullptr);
      if (withOt) ot.AddToRC(rig.rc);
      rig.EndFrame();
    }
    pictures[withOt] = Rig::Picture();
  }
  // The panel in front of the crate tints it only when the table is drawn.
  EXPECT_NE(pictures[0], pictures[1]);
  const size_t centre = (224 * 640 + 320) * 4;
  EXPECT_GT(pictures[1][centre + 2], pictures[0][centre + 2]);  // bluer
}

}  // namespace
