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
#include <functional>
#include <sstream>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/WaterFile.h"
#include "common/gob/Gob.h"
#include "coursebuild/CourseBuild.h"
#include "game/world/HyGobs.h"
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
    "texture water sea\n"
    "texture shore grass\n"
    "texture objects wood\n"
    "startgate 110 64 0 40 2 5 2\n"
    "mode time\n"
    "gate turbo 192 100 90 20\n"
    "buoy 150 64 1\n"
    "mode all\n"
    "swell hard 100 5\n"
    "camera StartTaunt01\n"
    "key 0 120 70 5 100 64 1\n"
    "key 2 115 70 4 100 64 1\n"
    "camera StartTaunt01\n"
    "key 0 100 40 5 100 64 1\n"
    "key 1 100 45 5 100 64 1\n"
    "camera FlyThru 10\n"
    "key 0 64 64 20 192 64 0\n"
    "key 3 192 64 20 192 192 0\n"
    "key 6 192 192 20 64 192 0\n"
    "sprite 100 30 4 6 3 90 4 5 300 pf glow0 glow1\n"
    "particles Mist\n"
    "emitter sphere 20 0 0 0\n"
    "drag 0.36 0.42\n"
    "gravity 0 0 -0.01\n"
    "bounds 90 54 0 110 74 6\n"
    "position sphere 100 64 1 3\n"
    "velocity sphere 0 0 0.05 0.02\n"
    "group 20 0.5 0.5 5 1 2 60 150 230 240 255 - 5\n";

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
  ASSERT_EQ(d.gates.size(), 4u);
  EXPECT_EQ(d.gates[0].kind, CourseBuild::kGateStart);
  EXPECT_EQ(d.gates[1].kind, CourseBuild::kGateFinish);
  EXPECT_EQ(d.gates[2].kind, CourseBuild::kGateTurbo);
  EXPECT_EQ(d.walls.size(), 1u);
  EXPECT_EQ(d.ramps.size(), 1u);
  EXPECT_EQ(d.buoys.size(), 2u);
  EXPECT_TRUE(d.props.size() == 1 && d.props[0].post);
  EXPECT_EQ(d.sky.b, 3);
  EXPECT_EQ(d.fog.g, 20);
  EXPECT_EQ(d.fogDistance, 100.0f);
  EXPECT_EQ(d.textures.at("water"), "sea");
  EXPECT_EQ(d.level, "SmallLevel");
  // Items after "mode time" belong to the time race type only.
  ASSERT_EQ(d.gates.size(), 4u);
  EXPECT_EQ(d.gates[2].mode, CourseBuild::kAllModes);
  EXPECT_EQ(d.gates[3].mode, CourseBuild::kModeTime);
  EXPECT_EQ(d.buoys[1].mode, CourseBuild::kModeTime);
  ASSERT_EQ(d.startGates.size(), 1u);
  EXPECT_EQ(d.startGates[0].rise, 5.0f);
  EXPECT_EQ(d.swell[CourseBuild::kHard].amplitude, 100.0f);
  EXPECT_EQ(d.swell[CourseBuild::kHard].speed, 5);
  EXPECT_EQ(d.swell[CourseBuild::kEasy].amplitude, 0.0f);
  ASSERT_EQ(d.cameras.size(), 3u);
  EXPECT_EQ(d.cameras[1].shot, "StartTaunt01");
  EXPECT_EQ(d.cameras[2].rate, 10.0f);
  ASSERT_EQ(d.cameras[2].keys.size(), 3u);
  EXPECT_EQ(d.cameras[2].keys[2].x, 192.0f);
  ASSERT_EQ(d.sprites.size(), 1u);
  EXPECT_EQ(d.sprites[0].flags, 2 | 4 | 8);
  EXPECT_EQ(d.sprites[0].frames, (std::vector<std::string>{"glow0", "glow1"}));
  // Particle statements go to the particle reader; "bounds" after
  // "particles" is the emitter's.
  ASSERT_EQ(d.particles.size(), 1u);
  EXPECT_EQ(d.particles[0].name, "Mist");
  ASSERT_EQ(d.particles[0].emitters.size(), 1u);
  EXPECT_EQ(d.particles[0].emitters[0].upper[2], 6.0f);
  EXPECT_EQ(d.x1, 256.0f);
}

TEST(CourseParse, RefusesBadDescriptionsNamingFileAndLine) {
  // Each case: a line put after line 2 of kSmall (so it is line 3), or the
  // whole text when it starts with '!'; the error expected.
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"lake 1 2", "small.course:3: unknown item \"lake\""},
      {"surface", "small.course:3: surface takes one Z"},
      {"open 1", "small.course:3: open takes nothing"},
      {"skylayer 90 1 2 3 4 5 6", "small.course:3: skylayer takes FROM"},
      {"skylayer 0 1 2 3 4 5 256", "small.course:3: skylayer colours are 0..255"},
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
      {"prop statue 10 10 1 1", "small.course:3: unknown prop"},
      {"colour sky 1 2 3", "small.course:3: colour takes water|bed|"},
      {"colour water 1 2", "small.course:3: colour takes USE R G B"},
      {"colour bed 256 0 0", "small.course:3: colour takes USE R G B"},
      {"sky 256 0 0", "small.course:3: sky takes R G B"},
      {"sky 1.5 0 0", "small.course:3: sky takes R G B"},
      {"fog 1 2 3 -1 0 0", "small.course:3: fog values"},
      {"texture road x", "small.course:3: unknown texture use"},
      {"level A/B", "small.course:3: level takes"},
      {"mode race", "small.course:3: mode takes"},
      {"swell calm 1 1", "small.course:3: swell takes"},
      {"swell hard 10 8", "small.course:3: swell amplitude is"},
      {"swell hard 10", "small.course:3: swell takes"},
      {"startgate 10 10 0 0 1 1 1", "small.course:3: startgate size"},
      {"startgate 10 10 0 5 1 1", "small.course:3: startgate takes"},
      {"startgate 10 10 0 5 1 1 1", "small.course:26: a second startgate"},  // kSmall's own, now line 26
      {"key 0 1 1 1 2 2 2", "small.course:3: a key before any camera"},
      {"sprite 1 1 1 1 1 0 4 5 300 x t", "small.course:3: sprite flags are"},
      {"sprite 1 1 1 1 1 0 4 5 300 -", "small.course:3: sprite takes"},
      {"sprite 1 1 1 1 1 0 4 5 2 - t", "small.course:3: sprite size, rate or distances"},
      {"sprite 1 1 1 1 1 0 4 5 300 - a/b", "small.course:3: sprite texture names"},
      {"emitter line 1 0 0 0", "small.course:3: emitter before any \"particles\""},
      {"particles A\ngroup 1", "small.course:4: group before any \"emitter\""},
      {"particles A/B", "small.course: particles A/B: the name is"},
      {"camera Orbit", "small.course:3: camera takes SHOT"},
      {"camera FlyThru 0", "small.course:3: camera rate"},
      {"camera FlyThru\nkey 0 1 1 1 2 2", "small.course:4: key takes"},
      {"camera FlyThru\nkey 1 1 1 1 2 2 2", "small.course:4: keys start at 0 s"},
      {"camera FlyThru\nkey 0 1 1 1 2 2 2\nkey 0 1 1 1 2 2 2", "small.course:5: keys start at 0 s and rise"},
      {"camera FlyThru\nkey 0 1 1 1 2 2 2\nkey 121 1 1 1 2 2 2", "small.course:5: a camera lasts 120 s"},
      {"camera FlyThru\nkey 0 10 10 10 10 10 0", "small.course:4: a camera cannot look straight"},
      {"camera FlyThru\nkey 0 10 10 10 20 20 0", "small.course:3: a camera needs two keys"},
      {"canal 1 1 1 1 5", "small.course:3: canal needs a length"},
      {"canal 1 1 9 9", "small.course:3: canal takes"},
      {"canal 128 128 64.005 64 5", "small.course:3: a canal end 0.00"},  // a hair off the loop's first point
      {"door 9 9 0 5 2 3 1 9 20 5 2", "small.course:3: door size, time or trigger"},
      {"door 9 9 0 5 2 3 1 9 20 5", "small.course:3: door takes"},
      {"door 9 9 0 5 2 3 1 9 300 5 1", "small.course:3: outside the bounds"},
      {"mode time\ndoor 9 9 0 5 2 3 1 9 20 5 1", "small.course:4: a door belongs to every race type"},
      {"multiplier 9 9 1 0 2", "small.course:3: multiplier size or time"},
      {"mode trick\nmultiplier 9 9 1 1 2", "small.course:4: a multiplier belongs to every race type"},
      {"zone wet 1 1 9 9 3", "small.course:3: zone takes timed"},
      {"zone timed 9 9 1 1 3", "small.course:3: zone extent or time"},
      {"zone timed 1 1 9 9 0", "small.course:3: zone extent or time"},
      {"dock 9 9", "small.course:3: dock takes X Y SIZE"},
      {"victim 9 9 1", "small.course:3: victim size is out of range"},
      {"victim 9 9 4 0", "small.course:3: victim points are a whole number"},
      {"victim 9 9 4 2.5", "small.course:3: victim points are a whole number"},
      {"dock 9 9 4 100", "small.course:3: dock takes X Y SIZE"},
      {"dock 250 9 20", "small.course:3: outside the bounds"},
      {"mode combo\nvictim 9 9 4", "small.course:4: a victim belongs to every race type"},
      {"texture water ../x", "small.course:3: texture takes"},
      {"sound point 7 1 9 10 10 0", "small.course:3: a sound before sounds ROW"},
      {"reverb 9 0 0 0 1 0 0 1 1 0 0 1 0", "small.course:3: a reverb zone before sounds ROW"},
      {"sounds 8", "small.course:3: sounds takes the level's ROW"},
      {"sounds 6\nsounds 6", "small.course:4: a second sounds"},
      {"sounds 6\nsound cone 7 1 9 10 10 0", "small.course:4: sound takes"},
      {"sounds 6\nsound line 7 1 9 10 10 0", "small.course:4: sound takes"},
      {"sounds 6\nsound point 7 1 9 300 10 0", "small.course:4: outside the bounds"},
      {"sounds 6\nreverb -1 0 0 0 1 0 0 1 1 0 0 1 0", "small.course:4: reverb takes"},
      {"sounds 6\nsound point 4 1 9 10 10 0", "small.course: environment sounds: sound 1: index 4 names no sound"},
      {"sounds 6\nsound point 7 9 1 10 10 0", "small.course: environment sounds: sound 1: the distances"},
      {"sounds 6\nreverb 9 0 0 0 1 1 1 2 2 2 0 0 1", "small.course: environment sounds: reverb zone 1: its first"},
      {"width 0", "small.course:3: width is out of range"},
      {"name OTHER", "small.course:3: a second name"},
      {"bounds 0 0 10 10", "small.course:3: a second bounds"},
      {"!name A/B\n", "small.course:1: name takes"},
      {"!name A\nbounds 0 0 99 99\nstartgate 9 9 0 5 1 1 1\nmode trick\nstartgate 9 9 0 5 1 1 1\n"
       "mode all\nstartgate 9 9 0 5 1 1 1\n",
       "small.course:7: a second startgate"},
      {"!name A\nbounds 10 0 0 10\n", "small.course:2: bounds must be"},
      {"!name A\nbounds 0 0 5000 10\n", "small.course:2: bounds must be"},
      {"!name A\nbounds 0 0 10 10\nwater 0 0 0 10 10 1\n", "small.course:3: water needs"},
      {"!name A\nbounds 0 0 512 512\nwater 0 0 0 512 512 4\n", "small.course:3: water makes more than 4096"},
      {"!bounds 0 0 10 10\n", "small.course: no name"},
      {"!name A\n", "small.course: no bounds"},
      {"!name A\nbounds 0 0 10 10\n", "small.course: no water"},
      {"!name A\nbounds 0 0 10 10\nwater 0 0 0 10 10 5\ncentre 1 1\ncentre 2 2\n",
       "small.course: fewer than three centre points"},
      // A front-end level has no race types and none of the race's shots,
      // wherever "frontend" stands.
      {"frontend x", "small.course:3: frontend takes nothing"},
      {"frontend\nfrontend", "small.course:4: a second frontend"},
      {"frontend", "small.course:27: a front-end level has no race types"},  // kSmall's "mode time"
      {"!name A\nbounds 0 0 99 99\nwater 0 0 0 99 99 10\ncentre 9 9\ncentre 50 9\ncentre 50 50\n"
       "camera MasterShot\nkey 0 1 1 1 2 2 2\nkey 1 1 1 1 2 2 2\ncamera FlyThru\nkey 0 1 1 1 2 2 2\n"
       "key 1 1 1 1 2 2 2\nfrontend\n",
       "small.course:10: a front-end level's shots are"},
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
  // The output of that whole name.
  const std::vector<uint8_t>& Named(const std::string& name) const {
    for (const auto& o : outputs)
      if (o.name == name) return o.bytes;
    static const std::vector<uint8_t> none;
    ADD_FAILURE() << "no " << name;
    return none;
  }
};

