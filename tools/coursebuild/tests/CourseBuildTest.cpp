// The course builder: descriptions refused with their file and line, the
// ground the height field gives, the files as the game checks them, and the
// command run on the lake course.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/WaterFile.h"
#include "common/gob/Gob.h"
#include "coursebuild/CourseBuild.h"
#include "platform/host/png/Png.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using CourseBuild::CourseDesc;

// A square loop round a block of land, with one of each item.
const char kSmall[] =
    "name SMALL  # a test course\n"
    "bounds 0 0 256 256\n"
    "water 1 0 0 256 256 32\n"
    "bed 3\n"
    "bank 16\n"
    "width 20\n"
    "shore 4\n"
    "centre 64 64\n"
    "centre 192 64\n"
    "width 10\n"
    "centre 192 192\n"
    "centre 64 192\n"
    "wall 10 10 10 50 2\n"
    "buoy 128 64 1\n"
    "ramp 192 128 90 10 6 2\n"
    "gate start 100 64 0 40\n"
    "gate finish 90 64 0 40\n"
    "gate turbo 64 128 90 40\n"
    "prop post 128 128 1 5\n"
    "sky 1 2 3\n"
    "fog 10 20 30 0.5 0.01 100\n"
    "texture water sea\n";

CourseDesc ParseOk(const std::string& text) {
  CourseDesc d;
  std::string error;
  EXPECT_TRUE(CourseBuild::Parse(text, "small.course", &d, &error)) << error;
  return d;
}

TEST(CourseParse, ReadsEveryItem) {
  const CourseDesc d = ParseOk(kSmall);
  EXPECT_EQ(d.name, "SMALL");
  EXPECT_EQ(d.x1, 256.0f);
  EXPECT_EQ(d.waterZ, 1.0f);
  ASSERT_EQ(d.centre.size(), 4u);
  // width and shore apply to the points made after them.
  EXPECT_EQ(d.centre[1].width, 20.0f);
  EXPECT_EQ(d.centre[2].width, 10.0f);
  EXPECT_EQ(d.centre[3].shore, 4.0f);
  ASSERT_EQ(d.gates.size(), 3u);
  EXPECT_EQ(d.gates[0].kind, CourseBuild::kGateStart);
  EXPECT_EQ(d.gates[1].kind, CourseBuild::kGateFinish);
  EXPECT_EQ(d.gates[2].kind, CourseBuild::kGateTurbo);
  EXPECT_EQ(d.walls.size(), 1u);
  EXPECT_EQ(d.ramps.size(), 1u);
  EXPECT_EQ(d.buoys.size(), 1u);
  EXPECT_TRUE(d.props.size() == 1 && d.props[0].post);
  EXPECT_EQ(d.sky.b, 3);
  EXPECT_EQ(d.fog.g, 20);
  EXPECT_EQ(d.fogDistance, 100.0f);
  EXPECT_EQ(d.textures.at("water"), "sea");
}

