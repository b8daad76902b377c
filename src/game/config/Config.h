// The compiled-in configuration: one record of sixteen sections holding the
// settings of every part of the game. `Config::Init` writes the defaults;
// `Config::Edit` applies the host's own values where they must differ (each
// one is listed there with its reason).
//
// Every field is 32 bits wide except the names (pointers to constant strings)
// and the camera's start positions: int is signed, a flag is a 32-bit truth
// value (0 or 1), float is a 32-bit float.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

// The memory partition's parameters (MemPartition::Params): four 32-bit
// signed values, in order.
struct MemPartitionParams {
  int32_t appInit_overAllocate;  // kept free in the application heap beyond its use at the trim
  int32_t tmpHeapMaxSize;        // the temporary heap's limit in the game state; 0 = none
  int32_t mallocPad;             // bytes of the region left out of the block
  int32_t lowMemoryExtension;    // bytes above 32 MiB that still count as low memory
};

// The craft spray's tuning; a section of the configuration that a course may
// override field by field.
struct CraftSprayConfig {
  int32_t drawCraftSpray;  // flag
  float rateJet;
  float rateSide;
  float rateMax;
  float rateMin;
  float rateAir;
  float rateTurbo;
  float rateLOD;
  float rateLODMin;
  float rateLODCPU;
  float rateMaxCPU;
  float rateTurning;
  float rateSliding;
  float rateForward;
  float rateDiving;
  float rateImpact;
  float speedJet;
  float speedFront;
  float speedRear;
  float speedTurning;
  float speedSliding;
  float speedForward;
  float speedDiving;
  float speedImpact;
  float speedMax;
  float maxDepth;
  float minDepth;
  float minDepthDivingAdjust;
  float turnBalanceFB;
  float turnTaperLT;
  float insideTurnCutoff;
  float angleVertFrontLeading;
  float angleVertFrontTrailing;
  float angleVertRearLeading;
  float angleVertRearTrailing;
  float angleHorzFrontLeading;
  float angleHorzRearTrailing;
};

class Config {
 public:
  struct System {
    static constexpr const char* binFolder = "\\HY\\";    // fonts, asset and speech databases
    static constexpr const char* gobFolder = "\\GOBS\\";  // archives
    int32_t gameIsDeterministic;  // fixed random seed when 1 or more
    const char* startLevel;       // track archive that overrides the front end's choice
    int32_t logAppFlow;
  };

  struct Memory {
    MemPartitionParams memParams;
    int32_t memoryReporting;
    int32_t systemMemoryReporting;
    int32_t craftSwzBufSize;
    int32_t riderSwzBufSize;
  };

  struct AppConfig {
    int32_t presHeapSize;
    int32_t presVariationHeapSize;
    int32_t presVariationMaxGobSize;
    int32_t enableLabTools;      // flag
    int32_t enableLabLoad;       // flag
    int32_t enableDebugMenu;     // flag
    int32_t enableFastGameLoad;  // flag
    int32_t enableGameLoadV2;    // flag
  };

  struct FileNames {
    static constexpr const char* configGob = "CFG.GOB";
    const char* introAdb;
    const char* feAdb;
    const char* gameAdb;
    const char* creditsAdb;
    const char* cvSdb;
    const char* narSdb;
    const char* ppSdb;
    const char* commonGob;
    const char* commonPGob;
    const char* igCraftPGob;
    const char* igCraftGob;
    const char* igRiderPGob;
    const char* igRiderGob;
    const char* pCraftPGob;
    const char* pRiderPGob;
    const char* pRiderGob;
  };

  struct World {
    int32_t displayListSize;
    int32_t drawHeapSize;
    int32_t maxUploadedTextures;
    int32_t thirtyFPS;
    int32_t singlePlayerFPS;
    int32_t twoPlayerFPS;
    float minFrameDropInterval;
    int32_t drawScene;  // flags from here on
    int32_t drawRiders;
    int32_t drawOT;
    int32_t drawWater;
    int32_t drawProfiler;
    int32_t drawCollRegions;
    int32_t drawTerrCollRegions;
    int32_t drawDebugCraftPhysics;
    int32_t drawDebugCameraStats;
    int32_t VIF1_Timer;
    int32_t logZazLoading;
    int32_t infiniteBoost;
    int32_t debugDisableCollisions;
  };

  struct Particles {
    int32_t drawParticles;   // flag
    int32_t debugParticles;  // flag
    float partLODMin;
    float partLODMax;
    float partLODStepDown;
    float partLODStepUp;
  };

  struct Fog {
    int32_t drawFog;  // flag
    int32_t fogRed;
    int32_t fogGreen;
    int32_t fogBlue;
    float fogIntensity;
    float fogDensity;
    float fogDistance;
    int32_t fogItem;
    int32_t fogDisplay;
    int32_t fogDisplayInterval;
    float fogMult;
    float fogAdd;
  };

  struct Camera {
    float yonZ;
    float hither;
    float yon;
    float defaultFOV;
    KyrMath::Vector3 initialShot[3];
    int32_t craftCamera;        // flag
    int32_t useCamSpline;       // flag
    int32_t tieMotionToCamera;  // flag
    float cameraMaxDist;
    float cameraMinDist;
    float cameraHeightOverCraft;
    float cameraTargetHeight;
    int32_t adjustCamera;         // flag
    int32_t useAdjustCamera;      // flag
    int32_t useHelicopterCamera;  // flag
    int32_t camMode;
  };

  struct Race {
    float finishLineLeftX;
    float finishLineLeftY;
    float finishLineRightX;
    float finishLineRightY;
    int32_t raceTimer;        // flag
    int32_t recordHighScore;  // flag
  };

  struct AI {
    int32_t aiEnabled;  // flag
    int32_t numCpuPlayers;
    int32_t logging;          // flags from here on
    int32_t tracing;
    int32_t storeData;
    int32_t noRandomPlayers;
    int32_t guyPrint;
  };

  struct Sound {
    int32_t useSound;  // flag
    int32_t sfxVol;
    int32_t musicVol;
  };

  struct Logo {
    int32_t draw;  // flag
    float x;
    float y;
    float w;
    float h;
  };

  struct FW {
    int32_t poolSize;  // bytes of the front-end memory pool
    int32_t numBlocks;  // block directory entries of that pool
    int32_t playMovieFlag;  // flag
  };

  struct Logging {
    int32_t textureDump;  // flag
  };

  struct Unlock {
    int32_t unlockAll;  // flag
    // A player name that unlocks every unlockable item when a new player
    // takes it; empty or null: no name does.
    const char* unlockName;
  };

  // The configuration archive's values never replace the defaults.
  static constexpr bool readConfigFromGob = false;

  // Writes every field's default; the result depends on nothing.
  void Init();
  // The host's adjustments of the defaults (see Config.cpp).
  void Edit();

  System systemConfig;
  Memory memoryConfig;
  AppConfig appConfig;
  FileNames fileNames;
  World worldConfig;
  Particles particlesConfig;
  Fog fogConfig;
  Camera cameraConfig;
  Race raceConfig;
  AI aiConfig;
  CraftSprayConfig sprayConfig;
  Sound soundConfig;
  Logo logoConfig;
  FW fwConfig;
  Logging loggingConfig;
  Unlock unlockConfig;
};

// Reads configuration values from the configuration archive: reads nothing
// and returns true (only called when Config::readConfigFromGob is set).
bool ConfigParse(void* archive, Config* config);