// A built region file loaded as the game loads it, from main memory, its
// regions taken from a stack heap of its own.
struct LoadedRegions {
  KyrCore::StackHeap stack;
  KyrCore::ZStackAllocator heap{&stack};
  CollisionRegionList list;
  char diag[256] = {};
  bool Load(const std::vector<uint8_t>& crg) {
    uint8_t* at = Host::Mem::MainMemory() + 0x400000;
    std::memcpy(at, crg.data(), crg.size());
    stack.SetHeap(Host::Mem::MainMemory() + 0x600000, 1 << 16);
    return CollisionRegionFile::Load(at, crg.size(), "r", &heap, list, diag, sizeof diag);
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
  EXPECT_EQ(names, (std::vector<std::string>{
                       "SMALL.KSI", "SMALL.COT", "SMALLE.H2O", "SMALLM.H2O", "SMALLD.H2O", "SMALL.CRG", "SMALLSKY.KMI",
                       "SMALLWALLS.KMI", "SMALLBUOYS.KMI", "SMALLRAMPS.KMI", "SMALLPROPS.KMI",
                       "SMALL_StartTaunt01_0.INL", "SMALL_StartTaunt01_1.INL", "SMALL_FlyThru_0.INL",
                       "SMALL_Mist.PART", "SMALL.SPR", "SMALL.AOS",
                       "SMALLC.AOS", "SMALLT.AOS", "SMALLR.KSI", "SMALLR.CRG", "SMALLR.AOS"}));
  char why[256] = {};
  char diag[256] = {};
  for (const auto& o : b.outputs) {
    const std::string ext = o.name.substr(o.name.size() - 4);
    if (ext == ".KMI") {
      EXPECT_TRUE(KyrEngine::CheckKmiFileImage(o.bytes.data(), o.bytes.size(), why, sizeof why)) << o.name << ": " << why;
    } else if (ext == ".H2O") {
      EXPECT_TRUE(OndelEngine::WaterFile::Validate(o.bytes.data(), o.bytes.size(), "w", diag, sizeof diag)) << diag;
    } else if (ext == ".INL") {
      EXPECT_TRUE(KyrEngine::SRT_LinearAnimation::Validate(o.bytes.data(), uint32_t(o.bytes.size()))) << o.name;
    }
  }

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
  LoadedRegions loaded;
  ASSERT_TRUE(loaded.Load(crg)) << loaded.diag;
  const CollisionRegionList& list = loaded.list;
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
  // The ramp (the fourth record: wall, buoy, post, ramp) is a mesh with a
  // slick slope: a hull running up it touches it in most frames, and any
  // friction there would take its share of the sliding speed at every touch.
  CollisionRegionParams ramp;
  std::memcpy(&ramp, crgCopy.data() + sizeof(CollisionRegionFileHeader) + 3 * sizeof ramp, sizeof ramp);
  EXPECT_EQ(ramp.ShapeCode(), kCollisionMesh);
  EXPECT_EQ(ramp.friction, 0.0f);
}

// Gates carry their amounts (a turbo gate's in its misc). Docks and victims
// become the rescue mode's triggers after the gates, in
// description order (a victim's points in its misc), a dock's four posts
// among the solids and in the props' model; the victims are no buoys.
TEST(CourseBuild, DocksAndVictimsBecomeRescueTriggers) {
  const std::string small = kSmall;
  const size_t at = small.find("prop post");
  const std::string text =
      small.substr(0, at) + "dock 128 192 10\nvictim 64 100 4 250\nvictim 100 64 6\n" + small.substr(at);
  const Built b = BuildOk(text);
  const Built plain = BuildOk(kSmall);
  auto size = [](const Built& built, const std::string& name) {
    for (const auto& o : built.outputs)
      if (o.name == name) return o.bytes.size();
    return size_t{0};
  };
  EXPECT_GT(size(b, "SMALLPROPS.KMI"), size(plain, "SMALLPROPS.KMI"));
  EXPECT_EQ(size(b, "SMALLBUOYS.KMI"), size(plain, "SMALLBUOYS.KMI")) << "the victims are no buoys";

  const auto& crg = b.Get(".CRG");
  std::vector<uint8_t> copy = crg;
  LoadedRegions loaded;
  ASSERT_TRUE(loaded.Load(crg)) << loaded.diag;
  const CollisionRegionList& list = loaded.list;
  EXPECT_EQ(list.nSolids, 4 + 4);
  ASSERT_EQ(list.nTriggers, 3 + 3);
  // The gates come first; only the turbo gate carries an amount, the one
  // the race halves into the meter.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(list.triggers[i]->Misc(), list.triggers[i]->GetObjectType() == (CourseBuild::kGateTurbo >> 8) ? 4.0f : 0.0f) << i;
  std::vector<int> kinds;
  std::vector<float> misc;
  std::vector<KyrMath::Vector3> corners;
  size_t end = copy.size();
  for (int k = 0; k < 3; ++k) {
    end -= sizeof(CollisionRegionParams);
    CollisionRegionParams rp;
    std::memcpy(&rp, copy.data() + end, sizeof rp);
    kinds.insert(kinds.begin(), rp.ObjectType() << 8);
    misc.insert(misc.begin(), rp.misc);
    corners.insert(corners.begin(), KyrMath::Vector3(rp.tm.m[3][0], rp.tm.m[3][1], rp.tm.m[0][0]));
  }
  EXPECT_EQ(kinds, (std::vector<int>{0x500, 0x600, 0x600}));
  EXPECT_EQ(misc, (std::vector<float>{0.0f, 250.0f, 0.0f}));
  // Each a square of its size round its place: corner and side.
  EXPECT_FLOAT_EQ(corners[0].x, 123.0f);
  EXPECT_FLOAT_EQ(corners[0].y, 187.0f);
  EXPECT_FLOAT_EQ(corners[0].z, 10.0f);
  EXPECT_FLOAT_EQ(corners[2].x, 97.0f);
  EXPECT_FLOAT_EQ(corners[2].z, 6.0f);
}

TEST(CourseBuild, SameDescriptionSameBytes) {
  const Built a = BuildOk(kSmall), b = BuildOk(kSmall);
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  for (size_t i = 0; i < a.outputs.size(); ++i) EXPECT_TRUE(a.outputs[i].bytes == b.outputs[i].bytes) << i;
}

// The look's colours change the pictures and models only: the ground, the
// water's shape and the regions stay as they were. A dead tree is a post
// with limbs: the same region, a larger model.
TEST(CourseBuild, ColoursAndTreesChangeTheLookNotTheCourse) {
  auto named = [](const Built& b, const std::string& name) { return b.Named(name); };
  const Built plain = BuildOk(kSmall);
  const Built coloured = BuildOk(std::string(kSmall) + "colour water 60 80 50\ncolour shore 80 90 50\n");
  for (const char* same : {"SMALL.COT", "SMALL.CRG", "SMALLE.H2O", "SMALLPROPS.KMI"})
    EXPECT_TRUE(named(plain, same) == named(coloured, same)) << same;
  EXPECT_FALSE(plain.Get(".KSI") == coloured.Get(".KSI")) << "the terrain keeps its colours";

  std::string withTree = kSmall;
  withTree.replace(withTree.find("prop post"), 9, "prop tree");
  const CourseDesc d = ParseOk(withTree);
  ASSERT_EQ(d.props.size(), 1u);
  EXPECT_TRUE(d.props[0].post && d.props[0].tree);
  const Built tree = BuildOk(withTree);
  EXPECT_TRUE(named(plain, "SMALL.CRG") == named(tree, "SMALL.CRG"));
  EXPECT_GT(named(tree, "SMALLPROPS.KMI").size(), named(plain, "SMALLPROPS.KMI").size());

}

// Palms and rainforest trees are posts under leaves: the region of the
// post, a larger model of their own, coloured by the leaf colour, which
// leaves a course without leaves as it was.
TEST(CourseBuild, LivingTreesAreSolidTrunksUnderLeaves) {
  auto props = [](const Built& b) { return b.Named("SMALLPROPS.KMI"); };
  const Built plain = BuildOk(kSmall);
  EXPECT_TRUE(props(plain) == props(BuildOk(std::string(kSmall) + "colour leaf 20 90 30\n")));
  std::vector<std::vector<uint8_t>> models;
  for (const auto& [kind, crown] : {std::pair("palm", CourseBuild::kCrownPalm), std::pair("canopy", CourseBuild::kCrownCanopy)}) {
    SCOPED_TRACE(kind);
    std::string text = kSmall;
    text.replace(text.find("prop post"), 9, std::string("prop ") + kind);
    const CourseDesc d = ParseOk(text);
    ASSERT_EQ(d.props.size(), 1u);
    EXPECT_TRUE(d.props[0].post && !d.props[0].tree);
    EXPECT_EQ(d.props[0].crown, crown);
    const Built b = BuildOk(text);
    EXPECT_TRUE(plain.Get(".CRG") == b.Get(".CRG")) << "the leaves are not solid";
    EXPECT_GT(props(b).size(), props(plain).size());
    EXPECT_FALSE(props(b) == props(BuildOk(text + "colour leaf 20 90 30\n"))) << "the leaves keep their colour";
    models.push_back(props(b));
  }
  EXPECT_FALSE(models[0] == models[1]);
}

// A hill raises the ground round it and leaves the rest alone; a crater
// sinks its top; the peak colour tints only the high ground.
TEST(CourseBuild, HillsRiseFromTheGroundAndTheirPeaksTakeTheirColour) {
  const CourseDesc plain = ParseOk(kSmall);
  const CourseDesc hilly = ParseOk(std::string(kSmall) + "hill 128 128 40 50\nhill 30 230 20 35 6\n");
  ASSERT_EQ(hilly.hills.size(), 2u);
  const CourseBuild::HeightField a = CourseBuild::MakeHeightField(plain), b = CourseBuild::MakeHeightField(hilly);
  EXPECT_NEAR(b.Height(128, 128), 1.0f + 50.0f, 0.01f) << "the top, above the water at 1";
  EXPECT_GT(b.Height(128, 110), a.Height(128, 110)) << "its flank";
  EXPECT_FLOAT_EQ(b.Height(64, 64), a.Height(64, 64)) << "the channel, out of its reach";
  EXPECT_FLOAT_EQ(b.Height(200, 230), a.Height(200, 230));
  EXPECT_LT(b.Height(30, 230), b.Height(30, 236)) << "the crater's floor under its rim";
  EXPECT_GT(b.Height(30, 230), 1.0f + 35.0f - 6.0f / 3.0f - 0.01f);

  const std::string text = std::string(kSmall) + "hill 128 128 40 50\n";
  const Built high = BuildOk(text), grey = BuildOk(text + "colour peak 90 90 90\n");
  EXPECT_FALSE(high.Get(".KSI") == grey.Get(".KSI")) << "the peak keeps the hill's colour";
  EXPECT_TRUE(BuildOk(kSmall).Get(".KSI") == BuildOk(std::string(kSmall) + "colour peak 90 90 90\n").Get(".KSI"))
      << "no ground 30 m up, nothing to tint";
  std::string error;
  CourseDesc d;
  for (const char* bad : {"hill 128 128 0 5", "hill 128 128 10 -1", "hill 128 128 10 5 10", "hill 128 128 10"}) {
    EXPECT_FALSE(CourseBuild::Parse(std::string(kSmall) + bad + "\n", "small.course", &d, &error)) << bad;
    EXPECT_NE(error.find("hill"), std::string::npos) << error;
  }
}

// An ice floe floats: the same model wherever the ground under it lies,
// a solid region of its own, in the ice colour; taller than 10 m it is
// refused.
TEST(CourseBuild, IceFloesFloatOnTheWater) {
  auto named = [](const Built& b, const std::string& name) { return b.Named(name); };
  std::string withFloe = kSmall;
  withFloe.replace(withFloe.find("prop post 128 128 1 5"), 21, "prop floe 128 128 6 1");
  const CourseDesc d = ParseOk(withFloe);
  ASSERT_EQ(d.props.size(), 1u);
  EXPECT_TRUE(d.props[0].floe);
  const Built post = BuildOk(kSmall), floe = BuildOk(withFloe);
  EXPECT_FALSE(named(post, "SMALL.CRG") == named(floe, "SMALL.CRG"));
  // The land under (128, 128) lies 4 m up; in the channel at (128, 70) the
  // floor lies 3 m down: the floe's model is the same, only moved.
  std::string moved = withFloe;
  moved.replace(moved.find("prop floe 128 128"), 17, "prop floe 128 70 ");
  const auto a = named(floe, "SMALLPROPS.KMI"), b = named(BuildOk(moved), "SMALLPROPS.KMI");
  EXPECT_EQ(a.size(), b.size());
  EXPECT_FALSE(named(floe, "SMALLPROPS.KMI") == named(BuildOk(withFloe + "colour ice 90 120 160\n"), "SMALLPROPS.KMI"));
  CourseDesc refused;
  std::string error;
  std::string tall = kSmall;
  tall.replace(tall.find("prop post 128 128 1 5"), 21, "prop floe 128 128 6 12");
  EXPECT_FALSE(CourseBuild::Parse(tall, "t.course", &refused, &error));
  EXPECT_NE(error.find("t.course:"), std::string::npos) << error;
}

// A city's blocks: a building as tall as the builder allows keeps its
// detail texture's coordinates in range and builds.
TEST(CourseBuild, TallBuildingsBuild) {
  std::string tall = kSmall;
  tall.replace(tall.find("prop post 128 128 1 5"), 21, "prop box 128 128 24 200");
  const Built b = BuildOk(tall);
  bool props = false;
  for (const auto& o : b.outputs) props = props || (o.name == "SMALLPROPS.KMI" && !o.bytes.empty());
  EXPECT_TRUE(props);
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

// The archives opened as the game opens them, in console memory: every file
// where the loader looks for it, on a 64-byte boundary, the fog keys and the
// textures, the stored records read back through the world's own records.
struct OpenedArchives {
  std::vector<CourseBuild::Output> files, archives;
  std::vector<Gobs::Gob> gobs;
  explicit OpenedArchives(const std::string& text) {
    std::string error;
    const CourseDesc d = ParseOk(text);
    EXPECT_TRUE(CourseBuild::Build(d, &files, &error)) << error;
    EXPECT_TRUE(CourseBuild::Archives(d, files, &archives, &error)) << error;
    Host::Mem::Init();
    uint8_t* at = Host::Mem::MainMemory() + 0x800000;
    gobs.resize(archives.size());
    for (size_t i = 0; i < archives.size(); ++i) {
      std::memcpy(at, archives[i].bytes.data(), archives[i].bytes.size());
      EXPECT_TRUE(gobs[i].Open(at, archives[i].bytes.size(), archives[i].name.c_str())) << archives[i].name;
      at += (archives[i].bytes.size() + 0xFFFF) & ~size_t{0xFFFF};
    }
  }
  Gobs::Node Root(const std::string& name) {
    for (size_t i = 0; i < archives.size(); ++i)
      if (archives[i].name == name) return gobs[i].Root();
    ADD_FAILURE() << "no archive " << name;
    return {};
  }
  const std::vector<uint8_t>& File(const std::string& name) const {
    for (const auto& o : files)
      if (o.name == name) return o.bytes;
    static const std::vector<uint8_t> none;
    ADD_FAILURE() << "no " << name;
    return none;
  }
};

// The names of a texture file element's textures, relocated as the loader
// does; empty names for a damaged file.
std::vector<std::string> TextureNames(const Gobs::Element& e) {
  auto* kti = reinterpret_cast<KyrEngine::KtiHeader*>(e.data);
  if (!kti || !kti->Relocate(e.size)) return {"damaged"};
  std::vector<std::string> names;
  for (uint32_t i = 0; i < kti->nTextures; ++i) names.push_back(kti->Texture(i)->name);
  return names;
}

TEST(CourseBuild, ArchivesHoldTheFilesWhereTheLoaderLooks) {
  OpenedArchives o(kSmall);
  std::vector<std::string> names;
  for (const auto& a : o.archives) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SMALL.GOB", "SMALLP.GOB", "SMALLC.GOB", "SMALLT.GOB", "SMALLR.GOB",
                                             "SMALLE.GOB", "SMALLM.GOB", "SMALLD.GOB"}));
  struct Where {
    const char* gob;
    const char* node;
    const char* file;
  };
  for (const Where& w : {Where{"SMALL.GOB", "Ksi", "SMALL.KSI"}, Where{"SMALL.GOB", "TerrainCollision", "SMALL.COT"},
                         Where{"SMALL.GOB", "CollisionRegions", "SMALL.CRG"},
                         Where{"SMALL.GOB", "AnimatedObjects", "SMALL.AOS"},
                         Where{"SMALLR.GOB", "Ksi", "SMALLR.KSI"}, Where{"SMALLR.GOB", "CollisionRegions", "SMALLR.CRG"},
                         Where{"SMALLC.GOB", "AnimatedObjects", "SMALLC.AOS"},
                         Where{"SMALLE.GOB", "Water", "SMALLE.H2O"}, Where{"SMALLM.GOB", "Water", "SMALLM.H2O"},
                         Where{"SMALLD.GOB", "Water", "SMALLD.H2O"}}) {
    SCOPED_TRACE(std::string(w.gob) + " " + w.node);
    const Gobs::Node node = o.Root(w.gob)[w.node].AsNode();
    ASSERT_TRUE(node);
    ASSERT_EQ(node.NumberElements(), 1u);
    const Gobs::Element& e = node[0];
    const std::vector<uint8_t>& file = o.File(w.file);
    ASSERT_EQ(e.size, file.size());
    EXPECT_EQ(std::memcmp(e.data, file.data(), file.size()), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.data) % 64, 0u);
  }
  // A race type without items of its own has neither scene nor regions.
  EXPECT_FALSE(o.Root("SMALLC.GOB")["Ksi"].IsValid());
  EXPECT_FALSE(o.Root("SMALLT.GOB")["CollisionRegions"].IsValid());
  const Gobs::Node sky = o.Root("SMALL.GOB")["SkyKmis"].AsNode()["Kmis"].AsNode();
  ASSERT_TRUE(sky);
  ASSERT_EQ(sky.NumberElements(), 1u);
  EXPECT_EQ(sky[0].size, o.File("SMALLSKY.KMI").size());
  const Gobs::Node kmi = o.Root("SMALL.GOB")["Kmi"].AsNode();
  ASSERT_TRUE(kmi);
  ASSERT_EQ(kmi.NumberElements(), 4u);
  const char* const kModels[4] = {"SMALLWALLS.KMI", "SMALLBUOYS.KMI", "SMALLRAMPS.KMI", "SMALLPROPS.KMI"};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(kmi[i].data, o.File(kModels[i]).data(), kmi[i].size), 0);
  const Gobs::Node fog = o.Root("SMALLP.GOB")["Config"].AsNode()["Fog"].AsNode();
  ASSERT_TRUE(fog);
  EXPECT_EQ(fog["fogRed"].Int(), 10);
  EXPECT_EQ(fog["fogBlue"].Int(), 30);
  EXPECT_EQ(fog["fogDensity"].Float(), 0.01f);
  EXPECT_EQ(fog["fogDistance"].Float(), 100.0f);
  // Textures: the scenery's in the level's textures, the objects' in each
  // race type's, the water's in each difficulty's.
  struct Ktis {
    const char* gob;
    std::vector<std::string> names;
  };
  for (const Ktis& k : {Ktis{"SMALLP.GOB", {"glow0", "glow1", "grass"}}, Ktis{"SMALLC.GOB", {"wood"}}, Ktis{"SMALLT.GOB", {"wood"}},
                        Ktis{"SMALLR.GOB", {"wood"}}, Ktis{"SMALLE.GOB", {"sea"}}, Ktis{"SMALLD.GOB", {"sea"}}}) {
    const Gobs::Node ktis = o.Root(k.gob)["Ktis"].AsNode();
    ASSERT_TRUE(ktis) << k.gob;
    ASSERT_EQ(ktis.NumberElements(), 1u) << k.gob;
    EXPECT_EQ(TextureNames(ktis[0]), k.names) << k.gob;
  }
}

