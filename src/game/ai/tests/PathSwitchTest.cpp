/*
 * Checks how a computer racer chooses a branch at a fork and how its path controller is then
 * carried across the junction. The choice is tested alone first, by grid slot and by distance to
 * the humans, and then as part of process(), which works on the fixture's loc and target. The
 * connector puts a short stitch path between the old path and the new one, and its state shows how
 * far the change has come. The tests steer the switcher through loc and target and read its
 * results there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RacerTestKit.h"
#include "game/ai/Branches.h"
#include "game/ai/PathSwitcher.h"

namespace {

using racertest::RacerKit;

TEST(Branches, FirstNodeSpreadsTheGrid) {
  struct Case {
    int slot, n, index;
  } cases[] = {
      {3, 3, 1}, {4, 3, 1}, {1, 3, 0}, {5, 3, 2}, {6, 3, 2}, {7, 3, 2},  // step 2
      {2, 1, 0}, {7, 2, 1}, {4, 2, 1},                                   // step 6, 3
      {0, 4, 0}, {0, 6, 0},                                              // slot 0 held to 0
      {5, 8, 4}, {7, 10, 6}, {1, 10, 0},                                 // more than six: step 1
  };
  // The expected indices fit (slot - 1) / step in whole numbers, held to the last branch. Slot 7
  // of 3 branches has step 2, so 6 / 2 = 3 is held to 2.
  for (const Case& c : cases) EXPECT_EQ(AI::FirstNodeBranch(c.slot, c.n), c.index) << c.slot << " of " << c.n;
  EXPECT_EQ(AI::FirstNodeBranch(3, 0), -1);
}

class PathSwitch : public RacerKit {
 protected:
  // A switcher of its own on computer racer `id`, on its start segment.
  AI::UnitPathSwitcher* Switcher(AI::Race& race, int id) {
    AI::AIGuy* guy = Ai(race, id);
    // The switcher works on these two members, so they are reset before it is built. A second call
    // in the same test would also clear what the first switcher uses.
    loc = AI::Loc{};
    loc.segment = guy->startingInfo.segment;
    loc.path = guy->startingInfo.path;
    target = AI::PathTarget{};
    return new AI::UnitPathSwitcher(guy, &race, loc, target);
  }
  AI::Segment* Seg(const char* name) { return maptest::FindSegment(paths, name); }

  AI::Loc loc;
  AI::PathTarget target;
};

TEST_F(PathSwitch, RandomPickByDistanceToTheHumans) {
  AI::Race* race = MakeRace(1, 1);
  AI::UnitPathSwitcher* sw = Switcher(*race, 1);
  ASSERT_NE(sw, nullptr);
  AI::SegmentNode* fork = Seg("approach")->getEndNode();
  struct Case {
    int distanceClass;
    const char* segment;
  } cases[] = {
      {0, "cut"},   // far behind: the first shortcut at once
      {1, "left"},  // else the branch of frequency 100 without a draw
      {2, "left"},
      {4, "left"},
  };
  for (const Case& c : cases) {
    Ai(*race, 1)->distanceRelativeToHuman = c.distanceClass;
    EXPECT_STREQ(sw->pickPathRandom(fork)->getName(), c.segment) << c.distanceClass;
  }
  EXPECT_EQ(sw->pickPath(fork, 7), fork->getSegmentOut(0));  // out of range: the first
  EXPECT_EQ(sw->pickPath(fork, 2), fork->getSegmentOut(2));
}

TEST_F(PathSwitch, AllZeroWeightsEndOnTheFirstBranch) {
  AI::Race* race = MakeRace(1, 1, racertest::kZeroFork);
  AI::UnitPathSwitcher* sw = Switcher(*race, 1);
  ASSERT_NE(sw, nullptr);
  AI::SegmentNode* fork = Seg("mid")->getEndNode();
  Ai(*race, 1)->distanceRelativeToHuman = 2;
  // Weights that are all zero give a draw nothing to choose by, yet the racer still needs a
  // segment to drive on.
  EXPECT_STREQ(sw->pickPathRandom(fork)->getName(), "zero1");
}

TEST_F(PathSwitch, ConnectorCarriesTheRacerThroughAJunction) {
  AI::Race* race = MakeRace(0, 1);
  AI::AIGuy* guy = Ai(*race, 0);
  AI::UnitPathSwitcher* sw = Switcher(*race, 0);
  ASSERT_NE(sw, nullptr);
  AI::PathController& pc = guy->pc;
  ASSERT_EQ(pc.path, Seg("approach")->getPath(0));
  std::vector<int> states{sw->pathConnector.state};
  bool stichSeen = false;
  // The loop ends once the racer's segment changes; 400 ticks are the limit if that does not
  // happen.
  for (int t = 0; t < 400 && loc.segment == Seg("approach"); ++t) {
    // The test stands in for the caller here: the flag must be current before process() runs, and
    // the controller moves only afterwards, on the path process() left it with.
    loc.endOfPathApproaching = pc.distanceLeft() < race->params.endOfPathApproachingDist;
    sw->process();
    // Only changes are recorded, so hundreds of ticks shrink to the short list compared at the
    // end.
    if (states.back() != sw->pathConnector.state) states.push_back(sw->pathConnector.state);
    if (sw->pathConnector.state == AI::PathConnector::cOnStich) {
      stichSeen = true;
      EXPECT_TRUE(loc.isStichPath);
      EXPECT_EQ(pc.path->dynamic, AI::AiParams::stichPathIndicator);
    }
    pc.sTarget().vOnly = true;
    pc.sTarget().v = 10.0f;
    pc.uTarget().x = pc.u;
    pc.integrate();
    ASSERT_TRUE(pc.move());
  }
  // The last change, back to cEmpty, happens inside move(), after that tick's comparison. Without
  // this line the list would end at cOnStich.
  states.push_back(sw->pathConnector.state);
  // Guy 0 starts in slot 3: on the first node of three branches it takes branch 1.
  EXPECT_EQ(loc.segment, Seg("right"));
  EXPECT_EQ(loc.path, Seg("right")->getPath(0));
  EXPECT_EQ(pc.path, loc.path);
  EXPECT_TRUE(stichSeen);
  EXPECT_FALSE(loc.isStichPath);
  EXPECT_EQ(target.pendingSegment, nullptr);
  EXPECT_FLOAT_EQ(loc.pathSpeedFactor, 1.0f);
  const std::vector<int> expected{AI::PathConnector::cEmpty, AI::PathConnector::cBeforeStich,
                                  AI::PathConnector::cOnStich, AI::PathConnector::cEmpty};
  EXPECT_EQ(states, expected);
}

TEST_F(PathSwitch, PendingPathOnWhichWeDriveLeavesTheConnector) {
  AI::Race* race = MakeRace(0, 1);
  AI::UnitPathSwitcher* sw = Switcher(*race, 0);
  ASSERT_NE(sw, nullptr);
  target.pendingPath = Ai(*race, 0)->pc.path;
  // The racer already drives on the pending path, so there is nothing to connect and no stitch is
  // built.
  EXPECT_EQ(sw->pathConnector.setPathSwitch(), 1);
  EXPECT_EQ(sw->pathConnector.state, AI::PathConnector::cEmpty);
  EXPECT_EQ(sw->pathConnector.pendingPath, nullptr);
  EXPECT_EQ(sw->pathConnector.getPendingPathCB(), nullptr);
}

TEST_F(PathSwitch, ForcedSwitchStitchesFromTheCraft) {
  AI::Race* race = MakeRace(0, 1);
  AI::AIGuy* guy = Ai(*race, 0);
  AI::UnitPathSwitcher* sw = Switcher(*race, 0);
  ASSERT_NE(sw, nullptr);
  // The craft behind the AI point, as the tow spring leaves it.
  boats[0]->actualPos = KyrMath::Vector3(1.0f, -5.0f, 0.0f);
  target.pendingSegment = Seg("left");
  target.pendingPath = Seg("left")->getPath(0);
  loc.forcePathSwitch = true;
  // A single call must go straight to cOnStich, without waiting for the end of the path to
  // approach.
  sw->process();
  EXPECT_FALSE(loc.forcePathSwitch);
  EXPECT_EQ(sw->pathConnector.state, AI::PathConnector::cOnStich);
  EXPECT_EQ(sw->pathConnector.stichPathPoints[0], (KyrMath::Vector2{1.0f, -5.0f}));
  EXPECT_EQ(sw->pathConnector.stichPathPoints[1], Seg("left")->getPath(0)->getStartPos());
  // The stitch path is a member of the connector, so the controller now points into the switcher,
  // which must live as long as that path is in use.
  EXPECT_EQ(guy->pc.path, &sw->pathConnector.stichPath);
  EXPECT_EQ(sw->pathConnector.getPendingPathCB(), Seg("left")->getPath(0));
}

}  // namespace
