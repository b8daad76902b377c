// The world initializer: loaded items post-processed (damaged files refused
// by name), finished items handed to a real world in the order of a race or
// of the front end, the course's and the animated objects' region files,
// and the turbo-meter models.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/CollisionRegionTree.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZScene.h"
#include "common/KyrEngine/tests/ModelTestUtil.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/tests/WaterTestKit.h"
#include "crgwriter/CrgWriter.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldInitializer.h"
#include "game/world/tests/WorldTestKit.h"
#include "kmic/KmiCompiler.h"
#include "ksibuild/KsiBuilder.h"
#include "ktiwriter/KtiWriter.h"
#include "ktiwriter/SwzWriter.h"
#include "platform/dma/Dma.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

namespace InitTest {

using Cat = WorldDataCategory;
using KyrMath::Box3;
using WorldTest::Report;

// Writes the value's bytes at offset `at` and grows the buffer with zeros when it is too short.
// The width comes from T, which is why callers cast: uint32_t(8) writes exactly four bytes. It
// serves both to build files and to damage finished ones.
template <class T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
  if (b.size() < at + sizeof v) b.resize(at + sizeof v);
  std::memcpy(b.data() + at, &v, sizeof v);
}

std::vector<uint8_t> ModelImage() {
  std::vector<uint8_t> image;
  std::string error;
  // A failed build is reported but does not stop the test, so the caller may go on with an
  // incomplete image.
  EXPECT_TRUE(Kmic::Compile(Kmic::Box("gate", {-1, -1, 0}, {1, 1, 2}, Kmic::Color{}, ""), Kmic::Options{}, &image,
                            &error))
      << error;
  return image;
}

std::vector<uint8_t> AnimImage() {
  AnimTool::LinearTrack t;
  // Two keys: the first keeps its defaults and the second moves to z = 4.
  t.keys.resize(2);
  t.keys[1].T = KyrMath::Vector3{0, 0, 4};
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(AnimTool::WriteLinearAnimation(t, &out, &error)) << error;
  return out;
}

std::vector<uint8_t> Crg(const CrgWriter::CrgDesc& d) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(CrgWriter::Write(d, &image, &error)) << error;
  return image;
}

CrgWriter::RegionDesc Region(int shape, int objectType, const Box3& box) {
  CrgWriter::RegionDesc r;
  // An object type of 0 makes the region a static one; the tests expect any other value they use
  // to end up among the triggers.
  r.params = CrgWriter::Params(shape, objectType, CrgWriter::BoxFrame(box), 0.5f, 0.3f);
  return r;
}

// One static mesh (a triangle), one static sphere and two triggers.
CrgWriter::CrgDesc MeshSphereTwoTriggers() {
  CrgWriter::CrgDesc d;
  CrgWriter::RegionDesc mesh;
  mesh.params = CrgWriter::Params(kCollisionMesh, 0, CrgWriter::ScaleFrame(1.0f, {0, 0, 0}), 0.5f, 0.3f);
  mesh.verts = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  mesh.faces = {{0, 1, 2}};
  d.regions.push_back(mesh);
  d.regions.push_back(Region(kCollisionSphere, 0, Box3(20, 20, 0, 22, 22, 2)));
  d.regions.push_back(Region(kCollisionPlane, 2, Box3(30, 0, 0, 31, 10, 2)));
  d.regions.push_back(Region(kCollisionPlane, 3, Box3(40, 0, 0, 41, 10, 2)));
  return d;
}