// Without texture names the race types and difficulties still carry a
// texture file, of no textures, that the texture list reader takes.
TEST(CourseBuild, ArchivesWithoutTexturesHoldAnEmptyTextureFile) {
  std::string text = kSmall;
  for (const char* use : {"texture water sea\n", "texture shore grass\n", "texture objects wood\n"})
    text.erase(text.find(use), std::strlen(use));
  OpenedArchives o(text);
  // The level's file holds the sprite frames alone.
  const Gobs::Node level = o.Root("SMALLP.GOB")["Ktis"].AsNode();
  ASSERT_EQ(level.NumberElements(), 1u);
  EXPECT_EQ(TextureNames(level[0]), (std::vector<std::string>{"glow0", "glow1"}));
  for (const char* gob : {"SMALLC.GOB", "SMALLM.GOB"}) {
    const Gobs::Node ktis = o.Root(gob)["Ktis"].AsNode();
    ASSERT_EQ(ktis.NumberElements(), 1u) << gob;
    EXPECT_TRUE(TextureNames(ktis[0]).empty()) << gob;
  }
}

// The texture names a model element refers to, relocated as the loader
// does; "damaged" for a refused model.
std::vector<std::string> ModelTextures(const Gobs::Element& e) {
  auto* m = reinterpret_cast<KyrEngine::ZModel*>(e.data);
  if (!m || !m->Relocate(e.size)) return {"damaged"};
  std::vector<std::string> names;
  for (unsigned i = 0; i < m->nTextureRefs; ++i) names.push_back(m->TextureRef(i)->name);
  return names;
}

