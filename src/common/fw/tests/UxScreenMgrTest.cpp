// The screen manager: the game's node graph, node codes of a screen's
// process step, the screen's state machine and the standard transition.
#include <gtest/gtest.h>

#include <cstring>

#include "common/fw/GameScrnNodes.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxView.h"

namespace {

struct TestScreen {
  uxscreen head;
  int32_t processCalls;
  int32_t transitionCalls;
  UxNodeID result;       // what the process procedure returns
  int32_t entryFrames;   // transition calls in entry before it reports done
  int32_t exitFrames;
  int32_t own[4];
};

int16_t CountedTransition(uxscreen* s) {
  auto* t = reinterpret_cast<TestScreen*>(s);
  ++t->transitionCalls;
  if (s->state == cScreenEntryState) return t->entryFrames-- <= 0;
  return t->exitFrames-- <= 0;
}

UxNodeID ScriptedProcess(uxscreen* s) {
  auto* t = reinterpret_cast<TestScreen*>(s);
  ++t->processCalls;
  return t->result;
}

class UxScreenMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UxScreenMgr_SetNodeTable(gGameNodeTable, cNodesMax);
    for (UxScreenInfo& i : infos) i = {sizeof(TestScreen), nullptr, nullptr, CountedTransition, ScriptedProcess, nullptr};
    UxScreenMgr_SetScreenInfoTable(infos, cScreenMax);
    pool = UxMemoryMgr_CreatePool(buffer, 8, sizeof buffer);
    ASSERT_NE(pool, nullptr);
  }
  void TearDown() override {
    UxScreenMgr_SetNodeTable(nullptr, 0);
    UxScreenMgr_SetScreenInfoTable(nullptr, 0);
  }
  TestScreen* Make(UxNodeID node) {
    UxMemoryMgr_ResetPool(pool);
    return reinterpret_cast<TestScreen*>(UxScreenMgr_InitScreen(node, pool));
  }

  UxScreenInfo infos[cScreenMax];
  alignas(16) uint8_t buffer[2048];
  UxMemoryPool* pool = nullptr;
};

TEST_F(UxScreenMgrTest, GameGraphIsIndexedByNodeAndLinksTheExitNodes) {
  for (int n = 0; n < cNodesMax; ++n) EXPECT_EQ(gGameNodeTable[n].nodeID, n);
  EXPECT_EQ(UxScreenMgr_GetNextNode(cNodeLoadingGameID), 65535);
  for (UxNodeID n : {cNodeLoadingFrontEndID, cNodeCreditsID, cNodeIntroLoadingID})
    EXPECT_EQ(UxScreenMgr_GetNextNode(n), cNodeExitFluff) << n;
  EXPECT_EQ(UxScreenMgr_GetPreviousNode(cNodeLoadingFrontEndID), cNodeExitFluff);
  EXPECT_EQ(UxScreenMgr_GetScreenID(cNodeLoadPlayerFileID), cScreenSeasonListID);  // shares node 7's screen
  EXPECT_EQ(UxScreenMgr_GetScreenID(cNodePostGameMenuID), cInGamePostGameMenuID);
  EXPECT_EQ(UxScreenMgr_GetScreenID(cNodeIntroLoadingID), cIntroIntroLoadingID);
  // Outside the table there is no node.
  for (UxNodeID n : {-4, -1, 49, 32767, 65535}) {
    EXPECT_EQ(UxScreenMgr_GetNextNode(n), cNodeUndefined) << n;
    EXPECT_EQ(UxScreenMgr_GetPreviousNode(n), cNodeUndefined) << n;
    EXPECT_EQ(UxScreenMgr_GetScreenID(n), cNodeUndefined) << n;
  }
}