TEST(CourseParse, RefusesBadDescriptionsNamingFileAndLine) {
  // Each case: a line put after line 2 of kSmall (so it is line 3), or the
  // whole text when it starts with '!'; the error expected.
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"lake 1 2", "small.course:3: unknown item \"lake\""},
      {"buoy 1 2", "small.course:3: buoy takes X Y RADIUS"},
      {"buoy 1 2 3 4", "small.course:3: buoy takes X Y RADIUS"},
      {"buoy 1 two 3", "small.course:3: buoy takes"},
      {"buoy 1 nan 1", "small.course:3: buoy takes"},
      {"buoy 10 10 0", "small.course:3: buoy radius is out of range"},
      {"buoy 300 10 1", "small.course:3: outside the bounds"},
      {"gate middle 10 10 0 5", "small.course:3: unknown gate \"middle\""},
      {"gate start 10 10 0 0", "small.course:3: gate width"},
      {"ramp 10 10 0 -1 4 2", "small.course:3: ramp size"},
      {"wall 5 5 5 5 2", "small.course:3: wall needs a length"},
      {"prop tree 10 10 1 1", "small.course:3: unknown prop"},
      {"sky 256 0 0", "small.course:3: sky takes R G B"},
      {"sky 1.5 0 0", "small.course:3: sky takes R G B"},
      {"fog 1 2 3 -1 0 0", "small.course:3: fog values"},
      {"texture road x", "small.course:3: unknown texture use"},
      {"texture water ../x", "small.course:3: texture takes"},
      {"width 0", "small.course:3: width is out of range"},
      {"name OTHER", "small.course:3: a second name"},
      {"bounds 0 0 10 10", "small.course:3: a second bounds"},
      {"!name A/B\n", "small.course:1: name takes"},
      {"!name A\nbounds 10 0 0 10\n", "small.course:2: bounds must be"},
      {"!name A\nbounds 0 0 5000 10\n", "small.course:2: bounds must be"},
      {"!name A\nbounds 0 0 10 10\nwater 0 0 0 10 10 1\n", "small.course:3: water needs"},
      {"!name A\nbounds 0 0 512 512\nwater 0 0 0 512 512 4\n", "small.course:3: water makes more than 4096"},
      {"!bounds 0 0 10 10\n", "small.course: no name"},
      {"!name A\n", "small.course: no bounds"},
      {"!name A\nbounds 0 0 10 10\n", "small.course: no water"},
      {"!name A\nbounds 0 0 10 10\nwater 0 0 0 10 10 5\ncentre 1 1\ncentre 2 2\n",
       "small.course: fewer than three centre points"},
  };
  const std::string small = kSmall;
  const size_t afterLine2 = small.find('\n', small.find('\n') + 1) + 1;
  for (const Case& c : cases) {
    const std::string text = c.text[0] == '!' ? c.text.substr(1) : small.substr(0, afterLine2) + c.text + "\n" +
                                                                       small.substr(afterLine2);
    CourseDesc d;
    std::string error;
    EXPECT_FALSE(CourseBuild::Parse(text, "small.course", &d, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
  }
}

TEST(CourseHeightField, ChannelFloorRisesOverTheBankToTheShore) {
  const CourseDesc d = ParseOk(kSmall);
  const CourseBuild::HeightField h = CourseBuild::MakeHeightField(d);
  // On the centreline and within its width: the floor, 3 m under the water.
  EXPECT_FLOAT_EQ(h.Height(128, 64), -2.0f);
  EXPECT_FLOAT_EQ(h.Height(128, 80), -2.0f);
  // The south side is 20 m wide, the north side 10 m: the same offset is
  // floor on one and bank on the other.
  EXPECT_FLOAT_EQ(h.Height(128, 64 + 16), -2.0f);
  EXPECT_GT(h.Height(128, 192 - 16), -2.0f);
  // Past width + bank: the shore, 4 m above the water (the island).
  EXPECT_FLOAT_EQ(h.Height(128, 128), 5.0f);
  // The bank rises without a step.
  float last = h.Height(128, 84);
  for (float y = 85; y <= 100; y += 1.0f) {
    const float z = h.Height(128, y);
    EXPECT_GE(z, last);
    EXPECT_LT(z - last, 1.0f);
    last = z;
  }
}

struct Built {
  std::vector<CourseBuild::Output> outputs;
  const std::vector<uint8_t>& Get(const std::string& ext) const {
    for (const auto& o : outputs)
      if (o.name.size() > 4 && o.name.substr(o.name.size() - 4) == ext) return o.bytes;
    static const std::vector<uint8_t> none;
    ADD_FAILURE() << "no " << ext;
    return none;
  }
};

Built BuildOk(const std::string& text) {
  Built b;
  std::string error;
  const CourseDesc d = ParseOk(text);
  EXPECT_TRUE(CourseBuild::Build(d, &b.outputs, &error)) << error;
  return b;
}

TEST(CourseBuild, FilesPassTheGamesChecksAndHoldTheCourse) {
  const Built b = BuildOk(kSmall);
  std::vector<std::string> names;
  for (const auto& o : b.outputs) names.push_back(o.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SMALL.KSI", "SMALL.COT", "SMALL.H2O", "SMALL.CRG", "SMALLSKY.KMI",
                                             "SMALLWALLS.KMI", "SMALLBUOYS.KMI", "SMALLRAMPS.KMI", "SMALLPROPS.KMI"}));
  char why[256] = {};
  for (size_t i = 4; i < b.outputs.size(); ++i)
    EXPECT_TRUE(KyrEngine::CheckKmiFileImage(b.outputs[i].bytes.data(), b.outputs[i].bytes.size(), why, sizeof why))
        << b.outputs[i].name << ": " << why;
  char diag[256] = {};
  const auto& water = b.Get(".H2O");
  EXPECT_TRUE(OndelEngine::WaterFile::Validate(water.data(), water.size(), "w", diag, sizeof diag)) << diag;

  // The terrain, read through the game's client: floor in the channel,
  // shore on the island, a cell everywhere in the bounds.
  const auto& cot = b.Get(".COT");
  ASSERT_TRUE(AACollisionGridSet::Validate(cot.data(), cot.size(), "t", diag, sizeof diag)) << diag;
  Host::Mem::Init();
  uint8_t* mem = Host::Mem::MainMemory() + 0x100000;
  std::memcpy(mem, cot.data(), cot.size());
  reinterpret_cast<AACollisionGridSet*>(mem)->Inflate();
  const AACollisionGridSet* sets[1] = {reinterpret_cast<AACollisionGridSet*>(mem)};
  AACollisionGridClient client;
  client.SetGridSets(sets, 1);
  struct Probe {
    float x, y, z;
  };
  for (const Probe& p : {Probe{128, 64, -2.0f}, Probe{128, 128, 5.0f}, Probe{10, 10, 5.0f}, Probe{254, 254, 5.0f}}) {
    float z = 0;
    KyrMath::Vector3 n;
    ASSERT_TRUE(client.GetHeightAtPos(KyrMath::Vector3(p.x, p.y, 50.0f), z, n)) << p.x << "," << p.y;
    EXPECT_NEAR(z, p.z, 0.3f) << p.x << "," << p.y;
  }

  // The regions: wall, buoy, post, ramp (solids) and the three gates.
  const auto& crg = b.Get(".CRG");
  std::vector<uint8_t> crgCopy = crg;
  uint8_t* rmem = Host::Mem::MainMemory() + 0x400000;
  std::memcpy(rmem, crg.data(), crg.size());
  KyrCore::StackHeap stack;
  stack.SetHeap(Host::Mem::MainMemory() + 0x600000, 1 << 16);
  KyrCore::ZStackAllocator heap(&stack);
  CollisionRegionList list;
  ASSERT_TRUE(CollisionRegionFile::Load(rmem, crg.size(), "r", &heap, list, diag, sizeof diag)) << diag;
  EXPECT_EQ(list.nSolids, 4);
  ASSERT_EQ(list.nTriggers, 3);
  const auto* recs = reinterpret_cast<const CollisionRegionFileHeader*>(crgCopy.data());
  EXPECT_EQ(recs->numRegions, 7);
  // Gates come last, in description order, with their object types.
  std::vector<int> kinds;
  size_t at = crgCopy.size();
  for (int k = 0; k < 3; ++k) {
    at -= sizeof(CollisionRegionParams);
    CollisionRegionParams rp;
    std::memcpy(&rp, crgCopy.data() + at, sizeof rp);
    kinds.insert(kinds.begin(), rp.ObjectType() << 8);
  }
  EXPECT_EQ(kinds, (std::vector<int>{0x200, 0x300, 0x100}));
}

