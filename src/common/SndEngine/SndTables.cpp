// The game's bank table and sound map.
//
// Sound indices inside a bank run in eSounds order over the rows that use
// that bank; rows that share a sound (the Generic and Dirt hits and scrapes,
// the craft reset and the count-down "go", the camera change and the menu
// select) use the first row's index. The bank files on the disc hold their
// sounds in this order:
//   cBankGeneral     95 sounds
//   cBankTrick       3 sounds
//   cBankFeLoad      2 sounds
//   cBankEngBrazil   2 sounds
//   cBankEngFrance   2 sounds
//   cBankEngItaly    2 sounds
//   cBankEngJapan    2 sounds
//   cBankEngRussia   2 sounds
//   cBankEngSpain    2 sounds
//   cBankEngSweden   2 sounds
//   cBankEngUSA      2 sounds
//   cBankEngBasic1   2 sounds
//   cBankEngBasic2   2 sounds
//   cBankAiBrazil    2 sounds
//   cBankAiFrance    2 sounds
//   cBankAiItaly     2 sounds
//   cBankAiJapan     2 sounds
//   cBankAiRussia    2 sounds
//   cBankAiSpain     2 sounds
//   cBankAiSweden    2 sounds
//   cBankAiUSA       2 sounds
//   cBankAiBasic1    2 sounds
//   cBankAiBasic2    2 sounds
//   cBankLvArctic    12 sounds
//   cBankLvAtlantis  4 sounds
//   cBankLvCanyon    4 sounds
//   cBankLvCity      3 sounds
//   cBankLvHawaii    6 sounds
//   cBankLvJungle    5 sounds
//   cBankLvLake      3 sounds
//   cBankLvSwamp     5 sounds

#include "common/SndEngine/SndEngine.h"

SndBankDef sSndBankDef[cNumBanks] = {
    {0, "\\RIPTYD\\SOUND\\GENERAL.BNK;1", 0, 0},  // cBankGeneral
    {0, "\\RIPTYD\\SOUND\\TRICK.BNK;1", 0, 2},  // cBankTrick
    {0, "\\RIPTYD\\SOUND\\FELOAD.BNK;1", 0, 1},  // cBankFeLoad
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGBRAZL.BNK;1", 0, 3},  // cBankEngBrazil
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGFRANC.BNK;1", 0, 3},  // cBankEngFrance
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGITALY.BNK;1", 0, 3},  // cBankEngItaly
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGJAPAN.BNK;1", 0, 3},  // cBankEngJapan
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGRUSSI.BNK;1", 0, 3},  // cBankEngRussia
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGSPAIN.BNK;1", 0, 3},  // cBankEngSpain
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGSWEDE.BNK;1", 0, 3},  // cBankEngSweden
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGUSA.BNK;1", 0, 3},  // cBankEngUSA
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGBAS_1.BNK;1", 0, 3},  // cBankEngBasic1
    {0, "\\RIPTYD\\SOUND\\ENGINES\\ENGBAS_2.BNK;1", 0, 3},  // cBankEngBasic2
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIBRAZL.BNK;1", 0, 3},  // cBankAiBrazil
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIFRANC.BNK;1", 0, 3},  // cBankAiFrance
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIITALY.BNK;1", 0, 3},  // cBankAiItaly
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIJAPAN.BNK;1", 0, 3},  // cBankAiJapan
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIRUSSI.BNK;1", 0, 3},  // cBankAiRussia
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AISPAIN.BNK;1", 0, 3},  // cBankAiSpain
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AISWEDE.BNK;1", 0, 3},  // cBankAiSweden
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIUSA.BNK;1", 0, 3},  // cBankAiUSA
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIBAS_1.BNK;1", 0, 3},  // cBankAiBasic1
    {0, "\\RIPTYD\\SOUND\\ENGINES\\AIBAS_2.BNK;1", 0, 3},  // cBankAiBasic2
    {0, "\\RIPTYD\\SOUND\\LV_ARCTI.BNK;1", 0, 4},  // cBankLvArctic
    {0, "\\RIPTYD\\SOUND\\LV_ATLAN.BNK;1", 0, 4},  // cBankLvAtlantis
    {0, "\\RIPTYD\\SOUND\\LV_CANYN.BNK;1", 0, 4},  // cBankLvCanyon
    {0, "\\RIPTYD\\SOUND\\LV_CITY.BNK;1", 0, 4},  // cBankLvCity
    {0, "\\RIPTYD\\SOUND\\LV_HAWAI.BNK;1", 0, 4},  // cBankLvHawaii
    {0, "\\RIPTYD\\SOUND\\LV_JUNGL.BNK;1", 0, 4},  // cBankLvJungle
    {0, "\\RIPTYD\\SOUND\\LV_LAKE.BNK;1", 0, 4},  // cBankLvLake
    {0, "\\RIPTYD\\SOUND\\LV_SWAMP.BNK;1", 0, 4},  // cBankLvSwamp
};