// An animated-object element: a count, 12 bytes, then each record followed
// by its model, animation and region file (none when crg is empty).
struct AnimObjDesc {
  std::string name, group;
  std::vector<uint8_t> crg;
};
std::vector<uint8_t> AnimObjElement(const std::vector<AnimObjDesc>& objs) {
  const std::vector<uint8_t> model = ModelImage(), anim = AnimImage();
  // The first four of these bytes take the object count; the other twelve stay zero.
  std::vector<uint8_t> e(16, 0);
  Put(e, 0, uint32_t(objs.size()));
  for (const AnimObjDesc& o : objs) {
    HyGobs::HyGobAnimatedObject r{};
    // Copying one byte less than the field holds leaves the last byte of the zeroed record as
    // terminator, even for a name that is too long.
    std::strncpy(r.objectName, o.name.c_str(), sizeof r.objectName - 1);
    std::strncpy(r.groupName, o.group.c_str(), sizeof r.groupName - 1);
    r.kmiSize = uint32_t(model.size());
    r.srtSize = uint32_t(anim.size());
    r.crgSize = uint32_t(o.crg.size());
    r.version = 1;
    // Brings model, animation and region file together up to a multiple of 16: a remainder of 5
    // needs 11 bytes. The outer modulo turns 16 into 0 when the sum already fits.
    const uint32_t pad = (16 - (r.kmiSize + r.srtSize + r.crgSize) % 16) % 16;
    // The padding length is stored in the record, and the same number of zero bytes has to follow
    // the region file below, or the next record would not start where the sizes say.
    r.RPAD[4] = pad;
    const size_t at = e.size();
    e.resize(at + sizeof r);
    std::memcpy(e.data() + at, &r, sizeof r);
    e.insert(e.end(), model.begin(), model.end());
    e.insert(e.end(), anim.begin(), anim.end());
    e.insert(e.end(), o.crg.begin(), o.crg.end());
    e.resize(e.size() + pad, 0);
  }
  return e;
}

// A craft tweaks table as stored: header, table, rows (name offset, 20
// floats), then the names.
std::vector<uint8_t> TweaksTable(const std::vector<std::string>& names) {
  // The rows start at byte 32 and take 84 bytes each, a four-byte name offset and twenty floats.
  // With two rows the names therefore start at byte 200.
  const uint32_t rowsAt = 8 + 24;
  uint32_t nameAt = rowsAt + uint32_t(names.size()) * 84;
  std::vector<uint8_t> b(nameAt, 0);
  // Byte 4 holds the offset of the table. The table itself begins with the row size and the row
  // count, at bytes 8 and 12.
  Put(b, 4, uint32_t(8));
  Put(b, 8, int32_t(84));
  Put(b, 12, int32_t(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    Put(b, rowsAt + i * 84, nameAt);
    Put(b, rowsAt + i * 84 + 4, float(10 + i));
    b.insert(b.end(), names[i].begin(), names[i].end());
    b.push_back(0);
    // The next name begins right behind the terminator of this one: after "Generic1" at 200 comes
    // 209.
    nameAt = uint32_t(b.size());
  }
  // Rounds the size up to a multiple of four, for example from 213 to 216.
  b.resize((b.size() + 3) & ~size_t{3}, 0);
  return b;
}

class Initializer : public testing::Test {
 protected:
  void SetUp() override {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x02000000);
    heap.SetName("initializer test heap");
    alloc.Init(&heap);
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    OndelEngine::RegisterOndelVu0MicroCode();
    KyrEngine::VU0_MPG_Manager::ForceInvalidate();
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can count on
    // the categories being there.
    ASSERT_TRUE(wd.InitStandardGobLoadSettings(alloc, ""));
    app.playerDefs = defs;
    wd.appData = &app;
    world = NewWorld();
    wi.worldAlloc = alloc;
    // Comes last because it is handed the finished world and data definition. A test that changes
    // the global items afterwards has to call it again.
    wi.CacheGlobalInitResources(world.get(), wd);
  }

  std::unique_ptr<HyWorld> NewWorld() {
    auto w = std::make_unique<HyWorld>();
    // This world has no render context and no texture manager; the scene test at the end supplies
    // both from its own rig.
    w->InitWorld(nullptr, nullptr, &alloc, nullptr, nullptr);
    return w;
  }

  // A copy of the bytes in the heap, 64-byte aligned.
  void* Place(const std::vector<uint8_t>& bytes) {
    void* p = alloc.zmallocAligned(unsigned(bytes.size()), 6);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }

  // The lookup result is used unchecked, so the type must be one that the standard settings set
  // up.
  Cat& C(Cat::CatTypeId type) { return *wd.GetWDCbyType(type); }

  // A new item of the type over a copy of bytes in console memory, read
  // from gob "\GOBS\Test", node `node`.
  int Item(Cat::CatTypeId type, const std::vector<uint8_t>& bytes, const char* node = "node") {
    Cat& c = C(type);
    const int i = c.AddGobItem(node, "\\GOBS\\Test", 0, alloc, false, false);
    EXPECT_GE(i, 0);
    // Only the data and the size are filled in. Tests that go on to add the item without
    // post-processing set its state themselves.
    c.item[i].data = bytes.empty() ? nullptr : Place(bytes);
    c.item[i].fileSize = uint32_t(bytes.size());
    return i;
  }
  // The item read and post-processed as the data pass does it.
  int Loaded(Cat::CatTypeId type, const std::vector<uint8_t>& bytes, const char* node = "node") {
    const int i = Item(type, bytes, node);
    // The state moves to cDataFilesRead only on success. The adding pass takes items in that
    // state, so a refused one stays out of the world.
    if (wi.PostProcessItemLoad(C(type), i, alloc)) C(type).item[i].dataState = Cat::cDataFilesRead;
    return i;
  }
  Cat::CatDataState State(Cat::CatTypeId type, int i) { return C(type).item[i].dataState; }

  // Declared first and therefore destroyed last, after the allocator, the data definition and the
  // world that draw on it.
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  WorldDataDefinition wd;
  AppSpecifiedData app{};
  PlayerDef defs[cMaxPlayerDefs] = {};
  std::unique_ptr<HyWorld> world;
  WorldInitializer wi;
};