// The models name the course's textures (the sky its picture, the ground
// the shore's, the items the objects'), whose archives the loader reads
// first; a course without texture names draws them untextured.
TEST(CourseBuild, ModelsNameTheCourseTexturesOrNone) {
  for (const bool textured : {true, false}) {
    SCOPED_TRACE(textured ? "textured" : "untextured");
    std::string text = kSmall;
    if (textured) {
      text.insert(text.find("texture objects wood\n"), "texture sky air\n");
    } else {
      for (const char* use : {"texture water sea\n", "texture shore grass\n", "texture objects wood\n"})
        text.erase(text.find(use), std::strlen(use));
    }
    OpenedArchives o(text);
    using Names = std::vector<std::string>;
    const Gobs::Node sky = o.Root("SMALL.GOB")["SkyKmis"].AsNode()["Kmis"].AsNode();
    ASSERT_TRUE(sky);
    EXPECT_EQ(ModelTextures(sky[0]), textured ? Names{"air"} : Names{});
    const Gobs::Node ksi = o.Root("SMALL.GOB")["Ksi"].AsNode();
    ASSERT_TRUE(ksi);
    EXPECT_EQ(ModelTextures(ksi[0]), textured ? Names{"grass"} : Names{}) << "the scene's first terrain tile";
    const Gobs::Node kmi = o.Root("SMALL.GOB")["Kmi"].AsNode();
    ASSERT_TRUE(kmi);
    for (unsigned i = 0; i < kmi.NumberElements(); ++i)
      EXPECT_EQ(ModelTextures(kmi[i]), textured ? Names{"wood"} : Names{}) << "item model " << i;
    if (textured) {
      const Gobs::Node ktis = o.Root("SMALLP.GOB")["Ktis"].AsNode();
      ASSERT_TRUE(ktis);
      EXPECT_EQ(TextureNames(ktis[0]), (Names{"glow0", "glow1", "grass", "air"}));
    }
  }
}

// The first patch of a relocated water file (the tree's leftmost leaf).
const OndelEngine::WaterSurfacePatch* FirstPatch(const Gobs::Element& e) {
  auto* w = reinterpret_cast<OndelEngine::WaterFile*>(e.data);
  char diag[256] = {};
  if (!OndelEngine::WaterFile::Validate(w, e.size, "water", diag, sizeof diag)) return nullptr;
  w->Inflate();
  const OndelEngine::WaterTreeNode* n = w->waterTree.get();
  while (n->left.get()) n = n->left.get();
  return n->nPatches > 0 ? n->patches.get()[0].get() : nullptr;
}

