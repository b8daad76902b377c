// The audio tests' rig: the engine on the recording driver with the banks
// the craft and environment sounds use loaded, two listeners, a craft body
// whose fields the tests set, and a reader of the sounds the driver was
// asked to play.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/Ondel/WaterCraft.h"
#include "common/SndEngine/SndEngine.h"
#include "common/SndEngine/tests/FakeDriver.h"

namespace audio_test {

class AudioRig : public ::testing::Test {
 protected:
  void SetUp() override { Start(150); }

  void Start(int bankEmitters) {
    for (int i = 0; i < cNumBanks; ++i) banks[i] = sSndBankDef[i];
    engine.InitSoundSystem(bankEmitters, 4, 2);
    engine.InitSoundBanks(banks, cNumBanks);
    engine.InitSoundBankMap(sSndBankMap, cSndNumSounds);
    engine.LoadBankGroup(cBankGroupPermanent);
    engine.LoadBankGroup(cBankGroupEngine);
    engine.LoadBankGroup(cBankGroupLevel);
    engine.GetListener(0)->Process(KyrMath::Vector3(0, -20, 0), KyrMath::Vector3(0, 0, 0),
                                   KyrMath::Vector3(0, 1, 0));
    engine.GetListener(1)->Process(KyrMath::Vector3(0, 500, 0), KyrMath::Vector3(0, 0, 0),
                                   KyrMath::Vector3(0, 1, 0));
    for (OndelEngine::BuoyancyPoint& p : points) p.depth = 0.0f;
    craft.buoyancy = points;
    craft.nBuoyancy = 2;
    craft.craftVsWater = OndelEngine::cWS_PartiallySubmerged;
    driver.Take();
  }

  void SetDepth(float d) {
    for (OndelEngine::BuoyancyPoint& p : points) p.depth = d;
  }

  // The volumes (0..1) of the plays of sound id s since the last call.
  std::vector<float> Plays(int s) {
    std::vector<float> out;
    const SndBankMap& m = sSndBankMap[s];
    for (const FakeCommand& c : driver.Take())
      if (c.command == 17 && c.args.size() >= 3 && c.args[0] == banks[m.bank_id].id && c.args[1] == m.sound_id)
        out.push_back(float(c.args[2]) / 1024.0f);
    return out;
  }

  FakeDriver driver;
  SndBankDef banks[cNumBanks];
  SndEngine engine;
  OndelEngine::BuoyancyPoint points[2];
  OndelEngine::WaterCraft craft;
};

}  // namespace audio_test