TEST_F(Initializer, RegionFileGivesStaticAndTriggerRegionsAndSkipsBadFiles) {
  const std::vector<uint8_t> good = Crg(MeshSphereTwoTriggers());
  std::vector<uint8_t> wrongIdent = good;
  // The identifier is the first word of the file, so this spoils it and leaves the rest intact.
  Put(wrongIdent, 0, int32_t(99));
  const std::vector<uint8_t> truncated(good.begin(), good.begin() + 100);
  const int g = Loaded(Cat::cCollisionRegionData, good, "Course");
  const int w = Loaded(Cat::cCollisionRegionData, wrongIdent, "Wrong");
  const int t = Loaded(Cat::cCollisionRegionData, truncated, "Short");

  Report rep;
  wi.AddCollisionDataToWorld(wd, wi.worldAlloc);
  EXPECT_TRUE(rep.Has("Invalid crg file - ignored")) << rep.Text();
  EXPECT_TRUE(rep.Has("Test.GOB:Short")) << rep.Text();
  EXPECT_EQ(State(Cat::cCollisionRegionData, g), Cat::cDataAddedToWorld);
  // Region files are judged when they are added, not when they are post-processed: both damaged
  // ones were marked as read by Loaded and then keep that state.
  EXPECT_EQ(State(Cat::cCollisionRegionData, w), Cat::cDataFilesRead);
  EXPECT_EQ(State(Cat::cCollisionRegionData, t), Cat::cDataFilesRead);

  ASSERT_EQ(world->numberTriggerRegions, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(world->triggerRegions[i]->params->ObjectType(), 0);
    EXPECT_FALSE(world->triggerRegions[i]->OneWay());
  }
  ASSERT_NE(world->collisionRegionTree, nullptr);
  CollisionRegion* found[8] = {};
  int n = 0;
  // The box encloses all four regions, the triggers at x = 30 and x = 40 included. Finding just
  // two shows that the triggers are kept out of the tree.
  world->collisionRegionTree->FindIntersectingRegions(Box3(-100, -100, -100, 100, 100, 100), found, n, 8);
  ASSERT_EQ(n, 2);
  const CollisionMesh* mesh = nullptr;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(found[i]->params->ObjectType(), 0);
    // The shape code is tested before the cast, because the sphere found alongside is not a
    // CollisionMesh.
    if (found[i]->params->ShapeCode() == kCollisionMesh) mesh = static_cast<const CollisionMesh*>(found[i]);
  }
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->meshData, nullptr);
  EXPECT_EQ(mesh->meshData->nFaces, 1);
  // The triangle spans 0 to 10, and its bounding box is expected to be 0.01 wider on each side.
  EXPECT_NEAR(mesh->boundingBox.mx.x, 10.01f, 1e-4f);
  EXPECT_NEAR(mesh->boundingBox.mn.y, -0.01f, 1e-4f);
}

