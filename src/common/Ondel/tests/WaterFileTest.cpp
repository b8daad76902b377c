/*
 * Builds water images in memory with H2oWriter, loads them through OndelTest::LoadWater into an
 * arena and checks what comes out. The early tests pin record offsets and follow the relocated
 * pointers from tree nodes to patches, and from patches to neighbours and layers. The middle tests
 * alter a good image, by chosen fields or random bits, and expect a refusal with a diagnostic or a
 * tree that can still be walked. The last test parses a text description, writes and loads it, and
 * reads the fields back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

#include <random>
#include "common/Ondel/WaterFile.h"
#include "common/Ondel/tests/WaterTestKit.h"

using OndelEngine::WaterFile;
using OndelEngine::WaterLayerReference;
using OndelEngine::WaterSurfaceLayer;
using OndelEngine::WaterSurfacePatch;
using OndelEngine::WaterTreeNode;

namespace {

// Three layers, two texture references and patches of 0, 1 and 2 layers, in a
// 3 x 2 grid plus a lone patch with no neighbours.
H2oWriter::WaterDesc MixedWater() {
  // The grid supplies patches 0 to 5 and the lone patch is number 6. With a leaf size of 2 the
  // seven cannot share one leaf, so the tree also gets inner nodes.
  H2oWriter::WaterDesc d;
  d.name = "MIXED";
  d.leafSize = 2;
  d.textures = {"base", "env"};
  // The second value of a layer indexes the textures above; the foam layer's -1 refers to none of
  // them.
  d.layers = {{OndelEngine::cTypeBase, 0, {0.5f, 0}, {0, 0}},
              {OndelEngine::cTypeEnvmap, 1, {0, 0}, {0, 0}},
              {OndelEngine::cTypeFoam, -1, {0, 0}, {0, 0}}};
  H2oWriter::PatchDesc proto;
  H2oWriter::AddPatchGrid(d, 3, 2, 0, 0, 30, 20, [](float x, float y) { return 0.01f * x + 0.02f * y; }, proto);
  d.patches[1].layers.resize(1);
  d.patches[1].layers[0].layer = 2;
  // The references run 1, then 0, against the order of the layer table, so the relocation test can
  // tell a kept order from a sorted one.
  d.patches[2].layers.resize(2);
  d.patches[2].layers[0].layer = 1;
  d.patches[2].layers[1].layer = 0;
  H2oWriter::PatchDesc lone;
  // The grid ends at (30, 20), so this patch shares no edge with it and all four of its links stay
  // null.
  lone.net = H2oWriter::FlatNet(100, 100, 110, 110, 3);
  d.patches.push_back(lone);
  return d;
}

// Every patch the tree lists, in tree order.
void ListPatches(const WaterTreeNode* n, std::vector<const WaterSurfacePatch*>& out) {
  // The list pointer is tested along with the count, so a node with a null list adds nothing
  // whatever its count says. The recursion ends only if the tree has no cycle, which the loader
  // has to guarantee.
  for (int k = 0; n->patches && k < n->nPatches; ++k) out.push_back(n->patches.get()[k].get());
  if (n->left) ListPatches(n->left.get(), out);
  if (n->right) ListPatches(n->right.get(), out);
}

// These records are laid over the file's bytes, so a member that is added, resized or moved breaks
// loading. For example, bits sits at 68 because a 4-byte layer pointer and four 16-byte corners
// (u, v, i, a) come before it. The three packed values must come back unmixed from the one word.
TEST(WaterFile, RecordsHaveTheFileLayout) {
  EXPECT_EQ(offsetof(WaterFile, waterTree), 52u);
  EXPECT_EQ(offsetof(WaterTreeNode, left), 32u);
  EXPECT_EQ(offsetof(WaterLayerReference, bits), 68u);
  EXPECT_EQ(offsetof(WaterSurfaceLayer, runtimeData), 24u);
  WaterLayerReference r{};
  r.bits = WaterLayerReference::PackBits(5, 0xABC, 2);
  EXPECT_EQ(r.MMIN(), 5u);
  EXPECT_EQ(r.K(), 0xABCu);
  EXPECT_EQ(r.L(), 2u);
}

TEST(WaterFile, LoadedAtItsTargetRelocatesToTheSameBytes) {
  OndelTest::MainArena arena;
  H2oWriter::WaterDesc d = MixedWater();
  // Asks the arena where the next block will land and writes the image for that address. This has
  // to come before the load, which takes the block.
  d.target = arena.NextAligned();
  const std::vector<uint8_t> img = OndelTest::Image(d);
  WaterFile* wf = OndelTest::LoadWater(img, arena.alloc);
  ASSERT_NE(wf, nullptr);
  // If the block landed elsewhere, relocation would rightly change the pointers and the byte
  // comparison below would mean nothing.
  ASSERT_EQ(Host::Mem::ToAddr(wf), d.target);
  EXPECT_EQ(std::memcmp(wf, img.data(), img.size()), 0);
}

TEST(WaterFile, RelocationLinksEveryRecordOnce) {
  OndelTest::MainArena arena;
  // With target 0 the pointers in the image are plain offsets, so each one that isn't null must be
  // moved by the load address.
  const H2oWriter::WaterDesc d = MixedWater();  // target 0
  const std::vector<uint8_t> img = OndelTest::Image(d);
  WaterFile* wf = OndelTest::LoadWater(img, arena.alloc);
  ASSERT_NE(wf, nullptr);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(wf);
  // The range is half open: a pointer to the byte just past the image counts as outside.
  auto inside = [&](const void* p) {
    return static_cast<const uint8_t*>(p) >= base && static_cast<const uint8_t*>(p) < base + img.size();
  };
  EXPECT_EQ(std::string(wf->name), "MIXED");
  EXPECT_EQ(wf->offsetToFoam, 0u);
  ASSERT_TRUE(inside(wf->waterTree.get()));
  EXPECT_EQ(wf->TextureRef(1)->name, std::string("env"));
  EXPECT_EQ(wf->Layer(0)->uvVelocity.x, 0.5f);

  std::vector<const WaterSurfacePatch*> listed;
  ListPatches(wf->waterTree.get(), listed);
  ASSERT_EQ(listed.size(), d.patches.size());
  EXPECT_EQ(wf->waterTree->CountPatches(), int(d.patches.size()));
  // A set drops duplicates, so equal sizes prove that no patch is listed twice.
  EXPECT_EQ(std::set<const void*>(listed.begin(), listed.end()).size(), listed.size());

  // Seven patches have 28 sides. The 3 x 2 grid has 4 + 3 = 7 inner edges, each linked from both
  // sides, which leaves 28 - 14 = 14 null links.
  int nullLinks = 0;
  for (const WaterSurfacePatch* p : listed) {
    ASSERT_TRUE(inside(p));
    EXPECT_FALSE(p->IsBound());
    // Pairs each link of this patch with the member that must lead back from the neighbour: if
    // adjUp leads to a patch, that patch's adjDown must lead here.
    const std::pair<const Ptr32<WaterSurfacePatch>*, const Ptr32<WaterSurfacePatch> WaterSurfacePatch::*> sides[] = {
        {&p->adjUp, &WaterSurfacePatch::adjDown},
        {&p->adjDown, &WaterSurfacePatch::adjUp},
        {&p->adjLeft, &WaterSurfacePatch::adjRight},
        {&p->adjRight, &WaterSurfacePatch::adjLeft}};
    for (const auto& [link, back] : sides) {
      if (!link->addr) {
        ++nullLinks;
        continue;
      }
      ASSERT_TRUE(inside(link->get()));
      EXPECT_EQ(((*link->get()).*back).get(), p) << "links go both ways";
    }
    // Checks that each layer pointer falls within the layer table, from Layer(0) up to but not
    // including Layer(nLayers).
    for (int l = 0; l < p->nLayers; ++l) {
      const WaterSurfaceLayer* layer = p->GetLayerRefs()[l].layer.get();
      EXPECT_GE(layer, wf->Layer(0));
      EXPECT_LT(layer, wf->Layer(wf->nLayers));
    }
  }
  // 3 x 2 grid: 10 open sides; the lone patch: 4.
  EXPECT_EQ(nullLinks, 14);
  // A patch without layers is followed directly by the next record.
  const WaterSurfacePatch* p0 = nullptr;
  // Tree order need not be file order, so the choice is made by address: this finds the patch
  // without layers that lies lowest in the image.
  for (const WaterSurfacePatch* p : listed)
    if (p->nLayers == 0 && (!p0 || p < p0)) p0 = p;
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p0->RecordBytes(), 300u);
  const WaterSurfacePatch* two = nullptr;
  for (const WaterSurfacePatch* p : listed)
    if (p->nLayers == 2) two = p;
  ASSERT_NE(two, nullptr);
  // The order given in MixedWater survives writing and loading: layer 1 first, then layer 0.
  EXPECT_EQ(two->GetLayerRefs()[0].layer.get(), wf->Layer(1));
  EXPECT_EQ(two->GetLayerRefs()[1].layer.get(), wf->Layer(0));
}

TEST(WaterFile, CountPatchesIgnoresEmptyLeavesAndBalancesTheTree) {
  OndelTest::MainArena arena;
  H2oWriter::WaterDesc d = OndelTest::FlatWater(5, 3, 10, 0);
  // One patch to a leaf gives the deepest tree for these 15 patches, which makes the depth limit
  // below a real test of balance.
  d.leafSize = 1;
  WaterFile* wf = OndelTest::LoadWater(OndelTest::Image(d), arena.alloc);
  ASSERT_NE(wf, nullptr);
  EXPECT_EQ(wf->waterTree->CountPatches(), 15);
  // Counts levels, so a lone leaf has depth 1. A node without a left child is taken as a leaf; any
  // other node must have both children, since the right one is followed without a test.
  std::function<int(const WaterTreeNode*)> depth = [&](const WaterTreeNode* n) {
    if (!n->left) return 1;
    return 1 + std::max(depth(n->left.get()), depth(n->right.get()));
  };
  EXPECT_LE(depth(wf->waterTree.get()), 5);  // ceil(log2 15) + 1
  // An empty water file: one empty leaf.
  H2oWriter::WaterDesc empty;
  WaterFile* none = OndelTest::LoadWater(OndelTest::Image(empty), arena.alloc);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->waterTree->CountPatches(), 0);
}

// ---- damaged images ----

template <class T>
T Get(const std::vector<uint8_t>& img, uint32_t off) {
  // Copying the bytes avoids alignment and aliasing trouble when reading a typed value out of a
  // byte vector. There is no range check, so off + sizeof v must not exceed the image size.
  T v;
  std::memcpy(&v, img.data() + off, sizeof v);
  return v;
}
template <class T>
void Set(std::vector<uint8_t>& img, uint32_t off, T v) {
  std::memcpy(img.data() + off, &v, sizeof v);
}

// Offsets in an image written for target 0 (pointers are offsets).
struct Map {
  // The members are byte offsets into the image. rootRightField differs from the rest: it locates
  // the field that holds the root's right child, not the child itself, so that a test can
  // overwrite the link.
  uint32_t root, layers, firstList, firstPatch, secondPatch, rootRightField;
};
// Finds the places to damage by following the image's own pointers, which works only while they
// are offsets. The leftmost leaf must list at least two patches, because secondPatch is read from
// the second 4-byte entry of its list.
Map MapOf(const std::vector<uint8_t>& img) {
  Map m{};
  m.root = Get<uint32_t>(img, offsetof(WaterFile, waterTree));
  m.layers = Get<uint32_t>(img, offsetof(WaterFile, layers));
  m.rootRightField = m.root + offsetof(WaterTreeNode, right);
  // The leftmost leaf's list.
  uint32_t n = m.root;
  while (Get<uint32_t>(img, n + offsetof(WaterTreeNode, left))) n = Get<uint32_t>(img, n + offsetof(WaterTreeNode, left));
  m.firstList = Get<uint32_t>(img, n + offsetof(WaterTreeNode, patches));
  m.firstPatch = Get<uint32_t>(img, m.firstList);
  m.secondPatch = Get<uint32_t>(img, m.firstList + 4);
  return m;
}

TEST(WaterFile, DamagedImagesAreRefusedNamingTheFile) {
  H2oWriter::WaterDesc d = OndelTest::FlatWater(4, 4, 10, 0);
  d.textures = {"t"};
  // The layer uses the only texture, index 0, so index 1 in the table below is the first one out
  // of range.
  d.layers[0].trin = 0;
  const std::vector<uint8_t> good = OndelTest::Image(d);
  const Map m = MapOf(good);
  const uint32_t size = uint32_t(good.size());
  // Layer references follow directly behind their patch record, and each begins with its layer
  // pointer, so this offset is that of the first patch's first layer pointer.
  const uint32_t layerRef = m.firstPatch + sizeof(WaterSurfacePatch);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each case changes a copy of the good image and names a piece of text that the refusal must
  // contain, so that being refused for another reason also fails. Some offsets are spelled out: a
  // patch's net is 16 points of 12 bytes, so its box starts at 192, with the minimum x there and
  // the maximum x at 192 + 12. A layer record takes 28 bytes, so layers + 28 points just past a
  // table of one.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* expect;  // in the diagnostic
  } cases[] = {
      {"truncated", [](auto& img) { img.resize(img.size() - 4); }, "bytes but"},
      {"shorter than the header", [](auto& img) { img.resize(40); }, "header"},
      {"root outside", [&](auto& img) { Set<uint32_t>(img, offsetof(WaterFile, waterTree), size + 64); }, "outside"},
      {"null root", [&](auto& img) { Set<uint32_t>(img, offsetof(WaterFile, waterTree), 0); }, "root is null"},
      {"patch off its start", [&](auto& img) { Set<uint32_t>(img, m.firstList, m.firstPatch + 2); }, "start of a record"},
      {"link into a patch", [&](auto& img) { Set<uint32_t>(img, m.firstPatch + offsetof(WaterSurfacePatch, adjUp), m.secondPatch + 4); }, "no listed patch"},
      {"cyclic tree", [&](auto& img) { Set<uint32_t>(img, m.rootRightField, m.root); }, "cycle"},
      {"inner node lacking a child", [&](auto& img) { Set<uint32_t>(img, m.rootRightField, 0); }, "lacks"},
      {"patch listed twice", [&](auto& img) { Set<uint32_t>(img, m.firstList + 4, m.firstPatch); }, "listed twice"},
      {"layer outside the table", [&](auto& img) { Set<uint32_t>(img, layerRef, m.layers + 28); }, "layer table"},
      {"layer off its start", [&](auto& img) { Set<uint32_t>(img, layerRef, m.layers + 4); }, "layer table"},
      {"texture index too large", [&](auto& img) { Set<int32_t>(img, m.layers + 4, 1); }, "texture reference 1"},
      {"bound patch in the file", [&](auto& img) { Set<uint32_t>(img, m.firstPatch + offsetof(WaterSurfacePatch, gridlet), 64); }, "runtime"},
      {"layer runtime data", [&](auto& img) { Set<uint32_t>(img, m.layers + 24, 64); }, "runtime"},
      {"box without x extent", [&](auto& img) { Set<float>(img, m.firstPatch + 192 + 12, Get<float>(img, m.firstPatch + 192)); }, "extent"},
      {"box without y extent", [&](auto& img) { Set<float>(img, m.firstPatch + 192 + 16, Get<float>(img, m.firstPatch + 196)); }, "extent"},
      {"non-finite net", [&](auto& img) { Set<float>(img, m.firstPatch + 8, nan); }, "non-finite"},
      {"non-finite node box", [&](auto& img) { Set<float>(img, m.root, INFINITY); }, "non-finite"},
      {"negative patch count", [&](auto& img) { Set<int32_t>(img, m.root + 28, -1); }, "negative"},
      {"count without a list", [&](auto& img) { Set<uint32_t>(img, m.root + 24, 0); Set<int32_t>(img, m.root + 28, 3); }, "no list"},
      {"texture references over the layers", [&](auto& img) { Set<uint32_t>(img, offsetof(WaterFile, textureRefList), m.layers); }, "overlaps"},
      {"unterminated name", [&](auto& img) { std::memset(img.data() + 12, 'a', 32); }, "terminated"},
  };
  OndelTest::MainArena arena;
  for (const Case& c : cases) {
    // Starting from a fresh copy keeps the damage of one case out of the next.
    std::vector<uint8_t> img = good;
    c.damage(img);
    std::string why;
    EXPECT_EQ(OndelTest::LoadWater(img, arena.alloc, &why, "LAKE.H2O"), nullptr) << c.what;
    EXPECT_NE(why.find("LAKE.H2O: damaged water file"), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.what << ": " << why;
  }
  std::string why;
  // The undamaged image must still load, which shows that the refusals came from the damage and
  // that they left the arena usable.
  EXPECT_NE(OndelTest::LoadWater(good, arena.alloc, &why), nullptr) << why;
}

// Random damage is refused or, when accepted, relocates and walks safely.
TEST(WaterFile, RandomDamageNeverCrashes) {
  const std::vector<uint8_t> good = OndelTest::Image(OndelTest::FlatWater(3, 3, 10, 0));
  // The fixed seed makes each run produce the same damage, so a failure can be repeated.
  std::mt19937 rng(7);
  OndelTest::MainArena arena;
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    // Starts each round with an empty 1 MiB heap, so 3000 loads cannot use it up. Pointers from an
    // earlier round are void after this.
    arena.heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x00100000);
    arena.alloc.Init(&arena.heap);
    std::vector<uint8_t> img = good;
    // One to four single-bit flips. Two may hit the same bit and cancel out, which leaves the
    // image as it was.
    const int flips = 1 + int(rng() % 4);
    for (int k = 0; k < flips; ++k) img[rng() % img.size()] ^= uint8_t(1u << (rng() % 8));
    WaterFile* wf = OndelTest::LoadWater(img, arena.alloc);
    if (!wf) continue;
    ++accepted;
    std::vector<const WaterSurfacePatch*> listed;
    ListPatches(wf->waterTree.get(), listed);
    EXPECT_EQ(int(listed.size()), wf->waterTree->CountPatches());
  }
  // Without this the test would also pass if the loader refused everything and no tree was ever
  // walked.
  EXPECT_GT(accepted, 0);
}

}  // namespace

namespace {

TEST(WaterFile, TheTextDescriptionSetsEveryField) {
  // Settings such as ripple and uselayer apply to the patches that come after them, and
  // clearlayers drops the layers again for the last patch. Patches are numbered as they appear:
  // the grid makes 0 and 1, the patch line makes 2, so the link line joins the left side of 2 to
  // patch 1.
  const char* text =
      "# a lake\n"
      "name LAKE\nversion 3\nleaf 2\n"
      "texture WaterBase\ntexture WaterEnv\n"
      "layer base 0 velocity 0.5 0.25\nlayer envmap 1\nlayer foam -1 phase 0.1 0.2\n"
      "ripple 7\ncurvature 3\nspeed 5\ndirection 4096 -2048\n"
      "amplitude 1 2 3 4\ncurrent 10 20 30 40\nfoammin 5 6 7 8\n"
      "gizmo world 0.5\n"
      "uselayer 0 uvia world 0.125 100 120 tex1 1 0x10 2\n"
      "uselayer 2 uvia 0 0 1 2  1 0 3 4  0 1 5 6  1 1 7 8\n"
      "grid 2 1 0 0 20 10 slope 1 0.1 0\n"
      "clearlayers\n"
      "patch 40 0 0 41 0 0 42 0 0 43 0 0  40 1 0 41 1 0 42 1 0 43 1 0"
      "  40 2 0 41 2 0 42 2 0 43 2 0  40 3 0 41 3 0 42 3 0 43 3 0\n"
      "link 2 left 1\n";
  H2oWriter::WaterDesc d;
  std::string error;
  ASSERT_TRUE(H2oWriter::ParseDescription(text, &d, &error)) << error;
  ASSERT_EQ(d.patches.size(), 3u);
  OndelTest::MainArena arena;
  WaterFile* wf = OndelTest::LoadWater(OndelTest::Image(d), arena.alloc);
  ASSERT_NE(wf, nullptr);
  EXPECT_EQ(std::string(wf->name), "LAKE");
  EXPECT_EQ(wf->version, 3u);
  EXPECT_EQ(wf->nTextureRefs, 2);
  EXPECT_EQ(wf->Layer(2)->type, OndelEngine::cTypeFoam);
  EXPECT_EQ(wf->Layer(2)->uvPhase.y, 0.2f);
  std::vector<const WaterSurfacePatch*> listed;
  ListPatches(wf->waterTree.get(), listed);
  const WaterSurfacePatch* second = nullptr;  // the grid's right patch, x 10..20
  const WaterSurfacePatch* lone = nullptr;
  for (const WaterSurfacePatch* p : listed) {
    // The tree may list patches in another order than the text, so they are recognised by their
    // least x.
    if (p->boundingBox.mn.x == 10.0f) second = p;
    if (p->boundingBox.mn.x == 40.0f) lone = p;
  }
  ASSERT_NE(second, nullptr);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(second->ripple_type, 7);
  EXPECT_EQ(second->curvatureIndex, 3);
  // The record holds the described speed shifted left by five bits, so 5 is stored as 160.
  EXPECT_EQ(second->pw_speed, 5 << 5);
  EXPECT_EQ(second->pw_M_X, 4096);
  EXPECT_EQ(second->pw_M_Y, -2048);
  // Four values in the text fill a 2 x 2 array row by row: 1 2 3 4 puts 3 at [1][0].
  EXPECT_EQ(second->pw_amplitude[1][0], 3);
  EXPECT_EQ(second->current_force[0][1], 20);
  EXPECT_EQ(second->foam_min[1][1], 8);
  EXPECT_FLOAT_EQ(second->gizmoUV[1][1].x, 10.0f);  // corner (20, 10) * 0.5
  EXPECT_FLOAT_EQ(second->gizmoUV[1][1].y, 5.0f);
  EXPECT_FLOAT_EQ(second->patch.net[0][3].z, 3.0f);  // 1 + 0.1 * 20
  ASSERT_EQ(second->nLayers, 2);
  const WaterLayerReference& base = second->GetLayerRefs()[0];
  EXPECT_EQ(base.layer.get(), wf->Layer(0));
  EXPECT_FLOAT_EQ(base.uvia[0][1].uv.x, 2.5f);  // corner (20, 0) * 0.125
  EXPECT_EQ(base.uvia[0][1].i, 100.0f);
  EXPECT_EQ(base.uvia[0][1].a, 120.0f);
  EXPECT_EQ(base.MMIN(), 1u);
  EXPECT_EQ(base.K(), 16u);
  EXPECT_EQ(base.L(), 2u);
  // The corners follow the same order, four numbers each (u, v, i, a). The third corner, 0 1 5 6,
  // is [1][0], and its a is 6.
  EXPECT_EQ(second->GetLayerRefs()[1].uvia[1][0].a, 6.0f);
  EXPECT_EQ(lone->nLayers, 0);
  EXPECT_EQ(lone->adjLeft.get(), second);
  EXPECT_EQ(second->adjRight.get(), lone) << "links both ways";

  // Faults name the line.
  struct {
    // The message only has to contain the expected words. Ripple 8 is refused while 7 was accepted
    // above, and a uselayer line needs its layer declared earlier.
    const char* text;
    const char* says;
  } bad[] = {{"ripple 8\n", "line 1"},
             {"name A\nlayer water 0\n", "line 2: layer type"},
             {"grid 1 1 0 0 10 10 flat\n", "line 1: grid"},
             {"uselayer 0 uvia world 1 1 1\n", "not yet declared"},
             {"name A B\n", "line 1"},
             {"texture t\nlayer base 0\nlayer base 0\nleaf 0\n", "line 4"}};
  for (const auto& b : bad) {
    H2oWriter::WaterDesc x;
    EXPECT_FALSE(H2oWriter::ParseDescription(b.text, &x, &error)) << b.text;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  // Two patches claiming the same side of a third are refused by the writer.
  H2oWriter::WaterDesc clash = OndelTest::FlatWater(3, 1, 10, 0);
  // The patches stand in a row, so patch 1 already holds the right side of patch 0, and patch 2
  // now claims it too.
  clash.patches[2].adjLeft = 0;
  std::vector<uint8_t> img;
  EXPECT_FALSE(H2oWriter::Write(clash, &img, &error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
}

}  // namespace
