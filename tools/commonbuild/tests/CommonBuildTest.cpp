// The common-archive builder: the project's sources make the archives the
// world load reads, each record read back as the game reads it; sources
// refused with their file and line; every craft key's team items found on
// the sample disc at the paths the catalogue makes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/WaterCraft.h"
#include "common/gob/Gob.h"
#include "commonbuild/CommonBuild.h"
#include "game/config/Config.h"
#include "game/race/Players.h"
#include "game/world/HyGobs.h"
#include "game/world/WorldLoadLists.h"
#include "gobwriter/GobWriter.h"
#include "mkdisc/DiscContent.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The project's own sources, parsed and built once.
struct Built {
  // Filled even when a stage fails; tests must check ok before they use desc or outputs.
  CommonBuild::CommonDesc desc;
  std::vector<CommonBuild::Output> outputs;
  std::string error;
  bool ok = false;
  // A constructor cannot use the ASSERT macros, so the outcome is kept in ok and error for each
  // test to assert. The && chain keeps the first failing stage's message.
  Built() {
    std::vector<CommonBuild::Source> sources;
    ok = CommonBuild::ReadSources(KYR_ASSETS_DIR "/common", KYR_ASSETS_DIR "/craft", &sources, &error) &&
         CommonBuild::Parse(sources, &desc, &error) && CommonBuild::Build(desc, &outputs, &error);
  }
  // The pointer leads into outputs and lives as long as this object. An unknown name gives null,
  // which a caller must check before dereferencing unless it knows the archive was made.
  const std::vector<uint8_t>* Get(const std::string& name) const {
    for (const auto& o : outputs)
      if (o.name == name) return &o.bytes;
    return nullptr;
  }
};
const Built& Sources() {
  // Built on the first call and then shared by the tests, which is why it is handed out const.
  static const Built b;
  return b;
}

// An archive placed in main memory and opened.
struct Archive {
  Gobs::Gob gob;
  // Unless told otherwise each archive goes to the same address, so a second one overwrites the
  // first: use one at a time, and keep no node or element pointer past it.
  explicit Archive(const std::vector<uint8_t>& bytes, uint32_t at = 0x01000000u) {
    uint8_t* p = Host::Mem::MainMemory() + at;
    // The 64 bytes after the image are cleared too, so that what a longer archive left there
    // earlier does not follow directly on this one.
    std::memset(p, 0, bytes.size() + 64);
    std::memcpy(p, bytes.data(), bytes.size());
    EXPECT_TRUE(gob.Open(p, bytes.size(), "test.GOB"));
  }
  Gobs::Node Node(const char* a, const char* b = nullptr) {
    // The condition is (b && n): with one name, or when the first is not found, n itself comes
    // back, so callers test the result once for either level.
    Gobs::Node n = gob.Root()[a].AsNode();
    return b && n ? n[b].AsNode() : n;
  }
};

TEST(CommonBuild, TheSourcesMakeTheSameBytesTwice) {
  const Built& b = Sources();
  ASSERT_TRUE(b.ok) << b.error;
  // A second full run from the files on disc, not a copy of the shared one, so anything that
  // varies from run to run would show up.
  Built again;
  ASSERT_TRUE(again.ok);
  // The common two; each craft's race and presentation archives and its
  // three further decals; the locked look of the nine craft that can be
  // locked (all but the first generic one).
  ASSERT_EQ(b.outputs.size(), 2u + 5u * 10u + 9u);
  // Compared by position, so the order of the outputs must be repeatable as well as their names
  // and bytes.
  for (size_t i = 0; i < b.outputs.size(); ++i) {
    EXPECT_EQ(b.outputs[i].name, again.outputs[i].name);
    EXPECT_TRUE(b.outputs[i].bytes == again.outputs[i].bytes) << b.outputs[i].name;
  }
}