TEST_F(Initializer, StaticTriggersPast300AreRefused) {
  CrgWriter::CrgDesc d;
  // One trigger more than the table holds, each half a unit wide and one unit apart, so that none
  // of them overlap.
  for (int i = 0; i < 301; ++i) d.regions.push_back(Region(kCollisionCube, 2, Box3(float(i), 0, 0, float(i) + 0.5f, 1, 1)));
  Loaded(Cat::cCollisionRegionData, Crg(d));
  Report rep;
  wi.AddCollisionDataToWorld(wd, wi.worldAlloc);
  // The table is filled to its limit and only the surplus is dropped; the file as a whole is not
  // rejected.
  EXPECT_EQ(world->numberTriggerRegions, cMaxNumberTriggerRegions);
  EXPECT_TRUE(rep.Has("!! warning: ")) << rep.Text();
}

// In a race the water comes after every other category's data; in the
// front end it comes in table order (after the swizzled-texture lists, so
// the water domain gets the foam frames either way, before the particles).
TEST_F(Initializer, WaterLastInARaceAndInTableOrderInTheFrontEnd) {
  // Two by two patches, which is where the "Loaded 4 patches" looked for in the report comes from.
  const std::vector<uint8_t> water = OndelTest::Image(OndelTest::FlatWater(2, 2, 16.0f, 0.0f));
  KtiTool::KtiWriter kw;
  KtiTool::SwzWriter sw;
  KtiTool::Image foam;
  foam.width = foam.height = 16;
  // One texel for each point of the 16 by 16 image.
  foam.texels.assign(256, KtiTool::Rgba{200, 200, 200, 128});
  std::string error;
  ASSERT_TRUE(kw.AddTexture("foam01", KyrEngine::cTexPSMCT32, foam, {}, &error)) << error;
  // The swizzled file is made from the texture the other writer has just taken in, so the two
  // additions cannot change places.
  ASSERT_TRUE(sw.AddTexture(kw.Textures().back(), &error)) << error;
  const std::vector<uint8_t> swz = sw.Build();
  // All zero bytes include a count of zero, which is a valid array without emitters; the
  // initializer still reports that it built it.
  const std::vector<uint8_t> particles(sizeof(HyGobs::ParticleEmitterParamsArray), 0);

  for (const bool frontEnd : {false, true}) {
    SCOPED_TRACE(frontEnd ? "front end" : "race");
    // Each pass gets a new definition, world and initializer. Items left from the first pass would
    // be added again, and the check of water item 0 would look at the old one.
    WorldDataDefinition def;
    ASSERT_TRUE(def.InitStandardGobLoadSettings(alloc, ""));
    wd = def;
    // The assignment above replaced the whole definition, so the pointer to the application data
    // has to be set again.
    wd.appData = &app;
    app.inFrontEnd = frontEnd;
    world = NewWorld();
    ASSERT_NE(world->water, nullptr);
    world->riderSwzBufAddress = 0x2800;  // no texture manager gave an area

    // The water is loaded before the particles in both passes, so load order cannot explain the
    // particles coming first in the race.
    Loaded(Cat::cWaterData, water);
    Loaded(Cat::cParticleData, particles);
    // The list is put together by hand, as an array with one file pointer and its count, and
    // marked as read without going through post-processing.
    auto* files = static_cast<KyrEngine::SwzHeader**>(alloc.zmallocAligned(sizeof(void*), 4));
    files[0] = static_cast<KyrEngine::SwzHeader*>(Place(swz));
    auto* list = static_cast<SwizList*>(alloc.zmallocAligned(sizeof(SwizList), 4));
    *list = SwizList{files, 1, -1};
    Cat& lists = C(Cat::cSwzListData);
    const int l = lists.AddGobItem("WaterFoam", "\\GOBS\\Common", 0, alloc, false, false);
    lists.item[l].data = list;
    lists.item[l].fileSize = uint32_t(swz.size());
    lists.item[l].dataState = Cat::cDataFilesRead;

    wi = WorldInitializer();
    wi.worldAlloc = alloc;
    Report rep;
    ASSERT_TRUE(wi.InitWorldData(world.get(), wd, false));
    // The place of each message in the report stands for the moment its step ran, so comparing
    // positions compares the order of the steps.
    const size_t waterAt = rep.Text().find("Loaded 4 patches");
    const size_t particlesAt = rep.Text().find("level particle emitters built");
    ASSERT_NE(waterAt, std::string::npos) << rep.Text();
    ASSERT_NE(particlesAt, std::string::npos) << rep.Text();
    EXPECT_EQ(waterAt < particlesAt, frontEnd) << rep.Text();
    EXPECT_LT(rep.Text().find("swz files would have been added"), waterAt);
    EXPECT_EQ(State(Cat::cWaterData, 0), Cat::cDataAddedToWorld);
    ASSERT_EQ(world->numFoamAnimSwzFrames, 1);
    // The world keeps the pointer to the listed file itself, and the water domain shares the
    // world's array of frames.
    EXPECT_EQ(world->foamAnimSwzFrames[0], files[0]);
    EXPECT_EQ(world->water->foamAnimSwzFrames, world->foamAnimSwzFrames);
  }
}