TEST_F(UxScreenMgrTest, ProcessResultsResolveToNodeCodes) {
  struct Case {
    UxNodeID current, result, next;
    bool leaves;
  } cases[] = {
      {cNodeModeSelectID, cNodeGoForward, cNodeNumPlayerSelectID, true},
      {cNodeModeSelectID, cNodeGoBack, cNodeMainMenuID, true},
      {cNodePreRaceStartID, cNodeGoForward, cNodeIsProcessing, false},  // next link -1
      {cNodeMainMenuID, cNodeGoBack, cNodeIsProcessing, false},         // previous link -1
      {cNodeSeasonSelectID, cNodeUndefined, cNodeIsProcessing, false},
      {cNodeSeasonSelectID, cNodeSeasonSelectID, cNodeIsProcessing, false},
      {cNodeSeasonSelectID, cNodeIsProcessing, cNodeIsProcessing, false},
      {cNodeSeasonSelectID, cNodeOptionMenuID, cNodeOptionMenuID, true},
      {cNodeLoadingGameID, cNodeGoForward, 65535, true},
      {cNodeLoadingFrontEndID, cNodeGoBack, cNodeExitFluff, true},
      {cNodeIntroLoadingID, cNodeGoForward, cNodeExitFluff, true},
      {cNodeSeasonSelectID, cNodeExitFluff, cNodeExitFluff, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "node " << c.current << " result " << c.result);
    infos[UxScreenMgr_GetScreenID(c.current)].transitionProc = nullptr;
    TestScreen* t = Make(c.current);
    infos[UxScreenMgr_GetScreenID(c.current)].transitionProc = CountedTransition;
    ASSERT_NE(t, nullptr);
    t->result = c.result;
    UxNodeID next = 1234;
    EXPECT_FALSE(UxScreenMgr_ProcessScreen(&t->head, c.current, &next));  // entry -> process
    EXPECT_EQ(next, 1234);
    EXPECT_FALSE(UxScreenMgr_ProcessScreen(&t->head, c.current, &next));
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(t->head.state, c.leaves ? cScreenExitState : cScreenProcessState);
    EXPECT_EQ(t->head.transitionState, c.leaves ? cScreenBeginExitState : cScreenUndefinedState);
    // Once a node is chosen the process procedure is not called again.
    UxNodeID later = 1234;
    EXPECT_FALSE(UxScreenMgr_ProcessScreen(&t->head, c.current, &later));
    EXPECT_EQ(t->processCalls, c.leaves ? 1 : 2);
    if (c.leaves) {
      EXPECT_EQ(later, 1234);
      EXPECT_TRUE(UxScreenMgr_ProcessScreen(&t->head, c.current, &later));
    }
  }
}

TEST_F(UxScreenMgrTest, ScreenLifeRunsEntryProcessExitAndDone) {
  // The pool's data is not cleared on reset: a new record must not inherit it.
  std::memset(buffer + UxMemoryMgr_DataStart(pool), 0xA5, sizeof buffer - UxMemoryMgr_DataStart(pool));
  TestScreen* t = Make(cNodeRiderSelectID);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->head.screenID, cScreenRiderSelectID);
  EXPECT_EQ(t->head.nodeID, cNodeRiderSelectID);
  EXPECT_EQ(t->head.pool, pool);
  EXPECT_EQ(t->head.views, nullptr);
  EXPECT_EQ(t->head.state, cScreenEntryState);
  EXPECT_EQ(t->head.transitionState, cScreenBeginEntryState);
  EXPECT_TRUE(UxScreenMgr_IsVisible(&t->head));
  EXPECT_EQ(t->head.processProc, ScriptedProcess);
  EXPECT_EQ(t->head.transitionProc, CountedTransition);
  EXPECT_EQ(t->processCalls, 0);
  EXPECT_EQ(t->own[3], 0);

  t->entryFrames = 2;
  t->exitFrames = 1;
  t->result = cNodeIsProcessing;
  UxNodeID next = cNodeIsProcessing;
  const auto step = [&] { return UxScreenMgr_ProcessScreen(&t->head, cNodeRiderSelectID, &next); };
  EXPECT_FALSE(step());
  EXPECT_EQ(t->head.transitionState, cScreenUndefinedState);  // begin-entry lasts one frame
  EXPECT_FALSE(step());
  EXPECT_EQ(t->head.state, cScreenEntryState);
  EXPECT_FALSE(step());
  EXPECT_EQ(t->head.state, cScreenProcessState);
  EXPECT_EQ(t->processCalls, 0);
  EXPECT_FALSE(step());
  EXPECT_EQ(t->processCalls, 1);
  t->result = cNodeGoForward;
  EXPECT_FALSE(step());
  EXPECT_EQ(next, cNodeCraftSelectID);
  EXPECT_FALSE(step());  // exit transition unfinished
  EXPECT_EQ(t->head.state, cScreenExitState);
  EXPECT_EQ(t->head.transitionState, cScreenUndefinedState);
  EXPECT_FALSE(step());
  EXPECT_EQ(t->head.state, cScreenDoneState);
  EXPECT_TRUE(step());
  EXPECT_EQ(t->processCalls, 2);
  EXPECT_EQ(t->transitionCalls, 5);
}

