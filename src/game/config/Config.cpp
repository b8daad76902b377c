#include "game/config/Config.h"

void Config::Init() {
  systemConfig.gameIsDeterministic = 0;
  systemConfig.startLevel = nullptr;
  systemConfig.logAppFlow = 1;

  memoryConfig.memParams.appInit_overAllocate = 0x8000;
  memoryConfig.memParams.tmpHeapMaxSize = 0x3E8000;
  memoryConfig.memParams.mallocPad = 0x8000;
  memoryConfig.memParams.lowMemoryExtension = 0;
  memoryConfig.memoryReporting = 1;
  memoryConfig.systemMemoryReporting = 0;
  memoryConfig.craftSwzBufSize = 0x10000;
  memoryConfig.riderSwzBufSize = 0xE000;

  appConfig.presHeapSize = 0x15E000;
  appConfig.presVariationHeapSize = 0x5DC000;
  appConfig.presVariationMaxGobSize = 0xBB800;
  appConfig.enableLabTools = 0;
  appConfig.enableLabLoad = 0;
  appConfig.enableDebugMenu = 0;
  appConfig.enableFastGameLoad = 0;
  appConfig.enableGameLoadV2 = 1;

  fileNames.introAdb = "introass.adb";
  fileNames.feAdb = "feass.adb";
  fileNames.gameAdb = "gameass.adb";
  fileNames.creditsAdb = "credass.adb";
  fileNames.cvSdb = "cv.sdb";
  fileNames.narSdb = "nar.sdb";
  fileNames.ppSdb = "pp.sdb";
  fileNames.commonGob = "common.gob";
  fileNames.commonPGob = "commonP.gob";
  fileNames.igCraftPGob = "IGCraftP.gob";
  fileNames.igCraftGob = "IGCraft.gob";
  fileNames.igRiderPGob = "IGRiderP.gob";
  fileNames.igRiderGob = "IGRider.gob";
  fileNames.pCraftPGob = "PCraftP.gob";
  fileNames.pRiderPGob = "PRiderP.gob";
  fileNames.pRiderGob = "PRider.gob";

  worldConfig.displayListSize = 0x2D000;
  worldConfig.drawHeapSize = 0x1AE000;
  worldConfig.maxUploadedTextures = 550;
  worldConfig.thirtyFPS = 0;
  worldConfig.singlePlayerFPS = 30;
  worldConfig.twoPlayerFPS = 30;
  worldConfig.minFrameDropInterval = 0.15f;
  worldConfig.drawScene = 1;
  worldConfig.drawRiders = 1;
  worldConfig.drawOT = 1;
  worldConfig.drawWater = 1;
  worldConfig.drawProfiler = 0;
  worldConfig.drawCollRegions = 0;
  worldConfig.drawTerrCollRegions = 0;
  worldConfig.drawDebugCraftPhysics = 0;
  worldConfig.drawDebugCameraStats = 0;
  worldConfig.VIF1_Timer = 0;
  worldConfig.logZazLoading = 0;
  worldConfig.infiniteBoost = 0;
  worldConfig.debugDisableCollisions = 0;

  particlesConfig.drawParticles = 1;
  particlesConfig.debugParticles = 0;
  particlesConfig.partLODMin = 10.0f;
  particlesConfig.partLODMax = 510.0f;
  particlesConfig.partLODStepDown = 0.95f;
  particlesConfig.partLODStepUp = 1.05f;

  fogConfig.drawFog = 0;
  fogConfig.fogRed = 255;
  fogConfig.fogGreen = 255;
  fogConfig.fogBlue = 255;
  fogConfig.fogIntensity = 1.0f;
  fogConfig.fogDensity = 0.3f;
  fogConfig.fogDistance = 160.0f;
  fogConfig.fogItem = 0;
  fogConfig.fogDisplay = 0;
  fogConfig.fogDisplayInterval = 300;
  fogConfig.fogMult = -40000.0f;
  fogConfig.fogAdd = 0.0f;

  cameraConfig.yonZ = 0.0f;
  cameraConfig.hither = -2.0f;
  cameraConfig.yon = -1200.0f;
  cameraConfig.defaultFOV = 65.0f;
  cameraConfig.initialShot[0] = KyrMath::Vector3(510.0f, 510.0f, 400.0f);
  cameraConfig.initialShot[1] = KyrMath::Vector3(510.0f, 510.0f, 400.0f);
  cameraConfig.initialShot[2] = KyrMath::Vector3(510.0f, 1.0f, 400.0f);
  cameraConfig.craftCamera = 0;
  cameraConfig.useCamSpline = 0;
  cameraConfig.tieMotionToCamera = 0;
  cameraConfig.cameraMaxDist = 7.0f;
  cameraConfig.cameraMinDist = 5.0f;
  cameraConfig.cameraHeightOverCraft = 0.1f;
  cameraConfig.cameraTargetHeight = 1.0f;
  cameraConfig.adjustCamera = 0;
  cameraConfig.useAdjustCamera = 0;
  cameraConfig.useHelicopterCamera = 0;
  cameraConfig.camMode = 2;

  raceConfig.finishLineLeftX = 510.0f;
  raceConfig.finishLineLeftY = 510.0f;
  raceConfig.finishLineRightX = 510.0f;
  raceConfig.finishLineRightY = 510.0f;
  raceConfig.raceTimer = 1;
  raceConfig.recordHighScore = 1;

  aiConfig.aiEnabled = 1;
  aiConfig.numCpuPlayers = 5;
  aiConfig.logging = 0;
  aiConfig.tracing = 0;
  aiConfig.storeData = 1;
  aiConfig.noRandomPlayers = 0;
  aiConfig.guyPrint = 0;

  sprayConfig.drawCraftSpray = 1;
  sprayConfig.rateJet = 6.0f;
  sprayConfig.rateSide = 5.0f;
  sprayConfig.rateMax = 20.0f;
  sprayConfig.rateMin = 0.8f;
  sprayConfig.rateAir = 0.8f;
  sprayConfig.rateTurbo = 2.0f;
  sprayConfig.rateLOD = 0.1f;
  sprayConfig.rateLODMin = 10.0f;
  sprayConfig.rateLODCPU = 0.8f;
  sprayConfig.rateMaxCPU = 10.0f;
  sprayConfig.rateTurning = 0.75f;
  sprayConfig.rateSliding = 0.1f;
  sprayConfig.rateForward = 1.0f;
  sprayConfig.rateDiving = 1.0f;
  sprayConfig.rateImpact = 1.0f;
  sprayConfig.speedJet = 0.25f;
  sprayConfig.speedFront = 1.0f;
  sprayConfig.speedRear = 1.0f;
  sprayConfig.speedTurning = 0.5f;
  sprayConfig.speedSliding = 0.25f;
  sprayConfig.speedForward = 0.25f;
  sprayConfig.speedDiving = 2.0f;
  sprayConfig.speedImpact = 3.0f;
  sprayConfig.speedMax = 25.0f;
  sprayConfig.maxDepth = 0.5f;
  sprayConfig.minDepth = -1.0f;
  sprayConfig.minDepthDivingAdjust = 0.1f;
  sprayConfig.turnBalanceFB = 20.0f;
  sprayConfig.turnTaperLT = 510.0f;
  sprayConfig.insideTurnCutoff = 0.5f;
  sprayConfig.angleVertFrontLeading = 13.0f;
  sprayConfig.angleVertFrontTrailing = 52.0f;
  sprayConfig.angleVertRearLeading = 59.0f;
  sprayConfig.angleVertRearTrailing = 18.0f;
  sprayConfig.angleHorzFrontLeading = -81.0f;
  sprayConfig.angleHorzRearTrailing = -80.0f;

  soundConfig.useSound = 1;
  soundConfig.sfxVol = 120;
  soundConfig.musicVol = 80;

  logoConfig.draw = 1;
  logoConfig.x = 10.0f;
  logoConfig.y = 300.0f;
  logoConfig.w = 256.0f;
  logoConfig.h = 220.0f;

  fwConfig.poolSize = 0x8000;
  fwConfig.numBlocks = 400;
  fwConfig.playMovieFlag = 1;

  loggingConfig.textureDump = 0;

  unlockConfig.unlockAll = 0;
  unlockConfig.unlockName = "Brisko";
}

// Where the host's values differ from the console defaults above, and why.
void Config::Edit() {
  // The data store's block is the console main memory (128 MiB), so the
  // partition always runs as on a development unit. Low memory (the
  // application and game heaps) ends 32 MiB + lowMemoryExtension above the
  // block's start: 64 MiB instead of 32, because records that hold native
  // pointers are up to twice their console size on the 64-bit host. The
  // debug heap keeps the rest.
  memoryConfig.memParams.lowMemoryExtension = 0x2000000;

  // The front-end pool holds a 20-byte header, a directory of 12 bytes per
  // block (numBlocks of them; 32-bit fields, the same on every host) and the
  // screen and view records, which hold native pointers and so are up to
  // twice their console size: 20 + 12 * 400 + 2 * (32768 - 20 - 12 * 400)
  // = 60,716 bytes, rounded up to 64 KiB.
  constexpr int32_t kDirectory = 20 + 12 * 400;
  static_assert(kDirectory + 2 * (0x8000 - kDirectory) <= 0x10000);
  fwConfig.poolSize = 0x10000;
}

bool ConfigParse(void*, Config*) { return true; }
