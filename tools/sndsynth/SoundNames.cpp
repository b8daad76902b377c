// The spelling of every eSounds row and every bank, for the recipes.
#include <cstring>

#include "common/SndEngine/SndEngine.h"
#include "sndsynth/SndSynth.h"

namespace SndSynth {
namespace {

// Translates between the spellings a recipe uses and the game's numbers, for sounds and for banks.
// Sound names come from a constant table searched from the top in both directions, so a name read
// from a recipe and a name printed in an error agree. Bank names are not listed here: they are cut
// out of the file names in sSndBankDef, which also supplies the disc paths. Nothing is changed at
// run time, so the lookups can be called in any order, and an unknown name or number comes back as
// -1 or an empty string.
struct Name {
  const char* name;
  int id;
};

// The # operator takes the argument as written, so the text and the value come from one token and
// cannot drift apart: N(cSndRamp) becomes {"cSndRamp", cSndRamp}. Renaming an enumerator therefore
// also changes the word that recipes must use.
#define N(x) {#x, x}
// The lookups compare the stored id and never use the position in the array, so the order here is
// free. A new eSounds row needs an entry: without one SoundName gives "" for it and no recipe can
// name it.
const Name kSounds[] = {
    N(cSndFeSelectMusic), N(cSndFeLoadMusic), N(cSndFeMenuNavigate),
    N(cSndFeMenuBack), N(cSndFeMenuPopup), N(cSndFeMenuSelect),
    N(cSndFeMenuError), N(cSndCountDownBeep), N(cSndCountDownGo),
    N(cSndUIPointFlash), N(cSndUIPointTally1), N(cSndUIPointTally2),
    N(cSndUIPointShift), N(cSndUIPointIncrease), N(cSndUIPlaceChange),
    N(cSndUIPlaceChange1st), N(cSndTurboMeterIncrease), N(cSndTurboMeterMega),
    N(cSndTurboMeterMegaLoop), N(cSndTrickSuccess), N(cSndTrickFail),
    N(cSndResetCraft), N(cSndCameraChange), N(cSndMultiplier_x2),
    N(cSndMultiplier_x3), N(cSndMultiplier_x5), N(cSndCraftWaterSplashS),
    N(cSndCraftWaterSplashM), N(cSndCraftWaterSplashL), N(cSndCraftHullSplash),
    N(cSndCraftWaterCarveS), N(cSndCraftWaterCarveM), N(cSndCraftWaterCarveL),
    N(cSndCraftWake), N(cSndCraftSpray), N(cSndCraftIdleSplash),
    N(cSndCraftWind), N(cSndThrottleShot), N(cSndCraftEngAir),
    N(cSndCraftEngSubmergedRev), N(cSndTurboGateIdle), N(cSndTurboGateActivated),
    N(cSndTurboBoost), N(cSndCraftHitGenericL), N(cSndCraftHitDirtL),
    N(cSndCraftHitWoodBreakL), N(cSndCraftHitWoodPostL), N(cSndCraftHitWoodSolidL),
    N(cSndCraftHitPlasticBuoyL), N(cSndCraftHitPlasticFiberGlassL), N(cSndCraftHitStoneL),
    N(cSndCraftHitConcreteL), N(cSndCraftHitMetalPostL), N(cSndCraftHitMetalHollowL),
    N(cSndCraftHitMetalL), N(cSndCraftHitMetalCarL), N(cSndCraftHitMetalSolidL),
    N(cSndCraftHitCraftL), N(cSndCraftHitGenericM), N(cSndCraftHitDirtM),
    N(cSndCraftHitWoodBreakM), N(cSndCraftHitWoodPostM), N(cSndCraftHitWoodSolidM),
    N(cSndCraftHitPlasticBuoyM), N(cSndCraftHitPlasticFiberGlassM), N(cSndCraftHitStoneM),
    N(cSndCraftHitConcreteM), N(cSndCraftHitMetalPostM), N(cSndCraftHitMetalHollowM),
    N(cSndCraftHitMetalM), N(cSndCraftHitMetalCarM), N(cSndCraftHitMetalSolidM),
    N(cSndCraftHitCraftM), N(cSndCraftHitGenericH), N(cSndCraftHitDirtH),
    N(cSndCraftHitWoodBreakH), N(cSndCraftHitWoodPostH), N(cSndCraftHitWoodSolidH),
    N(cSndCraftHitPlasticBuoyH), N(cSndCraftHitPlasticFiberGlassH), N(cSndCraftHitStoneH),
    N(cSndCraftHitConcreteH), N(cSndCraftHitMetalPostH), N(cSndCraftHitMetalHollowH),
    N(cSndCraftHitMetalH), N(cSndCraftHitMetalCarH), N(cSndCraftHitMetalSolidH),
    N(cSndCraftHitCraftH), N(cSndCraftScrapeGeneric), N(cSndCraftScrapeSand),
    N(cSndCraftScrapeDirt), N(cSndCraftScrapeWood), N(cSndCraftScrapePlastic),
    N(cSndCraftScrapePlasticFiberGlass), N(cSndCraftScrapeStone), N(cSndCraftScrapeConcrete),
    N(cSndCraftScrapeMetalHollow), N(cSndCraftScrapeMetal), N(cSndCraftEngBrazilIdle),
    N(cSndCraftEngBrazilRev), N(cSndCraftEngFranceIdle), N(cSndCraftEngFranceRev),
    N(cSndCraftEngItalyIdle), N(cSndCraftEngItalyRev), N(cSndCraftEngJapanIdle),
    N(cSndCraftEngJapanRev), N(cSndCraftEngRussiaIdle), N(cSndCraftEngRussiaRev),
    N(cSndCraftEngSpainIdle), N(cSndCraftEngSpainRev), N(cSndCraftEngSwedenIdle),
    N(cSndCraftEngSwedenRev), N(cSndCraftEngUSAIdle), N(cSndCraftEngUSARev),
    N(cSndCraftEngBasic1Idle), N(cSndCraftEngBasic1Rev), N(cSndCraftEngBasic2Idle),
    N(cSndCraftEngBasic2Rev), N(cSndCraftAiBrazilIdle), N(cSndCraftAiBrazilRev),
    N(cSndCraftAiFranceIdle), N(cSndCraftAiFranceRev), N(cSndCraftAiItalyIdle),
    N(cSndCraftAiItalyRev), N(cSndCraftAiJapanIdle), N(cSndCraftAiJapanRev),
    N(cSndCraftAiRussiaIdle), N(cSndCraftAiRussiaRev), N(cSndCraftAiSpainIdle),
    N(cSndCraftAiSpainRev), N(cSndCraftAiSwedenIdle), N(cSndCraftAiSwedenRev),
    N(cSndCraftAiUSAIdle), N(cSndCraftAiUSARev), N(cSndCraftAiBasic1Idle),
    N(cSndCraftAiBasic1Rev), N(cSndCraftAiBasic2Idle), N(cSndCraftAiBasic2Rev),
    N(cSndWaterfallS), N(cSndWaterfallM), N(cSndWaterfallL),
    N(cSndWaterRapids), N(cSndWaterRushing), N(cSndWaterRushingSlow),
    N(cSndCrowdL), N(cSndRamp), N(cSndLvArcticBlizzard),
    N(cSndLvArcticCaveWind), N(cSndLvArcticIceBreak), N(cSndLvArcticFactory),
    N(cSndLvArcticHitIceL), N(cSndLvArcticHitIceM), N(cSndLvArcticHitIceH),
    N(cSndLvArcticHitSnowL), N(cSndLvArcticHitSnowM), N(cSndLvArcticHitSnowH),
    N(cSndLvArcticScrapeIce), N(cSndLvArcticScrapeSnow), N(cSndLvAtlantisOcean),
    N(cSndLvAtlantisUnderTheSea), N(cSndLvAtlantisTunnelAmbience), N(cSndLvAtlantisSteelDoors),
    N(cSndLvCanyonWind), N(cSndLvCanyonMineCart), N(cSndLvCanyonBirds),
    N(cSndLvCanyonMachinery), N(cSndLvCityAmbience), N(cSndLvCitySubwayTrain),
    N(cSndLvCitySteelDoors), N(cSndLvHawaiiWoodCrackle), N(cSndLvHawaiiLavaAmbience),
    N(cSndLvHawaiiLavaBubbleAmbience), N(cSndLvHawaiiOcean), N(cSndLvHawaiiSeaGulls),
    N(cSndLvHawaiiBirdAmbience), N(cSndLvJungleAmbience), N(cSndLvJungleTribalChant),
    N(cSndLvJungleStoneDoorS), N(cSndLvJungleStoneDoorM), N(cSndLvJungleStoneDoorL),
    N(cSndLvLakeChainsaw), N(cSndLvLakeDucks), N(cSndLvLakeBirds),
    N(cSndLvSwampAmbience), N(cSndLvSwampOcean), N(cSndLvSwampMachinery1),
    N(cSndLvSwampMachinery2), N(cSndLvSwampMachinery3),
};
#undef N

}  // namespace

// Compares the whole name, case included. A linear search is enough for a table of this size, and
// -1 cannot be mistaken for a row because row ids start at 0.
int SoundId(const std::string& name) {
  for (const Name& n : kSounds)
    if (name == n.name) return n.id;
  return -1;
}

// The pointer refers to a string literal, so callers may keep it and must not free it. An id
// outside the table gives "" rather than null, so the result can be put straight into a message.
const char* SoundName(int id) {
  for (const Name& n : kSounds)
    if (n.id == id) return n.name;
  return "";
}

namespace {
// The bank's file name within its disc path ("\\RIPTYD\\SOUND\\ENGINES\\ENGUSA.BNK;1" -> "ENGUSA").
std::string FileStem(const char* fname) {
  std::string s = fname;
  // The folders are cut off before the dot is looked for, so a dot in a folder name could not end
  // the stem early.
  const size_t slash = s.rfind('\\');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  // The first dot ends the stem, which drops the extension and the ";1" behind it together. A name
  // without a dot is returned whole.
  const size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}
}  // namespace

// Matches the full stem, so "LV_LAKE" finds its bank while "LAKE" finds none. The index in
// sSndBankDef is itself the eBanks value, which is why the loop counter can be returned.
int BankId(const std::string& name) {
  for (int b = 0; b < cNumBanks; ++b)
    if (FileStem(sSndBankDef[b].fname) == name) return b;
  return -1;
}

// Turns the table's disc name into a relative path with forward slashes:
// "\RIPTYD\SOUND\GENERAL.BNK;1" becomes "RIPTYD/SOUND/GENERAL.BNK".
std::string BankDiscPath(int bankId) {
  // This range check lets the -1 of a failed BankId be passed in without reading outside the
  // table.
  if (bankId < 0 || bankId >= cNumBanks) return "";
  std::string s = sSndBankDef[bankId].fname;  // "\\RIPTYD\\SOUND\\...;1"
  // Without its leading separator the path can be appended to any root folder instead of reading
  // as an absolute one.
  if (!s.empty() && s[0] == '\\') s.erase(0, 1);
  // The semicolon starts the file version that ISO 9660 discs add to a name; it is no part of the
  // name on an ordinary file system.
  const size_t semi = s.find(';');
  if (semi != std::string::npos) s.erase(semi);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace SndSynth
