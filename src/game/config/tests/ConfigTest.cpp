#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/config/Config.h"

namespace {

// One field of the record: where it is and what Init must write there.
struct Field {
  std::string name;
  std::variant<const int32_t*, const float*, const char* const*> where;
  std::variant<int32_t, float, const char*> value;
};

#define I(sec, f, v) Field{#sec "." #f, &c.sec.f, int32_t{v}}
#define F(sec, f, v) Field{#sec "." #f, &c.sec.f, float{v}}
#define S(sec, f, v) Field{#sec "." #f, &c.sec.f, static_cast<const char*>(v)}

std::vector<Field> Defaults(const Config& c) {
  std::vector<Field> t = {
      I(systemConfig, gameIsDeterministic, 0), S(systemConfig, startLevel, nullptr), I(systemConfig, logAppFlow, 1),
      I(memoryConfig, memParams.appInit_overAllocate, 32768), I(memoryConfig, memParams.tmpHeapMaxSize, 4096000),
      I(memoryConfig, memParams.mallocPad, 32768), I(memoryConfig, memParams.lowMemoryExtension, 0),
      I(memoryConfig, memoryReporting, 1), I(memoryConfig, systemMemoryReporting, 0),
      I(memoryConfig, craftSwzBufSize, 65536), I(memoryConfig, riderSwzBufSize, 57344),
      I(appConfig, presHeapSize, 1433600), I(appConfig, presVariationHeapSize, 6144000),
      I(appConfig, presVariationMaxGobSize, 768000), I(appConfig, enableLabTools, 0), I(appConfig, enableLabLoad, 0),
      I(appConfig, enableDebugMenu, 0), I(appConfig, enableFastGameLoad, 0), I(appConfig, enableGameLoadV2, 1),
      S(fileNames, introAdb, "introass.adb"), S(fileNames, feAdb, "feass.adb"), S(fileNames, gameAdb, "gameass.adb"),
      S(fileNames, creditsAdb, "credass.adb"), S(fileNames, cvSdb, "cv.sdb"), S(fileNames, narSdb, "nar.sdb"),
      S(fileNames, ppSdb, "pp.sdb"), S(fileNames, commonGob, "common.gob"), S(fileNames, commonPGob, "commonP.gob"),
      S(fileNames, igCraftPGob, "IGCraftP.gob"), S(fileNames, igCraftGob, "IGCraft.gob"),
      S(fileNames, igRiderPGob, "IGRiderP.gob"), S(fileNames, igRiderGob, "IGRider.gob"),
      S(fileNames, pCraftPGob, "PCraftP.gob"), S(fileNames, pRiderPGob, "PRiderP.gob"),
      S(fileNames, pRiderGob, "PRider.gob"),
      I(worldConfig, displayListSize, 184320), I(worldConfig, drawHeapSize, 1761280),
      I(worldConfig, maxUploadedTextures, 550), I(worldConfig, thirtyFPS, 0), I(worldConfig, singlePlayerFPS, 30),
      I(worldConfig, twoPlayerFPS, 30), F(worldConfig, minFrameDropInterval, 0.15f), I(worldConfig, drawScene, 1),
      I(worldConfig, drawRiders, 1), I(worldConfig, drawOT, 1), I(worldConfig, drawWater, 1),
      I(worldConfig, drawProfiler, 0), I(worldConfig, drawCollRegions, 0), I(worldConfig, drawTerrCollRegions, 0),
      I(worldConfig, drawDebugCraftPhysics, 0), I(worldConfig, drawDebugCameraStats, 0),
      I(worldConfig, VIF1_Timer, 0), I(worldConfig, logZazLoading, 0), I(worldConfig, infiniteBoost, 0),
      I(worldConfig, debugDisableCollisions, 0),
      I(particlesConfig, drawParticles, 1), I(particlesConfig, debugParticles, 0),
      F(particlesConfig, partLODMin, 10.0f), F(particlesConfig, partLODMax, 510.0f),
      F(particlesConfig, partLODStepDown, 0.95f), F(particlesConfig, partLODStepUp, 1.05f),
      I(fogConfig, drawFog, 0), I(fogConfig, fogRed, 255), I(fogConfig, fogGreen, 255), I(fogConfig, fogBlue, 255),
      F(fogConfig, fogIntensity, 1.0f), F(fogConfig, fogDensity, 0.3f), F(fogConfig, fogDistance, 160.0f),
      I(fogConfig, fogItem, 0), I(fogConfig, fogDisplay, 0), I(fogConfig, fogDisplayInterval, 300),
      F(fogConfig, fogMult, -40000.0f), F(fogConfig, fogAdd, 0.0f),
      F(cameraConfig, yonZ, 0.0f), F(cameraConfig, hither, -2.0f), F(cameraConfig, yon, -1200.0f),
      F(cameraConfig, defaultFOV, 65.0f),
      F(cameraConfig, initialShot[0].x, 510.0f), F(cameraConfig, initialShot[0].y, 510.0f),
      F(cameraConfig, initialShot[0].z, 400.0f), F(cameraConfig, initialShot[1].x, 510.0f),
      F(cameraConfig, initialShot[1].y, 510.0f), F(cameraConfig, initialShot[1].z, 400.0f),
      F(cameraConfig, initialShot[2].x, 510.0f), F(cameraConfig, initialShot[2].y, 1.0f),
      F(cameraConfig, initialShot[2].z, 400.0f),
      I(cameraConfig, craftCamera, 0), I(cameraConfig, useCamSpline, 0), I(cameraConfig, tieMotionToCamera, 0),
      F(cameraConfig, cameraMaxDist, 7.0f), F(cameraConfig, cameraMinDist, 5.0f),
      F(cameraConfig, cameraHeightOverCraft, 0.1f), F(cameraConfig, cameraTargetHeight, 1.0f),
      I(cameraConfig, adjustCamera, 0), I(cameraConfig, useAdjustCamera, 0), I(cameraConfig, useHelicopterCamera, 0),
      I(cameraConfig, camMode, 2),
      F(raceConfig, finishLineLeftX, 510.0f), F(raceConfig, finishLineLeftY, 510.0f),
      F(raceConfig, finishLineRightX, 510.0f), F(raceConfig, finishLineRightY, 510.0f), I(raceConfig, raceTimer, 1),
      I(raceConfig, recordHighScore, 1),
      I(aiConfig, aiEnabled, 1), I(aiConfig, numCpuPlayers, 5), I(aiConfig, logging, 0), I(aiConfig, tracing, 0),
      I(aiConfig, storeData, 1), I(aiConfig, noRandomPlayers, 0), I(aiConfig, guyPrint, 0),
      I(sprayConfig, drawCraftSpray, 1), F(sprayConfig, rateJet, 6.0f), F(sprayConfig, rateSide, 5.0f),
      F(sprayConfig, rateMax, 20.0f), F(sprayConfig, rateMin, 0.8f), F(sprayConfig, rateAir, 0.8f),
      F(sprayConfig, rateTurbo, 2.0f), F(sprayConfig, rateLOD, 0.1f), F(sprayConfig, rateLODMin, 10.0f),
      F(sprayConfig, rateLODCPU, 0.8f), F(sprayConfig, rateMaxCPU, 10.0f), F(sprayConfig, rateTurning, 0.75f),
      F(sprayConfig, rateSliding, 0.1f), F(sprayConfig, rateForward, 1.0f), F(sprayConfig, rateDiving, 1.0f),
      F(sprayConfig, rateImpact, 1.0f), F(sprayConfig, speedJet, 0.25f), F(sprayConfig, speedFront, 1.0f),
      F(sprayConfig, speedRear, 1.0f), F(sprayConfig, speedTurning, 0.5f), F(sprayConfig, speedSliding, 0.25f),
      F(sprayConfig, speedForward, 0.25f), F(sprayConfig, speedDiving, 2.0f), F(sprayConfig, speedImpact, 3.0f),
      F(sprayConfig, speedMax, 25.0f), F(sprayConfig, maxDepth, 0.5f), F(sprayConfig, minDepth, -1.0f),
      F(sprayConfig, minDepthDivingAdjust, 0.1f), F(sprayConfig, turnBalanceFB, 20.0f),
      F(sprayConfig, turnTaperLT, 510.0f), F(sprayConfig, insideTurnCutoff, 0.5f),
      F(sprayConfig, angleVertFrontLeading, 13.0f), F(sprayConfig, angleVertFrontTrailing, 52.0f),
      F(sprayConfig, angleVertRearLeading, 59.0f), F(sprayConfig, angleVertRearTrailing, 18.0f),
      F(sprayConfig, angleHorzFrontLeading, -81.0f), F(sprayConfig, angleHorzRearTrailing, -80.0f),
      I(soundConfig, useSound, 1), I(soundConfig, sfxVol, 120), I(soundConfig, musicVol, 80),
      I(logoConfig, draw, 1), F(logoConfig, x, 10.0f), F(logoConfig, y, 300.0f), F(logoConfig, w, 256.0f),
      F(logoConfig, h, 220.0f),
      I(fwConfig, poolSize, 32768), I(fwConfig, numBlocks, 400), I(fwConfig, playMovieFlag, 1),
      I(loggingConfig, textureDump, 0), I(unlockConfig, unlockAll, 0),
      S(unlockConfig, unlockName, "Brisko"),
  };
  return t;
}

#undef I
#undef F
#undef S

// Compares every field of the table with the value it expects, bit for bit
// for floats; the host's changes are given as exceptions.
void ExpectTable(const Config& c, const std::vector<std::pair<std::string, int32_t>>& changed = {}) {
  for (const Field& f : Defaults(c)) {
    SCOPED_TRACE(f.name);
    if (auto p = std::get_if<const int32_t*>(&f.where)) {
      int32_t want = std::get<int32_t>(f.value);
      for (auto& [name, v] : changed)
        if (name == f.name) want = v;
      EXPECT_EQ(**p, want);
    } else if (auto q = std::get_if<const float*>(&f.where)) {
      float want = std::get<float>(f.value);
      EXPECT_EQ(std::memcmp(*q, &want, sizeof want), 0) << **q << " != " << want;
    } else {
      const char* got = *std::get<const char* const*>(f.where);
      const char* want = std::get<const char*>(f.value);
      if (!want) {
        EXPECT_EQ(got, nullptr);
      } else {
        ASSERT_NE(got, nullptr) << "want " << want;
        EXPECT_STREQ(got, want);
      }
    }
  }
}

std::unique_ptr<Config> Filled(unsigned char byte) {
  auto c = std::make_unique<Config>();
  std::memset(static_cast<void*>(c.get()), byte, sizeof(Config));
  return c;
}

}  // namespace