TEST_F(Initializer, LevelModelsInTheLevelTableTurboModelsInItemOrderAndA13thRefused) {
  const int level = Loaded(Cat::cKmiData, ModelImage(), "Kmi");
  ASSERT_EQ(State(Cat::cKmiData, level), Cat::cDataFilesRead);
  wi.AddCategoryDataToWorld(C(Cat::cKmiData), wd);
  EXPECT_EQ(world->numberKmis, 1);
  EXPECT_EQ(world->numberSkyKmis, 0);
  EXPECT_EQ(State(Cat::cKmiData, level), Cat::cDataAddedToWorld);

  // Fourteen turbo items, the third of which failed to load: twelve are
  // taken in item order, the fourteenth is refused and stays.
  Cat& turbo = C(Cat::cTurboMeterKmiData);
  // The pointers expected in the table, in item order and without the failed item: thirteen
  // candidates for twelve places.
  std::vector<HyGobs::Kmi*> records;
  for (int i = 0; i < 14; ++i) {
    const int k = Item(Cat::cTurboMeterKmiData, std::vector<uint8_t>(sizeof(HyGobs::Kmi), uint8_t(i)), "TurboMeter");
    // The states are set by hand, so the model bytes are never post-processed and need not form a
    // real model.
    turbo.item[k].dataState = i == 2 ? Cat::cDataNamesRead : Cat::cDataFilesRead;
    if (i != 2) records.push_back(static_cast<HyGobs::Kmi*>(turbo.item[k].data));
  }
  Report rep;
  wi.AddTurboMeterKmiData(wd, wi.worldAlloc);
  EXPECT_TRUE(rep.Has("!! warning: turbo-meter model \\GOBS\\Test.GOB:TurboMeter refused")) << rep.Text();
  ASSERT_EQ(world->numberTurboKmis, cMaxNumberTurboKmis);
  for (int k = 0; k < cMaxNumberTurboKmis; ++k) EXPECT_EQ(world->turboKmis[k], records[size_t(k)]) << k;
  EXPECT_EQ(turbo.item[2].dataState, Cat::cDataNamesRead);
  // Items 0 to 12 without item 2 make twelve, so item 12 takes the last place and item 13 finds
  // the table full.
  EXPECT_EQ(turbo.item[12].dataState, Cat::cDataAddedToWorld);
  EXPECT_EQ(turbo.item[13].dataState, Cat::cDataFilesRead);
}

