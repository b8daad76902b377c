// Racer profiles: what the AI knows about each racer before a race starts.
//
// PlayerInfo is one rider's player profile (keyed by its nation, also a member
// of the game's player definitions and players). GuyInfo is one racer's whole
// profile: the player profile, its boat record, its personality, whether it is
// human and its colour code. GuyInfoDb, built by the race loader in the AI's
// stack allocator once per race, holds the profiles of up to 8 racers, the
// table of built-in personalities and the registered craft interfaces (2 human
// boats, 8 boat controllers, 8 trick controllers) that the arena hands to the
// racers it creates. It owns no interface (they live in the same allocator).
//
// Failures: a full registry refuses (false) and overwrites nothing; a racer
// whose "<nation><difficulty>" personality is missing ends LoadGuyInfo, which
// then returns the smaller count; lookups of unknown names give null. Names are
// kept with at most 31 characters and always terminated; a name built from a
// nation and a difficulty that would not fit the 64-byte name buffer matches
// no record. The name buffer is shared: main thread only.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "game/ai/BoatInfo.h"
#include "game/ai/CraftInterfaces.h"
#include "game/ai/Log.h"
#include "game/ai/Personality.h"

struct PlayerInfo {
  static constexpr int kNameSize = 32;

  // All zero; the name (at most 31 characters) copied in when given.
  PlayerInfo(const char* name = nullptr);

  char name[kNameSize];
  int32_t height, weight, strength, trickAbility, aggressiveness, intelligence, revenge;
  int32_t id;  // index of the racer in the world's player list
};

namespace AI {

class GuyInfo : public PlayerInfo {
 public:
  // All zero: empty names, default boat and personality.
  GuyInfo();
  GuyInfo(const PlayerInfo& playerInfo, const BoatInfo* boatInfo, bool human,
          const Personality* personality, int color);

  // "human:  name(..),id(..), boat(..)" or "ai:  ..." on `log`.
  void summary(ZAI::Log& log, bool verbose) const;

  int32_t human;  // truth value
  BoatInfo boatInfo;
  Personality personality;
  int32_t color;  // 'r', 'g', 'b', 'o', 'p', 'y' or 0
};

class GuyInfoDb {
 public:
  static constexpr int kMaxGuys = 8;
  static constexpr int kMaxPersonality = 32;
  static constexpr int kMaxHumanBoats = 2;
  static constexpr int kNameBufferSize = 64;

  explicit GuyInfoDb(KyrCore::ZStackAllocator& alloc);
  virtual ~GuyInfoDb() = default;
  GuyInfoDb(const GuyInfoDb&) = delete;
  GuyInfoDb& operator=(const GuyInfoDb&) = delete;

  // Registry entries; null outside 0 .. count - 1.
  virtual BoatController* getBoatController(int index);
  virtual HumanBoat* getHumanBoat(int guyID);
  virtual AITrickController* getTrickController(int index);
  // Fills the personality table with the built-in records; returns how many.
  virtual int CreatePersonality(int seed);
  // Append while there is room; false (nothing stored) when full or null.
  virtual bool AddHumanBoat(HumanBoat* boat);
  virtual bool AddBoatController(BoatController* controller);
  virtual bool AddTrickController(AITrickController* controller);

  // Profiles of the humans then the computer racers: racer i takes player
  // profile i, boat record i and the personality "<name of i><difficulty>".
  // Stops at the first racer without a personality or beyond 8 racers;
  // returns numberGuyInfo.
  int LoadGuyInfo(int numberHumanGuys, int numberCpuGuys, const char* difficulty);

  // First counted record of exactly that name, or null.
  Personality* lookupPersonality(const char* name);
  Personality* lookupPersonality(const char* name, const char* difficulty);
  PlayerInfo* lookupPlayerInfo(const char* name);
  BoatInfo* lookupBoatInfo(const char* name);

  KyrCore::ZStackAllocator& alloc;
  GuyInfo guyInfo[kMaxGuys];
  int numberGuyInfo = 0;
  BoatInfo boatInfo[kMaxGuys];
  int numberBoatInfo = 0;
  PlayerInfo playerInfo[kMaxGuys];
  int numberPlayerInfo = 0;
  Personality personality[kMaxPersonality];
  int numberPersonality = 0;
  HumanBoat* humanBoats[kMaxHumanBoats] = {};
  int numberHumanBoats = 0;
  BoatController* boatControllers[kMaxGuys] = {};
  int numberBoatControllers = 0;
  AITrickController* trickControllers[kMaxGuys] = {};
  int numberTrickControllers = 0;
};

}  // namespace AI