// A course that steps down: an open centreline whose water slopes down a
// chute from one level to the next; the ground, the water patches and the
// items follow each level, no channel closes the line, and each sky layer
// is a further sky model after the sky.
TEST(CourseBuild, SteppedCourseSlopesItsWaterAndCarriesItsSkyLayers) {
  const std::string text =
      "name STEPS\n"
      "bounds 0 0 512 320\n"
      "water 0 0 0 512 320 32\n"
      "bed 3\n"
      "bank 10\n"
      "open\n"
      "width 20\n"
      "shore 6\n"
      "centre 32 64\n"
      "centre 160 64\n"
      "surface -30\n"
      "centre 352 64\n"
      "centre 480 256\n"
      "buoy 440 196 1\n"
      "gate turbo 64 64 0 40\n"
      "skylayer -14 10 20 30 40 50 60\n"
      "skylayer 30 1 2 3 4 5 6\n";
  const CourseDesc d = ParseOk(text);
  EXPECT_TRUE(d.open);
  ASSERT_EQ(d.skyLayers.size(), 2u);
  EXPECT_EQ(d.skyLayers[1].from, 30.0f);
  // The water's level: the first reach's, half way down the chute, the
  // lower reach's, and past the last point still the lower reach's.
  for (const auto& [x, y, z] : {std::array<float, 3>{64, 64, 0}, std::array<float, 3>{256, 64, -15},
                                std::array<float, 3>{440, 196, -30}, std::array<float, 3>{500, 300, -30}})
    EXPECT_FLOAT_EQ(CourseBuild::SurfaceAt(d, x, y), z) << x << "," << y;
  const CourseBuild::HeightField h = CourseBuild::MakeHeightField(d);
  EXPECT_FLOAT_EQ(h.Height(64, 64), -3.0f);
  EXPECT_FLOAT_EQ(h.Height(256, 64), -18.0f);
  EXPECT_FLOAT_EQ(h.Height(416, 160), -33.0f);
  // Where a closed line would run back from the last point to the first
  // there is dry land: the chute's shore.
  EXPECT_FLOAT_EQ(h.Height(256, 160), -9.0f);

  OpenedArchives o(text);
  // The water patches follow the levels: flat on each reach, sloping on the
  // chute.
  const Gobs::Node water = o.Root("STEPSE.GOB")["Water"].AsNode();
  ASSERT_TRUE(water);
  auto* w = reinterpret_cast<OndelEngine::WaterFile*>(water[0].data);
  char diag[256] = {};
  ASSERT_TRUE(OndelEngine::WaterFile::Validate(w, water[0].size, "water", diag, sizeof diag)) << diag;
  w->Inflate();
  std::function<const OndelEngine::WaterSurfacePatch*(const OndelEngine::WaterTreeNode*, float, float)> patchAt =
      [&](const OndelEngine::WaterTreeNode* n, float x, float y) -> const OndelEngine::WaterSurfacePatch* {
    if (!n || !OndelEngine::InsidePlan(n->boundingBox, KyrMath::Vector3(x, y, 0.0f))) return nullptr;
    for (int i = 0; i < n->nPatches; ++i)
      if (OndelEngine::InsidePlan(n->patches.get()[i]->boundingBox, KyrMath::Vector3(x, y, 0.0f)))
        return n->patches.get()[i].get();
    if (const OndelEngine::WaterSurfacePatch* p = patchAt(n->left.get(), x, y)) return p;
    return patchAt(n->right.get(), x, y);
  };
  for (const auto& [x, y, lo, hi] : {std::array<float, 4>{48, 72, 0, 0}, std::array<float, 4>{240, 72, -15, -10},
                                     std::array<float, 4>{272, 72, -20, -15}, std::array<float, 4>{440, 200, -30, -30}}) {
    const OndelEngine::WaterSurfacePatch* p = patchAt(w->waterTree.get(), x, y);
    ASSERT_NE(p, nullptr) << x << "," << y;
    EXPECT_NEAR(p->boundingBox.mn.z, lo, 0.01f) << x << "," << y;
    EXPECT_NEAR(p->boundingBox.mx.z, hi, 0.01f) << x << "," << y;
  }
  // Where the two reaches' levels meet under the land between them (30 m
  // apart) no patch hangs a sheet of water from one level to the other.
  int patches = 0;
  std::function<void(const OndelEngine::WaterTreeNode*)> each = [&](const OndelEngine::WaterTreeNode* n) {
    if (!n) return;
    for (int i = 0; i < n->nPatches; ++i) {
      ++patches;
      const auto& net = n->patches.get()[i]->patch.net;
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k) {
          EXPECT_LE(std::fabs(net[j][k + 1].z - net[j][k].z), CourseBuild::kLevelsMeet);
          EXPECT_LE(std::fabs(net[k + 1][j].z - net[k][j].z), CourseBuild::kLevelsMeet);
        }
    }
    each(n->left.get());
    each(n->right.get());
  };
  each(w->waterTree.get());
  EXPECT_GT(patches, 0);
  // The buoy floats on the lower reach and the gate's trigger straddles the
  // upper reach's water.
  const std::vector<uint8_t>& crg = o.File("STEPS.CRG");
  const auto* head = reinterpret_cast<const CollisionRegionFileHeader*>(crg.data());
  ASSERT_EQ(head->numRegions, 2);
  CollisionRegionParams rp[2];
  std::memcpy(rp, crg.data() + sizeof(CollisionRegionFileHeader), sizeof rp);
  EXPECT_FLOAT_EQ(rp[0].tm.m[3][2], -31.0f) << "the buoy's box from a radius under the water";
  EXPECT_FLOAT_EQ(rp[1].tm.m[3][2], -3.0f) << "the gate's box from half its height under the water";
  // The sky, then its layers, in the level's archive: sky models 0, 1, 2.
  const Gobs::Node sky = o.Root("STEPS.GOB")["SkyKmis"].AsNode()["Kmis"].AsNode();
  ASSERT_TRUE(sky);
  ASSERT_EQ(sky.NumberElements(), 3u);
  const char* const kSkies[3] = {"STEPSSKY.KMI", "STEPSSKY1.KMI", "STEPSSKY2.KMI"};
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_EQ(sky[i].size, o.File(kSkies[i]).size()) << kSkies[i];
    EXPECT_EQ(std::memcmp(sky[i].data, o.File(kSkies[i]).data(), sky[i].size), 0) << kSkies[i];
  }
  EXPECT_NE(o.File("STEPSSKY1.KMI"), o.File("STEPSSKY2.KMI"));
}

TEST(CourseBuild, DifficultiesDifferInSwell) {
  OpenedArchives o(kSmall);
  struct Case {
    const char* gob;
    int amplitude, speed;
  };
  // Easy and medium keep their defaults; kSmall sets the hard swell.
  for (const Case& c : {Case{"SMALLE.GOB", 0, 0}, Case{"SMALLM.GOB", 40, 2}, Case{"SMALLD.GOB", 100, 5}}) {
    const Gobs::Node water = o.Root(c.gob)["Water"].AsNode();
    ASSERT_EQ(water.NumberElements(), 1u) << c.gob;
    const OndelEngine::WaterSurfacePatch* p = FirstPatch(water[0]);
    ASSERT_NE(p, nullptr) << c.gob;
    EXPECT_EQ(p->pw_amplitude[1][1], c.amplitude) << c.gob;
    EXPECT_EQ(p->pw_speed >> 5, c.speed) << c.gob;
  }
}