TEST_F(Initializer, AnimatedObjectWithABadRegionFileLosesOnlyItsRegions) {
  CrgWriter::CrgDesc gate;
  // A gate has one region of each kind: a static cube, and a plane whose object type 4 makes it a
  // trigger.
  gate.regions.push_back(Region(kCollisionCube, 0, Box3(0, 0, 0, 2, 2, 2)));
  gate.regions.push_back(Region(kCollisionPlane, 4, Box3(0, 0, 0, 1, 4, 2)));
  std::vector<uint8_t> badIdent = Crg(gate);
  Put(badIdent, 0, int32_t(5));
  std::vector<uint8_t> overrun = Crg(gate);
  Put(overrun, 12, int32_t(9));  // nine records in a file of two

  // The two intact gates stand at the ends, with both damaged files and an object without a region
  // file between them, so the last gate also shows that reading goes on after a bad one.
  const int item = Loaded(Cat::cAnimObjData, AnimObjElement({{"GateA", "StartGate", Crg(gate)},
                                                              {"Broken", "none", badIdent},
                                                              {"Flag", "none", {}},
                                                              {"Overrun", "none", overrun},
                                                              {"GateB", "StartGate", Crg(gate)}}));
  ASSERT_EQ(State(Cat::cAnimObjData, item), Cat::cDataFilesRead);
  Report rep;
  wi.AddCategoryDataToWorld(C(Cat::cAnimObjData), wd);
  EXPECT_TRUE(rep.Has("Invalid crg file - ignored")) << rep.Text();
  EXPECT_TRUE(rep.Has("animated object Overrun")) << rep.Text();

  const AnimatedObjects& objs = *world->animObjs;
  ASSERT_EQ(objs.numAnimObjs, 5);
  // The same numbers serve for static and trigger regions, since each gate has one of both. The
  // other three objects still keep their model and animation.
  const int regions[5] = {1, 0, 0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(objs.animObj[i].animName);
    EXPECT_EQ(objs.animObj[i].nCrgs, regions[i]);
    EXPECT_EQ(objs.animObj[i].nTCrgs, regions[i]);
    EXPECT_NE(objs.animObj[i].kmi, nullptr);
    EXPECT_NE(objs.animObj[i].srt, nullptr);
  }
  EXPECT_STREQ(objs.animObj[4].animGroup, "StartGate");
  // The first gate took index 0 in both tables and the objects between took none, so the last gate
  // gets index 1. An object without regions has -1.
  EXPECT_EQ(objs.animObj[4].worldDCrgIndex, 1);
  EXPECT_EQ(objs.animObj[4].worldDTCrgIndex, 1);
  EXPECT_EQ(objs.animObj[1].worldDCrgIndex, -1);
  EXPECT_EQ(world->numberDynamicCollisionRegions, 2);
  ASSERT_EQ(world->numberDynamicTriggerRegions, 2);
  EXPECT_FALSE(world->dynamicTriggerRegions[1]->OneWay());
}

TEST_F(Initializer, ValidCraftTweaksTableIsRelocated) {
  const int i = Loaded(Cat::cCraftTweaksData, TweaksTable({"Generic1", "USA"}));
  ASSERT_EQ(State(Cat::cCraftTweaksData, i), Cat::cDataFilesRead);
  auto* base = static_cast<uint8_t*>(C(Cat::cCraftTweaksData).item[i].data);
  uint32_t table, rows, name1;
  // The built file has zeros in word 0 and in the table's word at byte 20. Post-processing is
  // expected to fill them with the addresses of the table and of its first row.
  std::memcpy(&table, base, 4);
  std::memcpy(&rows, base + 8 + 20, 4);
  // The name field of the second row. The file stored the offset 209 there; afterwards it has to
  // be an address that can be read directly.
  std::memcpy(&name1, base + 32 + 84, 4);
  EXPECT_EQ(table, Host::Mem::ToAddr(base + 8));
  EXPECT_EQ(rows, Host::Mem::ToAddr(base + 32));
  EXPECT_STREQ(Host::Mem::FromAddr<const char>(name1), "USA");
  EXPECT_TRUE(wi.AddItemToWorld(C(Cat::cCraftTweaksData), i, wd));
}