TEST_F(UxScreenMgrTest, WithoutProcessProcedureTheExitBeginsAndNextIsKept) {
  infos[cScreenOptionMenuID].processProc = nullptr;
  infos[cScreenOptionMenuID].transitionProc = nullptr;
  TestScreen* t = Make(cNodeOptionMenuID);
  ASSERT_NE(t, nullptr);
  UxNodeID next = cNodeIsProcessing;
  EXPECT_FALSE(UxScreenMgr_ProcessScreen(&t->head, cNodeOptionMenuID, &next));
  EXPECT_FALSE(UxScreenMgr_ProcessScreen(&t->head, cNodeOptionMenuID, &next));
  EXPECT_EQ(t->head.state, cScreenExitState);
  EXPECT_EQ(t->head.transitionState, cScreenBeginExitState);
  EXPECT_EQ(next, cNodeIsProcessing);
  EXPECT_FALSE(UxScreenMgr_ProcessScreen(&t->head, cNodeOptionMenuID, nullptr));
  EXPECT_TRUE(UxScreenMgr_ProcessScreen(&t->head, cNodeOptionMenuID, nullptr));
}

TEST_F(UxScreenMgrTest, InitScreenRefusesWhatItCannotBuild) {
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodesMax, pool), nullptr);
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodeGameID, pool), nullptr);  // a bare 32767 is no node
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodeIsProcessing, pool), nullptr);
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodeMainMenuID, nullptr), nullptr);
  // Node 26 names in-game screen 0: fine with a one-entry table, not with none.
  UxScreenMgr_SetScreenInfoTable(infos, 1);
  EXPECT_NE(UxScreenMgr_InitScreen(cNodePreRaceFlyThruID, pool), nullptr);
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodeModeSelectID, pool), nullptr);
  UxScreenMgr_SetScreenInfoTable(nullptr, 0);
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodePreRaceFlyThruID, pool), nullptr);
  UxScreenMgr_SetScreenInfoTable(infos, cScreenMax);
  infos[0].screenObjSize = sizeof(uxscreen) - 4;
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodeMainMenuID, pool), nullptr);
  infos[0].screenObjSize = sizeof buffer;  // the pool has no room
  EXPECT_EQ(UxScreenMgr_InitScreen(cNodeMainMenuID, pool), nullptr);
}

int gViewCalls[3];
int16_t gViewAnswers[3];
int16_t ViewStep(uxview* v) {
  const int i = static_cast<int>(v->x);
  ++gViewCalls[i];
  return gViewAnswers[i];
}

TEST_F(UxScreenMgrTest, StdTransitionAndsEveryViewInEntryAndExit) {
  uxscreen s{};
  s.state = cScreenEntryState;
  EXPECT_EQ(StdTransitionScreen(&s), 1);  // no views: done at once

  uxview views[3]{};
  for (int i = 0; i < 3; ++i) {
    views[i].x = static_cast<int16_t>(i);
    views[i].entryProc = ViewStep;
    views[i].exitProc = ViewStep;
    views[i].nextView = i < 2 ? &views[i + 1] : nullptr;
  }
  views[2].entryProc = nullptr;  // skipped
  s.views = views;
  gViewAnswers[0] = 0, gViewAnswers[1] = 1, gViewAnswers[2] = 1;
  EXPECT_EQ(StdTransitionScreen(&s), 0);
  EXPECT_EQ(gViewCalls[0], 1);
  EXPECT_EQ(gViewCalls[1], 1);  // stepped after an unfinished view
  EXPECT_EQ(gViewCalls[2], 0);
  gViewAnswers[0] = 1;
  EXPECT_EQ(StdTransitionScreen(&s), 1);

  s.state = cScreenExitState;
  gViewAnswers[2] = 0;
  EXPECT_EQ(StdTransitionScreen(&s), 0);
  EXPECT_EQ(gViewCalls[2], 1);
  s.state = cScreenProcessState;
  EXPECT_EQ(StdTransitionScreen(&s), 1);
  EXPECT_EQ(gViewCalls[0], 3);
}

}  // namespace