TEST(CourseBuild, SameDescriptionSameBytes) {
  const Built a = BuildOk(kSmall), b = BuildOk(kSmall);
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  for (size_t i = 0; i < a.outputs.size(); ++i) EXPECT_TRUE(a.outputs[i].bytes == b.outputs[i].bytes) << i;
}

TEST(CourseBuild, PlanRefusesDamagedFiles) {
  const Built b = BuildOk(kSmall);
  std::vector<uint8_t> rgba, cut = b.Get(".COT");
  cut.resize(cut.size() / 2);
  int w = 0, h = 0;
  std::string error;
  EXPECT_FALSE(CourseBuild::DrawPlan(cut, b.Get(".CRG"), 1.0f, &rgba, &w, &h, &error));
  EXPECT_NE(error.find("terrain: damaged terrain file"), std::string::npos) << error;
  cut = b.Get(".CRG");
  cut[0] ^= 1;
  EXPECT_FALSE(CourseBuild::DrawPlan(b.Get(".COT"), cut, 1.0f, &rgba, &w, &h, &error));
  EXPECT_NE(error.find("regions: damaged region file"), std::string::npos) << error;
}

// The archives opened as the game opens them: every file where the loader
// looks for it, on a 64-byte boundary, the fog keys and the textures.
TEST(CourseBuild, ArchivesHoldTheFilesWhereTheLoaderLooks) {
  const Built b = BuildOk(kSmall);
  std::vector<CourseBuild::Output> archives;
  std::string error;
  ASSERT_TRUE(CourseBuild::Archives(ParseOk(kSmall), b.outputs, &archives, &error)) << error;
  ASSERT_EQ(archives.size(), 3u);
  EXPECT_EQ(archives[0].name, "SMALL.GOB");
  EXPECT_EQ(archives[1].name, "SMALLP.GOB");
  EXPECT_EQ(archives[2].name, "SMALLW.GOB");
  Host::Mem::Init();
  uint8_t* at = Host::Mem::MainMemory() + 0x800000;
  Gobs::Gob gobs[3];
  for (size_t i = 0; i < 3; ++i) {
    std::memcpy(at, archives[i].bytes.data(), archives[i].bytes.size());
    ASSERT_TRUE(gobs[i].Open(at, archives[i].bytes.size(), archives[i].name.c_str())) << archives[i].name;
    at += (archives[i].bytes.size() + 0xFFFF) & ~size_t{0xFFFF};
  }
  struct Where {
    int gob;
    const char* node;
    const char* ext;
  };
  for (const Where& w : {Where{0, "Ksi", ".KSI"}, Where{0, "TerrainCollision", ".COT"},
                         Where{0, "CollisionRegions", ".CRG"}, Where{2, "Water", ".H2O"}}) {
    SCOPED_TRACE(w.node);
    const Gobs::Node node = gobs[w.gob].Root()[w.node].AsNode();
    ASSERT_TRUE(node);
    ASSERT_EQ(node.NumberElements(), 1u);
    const Gobs::Element& e = node[0];
    const std::vector<uint8_t>& file = b.Get(w.ext);
    ASSERT_EQ(e.size, file.size());
    EXPECT_EQ(std::memcmp(e.data, file.data(), file.size()), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.data) % 64, 0u);
  }
  const Gobs::Node sky = gobs[0].Root()["SkyKmis"].AsNode()["Kmis"].AsNode();
  ASSERT_TRUE(sky);
  ASSERT_EQ(sky.NumberElements(), 1u);
  EXPECT_EQ(sky[0].size, b.outputs[4].bytes.size());
  const Gobs::Node kmi = gobs[0].Root()["Kmi"].AsNode();
  ASSERT_TRUE(kmi);
  ASSERT_EQ(kmi.NumberElements(), 4u);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(kmi[i].data, b.outputs[5 + i].bytes.data(), kmi[i].size), 0);
  const Gobs::Node fog = gobs[1].Root()["Config"].AsNode()["Fog"].AsNode();
  ASSERT_TRUE(fog);
  EXPECT_EQ(fog["fogRed"].Int(), 10);
  EXPECT_EQ(fog["fogBlue"].Int(), 30);
  EXPECT_EQ(fog["fogDensity"].Float(), 0.01f);
  EXPECT_EQ(fog["fogDistance"].Float(), 100.0f);
  const Gobs::Node ktis = gobs[1].Root()["Ktis"].AsNode();
  ASSERT_TRUE(ktis);
  ASSERT_EQ(ktis.NumberElements(), 1u);
  auto* kti = reinterpret_cast<KyrEngine::KtiHeader*>(ktis[0].data);
  ASSERT_TRUE(kti->Relocate(ktis[0].size));
  ASSERT_EQ(kti->nTextures, 1u);
  EXPECT_STREQ(kti->Texture(0)->name, "sea");
}