// The camera paths as the presentation plays them: a node a shot, its
// cameras in description order, each starting and ending on its keys and
// looking at its target, the horizon level.
TEST(CourseBuild, CameraPathsFlyTheirKeys) {
  OpenedArchives o(kSmall);
  const Gobs::Node cameras = o.Root("SMALL.GOB")["Cameras"].AsNode();
  ASSERT_TRUE(cameras);
  ASSERT_EQ(cameras.NumberElements(), 2u);
  const Gobs::Node taunt = cameras["StartTaunt01"].AsNode(), fly = cameras["FlyThru"].AsNode();
  ASSERT_TRUE(taunt);
  ASSERT_TRUE(fly);
  ASSERT_EQ(taunt.NumberElements(), 2u);
  ASSERT_EQ(fly.NumberElements(), 1u);
  // An element's bytes (the node's [] gives one shared element object).
  struct Bytes {
    void* data;
    uint32_t size;
  };
  const Bytes taunt0{taunt[0].data, taunt[0].size}, taunt1{taunt[1].data, taunt[1].size}, fly0{fly[0].data, fly[0].size};
  struct Case {
    const Bytes* e;
    int frames;
    float hz;
    float t;
    KyrMath::Vector3 pos, look;
  };
  const KyrMath::Vector3 slot(100, 64, 1);
  const Case cases[] = {
      {&taunt0, 61, 30.0f, 0.0f, {120, 70, 5}, slot},
      {&taunt0, 61, 30.0f, 2.0f, {115, 70, 4}, slot},
      {&taunt1, 31, 30.0f, 0.5f, {100, 42.5f, 5}, slot},
      {&fly0, 61, 10.0f, 1.5f, {128, 64, 20}, {192, 128, 0}},  // between keys: both points halfway
      {&fly0, 61, 10.0f, 6.0f, {192, 192, 20}, {64, 192, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    ASSERT_TRUE(KyrEngine::SRT_LinearAnimation::Validate(c.e->data, c.e->size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.e->data) % 4, 0u);
    const auto* path = reinterpret_cast<const KyrEngine::SRT_LinearAnimation*>(c.e->data);
    EXPECT_EQ(path->fileSize, c.e->size);  // the loader copies this many bytes
    EXPECT_EQ(path->nFrames, c.frames);
    EXPECT_FLOAT_EQ(path->frameHZ, c.hz);
    EXPECT_FLOAT_EQ(path->animationDuration - path->frameDuration, float(c.frames - 1) / c.hz);  // the last key
    KyrMath::Matrix43 m;
    path->GetWorldMatrixAtTime(c.t, m);
    EXPECT_NEAR(m.m[3][0], c.pos.x, 1e-3f);
    EXPECT_NEAR(m.m[3][1], c.pos.y, 1e-3f);
    EXPECT_NEAR(m.m[3][2], c.pos.z, 1e-3f);
    KyrMath::Vector3 f = c.look - c.pos;
    f = f * (1.0f / std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z));
    // The view looks along the negated third row; the first row (right)
    // stays level and the second (up) points up.
    EXPECT_NEAR(-m.m[2][0], f.x, 2e-3f);
    EXPECT_NEAR(-m.m[2][1], f.y, 2e-3f);
    EXPECT_NEAR(-m.m[2][2], f.z, 2e-3f);
    EXPECT_NEAR(m.m[0][2], 0.0f, 2e-3f);
    EXPECT_GT(m.m[1][2], 0.0f);
  }
}

// The start gate read back through the world's animated-object records: one
// object of group "StartGate" with its model, an opening animation that
// lifts it from the water over the start line, and one solid region; a race
// type without objects has an empty list the records take.
TEST(CourseBuild, StartGateReadsBackAsTheWorldsAnimatedObject) {
  OpenedArchives o(kSmall);
  const Gobs::Node node = o.Root("SMALL.GOB")["AnimatedObjects"].AsNode();
  ASSERT_EQ(node.NumberElements(), 1u);
  HyGobs::GobAnimatedObjects list{};
  ASSERT_TRUE(list.Inflate(node[0].data, node[0].size));
  ASSERT_EQ(list.count, 1u);
  const HyGobs::HyGobAnimatedObject* gate = list.Object(0);
  EXPECT_STREQ(gate->objectName, "StartGate");
  EXPECT_STREQ(gate->groupName, "StartGate");
  EXPECT_EQ(gate->version, 1);
  ASSERT_NE(gate->kmi.get(), nullptr);
  ASSERT_NE(gate->srt.get(), nullptr);
  ASSERT_NE(gate->crg.get(), nullptr);
  const KyrEngine::SRT_LinearAnimation* srt = gate->srt.get();
  EXPECT_FALSE(srt->looped);
  // kSmall: startgate 110 64 0 40 2 5 2 on water at z 1.
  KyrMath::Matrix43 m;
  srt->GetWorldMatrixAtTime(0.0f, m);
  EXPECT_NEAR(m.m[3][0], 110.0f, 1e-3f);
  EXPECT_NEAR(m.m[3][1], 64.0f, 1e-3f);
  EXPECT_NEAR(m.m[3][2], 1.0f, 1e-3f);
  EXPECT_NEAR(m.m[0][0], 1.0f, 1e-3f);  // model x along the heading (0 degrees)
  // Where a run at 60 frames a second rests: one step before the duration,
  // on the last frame, risen 5 m.
  srt->GetWorldMatrixAtTime(srt->animationDuration - 1.0f / 60.0f, m);
  EXPECT_NEAR(m.m[3][2], 6.0f, 1e-3f);
  EXPECT_NEAR(srt->animationDuration - srt->frameDuration, 2.0f, 1e-4f);
  // Its region: one solid across the channel, in the model's frame.
  char diag[256] = {};
  ASSERT_TRUE(CollisionRegionFile::Validate(gate->crg.get(), gate->crgSize, "gate", diag, sizeof diag)) << diag;
  KyrCore::StackHeap stack;
  stack.SetHeap(Host::Mem::MainMemory() + 0x600000, 1 << 16);
  KyrCore::ZStackAllocator heap(&stack);
  CollisionRegionList regions;
  ASSERT_TRUE(CollisionRegionFile::Load(gate->crg.get(), gate->crgSize, "gate", &heap, regions, diag, sizeof diag))
      << diag;
  EXPECT_EQ(regions.nSolids, 1);
  EXPECT_EQ(regions.nTriggers, 0);

  for (const char* gob : {"SMALLC.GOB", "SMALLT.GOB", "SMALLR.GOB"}) {
    const Gobs::Node empty = o.Root(gob)["AnimatedObjects"].AsNode();
    ASSERT_EQ(empty.NumberElements(), 1u) << gob;
    EXPECT_EQ(empty[0].size, 16u) << gob;
    HyGobs::GobAnimatedObjects none{};
    EXPECT_TRUE(none.Inflate(empty[0].data, empty[0].size)) << gob;
    EXPECT_EQ(none.count, 0u) << gob;
  }
}

// The level's particles read back through the world's particle records.
TEST(CourseBuild, ParticlesReadBackAsTheWorldsEmitterRecords) {
  OpenedArchives o(kSmall);
  const Gobs::Node node = o.Root("SMALLP.GOB")["Particles"].AsNode();
  ASSERT_TRUE(node);
  ASSERT_EQ(node.NumberElements(), 1u);
  void* data = node[0].data;
  const uint32_t size = node[0].size;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  auto* array = static_cast<HyGobs::ParticleEmitterParamsArray*>(data);
  ASSERT_TRUE(array->Inflate(size, nullptr));
  ASSERT_EQ(array->number, 1);
  const HyGobs::ParticleEmitterParams* p = array->params[0].get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->numberEmitters, 1);
  EXPECT_EQ(p->particleCounts[0], 20);
  ASSERT_NE(p->positionDomainEmitter.get(), nullptr);
  EXPECT_EQ(p->positionDomainEmitter.get()->type, HyGobs::ParticleEmitterParams::cSphereEmitter);
  EXPECT_EQ(p->emitters[0].get()->maxAge, 60);
}

// The sprites read back through the world's sprite records: one quad about
// its centre, its frames' names, the loader's index yet to be filled.
TEST(CourseBuild, SpritesReadBackAsTheWorldsSpriteRecords) {
  OpenedArchives o(kSmall);
  const Gobs::Node node = o.Root("SMALLP.GOB")["AnimatedSprites"].AsNode();
  ASSERT_TRUE(node);
  ASSERT_EQ(node.NumberElements(), 1u);
  void* data = node[0].data;
  const uint32_t size = node[0].size;
  auto* array = static_cast<HyGobs::AnimatedSpriteParamsArray*>(data);
  ASSERT_TRUE(array->Inflate(size, nullptr));
  ASSERT_EQ(array->number, 1);
  const HyGobs::AnimatedSpriteParams* s = array->params[0].get();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->info.numFrames, 2);
  EXPECT_EQ(s->info.frameRate, 4);
  EXPECT_STREQ(s->frameTextures[1].name, "glow1");
  EXPECT_EQ(s->frameTextures[1].textureEntryIndex, -1);
  float centre[3] = {};
  for (const auto& v : s->info.v)
    for (int k = 0; k < 3; ++k) centre[k] += v[k] / 4;
  EXPECT_NEAR(centre[0], 100.0f, 1e-4f);
  EXPECT_NEAR(centre[1], 30.0f, 1e-4f);
  EXPECT_NEAR(centre[2], 4.0f, 1e-4f);
  EXPECT_NEAR(s->info.v[3][2] - s->info.v[0][2], 3.0f, 1e-4f);  // its height
  EXPECT_NEAR(s->info.v[1][0] - s->info.v[0][0], -6.0f, 1e-4f);  // its width, facing +y: right is -x
  EXPECT_EQ(s->info.nearFadeInDist, 5.0f);
  EXPECT_EQ(s->info.farFadeOutDist, 375.0f);
}

// The time race type's own regions: its buoy and its turbo gate.
TEST(CourseBuild, RaceTypeArchiveHoldsItsOwnItems) {
  OpenedArchives o(kSmall);
  const Gobs::Node node = o.Root("SMALLR.GOB")["CollisionRegions"].AsNode();
  ASSERT_EQ(node.NumberElements(), 1u);
  char diag[256] = {};
  KyrCore::StackHeap stack;
  stack.SetHeap(Host::Mem::MainMemory() + 0x600000, 1 << 16);
  KyrCore::ZStackAllocator heap(&stack);
  CollisionRegionList regions;
  ASSERT_TRUE(CollisionRegionFile::Load(node[0].data, node[0].size, "r", &heap, regions, diag, sizeof diag)) << diag;
  EXPECT_EQ(regions.nSolids, 1);
  EXPECT_EQ(regions.nTriggers, 1);
  // The main regions are those of every race type only: 4 solids, 3 gates.
  const auto* main = reinterpret_cast<const CollisionRegionFileHeader*>(o.File("SMALL.CRG").data());
  EXPECT_EQ(main->numRegions, 7);
}

