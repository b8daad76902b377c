/*
 * Collects the racers' profiles and craft interfaces before a race and finds them again by index
 * or name. Player profiles, boat records and the personality table have to be filled before
 * LoadGuyInfo, which joins them by racer index and copies them into guyInfo, so later changes to
 * the tables do not reach a loaded profile. The lookups instead return pointers into the tables
 * themselves. The registries only grow, and an interface's index is the order in which it was
 * added.
 */
#include "game/ai/GuyInfo.h"

#include <cstdio>
#include <cstring>

PlayerInfo::PlayerInfo(const char* name)
    : height(0), weight(0), strength(0), trickAbility(0), aggressiveness(0), intelligence(0), revenge(0), id(0) {
  std::memset(this->name, 0, sizeof this->name);
  // Copying one byte less than the array leaves the last zero from memset as the terminator, so a
  // 40-character name keeps its first 31 characters.
  if (name) std::strncpy(this->name, name, sizeof this->name - 1);
}

namespace AI {

namespace {

// Shared by the name-building operations (main thread only).
char nameBuffer[GuyInfoDb::kNameBufferSize];

// nameBuffer = a + b; false (buffer empty) when the two do not fit.
bool BuildName(const char* a, const char* b) {
  // Emptied first, so a failed build cannot leave the previous name behind to be matched.
  nameBuffer[0] = '\0';
  if (!a || !b) return false;
  std::size_t la = std::strlen(a);
  std::size_t lb = std::strlen(b);
  // The extra 1 is the terminator: lengths 40 and 23 just fill the 64 bytes, while 40 and 24 are
  // refused.
  if (la + lb + 1 > sizeof nameBuffer) return false;
  std::memcpy(nameBuffer, a, la);
  std::memcpy(nameBuffer + la, b, lb);
  nameBuffer[la + lb] = '\0';
  return true;
}

}  // namespace

GuyInfo::GuyInfo() : human(0), boatInfo(), personality(), color(0) { boatInfo.initDefaults(); }

GuyInfo::GuyInfo(const PlayerInfo& playerInfo, const BoatInfo* boat, bool isHuman, const Personality* per,
                 int colorCode)
    : PlayerInfo(playerInfo), human(isHuman ? 1 : 0), boatInfo(), personality(), color(colorCode) {
  // The copied profile's name array is a public member that could have been filled to its last
  // byte, so termination is enforced before the name is used as a string.
  name[kNameSize - 1] = '\0';
  if (boat) boatInfo = *boat;
  if (per) personality = *per;
}

void GuyInfo::summary(ZAI::Log& log, bool /*verbose*/) const {
  log("%s:  name(%s),id(%d), boat(%s)", human ? "human" : "ai", name, id, boatInfo.name);
}

GuyInfoDb::GuyInfoDb(KyrCore::ZStackAllocator& a) : alloc(a) {
  for (BoatInfo& b : boatInfo) b.initDefaults();
}

BoatController* GuyInfoDb::getBoatController(int index) {
  return index >= 0 && index < numberBoatControllers ? boatControllers[index] : nullptr;
}

HumanBoat* GuyInfoDb::getHumanBoat(int guyID) {
  return guyID >= 0 && guyID < numberHumanBoats ? humanBoats[guyID] : nullptr;
}

AITrickController* GuyInfoDb::getTrickController(int index) {
  return index >= 0 && index < numberTrickControllers ? trickControllers[index] : nullptr;
}

int GuyInfoDb::CreatePersonality(int seed) {
  numberPersonality = Personality::CreatePersonalities(personality, kMaxPersonality, seed);
  return numberPersonality;
}

bool GuyInfoDb::AddHumanBoat(HumanBoat* boat) {
  // The limit is tested before the store, so the count never passes the array size and the getters
  // can rely on it as their upper bound.
  if (!boat || numberHumanBoats >= kMaxHumanBoats) return false;
  humanBoats[numberHumanBoats++] = boat;
  return true;
}

bool GuyInfoDb::AddBoatController(BoatController* controller) {
  if (!controller || numberBoatControllers >= kMaxGuys) return false;
  boatControllers[numberBoatControllers++] = controller;
  return true;
}

bool GuyInfoDb::AddTrickController(AITrickController* controller) {
  if (!controller || numberTrickControllers >= kMaxGuys) return false;
  trickControllers[numberTrickControllers++] = controller;
  return true;
}

int GuyInfoDb::LoadGuyInfo(int numberHumanGuys, int numberCpuGuys, const char* difficulty) {
  numberGuyInfo = 0;
  // Humans go first and the index runs on across both passes: with 1 human and 3 computer racers,
  // the human takes entry 0 and the others entries 1 to 3.
  for (int pass = 0; pass < 2; ++pass) {
    int count = pass == 0 ? numberHumanGuys : numberCpuGuys;
    for (int k = 0; k < count; ++k) {
      int i = numberGuyInfo;
      if (i >= kMaxGuys) return numberGuyInfo;
      Personality* per = lookupPersonality(playerInfo[i].name, difficulty);
      if (!per) return numberGuyInfo;
      // Counted only once the personality is found, so the count covers complete profiles only. A
      // missing one among the humans also keeps the computer racers from loading.
      ++numberGuyInfo;
      guyInfo[i] = GuyInfo(playerInfo[i], &boatInfo[i], pass == 0, per, 0);
    }
  }
  return numberGuyInfo;
}

Personality* GuyInfoDb::lookupPersonality(const char* key) {
  if (!key) return nullptr;
  // Bounded by the array size as well as the count, because the count is a public member that
  // other code can set.
  for (int i = 0; i < numberPersonality && i < kMaxPersonality; ++i)
    if (std::strcmp(personality[i].name, key) == 0) return &personality[i];
  return nullptr;
}

Personality* GuyInfoDb::lookupPersonality(const char* key, const char* difficulty) {
  if (!BuildName(key, difficulty)) return nullptr;
  return lookupPersonality(nameBuffer);
}

PlayerInfo* GuyInfoDb::lookupPlayerInfo(const char* key) {
  if (!key) return nullptr;
  for (int i = 0; i < numberPlayerInfo && i < kMaxGuys; ++i)
    if (std::strcmp(playerInfo[i].name, key) == 0) return &playerInfo[i];
  return nullptr;
}

BoatInfo* GuyInfoDb::lookupBoatInfo(const char* key) {
  if (!key) return nullptr;
  for (int i = 0; i < numberBoatInfo && i < kMaxGuys; ++i)
    if (std::strcmp(boatInfo[i].name, key) == 0) return &boatInfo[i];
  return nullptr;
}

}  // namespace AI