// Damaged files are refused, named, and left exactly as they were read.
TEST_F(Initializer, DamagedFilesAreRefusedByName) {
  std::vector<uint8_t> tableOutside = TweaksTable({"Generic1"});
  // With a single name the file is 128 bytes long, so the table would start far behind its end.
  Put(tableOutside, 4, uint32_t(4000));
  std::vector<uint8_t> rowsPastEnd = TweaksTable({"Generic1"});
  // Three rows would need 32 + 3 * 84 = 284 bytes, more than twice what the file has.
  Put(rowsPastEnd, 12, int32_t(3));
  std::vector<uint8_t> nameOutside = TweaksTable({"Generic1"});
  Put(nameOutside, 32, uint32_t(9000));
  std::vector<uint8_t> animDb(64, 0);
  Put(animDb, 4, int32_t(4000));  // the plain clips' section lies past the end
  std::vector<uint8_t> model = ModelImage();
  // Half of a valid model: the beginning is right, but the data it describes are cut off.
  model.resize(model.size() / 2);
  std::vector<uint8_t> crgLike(64, 0);
  std::vector<uint8_t> noObjects(64, 0);
  Put(noObjects, 0, uint32_t(5));  // five objects, none there

  struct Case {
    const char* what;
    Cat::CatTypeId type;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  const Case cases[] = {
      {"tweaks table outside the file", Cat::cCraftTweaksData, tableOutside, "damaged craft tweaks table"},
      {"tweaks rows past the end", Cat::cCraftTweaksData, rowsPastEnd, "damaged craft tweaks table"},
      {"tweaks name outside the file", Cat::cCraftTweaksData, nameOutside, "damaged craft tweaks table"},
      {"animation database", Cat::cAnimDbData, animDb, "<< err: "},
      {"truncated model", Cat::cTurboMeterKmiData, model, "damaged model"},
      {"terrain grid set", Cat::cTerrainCollisionData, crgLike, "damaged terrain file"},
      {"water file", Cat::cWaterData, crgLike, "damaged water file"},
      {"animated objects", Cat::cAnimObjData, noObjects, "damaged animated objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report rep;
    // Item is used here and not Loaded, because the return value of the post-processing is itself
    // under test.
    const int i = Item(c.type, c.bytes, "Bad");
    EXPECT_FALSE(wi.PostProcessItemLoad(C(c.type), i, alloc));
    EXPECT_TRUE(rep.Has(c.says)) << rep.Text();
    EXPECT_TRUE(rep.Has("\\GOBS\\Test.GOB:Bad")) << rep.Text();
    // Comparing the bytes shows that no offset was turned into an address before the damage was
    // noticed. Animated objects are left out of this comparison.
    if (c.type != Cat::cAnimObjData) {
      EXPECT_EQ(std::memcmp(C(c.type).item[i].data, c.bytes.data(), c.bytes.size()), 0);
    }
  }
  // A refused database is not cached as the world's.
  wi.CacheGlobalInitResources(world.get(), wd);
  EXPECT_EQ(wi.animDB, nullptr);
}

// Parameter arrays are checked inside their element when they are added: an
// array that is refused is not taken and stays read.
TEST_F(Initializer, ParameterArraysAreCheckedInsideTheirElement) {
  const size_t particleBytes = sizeof(HyGobs::ParticleEmitterParamsArray);
  std::vector<uint8_t> tooMany(particleBytes, 0);
  // The count is the last four bytes of the array, behind the record offsets.
  Put(tooMany, particleBytes - 4, int32_t(251));
  std::vector<uint8_t> pastElement(particleBytes, 0);
  Put(pastElement, particleBytes - 4, int32_t(1));
  // An offset equal to the element's size is the first one outside, which makes this the tightest
  // case of a record lying beyond the end.
  Put(pastElement, 0, uint32_t(particleBytes));  // record 0 starts where the element ends
  struct Case {
    const char* what;
    Cat::CatTypeId type;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  const Case cases[] = {
      {"empty level particles", Cat::cParticleData, std::vector<uint8_t>(particleBytes, 0), true},
      {"251 level particle records", Cat::cParticleData, tooMany, false},
      {"craft particle record past the element", Cat::cCraftParticleData, pastElement, false},
      {"empty sprites", Cat::cSpriteData, std::vector<uint8_t>(sizeof(HyGobs::AnimatedSpriteParamsArray), 0), true},
      {"short sprite array", Cat::cSpriteData, std::vector<uint8_t>(100, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report rep;
    const int i = Item(c.type, c.bytes);
    // Post-processing is skipped, so a refusal can only come from the adding step.
    C(c.type).item[i].dataState = Cat::cDataFilesRead;
    wi.AddCategoryDataToWorld(C(c.type), wd);
    EXPECT_EQ(State(c.type, i), c.taken ? Cat::cDataAddedToWorld : Cat::cDataFilesRead);
    if (!c.taken) {
      EXPECT_TRUE(rep.Has("damaged and left out")) << rep.Text();
    }
  }
}

// Scenes are built in the world allocator from their files; a damaged one is
// refused and its item stays read.
TEST(InitializerScenes, ScenesAreBuiltAndADamagedOneLeftOut) {
  ModelTest::Rig rig;
  WorldDataDefinition wd;
  ASSERT_TRUE(wd.InitStandardGobLoadSettings(rig.alloc, ""));
  AppSpecifiedData app{};
  wd.appData = &app;
  auto world = std::make_unique<HyWorld>();
  // Unlike the fixture's world, this one gets the render context and texture manager of the model
  // rig.
  world->InitWorld(rig.rc, nullptr, &rig.alloc, rig.txMan, nullptr);
  WorldInitializer wi;
  wi.worldAlloc = rig.alloc;
  wi.CacheGlobalInitResources(world.get(), wd);

  std::vector<uint8_t> scene;
  std::string error;
  ASSERT_TRUE(Ksi::Build({ModelImage(), ModelImage()}, 0, &scene, &error)) << error;
  std::vector<uint8_t> damaged = scene;
  Put(damaged, 0, uint32_t(0));  // the first model's size

  Cat& c = *wd.GetWDCbyType(Cat::cKsiData);
  // The intact scene becomes item 0 and the damaged one item 1; the checks below rely on that
  // order.
  for (const std::vector<uint8_t>* bytes : {&scene, &damaged}) {
    const int i = c.AddGobItem("Ksi", "\\GOBS\\Level", 0, rig.alloc, false, false);
    c.item[i].data = rig.Place(*bytes);
    c.item[i].fileSize = uint32_t(bytes->size());
    // Both have to pass here, the damaged one too: a scene is only checked when it is built during
    // adding.
    ASSERT_TRUE(wi.PostProcessItemLoad(c, i, rig.alloc));
    c.item[i].dataState = Cat::cDataFilesRead;
  }
  Report rep;
  wi.AddCategoryDataToWorld(c, wd);
  EXPECT_TRUE(rep.Has("a scene of")) << rep.Text();
  EXPECT_EQ(c.item[0].dataState, Cat::cDataAddedToWorld);
  EXPECT_EQ(c.item[1].dataState, Cat::cDataFilesRead);
  ASSERT_EQ(world->numberKsi, 1);
  const HyGobs::Ksi* rec = world->ksi[0];
  // After adding, the item's data and the world's entry are the same record, so there is no second
  // copy to keep in step.
  EXPECT_EQ(rec, c.item[0].data);
  EXPECT_EQ(rec->size, int32_t(scene.size()));
  EXPECT_EQ(rec->fileName.addr, 0u);
  ASSERT_NE(rec->ksi.get(), nullptr);
  // A root in the cull tree shows that the scene was really built and not just registered.
  EXPECT_NE(rec->ksi->cullTree.root, nullptr);
}

}  // namespace InitTest