SndBankMap sSndBankMap[cSndNumSounds] = {
    {0, cBankFeLoad, 1},  // cSndFeSelectMusic
    {1, cBankFeLoad, 1},  // cSndFeLoadMusic
    {0, cBankGeneral, 0},  // cSndFeMenuNavigate
    {1, cBankGeneral, 0},  // cSndFeMenuBack
    {2, cBankGeneral, 0},  // cSndFeMenuPopup
    {3, cBankGeneral, 0},  // cSndFeMenuSelect
    {4, cBankGeneral, 0},  // cSndFeMenuError
    {5, cBankGeneral, 0},  // cSndCountDownBeep
    {6, cBankGeneral, 0},  // cSndCountDownGo
    {7, cBankGeneral, 0},  // cSndUIPointFlash
    {8, cBankGeneral, 1},  // cSndUIPointTally1
    {9, cBankGeneral, 1},  // cSndUIPointTally2
    {10, cBankGeneral, 0},  // cSndUIPointShift
    {11, cBankGeneral, 0},  // cSndUIPointIncrease
    {12, cBankGeneral, 0},  // cSndUIPlaceChange
    {13, cBankGeneral, 0},  // cSndUIPlaceChange1st
    {14, cBankGeneral, 1},  // cSndTurboMeterIncrease
    {15, cBankGeneral, 0},  // cSndTurboMeterMega
    {16, cBankGeneral, 1},  // cSndTurboMeterMegaLoop
    {17, cBankGeneral, 0},  // cSndTrickSuccess
    {18, cBankGeneral, 0},  // cSndTrickFail
    {6, cBankGeneral, 0},  // cSndResetCraft
    {3, cBankGeneral, 0},  // cSndCameraChange
    {0, cBankTrick, 0},  // cSndMultiplier_x2
    {1, cBankTrick, 0},  // cSndMultiplier_x3
    {2, cBankTrick, 0},  // cSndMultiplier_x5
    {19, cBankGeneral, 0},  // cSndCraftWaterSplashS
    {20, cBankGeneral, 0},  // cSndCraftWaterSplashM
    {21, cBankGeneral, 0},  // cSndCraftWaterSplashL
    {22, cBankGeneral, 0},  // cSndCraftHullSplash
    {23, cBankGeneral, 0},  // cSndCraftWaterCarveS
    {24, cBankGeneral, 0},  // cSndCraftWaterCarveM
    {25, cBankGeneral, 0},  // cSndCraftWaterCarveL
    {26, cBankGeneral, 1},  // cSndCraftWake
    {27, cBankGeneral, 1},  // cSndCraftSpray
    {28, cBankGeneral, 1},  // cSndCraftIdleSplash
    {29, cBankGeneral, 1},  // cSndCraftWind
    {30, cBankGeneral, 0},  // cSndThrottleShot
    {31, cBankGeneral, 1},  // cSndCraftEngAir
    {32, cBankGeneral, 1},  // cSndCraftEngSubmergedRev
    {33, cBankGeneral, 1},  // cSndTurboGateIdle
    {34, cBankGeneral, 0},  // cSndTurboGateActivated
    {35, cBankGeneral, 1},  // cSndTurboBoost
    {36, cBankGeneral, 0},  // cSndCraftHitGenericL
    {36, cBankGeneral, 0},  // cSndCraftHitDirtL
    {37, cBankGeneral, 0},  // cSndCraftHitWoodBreakL
    {38, cBankGeneral, 0},  // cSndCraftHitWoodPostL
    {39, cBankGeneral, 0},  // cSndCraftHitWoodSolidL
    {40, cBankGeneral, 0},  // cSndCraftHitPlasticBuoyL
    {41, cBankGeneral, 0},  // cSndCraftHitPlasticFiberGlassL
    {42, cBankGeneral, 0},  // cSndCraftHitStoneL
    {43, cBankGeneral, 0},  // cSndCraftHitConcreteL
    {44, cBankGeneral, 0},  // cSndCraftHitMetalPostL
    {45, cBankGeneral, 0},  // cSndCraftHitMetalHollowL
    {46, cBankGeneral, 0},  // cSndCraftHitMetalL
    {47, cBankGeneral, 0},  // cSndCraftHitMetalCarL
    {48, cBankGeneral, 0},  // cSndCraftHitMetalSolidL
    {49, cBankGeneral, 0},  // cSndCraftHitCraftL
    {50, cBankGeneral, 0},  // cSndCraftHitGenericM
    {50, cBankGeneral, 0},  // cSndCraftHitDirtM
    {51, cBankGeneral, 0},  // cSndCraftHitWoodBreakM
    {52, cBankGeneral, 0},  // cSndCraftHitWoodPostM
    {53, cBankGeneral, 0},  // cSndCraftHitWoodSolidM
    {54, cBankGeneral, 0},  // cSndCraftHitPlasticBuoyM
    {55, cBankGeneral, 0},  // cSndCraftHitPlasticFiberGlassM
    {56, cBankGeneral, 0},  // cSndCraftHitStoneM
    {57, cBankGeneral, 0},  // cSndCraftHitConcreteM
    {58, cBankGeneral, 0},  // cSndCraftHitMetalPostM
    {59, cBankGeneral, 0},  // cSndCraftHitMetalHollowM
    {60, cBankGeneral, 0},  // cSndCraftHitMetalM
    {61, cBankGeneral, 0},  // cSndCraftHitMetalCarM
    {62, cBankGeneral, 0},  // cSndCraftHitMetalSolidM
    {63, cBankGeneral, 0},  // cSndCraftHitCraftM
    {64, cBankGeneral, 0},  // cSndCraftHitGenericH
    {64, cBankGeneral, 0},  // cSndCraftHitDirtH
    {65, cBankGeneral, 0},  // cSndCraftHitWoodBreakH
    {66, cBankGeneral, 0},  // cSndCraftHitWoodPostH
    {67, cBankGeneral, 0},  // cSndCraftHitWoodSolidH
    {68, cBankGeneral, 0},  // cSndCraftHitPlasticBuoyH
    {69, cBankGeneral, 0},  // cSndCraftHitPlasticFiberGlassH
    {70, cBankGeneral, 0},  // cSndCraftHitStoneH
    {71, cBankGeneral, 0},  // cSndCraftHitConcreteH
    {72, cBankGeneral, 0},  // cSndCraftHitMetalPostH
    {73, cBankGeneral, 0},  // cSndCraftHitMetalHollowH
    {74, cBankGeneral, 0},  // cSndCraftHitMetalH
    {75, cBankGeneral, 0},  // cSndCraftHitMetalCarH
    {76, cBankGeneral, 0},  // cSndCraftHitMetalSolidH
    {77, cBankGeneral, 0},  // cSndCraftHitCraftH
    {78, cBankGeneral, 1},  // cSndCraftScrapeGeneric
    {79, cBankGeneral, 1},  // cSndCraftScrapeSand
    {78, cBankGeneral, 1},  // cSndCraftScrapeDirt
    {80, cBankGeneral, 1},  // cSndCraftScrapeWood
    {81, cBankGeneral, 1},  // cSndCraftScrapePlastic
    {82, cBankGeneral, 1},  // cSndCraftScrapePlasticFiberGlass
    {83, cBankGeneral, 1},  // cSndCraftScrapeStone
    {84, cBankGeneral, 1},  // cSndCraftScrapeConcrete
    {85, cBankGeneral, 1},  // cSndCraftScrapeMetalHollow
    {86, cBankGeneral, 1},  // cSndCraftScrapeMetal
    {0, cBankEngBrazil, 1},  // cSndCraftEngBrazilIdle
    {1, cBankEngBrazil, 1},  // cSndCraftEngBrazilRev
    {0, cBankEngFrance, 1},  // cSndCraftEngFranceIdle
    {1, cBankEngFrance, 1},  // cSndCraftEngFranceRev
    {0, cBankEngItaly, 1},  // cSndCraftEngItalyIdle
    {1, cBankEngItaly, 1},  // cSndCraftEngItalyRev
    {0, cBankEngJapan, 1},  // cSndCraftEngJapanIdle
    {1, cBankEngJapan, 1},  // cSndCraftEngJapanRev
    {0, cBankEngRussia, 1},  // cSndCraftEngRussiaIdle
    {1, cBankEngRussia, 1},  // cSndCraftEngRussiaRev
    {0, cBankEngSpain, 1},  // cSndCraftEngSpainIdle
    {1, cBankEngSpain, 1},  // cSndCraftEngSpainRev
    {0, cBankEngSweden, 1},  // cSndCraftEngSwedenIdle
    {1, cBankEngSweden, 1},  // cSndCraftEngSwedenRev
    {0, cBankEngUSA, 1},  // cSndCraftEngUSAIdle
    {1, cBankEngUSA, 1},  // cSndCraftEngUSARev
    {0, cBankEngBasic1, 1},  // cSndCraftEngBasic1Idle
    {1, cBankEngBasic1, 1},  // cSndCraftEngBasic1Rev
    {0, cBankEngBasic2, 1},  // cSndCraftEngBasic2Idle
    {1, cBankEngBasic2, 1},  // cSndCraftEngBasic2Rev
    {0, cBankAiBrazil, 1},  // cSndCraftAiBrazilIdle
    {1, cBankAiBrazil, 1},  // cSndCraftAiBrazilRev
    {0, cBankAiFrance, 1},  // cSndCraftAiFranceIdle
    {1, cBankAiFrance, 1},  // cSndCraftAiFranceRev
    {0, cBankAiItaly, 1},  // cSndCraftAiItalyIdle
    {1, cBankAiItaly, 1},  // cSndCraftAiItalyRev
    {0, cBankAiJapan, 1},  // cSndCraftAiJapanIdle
    {1, cBankAiJapan, 1},  // cSndCraftAiJapanRev
    {0, cBankAiRussia, 1},  // cSndCraftAiRussiaIdle
    {1, cBankAiRussia, 1},  // cSndCraftAiRussiaRev
    {0, cBankAiSpain, 1},  // cSndCraftAiSpainIdle
    {1, cBankAiSpain, 1},  // cSndCraftAiSpainRev
    {0, cBankAiSweden, 1},  // cSndCraftAiSwedenIdle
    {1, cBankAiSweden, 1},  // cSndCraftAiSwedenRev
    {0, cBankAiUSA, 1},  // cSndCraftAiUSAIdle
    {1, cBankAiUSA, 1},  // cSndCraftAiUSARev
    {0, cBankAiBasic1, 1},  // cSndCraftAiBasic1Idle
    {1, cBankAiBasic1, 1},  // cSndCraftAiBasic1Rev
    {0, cBankAiBasic2, 1},  // cSndCraftAiBasic2Idle
    {1, cBankAiBasic2, 1},  // cSndCraftAiBasic2Rev
    {87, cBankGeneral, 1},  // cSndWaterfallS
    {88, cBankGeneral, 1},  // cSndWaterfallM
    {89, cBankGeneral, 1},  // cSndWaterfallL
    {90, cBankGeneral, 1},  // cSndWaterRapids
    {91, cBankGeneral, 1},  // cSndWaterRushing
    {92, cBankGeneral, 1},  // cSndWaterRushingSlow
    {93, cBankGeneral, 1},  // cSndCrowdL
    {94, cBankGeneral, 1},  // cSndRamp
    {0, cBankLvArctic, 1},  // cSndLvArcticBlizzard
    {1, cBankLvArctic, 1},  // cSndLvArcticCaveWind
    {2, cBankLvArctic, 1},  // cSndLvArcticIceBreak
    {3, cBankLvArctic, 1},  // cSndLvArcticFactory
    {4, cBankLvArctic, 0},  // cSndLvArcticHitIceL
    {5, cBankLvArctic, 0},  // cSndLvArcticHitIceM
    {6, cBankLvArctic, 0},  // cSndLvArcticHitIceH
    {7, cBankLvArctic, 0},  // cSndLvArcticHitSnowL
    {8, cBankLvArctic, 0},  // cSndLvArcticHitSnowM
    {9, cBankLvArctic, 0},  // cSndLvArcticHitSnowH
    {10, cBankLvArctic, 1},  // cSndLvArcticScrapeIce
    {11, cBankLvArctic, 1},  // cSndLvArcticScrapeSnow
    {0, cBankLvAtlantis, 1},  // cSndLvAtlantisOcean
    {1, cBankLvAtlantis, 1},  // cSndLvAtlantisUnderTheSea
    {2, cBankLvAtlantis, 1},  // cSndLvAtlantisTunnelAmbience
    {3, cBankLvAtlantis, 1},  // cSndLvAtlantisSteelDoors
    {0, cBankLvCanyon, 1},  // cSndLvCanyonWind
    {1, cBankLvCanyon, 1},  // cSndLvCanyonMineCart
    {2, cBankLvCanyon, 1},  // cSndLvCanyonBirds
    {3, cBankLvCanyon, 1},  // cSndLvCanyonMachinery
    {0, cBankLvCity, 1},  // cSndLvCityAmbience
    {1, cBankLvCity, 1},  // cSndLvCitySubwayTrain
    {2, cBankLvCity, 1},  // cSndLvCitySteelDoors
    {0, cBankLvHawaii, 1},  // cSndLvHawaiiWoodCrackle
    {1, cBankLvHawaii, 1},  // cSndLvHawaiiLavaAmbience
    {2, cBankLvHawaii, 1},  // cSndLvHawaiiLavaBubbleAmbience
    {3, cBankLvHawaii, 1},  // cSndLvHawaiiOcean
    {4, cBankLvHawaii, 1},  // cSndLvHawaiiSeaGulls
    {5, cBankLvHawaii, 1},  // cSndLvHawaiiBirdAmbience
    {0, cBankLvJungle, 1},  // cSndLvJungleAmbience
    {1, cBankLvJungle, 1},  // cSndLvJungleTribalChant
    {2, cBankLvJungle, 1},  // cSndLvJungleStoneDoorS
    {3, cBankLvJungle, 1},  // cSndLvJungleStoneDoorM
    {4, cBankLvJungle, 1},  // cSndLvJungleStoneDoorL
    {0, cBankLvLake, 1},  // cSndLvLakeChainsaw
    {1, cBankLvLake, 1},  // cSndLvLakeDucks
    {2, cBankLvLake, 1},  // cSndLvLakeBirds
    {0, cBankLvSwamp, 1},  // cSndLvSwampAmbience
    {1, cBankLvSwamp, 1},  // cSndLvSwampOcean
    {2, cBankLvSwamp, 1},  // cSndLvSwampMachinery1
    {3, cBankLvSwamp, 1},  // cSndLvSwampMachinery2
    {4, cBankLvSwamp, 1},  // cSndLvSwampMachinery3
};