// The command on the lake course, as mkdisc will run it.
int RunCourseBuild(const std::string& args, const fs::path& dir) {
  const auto program = TestPaths::BinaryDir() / "tools/coursebuild/coursebuild";
  const std::string cmd = "cd '" + dir.string() + "' && '" + program.string() + "' " + args + " > out.txt 2>&1";
  const int raw = std::system(cmd.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<char> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CourseBuildCommand, LakeTwiceGivesTheSameFilesAndAPlanOfWaterAndShore) {
  const fs::path dir = TestPaths::ScratchDir("coursebuild_lake");
  const std::string lake = (TestPaths::SourceDir() / "assets/courses/lake.course").string();
  ASSERT_EQ(RunCourseBuild("'" + lake + "' --out a --plan a.png", dir), 0) << Bytes(dir / "out.txt").data();
  ASSERT_EQ(RunCourseBuild("'" + lake + "' --out b --plan b.png", dir), 0);
  for (const char* name : {"LAKE.KSI", "LAKE.COT", "LAKE.H2O", "LAKE.CRG", "LAKE.GOB", "LAKEP.GOB", "LAKEW.GOB",
                           "LAKESKY.KMI", "LAKEBUOYS.KMI", "LAKERAMPS.KMI"}) {
    EXPECT_FALSE(Bytes(dir / "a" / name).empty()) << name;
    EXPECT_TRUE(Bytes(dir / "a" / name) == Bytes(dir / "b" / name)) << name;
  }
  EXPECT_TRUE(Bytes(dir / "a.png") == Bytes(dir / "b.png"));

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(Host::Png::Read((dir / "a.png").string(), &rgba, &w, &h, &error)) << error;
  ASSERT_EQ(w, 256);
  ASSERT_EQ(h, 256);
  auto pixel = [&](float x, float y) {
    const uint8_t* p = &rgba[(size_t(h - 1 - int(y / 2)) * size_t(w) + size_t(x / 2)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto channel = pixel(260, 80), island = pixel(256, 200), start = pixel(199, 84);
  EXPECT_GT(channel[2], channel[0] + 50) << "the channel is water";
  EXPECT_GT(island[1], island[2]) << "the island is grass";
  EXPECT_EQ(start, (std::array<int, 3>{0, 200, 0})) << "the start gate";
}

TEST(CourseBuildCommand, BadInputAndUsage) {
  const fs::path dir = TestPaths::ScratchDir("coursebuild_bad");
  std::ofstream(dir / "bad.course") << "name X\nbounds 0 0 10\n";
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"bad.course --out o", 1, "coursebuild: bad.course:2: bounds takes X0 Y0 X1 Y1\n"},
      {"missing.course --out o", 1, "coursebuild: cannot read missing.course"},
      {"bad.course", 2, "coursebuild: a description and --out FOLDER are needed"},
      {"bad.course --out", 2, "coursebuild: --out needs a value"},
      {"bad.course --out o --fast", 2, "coursebuild: unknown option --fast"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCourseBuild(c.args, dir), c.status) << c.args;
    const std::vector<char> out = Bytes(dir / "out.txt");
    EXPECT_EQ(std::string(out.begin(), out.end()).rfind(c.message, 0), 0u) << c.args;
  }
  EXPECT_FALSE(fs::exists(dir / "o"));
  EXPECT_EQ(RunCourseBuild("--help", dir), 0);
}

}  // namespace
