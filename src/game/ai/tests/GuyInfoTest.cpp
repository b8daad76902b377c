/*
 * Checks the database that assembles racers from player, boat and personality records. Fill writes
 * the player and boat records by racer index and creates the personalities; LoadGuyInfo then joins
 * the three, finding each personality by nation name plus difficulty. The remaining tests cover
 * exact lookups and the fixed-size registries of human boats and controllers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ai/AI.h"
#include "platform/mem/Memory.h"

namespace {

// The registry tests compare addresses only, so every query can answer zero.
struct NullHuman : AI::HumanBoat {
  void getPos(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
  void getVel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
  float getSpeed() override { return 0.0f; }
  void getAccel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
};

class GuyInfoDbTest : public ::testing::Test {
 protected:
  GuyInfoDbTest() : allocator(&heap) {}
  // The loader's fill: player and boat records in racer order, then the
  // built-in personalities.
  void Fill(std::initializer_list<const char*> nations) {
    int i = 0;
    for (const char* n : nations) {
      db.playerInfo[i] = PlayerInfo(n);
      db.boatInfo[i] = AI::BoatInfo(n);
      ++i;
    }
    db.numberPlayerInfo = db.numberBoatInfo = i;
    // A second Fill in the same test must give the same count, so the personalities are written
    // afresh and not appended.
    EXPECT_EQ(db.CreatePersonality(0), AI::Personality::kNumberBuiltIn);
  }
  // Declaration order matters: the allocator takes the heap's address and the database takes the
  // allocator.
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator allocator;
  AI::GuyInfoDb db{allocator};
};

TEST(PlayerInfoTest, NameIsBoundedAndTerminated) {
  PlayerInfo empty;
  EXPECT_STREQ(empty.name, "");
  EXPECT_EQ(empty.id, 0);
  std::string longName(40, 'x');
  PlayerInfo p(longName.c_str());
  EXPECT_EQ(std::strlen(p.name), 31u);
  // With both pointers null the racer gets neutral boat factors and an unnamed personality.
  AI::GuyInfo g(p, nullptr, true, nullptr, 'r');
  EXPECT_EQ(std::strlen(g.name), 31u);
  EXPECT_EQ(g.boatInfo.speedFactors.straights, 1.0f);
  EXPECT_STREQ(g.personality.name, "");
}

TEST_F(GuyInfoDbTest, LoadsHumansFirstThenComputerRacers) {
  Fill({"USA", "France", "Sweden", "Spain", "Russia", "Italy"});
  // Changed before the load, because LoadGuyInfo is what carries the boat record into racer 3.
  db.boatInfo[3].speedFactors.straights = 1.25f;
  EXPECT_EQ(db.LoadGuyInfo(1, 5, "Medium"), 6);
  const char* expected[] = {"USAMedium", "FranceMedium", "SwedenMedium", "SpainMedium", "RussiaMedium", "ItalyMedium"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(db.guyInfo[i].personality.name, expected[i]);
    EXPECT_EQ(db.guyInfo[i].human != 0, i == 0);
    EXPECT_STREQ(db.guyInfo[i].name, db.playerInfo[i].name);
  }
  EXPECT_EQ(db.guyInfo[3].boatInfo.speedFactors.straights, 1.25f);
}

TEST_F(GuyInfoDbTest, MissingPersonalityStopsTheLoad) {
  Fill({"USA", "France", "Nowhere", "Spain"});
  // "NowhereEasy" does not exist, so the load ends after two racers, and Spain is left out
  // although its personality exists.
  EXPECT_EQ(db.LoadGuyInfo(1, 3, "Easy"), 2);
  EXPECT_EQ(db.numberGuyInfo, 2);
  // The first racer already fails on "USAHard", so none are loaded.
  EXPECT_EQ(db.LoadGuyInfo(1, 3, "Hard"), 0);
  EXPECT_EQ(db.LoadGuyInfo(1, 3, ""), 0);
  // A difficulty too long for the name buffer finds nothing and writes no further.
  std::string huge(200, 'E');
  EXPECT_EQ(db.LoadGuyInfo(1, 3, huge.c_str()), 0);
  // More than 8 racers: the first 8 only.
  Fill({"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"});
  // 2 + 7 asks for nine racers; the result is held at 8.
  EXPECT_EQ(db.LoadGuyInfo(2, 7, "Difficult"), 8);
}

TEST_F(GuyInfoDbTest, LookupsAreExact) {
  Fill({"USA", "France"});
  ASSERT_NE(db.lookupPersonality("USA", "Easy"), nullptr);
  EXPECT_STREQ(db.lookupPersonality("USA", "Easy")->name, "USAEasy");
  // Case matters, and the one-argument form expects nation and difficulty already joined.
  EXPECT_EQ(db.lookupPersonality("usaeasy"), nullptr);
  EXPECT_EQ(db.lookupPersonality(nullptr), nullptr);
  EXPECT_EQ(db.lookupPlayerInfo("France"), &db.playerInfo[1]);
  EXPECT_EQ(db.lookupPlayerInfo("Sweden"), nullptr);
  EXPECT_EQ(db.lookupBoatInfo("USA"), &db.boatInfo[0]);
}

TEST_F(GuyInfoDbTest, RegistriesRefuseWhenFullOrNull) {
  NullHuman humans[3];
  EXPECT_TRUE(db.AddHumanBoat(&humans[0]));
  EXPECT_TRUE(db.AddHumanBoat(&humans[1]));
  // Two human boats fill the registry; a refused one leaves no entry, as the null at index 2
  // shows.
  EXPECT_FALSE(db.AddHumanBoat(&humans[2]));
  EXPECT_FALSE(db.AddHumanBoat(nullptr));
  EXPECT_EQ(db.getHumanBoat(1), &humans[1]);
  EXPECT_EQ(db.getHumanBoat(2), nullptr);
  EXPECT_EQ(db.getHumanBoat(-1), nullptr);

  AI::BoatInfo boat;
  AI::BoatController controllers[9] = {AI::BoatController(&boat), AI::BoatController(&boat), AI::BoatController(&boat),
                                       AI::BoatController(&boat), AI::BoatController(&boat), AI::BoatController(&boat),
                                       AI::BoatController(&boat), AI::BoatController(&boat), AI::BoatController(&boat)};
  AI::AITrickController tricks[9];
  // Eight controllers of each kind fit, and the ninth of each is refused below.
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(db.AddBoatController(&controllers[i]));
    EXPECT_TRUE(db.AddTrickController(&tricks[i]));
  }
  EXPECT_FALSE(db.AddBoatController(&controllers[8]));
  EXPECT_FALSE(db.AddTrickController(&tricks[8]));
  EXPECT_EQ(db.getBoatController(7), &controllers[7]);
  EXPECT_EQ(db.getBoatController(8), nullptr);
  EXPECT_EQ(db.getTrickController(0), &tricks[0]);
}

}  // namespace