TEST(Config, InitWritesEveryDefaultWhateverTheRecordHeld) {
  for (unsigned char fill : {0x00, 0xA5, 0xFF}) {
    SCOPED_TRACE(fill);
    auto c = Filled(fill);
    c->Init();
    ExpectTable(*c);
  }
  EXPECT_EQ(Defaults(Config{}).size(), 161u);  // the table names every field of the record
}

TEST(Config, EditAppliesOnlyTheHostValues) {
  auto c = Filled(0x5A);
  c->Init();
  c->Edit();
  ExpectTable(*c, {{"memoryConfig.memParams.lowMemoryExtension", 32 * 1024 * 1024}, {"fwConfig.poolSize", 65536}});
  // Edit is applied twice at start-up: the second call changes nothing.
  Config once = *c;
  c->Edit();
  EXPECT_EQ(std::memcmp(&once.memoryConfig, &c->memoryConfig, sizeof once.memoryConfig), 0);
  EXPECT_EQ(std::memcmp(&once.fwConfig, &c->fwConfig, sizeof once.fwConfig), 0);
}

TEST(Config, StaticNamesAndTheArchiveParse) {
  EXPECT_STREQ(Config::System::binFolder, "\\HY\\");
  EXPECT_STREQ(Config::System::gobFolder, "\\GOBS\\");
  EXPECT_STREQ(Config::FileNames::configGob, "CFG.GOB");
  EXPECT_FALSE(Config::readConfigFromGob);
  auto c = Filled(0);
  c->Init();
  Config before = *c;
  unsigned char archive[64] = {1, 2, 3};
  EXPECT_TRUE(ConfigParse(archive, c.get()));
  ExpectTable(*c);
  EXPECT_EQ(std::memcmp(&before.worldConfig, &c->worldConfig, sizeof before.worldConfig), 0);
}

TEST(Config, SectionsAreThirtyTwoBitFields) {
  // Records of 32-bit fields, in the order the sections list them.
  EXPECT_EQ(sizeof(MemPartitionParams), 16u);
  EXPECT_EQ(sizeof(CraftSprayConfig), 37u * 4u);
  EXPECT_EQ(sizeof(Config::World), 20u * 4u);
  EXPECT_EQ(sizeof(Config::Camera), (4u + 9u + 3u + 4u + 4u) * 4u);
  EXPECT_LT(offsetof(Config, systemConfig), offsetof(Config, memoryConfig));
  EXPECT_LT(offsetof(Config, sprayConfig), offsetof(Config, soundConfig));
  EXPECT_LT(offsetof(Config, loggingConfig), offsetof(Config, unlockConfig));
}