TEST(CommonBuild, CommonArchiveHoldsFoamTurboMeterAndTheRaceLibrarysTweaks) {
  ASSERT_TRUE(Sources().ok) << Sources().error;
  Archive a(*Sources().Get("COMMON.GOB"));
  const Gobs::Node foam = a.Node("Water", "WaterFoam");
  ASSERT_TRUE(foam);
  ASSERT_EQ(foam.NumberElements(), 8u);
  for (unsigned k = 0; k < foam.NumberElements(); ++k) {
    auto* swz = static_cast<KyrEngine::SwzHeader*>(foam[k].data);
    // The texture set must be inflated before Texture(0) can be asked for its name on the next
    // line.
    ASSERT_TRUE(swz->InflateAndSetAddress(0x2000, 0, foam[k].size)) << k;
    EXPECT_EQ(std::string(swz->Texture(0)->name), "foam" + std::to_string(k));
  }
  const Gobs::Node meter = a.Node("Kmis", "TurboMeter");
  ASSERT_TRUE(meter);
  ASSERT_EQ(meter.NumberElements(), 12u);
  EXPECT_STREQ(meter.Name(10), "mega");
  EXPECT_STREQ(meter.Name(11), "frame");
  for (unsigned k = 0; k < 12; ++k) {
    // This tests the address in memory, not the offset in the archive, so it also rests on the
    // archive being placed at a multiple of 64.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(meter[k].data) % 64, 0u);
    EXPECT_TRUE(static_cast<KyrEngine::ZModel*>(meter[k].data)->Relocate(meter[k].size)) << k;
  }

  // The tweaks table, relocated as the loader relocates it: word 0 the
  // table, the table's rows after its 24-byte header, each row's name.
  const Gobs::Node tweaks = a.Node("HyCraftTweaks");
  ASSERT_TRUE(tweaks);
  const Gobs::Element& e = tweaks["Tweaks"];
  ASSERT_TRUE(e.IsValid());
  auto* file = static_cast<uint8_t*>(e.data);
  // Copies four bytes out rather than casting the pointer, so it may be used at any offset
  // whatever its alignment.
  auto word = [](const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  EXPECT_EQ(word(file), 0u);
  // The file's second word is the table's offset from the file's start. Its range is checked
  // before the header behind it is read.
  const uint32_t table = word(file + 4);
  ASSERT_LT(table + 24, e.size);
  // The header's first word is the size of a row: 84 bytes, a 4-byte name offset and twenty 4-byte
  // floats. Its second word is the number of rows.
  EXPECT_EQ(word(file + table), 84u);
  const uint32_t rows = word(file + table + 4);
  ASSERT_EQ(rows, uint32_t(kNumCraftAttrs));
  // With the count known, the whole table is checked to lie inside the element, so the row reads
  // in the loop stay in range.
  ASSERT_LE(table + 24 + rows * 84, e.size);
  for (uint32_t i = 0; i < rows; ++i) {
    // Row i starts i * 84 bytes after the header; row 2, for example, is at table + 24 + 168 =
    // table + 192.
    const uint8_t* row = file + table + 24 + i * 84;
    const uint32_t name = word(row);
    ASSERT_LT(name, e.size);
    // The name's offset counts from the file's start, not the row's. Finding a terminating zero
    // before the element's end keeps the string comparison below from running past it.
    ASSERT_NE(std::memchr(file + name, 0, e.size - name), nullptr);
    // Rows are matched by index, so the archive must keep the order of g_craftPhysicsAttr.
    const HyCraftTweaks& t = g_craftPhysicsAttr[i];
    EXPECT_STREQ(reinterpret_cast<const char*>(file + name), t.name);
    // The first, thirteenth and last floats are compared, which shows up a field added, dropped or
    // moved without listing all twenty.
    float v[20];
    std::memcpy(v, row + 4, sizeof v);
    EXPECT_EQ(v[0], t.maxJetAngleDegrees) << t.name;
    EXPECT_EQ(v[12], t.topEndNominal_MPH) << t.name;
    EXPECT_EQ(v[19], t.subdiveNominalDownForce) << t.name;
  }
}

TEST(CommonBuild, ParticleArchiveHoldsTheSprayTuningEmittersAndTextures) {
  ASSERT_TRUE(Sources().ok) << Sources().error;
  Archive a(*Sources().Get("COMMONP.GOB"));
  // Every key of the node, at the configuration's own default but for the
  // rates the sample disc raises (more, finer particles: see spray.txt).
  Config config{};
  config.Init();
  const CraftSprayConfig& s = config.sprayConfig;
  // In the order of CommonBuild::kSprayKeys, since the loop below pairs the two by index; a key
  // added to one must be added at the same place in the other.
  float defaults[31] = {
      s.rateJet,          s.rateSide,          s.rateMax,          s.rateMin,         s.rateAir,
      s.rateTurbo,        s.rateLOD,           s.rateLODMin,       s.rateLODCPU,      s.rateMaxCPU,
      s.rateTurning,      s.rateSliding,       s.rateForward,      s.speedJet,        s.speedFront,
      s.speedRear,        s.speedTurning,      s.speedSliding,     s.speedForward,    s.speedMax,
      s.maxDepth,         s.minDepth,          s.turnBalanceFB,    s.turnTaperLT,     s.insideTurnCutoff,
      s.angleVertFrontLeading, s.angleVertFrontTrailing, s.angleVertRearLeading, s.angleVertRearTrailing,
      s.angleHorzFrontLeading, s.angleHorzRearTrailing};
  defaults[0] = 9.0f, defaults[1] = 8.0f, defaults[2] = 30.0f, defaults[9] = 14.0f;  // rateJet, rateSide, rateMax, rateMaxCPU
  const Gobs::Node spray = a.Node("CraftSprayConfig");
  ASSERT_TRUE(spray);
  // The loop proves that each expected key is there; the count proves that no other key is.
  EXPECT_EQ(spray.NumberElements(), 31u);
  for (int i = 0; i < 31; ++i) {
    const Gobs::Element& e = spray[CommonBuild::kSprayKeys[i]];
    ASSERT_TRUE(e.IsValid()) << CommonBuild::kSprayKeys[i];
    EXPECT_EQ(e.type, Gobs::Element::cfloat);
    EXPECT_EQ(e.Float(), defaults[i]) << CommonBuild::kSprayKeys[i];
  }

  // The textures, among them the soft dot every unnamed emitter uses.
  const Gobs::Node ktis = a.Node("Ktis");
  ASSERT_TRUE(ktis);
  ASSERT_EQ(ktis.NumberElements(), 1u);
  auto* kti = static_cast<KyrEngine::KtiHeader*>(ktis[0].data);
  ASSERT_TRUE(kti->Relocate(ktis[0].size));
  // A set, so the order of the textures in the archive does not matter here.
  std::set<std::string> names;
  for (unsigned i = 0; i < kti->nTextures; ++i) names.insert(kti->Texture(i)->name);
  EXPECT_EQ(names, (std::set<std::string>{"circlefaded06", "spraymist", "turboflare"}));

  // The jet, side and turbo emitters, one each, read by the world's records.
  KyrCore::StackHeap heap;
  // The heap lies well above the archive at 0x01000000, so what the texture manager allocates
  // cannot overwrite the elements under test.
  heap.SetHeap(Host::Mem::MainMemory() + 0x03800000u, 0x00400000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  KyrEngine::TextureManager txMan(16, 0, &alloc, 0);
  // The order matters: entries take indices 0, 1 and 2 as they are added, and the expected indices
  // below count on it. circlefaded06 goes first so that an emitter without a texture name resolves
  // to 0.
  for (const char* n : {"circlefaded06", "spraymist", "turboflare"}) txMan.AddTextureEntry(n, nullptr);
  const Gobs::Node jets = a.Node("JetSprayParticles");
  ASSERT_TRUE(jets);
  ASSERT_EQ(jets.NumberElements(), 3u);
  const char* order[3] = {"jet", "side", "turbo"};
  const int texture[3] = {1, 0, 2};  // side spray: no name, the soft dot
  for (unsigned k = 0; k < 3; ++k) {
    SCOPED_TRACE(order[k]);
    EXPECT_STREQ(jets.Name(k), order[k]);
    auto* array = static_cast<HyGobs::ParticleEmitterParamsArray*>(jets[k].data);
    // Inflate turns the stored offsets into pointers and looks up the texture names, so params,
    // domains and textureIndex can be read only after it succeeds.
    ASSERT_TRUE(array->Inflate(jets[k].size, &txMan));
    ASSERT_EQ(array->number, 1);
    const HyGobs::ParticleEmitterParams* p = array->params[0].get();
    ASSERT_EQ(p->numberEmitters, 1);
    EXPECT_GT(p->particleCounts[0], 0);
    EXPECT_TRUE(p->positionDomainEmitter && p->velocityDomainEmitter);
    EXPECT_EQ(p->emitters[0]->textureIndex, texture[k]);
  }
}

// The race's archive holds both resolutions, the front end's presentation
// archives (the craft's own colours and its further decals) the
// high-resolution one alone; each has the hull.
TEST(CommonBuild, EveryCraftArchiveHoldsItsModelsTextureSetsAndHull) {
  ASSERT_TRUE(Sources().ok) << Sources().error;
  struct Kind {
    const char* suffix;
    std::vector<const char*> resolutions;
    const char* texture;
  };
  // One row for each kind of archive: the file name's ending, the resolutions it must hold and the
  // ending of its first texture's name. Each row is tried on every craft of the roster.
  for (const Kind& kind : {Kind{"CR01IN.GOB", {"hiRes", "loRes"}, "Cr01"}, Kind{"CR01PR.GOB", {"hiRes"}, "Cr01"},
                           Kind{"CR02PR.GOB", {"hiRes"}, "Cr02"}, Kind{"CR04PR.GOB", {"hiRes"}, "Cr04"}}) {
    for (const CommonBuild::CraftDesc& c : Sources().desc.craft) {
      SCOPED_TRACE(c.key + " " + kind.suffix);
      const std::vector<uint8_t>* bytes = Sources().Get("TEAMS/" + c.folder + "/" + c.prefix + kind.suffix);
      ASSERT_NE(bytes, nullptr);
      // Replaces the archive of the previous turn in memory; the pointers below are good for this
      // turn alone.
      Archive a(*bytes);
      const Gobs::Node models = a.Node("Models"), swiz = a.Node("Swiz"), hcp = a.Node("Hcp");
      ASSERT_TRUE(models && swiz && hcp);
      // The counts are compared as well as the names looked up, so a presentation archive that
      // also carried loRes would fail.
      EXPECT_EQ(models.NumberElements(), kind.resolutions.size());
      EXPECT_EQ(swiz.NumberElements(), kind.resolutions.size());
      for (const char* res : kind.resolutions) {
        const Gobs::Element& m = models[res];
        ASSERT_TRUE(m.IsValid()) << res;
        auto* model = static_cast<KyrEngine::ZModel*>(m.data);
        ASSERT_TRUE(model->Relocate(m.size)) << res;
        const Gobs::Element& s = swiz[res];
        ASSERT_TRUE(s.IsValid()) << res;
        auto* set = static_cast<KyrEngine::SwzHeader*>(s.data);
        ASSERT_TRUE(set->InflateAndSetAddress(0x2000, 0, s.size)) << res;
        EXPECT_EQ(std::string(set->Texture(0)->name), c.prefix + kind.texture);
      }
      const Gobs::Element& h = hcp["hcp1"];
      ASSERT_TRUE(h.IsValid());
      char why[200] = {};
      // Validated before the cast, because the loop below trusts the stored nCPs to walk the
      // points.
      ASSERT_TRUE(OndelEngine::ContactPointArray::Validate(h.data, h.size, "hcp1", why, sizeof why)) << why;
      // The hull's points lie on the model: round its deck and under it.
      const auto* hull = static_cast<const OndelEngine::ContactPointArray*>(h.data);
      // The limits come from the roster's own measures, with 1e-4 for float rounding. A craft 3
      // long, 1 wide and 0.6 deep allows 1.5 either way along, 0.5 either way across and nothing
      // lower than 0.3 - 0.6 = -0.3. Height has no upper limit here.
      for (uint32_t i = 0; i < hull->nCPs; ++i) {
        const auto& p = hull->Points()[i];
        EXPECT_LE(std::abs(p.p[0]), 0.5f * c.length + 1e-4f);
        EXPECT_LE(std::abs(p.p[1]), 0.5f * c.beam + 1e-4f);
        EXPECT_GE(p.p[2], 0.3f - c.depth - 1e-4f);
      }
    }
  }
}

TEST(CommonBuild, BadSourcesAreRefusedWithTheirFileAndLine) {
  std::vector<CommonBuild::Source> good;
  std::string error;
  ASSERT_TRUE(CommonBuild::ReadSources(KYR_ASSETS_DIR "/common", KYR_ASSETS_DIR "/craft", &good, &error)) << error;
  struct Case {
    // Indexes the list ReadSources fills, so these numbers depend on the order in which it reads
    // the files.
    size_t source;  // 0 spray, 1 particles, 2 look, 3 roster
    const char* line;  // appended, or replacing the whole source when it starts with '!'
    const char* why;
  };
  const Case cases[] = {
      {0, "spray rateJet 7\n", "spray: rateJet given twice"},
      {0, "spray rateJett 7\n", "spray: unknown key rateJett"},
      {0, "!spray rateJet 6\n", "the spray key rateSide is missing"},
      {1, "particles extra\n", "only the particles jet, side and turbo"},
      {1, "!particles jet\n", "the craft particles \"jet\" need exactly one emitter"},
      {2, "texture big dot 100 1 2 3\n", "\"100\" is not a power of two"},
      {2, "!texture plain dot 32 1 2 3\n", "the particle texture circlefaded06 is missing"},
      {2, "meter-colour glow 1 2 3\n", "meter-colour: unknown part glow"},
      {3, "craft USA Usa Us 3 1 0.6 1 2 3 4 5 6\n", "craft: USA given twice"},
      {3, "craft Boat ../x Bo 3 1 0.6 1 2 3 4 5 6\n", "\"../x\": letters, digits and '_' only"},
      {3, "craft Boat Boat Bo 30 1 0.6 1 2 3 4 5 6\n", "craft: a hull of at most"},
      {3, "!# none\n", "no craft in the roster"},
      {3, "hull 1 2 3\n", "unknown statement hull"},
      {3, "decal Boat 2 1 2 3 4 5 6\n", "decal: the craft Boat is not named before"},
      {3, "decal USA 5 1 2 3 4 5 6\n", "decal: the variation is 0 (locked), 2, 3 or 4"},
      {3, "decal USA 2 1 2 3 4 5 6\n", "decal: USA 2 given twice"},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy, so one bad line never reaches the next case.
    std::vector<CommonBuild::Source> sources = good;
    std::string& text = sources[c.source].second;
    // An added statement is named by its file and line.
    std::string why = c.why;
    if (c.line[0] == '!') {
      text = c.line + 1;
    } else {
      // Without a closing newline the added statement would join the source's last line and be
      // refused for another reason, or not at all.
      if (!text.empty() && text.back() != '\n') text += '\n';
      const long line = std::count(text.begin(), text.end(), '\n') + 1;
      // Reasons that begin with "only" or "the " concern the source as a whole and are looked for
      // without a place; the others must carry the file and line of the added statement.
      if (why.rfind("only", 0) != 0 && why.rfind("the ", 0) != 0)
        why = sources[c.source].first + ":" + std::to_string(line) + ": " + why;
      text += c.line;
    }
    CommonBuild::CommonDesc desc;
    EXPECT_FALSE(CommonBuild::Parse(sources, &desc, &error)) << c.line;
    // A search rather than an exact match, so a reason in the table may be just a part of the
    // message, as "craft: a hull of at most" is.
    EXPECT_NE(error.find(why), std::string::npos) << c.line << " -> " << error;
  }
}

// The catalogue of a race of the given craft keys (riders in turn), or of
// the front end's background with them as its presentation craft, fixed up
// to the team archives' paths.
std::vector<std::string> TeamPaths(const std::vector<const char*>& craft, bool frontEnd = false) {
  static const char* const kRiders[] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};
  KyrCore::StackHeap heap;
  // Each call sets up the same 4 MB again. The heap ends at 0x06400000, below the configuration
  // image at 0x06800000, so the two do not overlap.
  heap.SetHeap(Host::Mem::MainMemory() + 0x06000000u, 0x00400000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  GobWriter::Builder b;
  GobWriter::Node& lake = b.Root().Child("Levels").Child("LakeLevel");
  // A minimal configuration in place of the game's own: one level, with the same archive name
  // under each of its eight archive keys.
  for (const char* key : {"gob", "pgob", "gobc", "gobt", "gobr", "gobe", "gobm", "gobd"}) lake.String(key, "LAKE");
  const std::vector<uint8_t> bytes = b.Write();
  uint8_t* image = Host::Mem::MainMemory() + 0x06800000u;
  std::memcpy(image, bytes.data(), bytes.size());
  Gobs::Gob config;
  EXPECT_TRUE(config.Open(image, bytes.size(), "CFG.GOB"));
  // The caller must pass no more than cMaxPlayerDefs keys, as the loop fills this array without a
  // check of its own.
  PlayerDef players[cMaxPlayerDefs] = {};
  for (size_t i = 0; i < craft.size(); ++i) {
    players[i].riderName = kRiders[i % 8];
    players[i].craftName = craft[i];
    players[i].riderWetsuitVariation = 1;
    players[i].craftPaintVariation = 1;
  }
  players[0].human = 1;
  // The front end's presentation craft: the same keys.
  HyWorldPresentationLoader::PresConfig pres{};
  for (size_t i = 0; i < craft.size(); ++i) pres.presCraftModelName[i] = craft[i];
  pres.numPresCraft = int(craft.size());
  AppSpecifiedData request{};
  request.inFrontEnd = frontEnd;
  request.presConfig = &pres;
  request.levelName = "LakeLevel";
  request.difficulty = "Easy";
  request.raceType = cRaceTypeCombo;
  request.gameMode = cModeSingle;
  request.playerDefs = players;
  // The front end has no players, so there the craft come from presConfig alone, though the
  // players array is filled either way.
  request.numberPlayerDefs = frontEnd ? 0 : int(craft.size());
  WorldDataDefinition wdd;
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(BuildWorldLoadCatalogue(wdd, &request, config, "Easy", alloc));
  std::vector<std::string> paths;
  using WDC = WorldDataCategory;
  // Craft contact and swizzle data are in both lists, as a race and the front end both need them;
  // the rider categories belong to the race. N craft give 5N paths for a race and 3N for the front
  // end.
  const std::vector<WDC::CatTypeId> race = {WDC::cInGameRiderData, WDC::cRiderSwizData, WDC::cInGameCraftData,
                                            WDC::cCraftContactData, WDC::cCraftSwizData};
  const std::vector<WDC::CatTypeId> presentation = {WDC::cPresCraftData, WDC::cCraftContactData, WDC::cCraftSwizData};
  for (WDC::CatTypeId t : frontEnd ? presentation : race) {
    const WDC* c = wdd.GetWDCbyType(t);
    EXPECT_EQ(c->numCatItems, int(craft.size())) << t;
    // The catalogue's names have no extension, so it is added here. The strings are copies and
    // outlast the catalogue and its heap.
    for (int i = 0; i < c->numCatItems; ++i) paths.push_back(std::string(c->item[i].catGobFileName) + ".GOB");
  }
  return paths;
}

TEST(CommonBuild, EveryCraftKeysTeamItemsAreOnTheSampleDisc) {
  std::string error;
  const std::vector<Mkdisc::DiscFile> files = Mkdisc::StartupFiles(&error);
  EXPECT_EQ(error, "");
  // The disc finds files whatever their case, below the files root.
  std::set<std::string> disc;
  // Both sides of each lookup go through CanonicalName, so the catalogue's spelling need not match
  // the disc's.
  for (const Mkdisc::DiscFile& f : files) disc.insert(Host::Disc::CanonicalName(f.path));
  for (const char* name : {"\\Gobs\\Common.GOB", "\\Gobs\\CommonP.GOB"})
    EXPECT_TRUE(disc.count(Host::Disc::CanonicalName(std::string("RIPTYD") + name))) << name;
  const std::vector<const char*> keys = {"Generic1", "Generic2", "USA",    "France", "Sweden",
                                         "Spain",    "Russia",   "Italy",  "Brazil", "Japan"};
  // The keys are tried in slices of at most cMaxPlayerDefs, the limit of TeamPaths. The min cuts
  // the last slice short when the ten keys do not divide evenly.
  for (size_t first = 0; first < keys.size(); first += cMaxPlayerDefs) {
    const std::vector<const char*> some(keys.begin() + long(first),
                                        keys.begin() + long(std::min(keys.size(), first + cMaxPlayerDefs)));
    for (const bool frontEnd : {false, true})
      for (const std::string& path : TeamPaths(some, frontEnd))
        EXPECT_TRUE(disc.count(Host::Disc::CanonicalName("RIPTYD" + path))) << path;
  }
}

// The command as mkdisc's users run it.
TEST(CommonBuild, CommandWritesTheArchives) {
  // The process id keeps test runs going on at the same time out of each other's folder; the
  // remove_all clears what an earlier process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("commonbuild_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto program = TestPaths::BinaryDir() / "tools/commonbuild/commonbuild";
  // The "out" folder is not made beforehand, so the command has to create it. Its output and
  // errors both go to log.txt.
  const std::string cmd = "'" + program.string() + "' " KYR_ASSETS_DIR "/common " KYR_ASSETS_DIR "/craft '" +
                          (dir / "out").string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
  const int raw = std::system(cmd.c_str());
  // system returns a wait status, not an exit code: -1 means no process was started, and the exit
  // code counts only if the process ended by itself. A failure returns before the final
  // remove_all, so log.txt stays to be read.
  ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  for (const CommonBuild::Output& o : Sources().outputs) {
    std::ifstream in(dir / "out" / o.name, std::ios::binary);
    // A file that is missing or cannot be opened reads as no bytes, so it fails the comparison and
    // is named.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(bytes == o.bytes) << o.name;
  }
  fs::remove_all(dir);
}

}  // namespace