TEST(CourseBuild, ArchiveKeysNameTheArchives) {
  const CourseDesc d = ParseOk(kSmall);
  std::vector<CourseBuild::Output> files, archives;
  std::string error;
  ASSERT_TRUE(CourseBuild::Build(d, &files, &error)) << error;
  ASSERT_TRUE(CourseBuild::Archives(d, files, &archives, &error)) << error;
  const auto keys = CourseBuild::ArchiveKeys(d);
  std::vector<std::string> keyNames, named, written;
  for (const auto& [key, gob] : keys) keyNames.push_back(key), named.push_back(gob + ".GOB");
  for (const auto& a : archives) written.push_back(a.name);
  EXPECT_EQ(keyNames, (std::vector<std::string>{"gob", "pgob", "gobc", "gobt", "gobr", "gobe", "gobm", "gobd"}));
  EXPECT_EQ(named, written);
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
  for (const char* name : {"LAKE.KSI", "LAKE.COT", "LAKEM.H2O", "LAKE.CRG", "LAKE.GOB", "LAKEP.GOB", "LAKEC.GOB",
                           "LAKET.GOB", "LAKER.GOB", "LAKEE.GOB", "LAKEM.GOB", "LAKED.GOB", "LAKESKY.KMI",
                           "LAKEBUOYS.KMI", "LAKERAMPS.KMI", "LAKE_FlyThru_0.INL", "LAKE.AOS"}) {
    EXPECT_FALSE(Bytes(dir / "a" / name).empty()) << name;
    EXPECT_TRUE(Bytes(dir / "a" / name) == Bytes(dir / "b" / name)) << name;
  }
  EXPECT_TRUE(Bytes(dir / "a.png") == Bytes(dir / "b.png"));

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(Host::Png::Read((dir / "a.png").string(), &rgba, &w, &h, &error)) << error;
  ASSERT_EQ(w, 288);  // the bounds, -64 to 512 m, two metres a pixel
  ASSERT_EQ(h, 288);
  auto pixel = [&](float x, float y) {
    const uint8_t* p = &rgba[(size_t(h - 1 - int((y + 64) / 2)) * size_t(w) + size_t((x + 64) / 2)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto channel = pixel(260, 80), island = pixel(256, 200), start = pixel(199, 84);
  const auto basin = pixel(0, 30), canal = pixel(100, 60);
  EXPECT_GT(channel[2], channel[0] + 50) << "the channel is water";
  EXPECT_GT(basin[2], basin[0] + 50) << "the waiting basin is water";
  EXPECT_GT(canal[2], canal[0] + 50) << "the canal is water";
  EXPECT_GT(island[1], island[2]) << "the island is grass";
  EXPECT_EQ(start, (std::array<int, 3>{0, 200, 0})) << "the start gate";
}

// A front-end level: its one water (with the easy swell) in the level's own
// archive, the water's and the objects' textures in the level's texture list
// (the front end loads no other), no race-type or
// difficulty archives, and keys for the two archives alone.
TEST(CourseBuild, FrontEndLevelKeepsItsWaterInTheLevelsArchive) {
  OpenedArchives o(
      "name HARBOUR\nlevel FrontEndLevel\nfrontend\nbounds 0 0 128 128\nwater 0 0 0 128 128 32\n"
      "centre 32 32\ncentre 96 32\ncentre 64 96\nbuoy 64 50 1\ntexture water sea\ntexture shore grass\n"
      "texture objects planks\nswell easy 20 1\nswell hard 100 5\ncamera MasterShot\nkey 0 10 10 5 64 64 0\nkey 2 12 10 5 64 64 0\n");
  std::vector<std::string> names, files;
  for (const auto& a : o.archives) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"HARBOUR.GOB", "HARBOURP.GOB"}));
  for (const auto& f : o.files)
    if (f.name.size() > 4 && (f.name.substr(f.name.size() - 4) == ".H2O" || f.name.substr(f.name.size() - 4) == ".AOS"))
      files.push_back(f.name);
  EXPECT_EQ(files, (std::vector<std::string>{"HARBOUR.H2O", "HARBOUR.AOS"}));
  std::vector<std::pair<std::string, std::string>> keys = {{"gob", "HARBOUR"}, {"pgob", "HARBOURP"}};
  EXPECT_EQ(CourseBuild::ArchiveKeys(ParseOk("name HARBOUR\nfrontend\nbounds 0 0 128 128\nwater 0 0 0 128 128 32\n"
                                             "centre 32 32\ncentre 96 32\ncentre 64 96\n")),
            keys);

  const Gobs::Node water = o.Root("HARBOUR.GOB")["Water"].AsNode();
  ASSERT_TRUE(water);
  ASSERT_EQ(water.NumberElements(), 1u);
  const std::vector<uint8_t>& file = o.File("HARBOUR.H2O");
  ASSERT_EQ(water[0].size, file.size());
  EXPECT_EQ(std::memcmp(water[0].data, file.data(), file.size()), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(water[0].data) % 64, 0u);
  const OndelEngine::WaterSurfacePatch* p = FirstPatch(water[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pw_amplitude[1][1], 20);
  EXPECT_EQ(p->pw_speed >> 5, 1);
  const Gobs::Node ktis = o.Root("HARBOURP.GOB")["Ktis"].AsNode();
  ASSERT_TRUE(ktis);
  ASSERT_EQ(ktis.NumberElements(), 1u);
  EXPECT_EQ(TextureNames(ktis[0]), (std::vector<std::string>{"grass", "sea", "planks"}));
  const Gobs::Node cameras = o.Root("HARBOUR.GOB")["Cameras"].AsNode();
  ASSERT_TRUE(cameras);
  EXPECT_TRUE(cameras["MasterShot"].AsNode());
}

// Each frame's camera matrix along a camera path the builder wrote; empty
// (a test failure) when it wrote no file of that name.
std::vector<KyrMath::Matrix43> PathFrames(const std::vector<CourseBuild::Output>& files, const std::string& name) {
  for (const auto& o : files) {
    if (o.name != name) continue;
    std::vector<uint8_t> bytes = o.bytes;
    const auto* path = reinterpret_cast<const KyrEngine::SRT_LinearAnimation*>(bytes.data());
    std::vector<KyrMath::Matrix43> frames(size_t(path->nFrames > 0 ? path->nFrames : 0));
    for (size_t f = 0; f < frames.size(); ++f) path->GetWorldMatrixAtTime(float(f) * path->frameDuration, frames[f]);
    return frames;
  }
  ADD_FAILURE() << "no " << name;
  return {};
}

// The cosine between the camera's view direction (its -z axis) and the
// direction from the camera to target.
float Along(const KyrMath::Matrix43& m, const KyrMath::Vector3& target) {
  KyrMath::Vector3 to = target - KyrMath::Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
  to = to * (1.0f / std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z));
  return -(to.x * m.m[2][0] + to.y * m.m[2][1] + to.z * m.m[2][2]);
}

// Reads and parses one of the project's course descriptions.
void ParseAsset(const std::string& name, CourseDesc* d) {
  std::ifstream in(TestPaths::SourceDir() / "assets/courses" / name);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  ASSERT_TRUE(CourseBuild::Parse(text, name, d, &error)) << error;
}

// The front end's harbour as the front end places its presentation (the
// positions HyApp::FeBackgroundLoad gives): every rider stands on the dry
// quay (or a crate on it, 0.8 m at most), every craft floats over deep water
// inside the water's extent, and every shot stays above the ground and the
// water; each rider's close-up keeps that rider in the middle of the view.
TEST(CourseFrontEnd, QuayCarriesTheRidersAndTheBasinTheCraft) {
  CourseDesc d;
  ASSERT_NO_FATAL_FAILURE(ParseAsset("frontend.course", &d));
  std::string error;
  EXPECT_TRUE(d.frontEnd);
  EXPECT_EQ(d.level, "FrontEndLevel");
  EXPECT_EQ(d.name, "FE");
  const CourseBuild::HeightField ground = CourseBuild::MakeHeightField(d);
  const KyrMath::Vector3 riders[8] = {{-59.529f, -38.935f, -1.488f}, {-53.118f, -31.448f, -1.688f},
                                      {-44.568f, -22.903f, -1.688f}, {-32.324f, -18.743f, -1.123f},
                                      {-22.45f, -19.346f, -1.688f},  {-14.062f, -19.043f, -1.688f},
                                      {-7.366f, -21.777f, -1.688f},  {-1.108f, -17.615f, -0.89f}};
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE("rider " + std::to_string(r + 1));
    const float z = ground.Height(riders[r].x, riders[r].y);
    EXPECT_GT(z, d.waterZ + 1.0f) << "dry";
    EXPECT_LE(z, riders[r].z + 0.05f) << "not buried";
    EXPECT_GE(z, riders[r].z - 0.85f) << "not floating";
  }
  for (int c = 0; c < 3; ++c) {
    const KyrMath::Vector3 craft(10.912f, -1.12f + 8.42f * float(c), -2.923f);
    SCOPED_TRACE("craft " + std::to_string(c));
    EXPECT_LT(ground.Height(craft.x, craft.y), d.waterZ - 2.0f);
    EXPECT_NEAR(craft.z, d.waterZ, 0.5f);
    EXPECT_TRUE(craft.x > d.wx0 && craft.x < d.wx1 && craft.y > d.wy0 && craft.y < d.wy1);
  }
  std::vector<CourseBuild::Output> files;
  ASSERT_TRUE(CourseBuild::Build(d, &files, &error)) << error;
  const float halfView = 36.0f * 3.14159265f / 180.0f;
  std::vector<std::string> shots = {"MasterShot", "Generic"};
  for (int r = 1; r <= 8; ++r) shots.push_back("Char" + std::to_string(r) + "Zoom");
  for (size_t s = 0; s < shots.size(); ++s) {
    const std::string name = "FE_" + shots[s] + "_0.INL";
    SCOPED_TRACE(name);
    const std::vector<KyrMath::Matrix43> frames = PathFrames(files, name);
    ASSERT_FALSE(frames.empty());
    for (int f = 0; f < int(frames.size()); ++f) {
      const KyrMath::Matrix43& m = frames[size_t(f)];
      const KyrMath::Vector3 p(m.m[3][0], m.m[3][1], m.m[3][2]);
      EXPECT_GT(p.z, std::max(d.waterZ, ground.Height(p.x, p.y)) + 1.0f) << "frame " << f;
      if (s < 2) continue;
      const KyrMath::Vector3 chest = riders[s - 2] + KyrMath::Vector3(0, 0, 1.2f);
      EXPECT_GT(Along(m, chest), std::cos(halfView / 2)) << "frame " << f << ": the rider is off the middle of the view";
    }
  }
}

