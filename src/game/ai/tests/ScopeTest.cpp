/*
 * Tests the inspection side of the AI: text lines about a racer, and lab set-ups that alter a race
 * for debugging. Both depend on the static switch AiParams::inLab, so the tests make the same
 * calls with it off and then on. Text goes to RecordingOut objects and is searched for its parts
 * or compared whole. The last test calls the writer functions directly and needs no race.
 */
#include <gtest/gtest.h>

#include <string>

#include "RacerTestKit.h"
#include "game/ai/Scope.h"
#include "game/ai/ScriptPrim.h"
#include "game/ai/UnitFollowPath.h"

namespace {

class Inspection : public racertest::RacerKit {
 protected:
  // inLab is static and would outlive the test that set it. Clearing it here also covers a test
  // that stopped early at a failed ASSERT.
  void TearDown() override {
    AI::AiParams::inLab = false;
    RacerKit::TearDown();
  }
};

TEST_F(Inspection, LabModeAloneWritesLines) {
  AI::Race* race = MakeRace(1, 1);
  aitest::RecordingOut shared, print;
  ZAI::Log sharedLog(&shared);
  ZAI::Unit::setLog(sharedLog);
  AI::AIGuy* guy = Ai(*race, 1);
  guy->printLog.logOut = &print;
  // Scoping is on from the start, so the empty logs after five ticks show that it writes nothing
  // by itself outside lab mode.
  guy->scoping = 1;
  race->start();
  for (int t = 0; t < 5; ++t) race->run();
  EXPECT_TRUE(shared.pieces.empty());
  EXPECT_TRUE(print.pieces.empty());

  AI::AiParams::inLab = true;
  race->run();
  std::string scope = shared.text();
  EXPECT_NE(scope.find("F ("), std::string::npos) << scope;  // France's letter and the spring stretch
  EXPECT_NE(scope.find("PrimTarget{"), std::string::npos) << scope;
  EXPECT_NE(scope.find("FollowPath{"), std::string::npos) << scope;
  EXPECT_NE(scope.find("sacc("), std::string::npos) << scope;
  EXPECT_NE(scope.find("uacc("), std::string::npos) << scope;
  EXPECT_NE(print.text().find(" F v("), std::string::npos) << print.text();
  // The recorder is a local that ends with this test body, while the racer lives on until
  // TearDown, so the pointer is taken back first.
  guy->printLog.logOut = nullptr;
}

TEST_F(Inspection, LabSetUpsActOnlyInLabMode) {
  AI::Race* race = MakeRace(1, 2);
  AI::ScriptPrim* prim = Tree(*race, 1)->scriptPrim;
  ASSERT_NE(prim, nullptr);
  // A copy and not a reference, so that changes made by debugInit() would show in the comparison.
  const AI::AiParams before = race->params;
  race->debugInit();
  EXPECT_EQ(race->timeTracingInterval, 0);
  EXPECT_EQ(race->params.debug.numberGuyNames, before.debug.numberGuyNames);
  prim->primTarget.command = AI::PrimTarget::cCruise;
  // The answer is false both in and out of the lab, so the command is what tells whether the
  // evaluation acted.
  EXPECT_FALSE(prim->raceLabEval());
  EXPECT_EQ(prim->primTarget.command, AI::PrimTarget::cCruise);

  AI::AiParams::inLab = true;
  // Switched on first, so that debugInit() turning it off can be seen.
  race->params.pass.enable = true;
  race->debugInit();
  EXPECT_EQ(race->timeTracingInterval, 1);
  EXPECT_EQ(race->params.debug.numberGuyNames, 8);
  // The lab has its own order of names: index 3 is Italy, where the kit's list has Spain.
  EXPECT_STREQ(race->params.debug.guyNames[3], "Italy");
  EXPECT_FALSE(race->params.pass.enable);
  EXPECT_EQ(race->params.debug.scoping, 1);
  EXPECT_FALSE(prim->raceLabEval());  // the first computer racer paces the first human
  EXPECT_EQ(prim->primTarget.command, AI::PrimTarget::cPace);
  EXPECT_EQ(prim->primTarget.pace.guy, race->guys[0]);
  EXPECT_FLOAT_EQ(prim->primTarget.pace.sdelta, 20.0f);
  // The second computer racer gets no pacing task in the lab; its command stays the cruise set
  // here.
  AI::ScriptPrim* second = Tree(*race, 2)->scriptPrim;
  second->primTarget.command = AI::PrimTarget::cCruise;
  second->raceLabEval();
  EXPECT_EQ(second->primTarget.command, AI::PrimTarget::cCruise);
}

TEST_F(Inspection, RegistrationAndPathName) {
  AI::Race* race = MakeRace(1, 1);
  AI::AIGuy* guy = Ai(*race, 1);
  AI::Scope& scope = *guy->scope;
  AI::Loc loc;
  AI::PathTarget target;
  // Two units under the same name: the later registration replaces the earlier. The name decides
  // what is kept, so the third unit, under another name, leaves the pointer alone.
  auto* a = new AI::UnitFollowPath(guy, race, loc, target);
  auto* b = new AI::UnitFollowPath(guy, race, loc, target);
  aitest::ScriptedUnit c("c", "N");
  scope.registerUnit(nullptr, "followPath", a);
  scope.registerUnit(nullptr, "followPath", b);
  scope.registerUnit(nullptr, "somethingElse", &c);
  EXPECT_EQ(scope.unitFollowPath, b);
  // update() must also work with no follow-path unit. It takes the path name from the racer's
  // cursor, and falls back to a fixed word when the cursor has no path.
  scope.unitFollowPath = nullptr;
  scope.update();
  EXPECT_STREQ(scope.pathName, guy->pc.path->getName());
  guy->pc.path = nullptr;
  scope.update();
  EXPECT_STREQ(scope.pathName, "none");
}

TEST(InspectionWriters, TargetsAndAccelerator) {
  aitest::RecordingOut out;
  ZAI::Log log(&out);
  AI::CruiseAttrs cruise;
  cruise.speedFactor = 0.5f;
  cruise.speedAbsolute = true;
  cruise.u = 1.25f;
  AI::prCruiseAttrs(log, cruise);
  cruise.u = AI::unset;
  cruise.speedAbsolute = false;
  AI::prCruiseAttrs(log, cruise);
  AI::PaceAttrs pace;
  pace.sdelta = -12.0f;
  pace.u = 2.0f;
  AI::prPaceAttrs(log, pace);
  ZAI::Accelerator acc;
  acc.target.vOnly = true;
  acc.target.v = 3.0f;
  acc.state.mode = ZAI::Accelerator::State::cVelocityOnly;
  acc.state.clampedMaxA = true;
  AI::prAccelerator(log, 's', acc);
  // The writers append to one recorder, so the string holds their outputs in call order. The A
  // after 0.5 marks an absolute speed, * stands for an unset u, ? for the racer that was not set,
  // and CA for the clamped maximum acceleration.
  EXPECT_EQ(out.text(),
            "C(sf(0.5A),u(1.25))C(sf(0.5),u(*))P(?,sd(-12.0),u(2.00R)"
            "sacc(cVOnly, T(v(3.00)),S(x(0.0),v(0.00),a(0.00),t(0.0),CA)");
}

}  // namespace