// The lake's shots, flown frame by frame as the presentation plays them:
// every camera stays above the ground and the water, and each taunt shot
// keeps its rider's place on the south bank (the track table's: start
// riders by the start line, finish riders by the finish line; the look
// point at a rider's chest) well inside the 72-degree view.
TEST(CourseLake, ShotsFrameTheStartAndFinish) {
  CourseDesc d;
  ASSERT_NO_FATAL_FAILURE(ParseAsset("lake.course", &d));
  std::string error;
  std::vector<CourseBuild::Output> files;
  ASSERT_TRUE(CourseBuild::Build(d, &files, &error)) << error;
  const CourseBuild::HeightField ground = CourseBuild::MakeHeightField(d);
  ASSERT_FALSE(d.gates.empty());
  const KyrMath::Vector3 start1(200, 28, 3.9f), start2(203.2f, 28, 3.9f), finish1(180, 28, 3.9f),
      finish2(183.2f, 28, 3.9f);
  struct Shot {
    const char* file;
    const KyrMath::Vector3* target;  // null: only above the ground
  };
  const float halfView = 36.0f * 3.14159265f / 180.0f;
  for (const Shot& shot : {Shot{"LAKE_FlyThru_0.INL", nullptr}, Shot{"LAKE_StartTaunt01_0.INL", &start1},
                           Shot{"LAKE_StartTaunt02_0.INL", &start2}, Shot{"LAKE_FinishTaunt01_0.INL", &finish1},
                           Shot{"LAKE_FinishTaunt02_0.INL", &finish2}}) {
    SCOPED_TRACE(shot.file);
    const std::vector<KyrMath::Matrix43> frames = PathFrames(files, shot.file);
    ASSERT_FALSE(frames.empty());
    for (int f = 0; f < int(frames.size()); ++f) {
      const KyrMath::Matrix43& m = frames[size_t(f)];
      const KyrMath::Vector3 p(m.m[3][0], m.m[3][1], m.m[3][2]);
      EXPECT_GT(p.z, std::max(d.waterZ, ground.Height(p.x, p.y)) + 1.0f) << "frame " << f;
      if (!shot.target) continue;
      EXPECT_GT(Along(m, *shot.target), std::cos(halfView / 2)) << "frame " << f << ": the target is off the middle of the view";
      // A sight line crossing the closed start gate passes over it.
      for (const CourseBuild::StartGate& g : d.startGates) {
        const float hx = std::cos(g.heading * 3.14159265f / 180.0f), hy = std::sin(g.heading * 3.14159265f / 180.0f);
        const float sp = (p.x - g.x) * hx + (p.y - g.y) * hy;
        const float st = (shot.target->x - g.x) * hx + (shot.target->y - g.y) * hy;
        if (sp * st >= 0.0f) continue;  // both on one side
        const float u = sp / (sp - st);
        EXPECT_GT(p.z + u * (shot.target->z - p.z), d.waterZ + g.height) << "frame " << f << ": the gate hides it";
      }
    }
  }
}

// Each victim is an animated object of the group "Victims" after the
// start gate, without regions, bobbing on the water at its place.
TEST(CourseBuild, VictimsAreBobbingAnimatedObjects) {
  const std::string small = kSmall;
  const size_t at = small.find("prop post");
  const std::string text =
      small.substr(0, at) + "dock 128 192 10\nvictim 64 100 4 250\nvictim 100 64 6\n" + small.substr(at);
  OpenedArchives o(text);
  const Gobs::Node node = o.Root("SMALL.GOB")["AnimatedObjects"].AsNode();
  ASSERT_EQ(node.NumberElements(), 1u);
  HyGobs::GobAnimatedObjects objects{};
  ASSERT_TRUE(objects.Inflate(node[0].data, node[0].size));
  ASSERT_EQ(objects.count, 3u);  // the start gate, then the victims
  const float places[2][2] = {{64, 100}, {100, 64}};
  for (unsigned k = 0; k < 2; ++k) {
    const HyGobs::HyGobAnimatedObject* v = objects.Object(k + 1);
    SCOPED_TRACE(k);
    EXPECT_EQ(std::string(v->objectName), "Victim" + std::to_string(k + 1));
    EXPECT_STREQ(v->groupName, "Victims");
    EXPECT_EQ(v->crgSize, 0u);
    ASSERT_NE(v->kmi.get(), nullptr);
    ASSERT_NE(v->srt.get(), nullptr);
    EXPECT_TRUE(v->srt.get()->looped);
    for (float t : {0.0f, 0.5f, 1.3f}) {
      KyrMath::Matrix43 m;
      v->srt.get()->GetWorldMatrixAtTime(t, m);
      EXPECT_NEAR(m.m[3][0], places[k][0], 1e-3f);
      EXPECT_NEAR(m.m[3][1], places[k][1], 1e-3f);
      EXPECT_NEAR(m.m[3][2], 1.0f, 0.13f) << "bobbing on the water at z 1";
    }
  }

}

// The lake's racers wait at (0, 10 i) for i < 8 before the race places
// them: every place is over the floor, inside the water's extent, with room
// round it. The level carries the world's kinds of animated objects and
// trigger regions: the start gate, a door started by a trigger that lets
// it run again, a multiplier of the "Multipliers" group with its trigger,
// turbo gates, a timed out-of-bounds zone; one static and one depth-sorted
// sprite.
TEST(CourseLake, RacersWaitOnOpenWaterAndTheLevelHoldsEveryKindOfObject) {
  CourseDesc d;
  ASSERT_NO_FATAL_FAILURE(ParseAsset("lake.course", &d));
  EXPECT_EQ(d.waterZ, 0.0f);
  const CourseBuild::HeightField ground = CourseBuild::MakeHeightField(d);
  for (int i = 0; i < 8; ++i)
    for (float dx : {-4.0f, 0.0f, 4.0f})
      for (float dy : {-4.0f, 0.0f, 4.0f}) {
        const float x = dx, y = 10.0f * float(i) + dy;
        EXPECT_LT(ground.Height(x, y), d.waterZ - 2.0f) << "racer " << i << " at " << x << "," << y;
        EXPECT_TRUE(x > d.wx0 && x < d.wx1 && y > d.wy0 && y < d.wy1) << "racer " << i;
      }
  int sorted = 0;
  for (const CourseBuild::Sprite& s : d.sprites) sorted += (s.flags & 64) != 0;
  EXPECT_EQ(sorted, 1);
  EXPECT_GE(int(d.sprites.size()) - sorted, 1);
  EXPECT_FALSE(d.particles.empty());

  std::ifstream in(TestPaths::SourceDir() / "assets/courses/lake.course");
  OpenedArchives o(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  const Gobs::Node node = o.Root("LAKE.GOB")["AnimatedObjects"].AsNode();
  ASSERT_EQ(node.NumberElements(), 1u);
  HyGobs::GobAnimatedObjects list{};
  ASSERT_TRUE(list.Inflate(node[0].data, node[0].size));
  struct Want {
    const char* object;
    const char* group;
    bool looped;
    int solids, trigger;  // the trigger's object type, 0 for none
    float misc;
  };
  const Want want[] = {{"StartGate", "StartGate", false, 1, 0, 0.0f},
                       {"Door1", "Door1", false, 1, 0x7, 1.5f},
                       {"Multiplier1", "Multipliers", true, 0, 0x8, 0.0f}};
  ASSERT_EQ(list.count, 3u);
  KyrCore::StackHeap stack;
  stack.SetHeap(Host::Mem::MainMemory() + 0x600000, 1 << 16);
  KyrCore::ZStackAllocator heap(&stack);
  char diag[256] = {};
  for (unsigned i = 0; i < 3; ++i) {
    const HyGobs::HyGobAnimatedObject* ao = list.Object(i);
    SCOPED_TRACE(want[i].object);
    EXPECT_STREQ(ao->objectName, want[i].object);
    EXPECT_STREQ(ao->groupName, want[i].group);
    EXPECT_EQ(bool(ao->srt.get()->looped), want[i].looped);
    CollisionRegionList regions;
    ASSERT_TRUE(CollisionRegionFile::Load(ao->crg.get(), ao->crgSize, "o", &heap, regions, diag, sizeof diag)) << diag;
    EXPECT_EQ(regions.nSolids, want[i].solids);
    ASSERT_EQ(regions.nTriggers, want[i].trigger ? 1 : 0);
    if (want[i].trigger) {
      EXPECT_EQ(regions.triggers[0]->GetObjectType(), want[i].trigger);
      EXPECT_EQ(regions.triggers[0]->Misc(), want[i].misc);
    }
  }
  // The door's trigger, placed by the door's pose at time 0, covers the
  // canal where the description puts it (105, 62).
  {
    KyrMath::Matrix43 m;
    list.Object(1)->srt.get()->GetWorldMatrixAtTime(0.0f, m);
    CollisionRegionList regions;
    ASSERT_TRUE(CollisionRegionFile::Load(list.Object(1)->crg.get(), list.Object(1)->crgSize, "door", &heap, regions,
                                          diag, sizeof diag));
    const KyrMath::Matrix43& t = regions.triggers[0]->params->tm;
    // The unit cube's centre through the region frame, then the door's pose.
    const float cx = t.m[3][0] + (t.m[0][0] + t.m[1][0]) / 2, cy = t.m[3][1] + (t.m[0][1] + t.m[1][1]) / 2;
    const float wx = cx * m.m[0][0] + cy * m.m[1][0] + m.m[3][0], wy = cx * m.m[0][1] + cy * m.m[1][1] + m.m[3][1];
    EXPECT_NEAR(wx, 105.0f, 0.01f);
    EXPECT_NEAR(wy, 62.0f, 0.01f);
  }
  // The level's regions: the timed zone with its seconds, among the gates.
  const std::vector<uint8_t>& crg = o.File("LAKE.CRG");
  ASSERT_LT(crg.size(), size_t{0x200000});
  uint8_t* rmem = Host::Mem::MainMemory() + 0x400000;
  std::memcpy(rmem, crg.data(), crg.size());
  CollisionRegionList regions;
  ASSERT_TRUE(CollisionRegionFile::Load(rmem, crg.size(), "LAKE.CRG", &heap, regions, diag, sizeof diag))
      << diag;
  int turbo = 0, timed = 0;
  for (int i = 0; i < regions.nTriggers; ++i) {
    turbo += regions.triggers[i]->GetObjectType() == 0x1;
    if (regions.triggers[i]->GetObjectType() == 0xA) {
      ++timed;
      EXPECT_EQ(regions.triggers[i]->Misc(), 3.0f);
    }
  }
  EXPECT_EQ(turbo, 3);
  EXPECT_EQ(timed, 1);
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
