// The front-end loop over the game's screen graph with recording screens
// and application procedures, the modal dialog over a screen, and the main
// menu's attract counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxDialog.h"
#include "common/fw/UxFrontEndMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"

namespace {

std::vector<std::string> gLog;
void Log(const std::string& s) { gLog.push_back(s); }
int Count(const std::string& s) {
  int n = 0;
  for (const std::string& e : gLog) n += e == s;
  return n;
}

struct TestScreen {
  uxscreen head;
  int32_t processCalls;
  int32_t draws;
};

// Per node: the process call at which the screen answers, and the answer.
struct Script {
  int32_t at;
  UxNodeID result;
};
std::map<UxNodeID, Script> gScript;
UxNodeID gFirstNode = cNodeUndefined;
std::vector<uxscreen*> gRecords;      // each screen's record, as constructed
std::vector<uint32_t> gBlocksInPool;  // the pool's block count at construction
std::vector<UxNodeID> gCurAtCtor, gPrevAtCtor;
bool gTerminateOnProcess = false;
uint32_t gDialogDrawSlot = 0;

std::string N(const char* what, UxNodeID node) { return std::string(what) + " " + std::to_string(node); }

void ScreenInit(uxscreen* s) {
  Log(N("ctor", s->nodeID));
  gRecords.push_back(s);
  gBlocksInPool.push_back(s->pool->header.numBlocks);
  UxNodeID cur, prev;
  UxScreenMgr_GetNodeState(&cur, &prev);
  gCurAtCtor.push_back(cur);
  gPrevAtCtor.push_back(prev);
}
void ScreenDestroy(uxscreen* s) { Log(N("dtor", s->nodeID)); }
void ScreenDraw(uxscreen* s) {
  ++reinterpret_cast<TestScreen*>(s)->draws;
  Log(N("draw", s->nodeID));
}
UxNodeID ScreenProcess(uxscreen* s) {
  auto* t = reinterpret_cast<TestScreen*>(s);
  Log(N("process", s->nodeID));
  if (gTerminateOnProcess) gApp->terminateProcess = 1;
  auto it = gScript.find(s->nodeID);
  const Script sc = it != gScript.end() ? it->second : Script{0, cNodeGoForward};
  return t->processCalls++ == sc.at ? sc.result : cNodeIsProcessing;
}

// The dialog of the dialog test: closes itself on its third process step.
int gDialogSteps = 0;
UxNodeID DialogHook(uxdialog* d, uint32_t) {
  Log("dialog process");
  if (++gDialogSteps == 3) UxDialogMgr_ExitDialog(d, 0x40);
  return cNodeIsProcessing;
}
void DialogInit(uxscreen* s) {
  Log("dialog ctor");
  reinterpret_cast<uxdialog*>(s)->processHook = DialogHook;
}
void DialogDraw(uxscreen*) {
  Log("dialog draw");
  gDialogDrawSlot = gPort->curSlot;
}
UxNodeID PosingProcess(uxscreen* s) {
  auto* t = reinterpret_cast<TestScreen*>(s);
  Log(N("process", s->nodeID));
  if (t->processCalls++ == 0) UxDialogMgr_PoseDialog(0, cDialogStdModalID, s, 0);
  return t->processCalls == 3 ? 65535 : cNodeIsProcessing;
}

UxScreenInfo gInfos[cScreenMax];

void InitProc(int state, int* node, int* previous) {
  Log("init " + std::to_string(state));
  UxScreenMgr_SetScreenInfoTable(gInfos, cScreenMax);
  *previous = cNodeUndefined;
  *node = gFirstNode;
}
void EntryProc(int state) { Log("entry " + std::to_string(state)); }
void ExitProc(int state) { Log("exit " + std::to_string(state)); }
void ScreenEntry() { Log("screen entry"); }
void ScreenExit() { Log("screen exit"); }
void Pads() { Log("pads"); }
void Bkgnd() { Log("bkgnd"); }
void PreDraw() { Log("predraw"); }
void Draw() { Log("app draw"); }
void PostDraw() { Log("postdraw"); }

class UxFrontEndMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gScript.clear();
    gRecords.clear();
    gBlocksInPool.clear();
    gCurAtCtor.clear();
    gPrevAtCtor.clear();
    gTerminateOnProcess = false;
    app = UxApp{};
    UxGameMgr_Init(&app, &pads);
    app.frontEndInitProc = InitProc;
    app.frontEndEntryProc = EntryProc;
    app.frontEndExitProc = ExitProc;
    app.frontEndScreenEntryProc = ScreenEntry;
    app.frontEndScreenExitProc = ScreenExit;
    app.processPadsProc = Pads;
    app.frontEndBkgndProcessProc = Bkgnd;
    app.frontEndPreDrawProc = PreDraw;
    app.drawProc = Draw;
    app.frontEndPostDrawProc = PostDraw;
    for (UxScreenInfo& i : gInfos)
      i = {sizeof(TestScreen), ScreenInit, ScreenDestroy, StdTransitionScreen, ScreenProcess, ScreenDraw};
    gInfos[cDialogStdModalID] = {sizeof(uxdialog), DialogInit, nullptr, nullptr, StdModalDialogProcess, DialogDraw};
    UxScreenMgr_SetNodeTable(gGameNodeTable, cNodesMax);
    UxFrontEndMgr_SetPool(buffer, sizeof buffer, 16);
    ASSERT_NE(gCurPool, nullptr);
    UxDialogMgr_Init(nullptr);
    savedPort = gPort;
  }
  void TearDown() override {
    gPort = savedPort;
    gApp = nullptr;
    UxScreenMgr_SetScreenInfoTable(nullptr, 0);
    UxScreenMgr_SetNodeTable(nullptr, 0);
    UxFrontEndMgr_SetAttractProcs(nullptr, nullptr, nullptr);
  }

  UxApp app{};
  PadMgr pads{};  // zeroed: no pad attached, no taps
  alignas(16) uint8_t buffer[4096];
  UxPort* savedPort = nullptr;
};

TEST_F(UxFrontEndMgrTest, WalksTheGraphFromScreenToScreenUntilTheGame) {
  gFirstNode = cNodeTrackSelectID;
  gScript[cNodeTrackSelectID] = {2, cNodeGoForward};  // third process call
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 0);
  EXPECT_EQ(app.appState, cFrontEndState);

  // Track select: entry (frame 1), three process frames, exit transition
  // (frame 5), done (frame 6); the loading screen then leaves with 65535.
  const std::vector<std::string> head = {"init 0",     "entry 0",        "screen entry", "ctor 12",  "pads",
                                         "bkgnd",      "predraw",        "app draw",     "draw 12",  "postdraw",
                                         "pads",       "bkgnd",          "process 12",   "predraw",  "app draw",
                                         "draw 12",    "postdraw"};
  ASSERT_GE(gLog.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(gLog.begin(), gLog.begin() + head.size()), head);
  EXPECT_EQ(Count("draw 12"), 6);
  EXPECT_EQ(Count("process 12"), 3);
  EXPECT_EQ(Count("draw 25"), 4);
  EXPECT_EQ(Count("screen entry"), 2);
  EXPECT_EQ(Count("screen exit"), 2);
  EXPECT_EQ(gLog.back(), "exit 0");
  EXPECT_EQ(gLog[gLog.size() - 2], "dtor 25");
  // The screen-exit hook runs in the frame that chose the node.
  auto chose = std::find(gLog.begin(), gLog.end(), "process 25");
  ASSERT_NE(chose, gLog.end());
  EXPECT_EQ(*(chose + 1), "screen exit");

  // Every screen starts alone in a freshly reset pool.
  ASSERT_EQ(gRecords.size(), 2u);
  EXPECT_EQ(gRecords[0], gRecords[1]);
  EXPECT_EQ(gBlocksInPool, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(gCurAtCtor, (std::vector<UxNodeID>{cNodeTrackSelectID, cNodeLoadingGameID}));
  EXPECT_EQ(gPrevAtCtor, (std::vector<UxNodeID>{cNodeUndefined, cNodeTrackSelectID}));
  UxNodeID cur, prev;
  UxScreenMgr_GetNodeState(&cur, &prev);
  EXPECT_EQ(cur, cNodeGameID);
  EXPECT_EQ(prev, cNodeLoadingGameID);
}

TEST_F(UxFrontEndMgrTest, ExitNodesEndTheRunWithOrWithoutTheGame) {
  struct Case {
    int state;
    UxNodeID first;
    int32_t result;
    int screens;
  } cases[] = {
      {cLoadingFrontEndState, cNodeLoadingFrontEndID, 1, 1},
      {cCreditsState, cNodeCreditsID, 1, 1},
      {cIntroState, cNodeIntroIntroID, 1, 2},
      {cPreGameState, cNodePreRaceInfoID, 1, 2},  // 28 goes forward to 29, which leaves with 32768
      {cPreDemoState, cNodeExitFluff | cNodeGameID, 0, 0},
      {cGameState, cNodeUndefined, 1, 0},
      {cFrontEndState, cNodeOptionMenuID, 1, 1},  // leaves with a bare 32768
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << c.state);
    gLog.clear();
    gScript.clear();
    gFirstNode = c.first;
    gScript[cNodePreRaceStartID] = {0, cNodeExitFluff};
    gScript[cNodeOptionMenuID] = {1, cNodeExitFluff};
    EXPECT_EQ(UxFrontEndMgr_Run(c.state), c.result);
    EXPECT_EQ(Count("screen entry"), c.screens);
    EXPECT_EQ(gLog.back(), "exit " + std::to_string(c.state));
  }
}

TEST_F(UxFrontEndMgrTest, ForwardIntoNothingStaysOnTheScreen) {
  gFirstNode = cNodePreRaceStartID;
  gScript[cNodePreRaceStartID] = {0, cNodeGoForward};  // next link is -1
  gTerminateOnProcess = true;                          // ends the run after that frame
  EXPECT_EQ(UxFrontEndMgr_Run(cPreGameState), 1);
  EXPECT_EQ(Count("process 29"), 1);
  EXPECT_EQ(Count("screen exit"), 0);
  EXPECT_EQ(Count("dtor 29"), 1);
}

TEST_F(UxFrontEndMgrTest, TerminateEndsTheRunWhileAScreenStays) {
  gFirstNode = cNodeMainMenuID;
  gScript[cNodeMainMenuID] = {-1, cNodeIsProcessing};  // never answers
  app.frontEndPostDrawProc = [] {
    if (Count("postdraw") == 4) gApp->terminateProcess = 1;
    Log("postdraw");
  };
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 1);
  EXPECT_EQ(Count("draw 0"), 5);
  EXPECT_EQ(Count("dtor 0"), 1);
  EXPECT_EQ(gLog.back(), "exit 0");
  // A terminated record runs no screen at all.
  gLog.clear();
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 1);
  EXPECT_EQ(Count("ctor 0"), 0);
}

TEST_F(UxFrontEndMgrTest, AScreenThatCannotBeBuiltEndsTheRun) {
  gFirstNode = cNodeMainMenuID;
  gScript[cNodeMainMenuID] = {0, cNodeGameID};  // a bare 32767 is not a node
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 1);
  EXPECT_EQ(Count("dtor 0"), 1);
  EXPECT_EQ(gLog.back(), "exit 0");

  gLog.clear();
  gInfos[cScreenModeSelectID].screenObjSize = sizeof buffer;  // no room in the pool
  gScript[cNodeMainMenuID] = {0, cNodeGoForward};
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 1);
  EXPECT_EQ(Count("ctor 1"), 0);
  EXPECT_EQ(gLog.back(), "exit 0");
}

TEST_F(UxFrontEndMgrTest, APosedDialogTakesOverTheStepAndDrawsInItsSlot) {
  UxPort port{};
  port.overlaySlot = port.curSlot = 3;
  port.dialogSlot = 7;
  gPort = &port;
  gDialogSteps = 0;
  gFirstNode = cNodeOptionMenuID;
  gInfos[cScreenOptionMenuID].processProc = PosingProcess;
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 0);
  // The screen posed on its first step; it is stepped again only once the
  // dialog has gone through entry, three process steps, exit and done.
  EXPECT_EQ(Count("dialog ctor"), 1);
  EXPECT_EQ(Count("dialog process"), 3);
  EXPECT_EQ(Count("process 14"), 3);
  EXPECT_EQ(Count("dialog draw"), 6);
  EXPECT_EQ(gDialogDrawSlot, 7u);
  EXPECT_EQ(port.curSlot, 3u);
  EXPECT_EQ(UxDialogMgr_PosingDialog(), nullptr);
  auto firstDialogDraw = std::find(gLog.begin(), gLog.end(), "dialog draw");
  ASSERT_NE(firstDialogDraw, gLog.end());
  EXPECT_EQ(*(firstDialogDraw - 1), "draw 14");
  EXPECT_EQ(*(firstDialogDraw + 1), "postdraw");
}

// The main menu of the attract tests: answers 1 when told to.
UxNodeID gMenuAnswer = cNodeIsProcessing;
int gMenuInits = 0, gPreDemos = 0;
void MenuInit(uxscreen*) { ++gMenuInits; }
UxNodeID MenuProcess(uxscreen*) { return gMenuAnswer; }
void PreDemo() { ++gPreDemos; }

TEST_F(UxFrontEndMgrTest, AttractCounterStartsTheDemoAfter900IdleFrames) {
  gMenuAnswer = cNodeIsProcessing;
  gMenuInits = gPreDemos = 0;
  UxFrontEndMgr_SetAttractProcs(MenuInit, MenuProcess, PreDemo);
  uxscreen s{};
  AttractMainMenuInit(&s);
  EXPECT_EQ(gMenuInits, 1);
  EXPECT_EQ(g_demoCnt, 900);

  // 500 idle frames, a tap on any pad, then 899 idle frames stay.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(AttractMainMenuProcess(&s), cNodeIsProcessing);
  pads._allPadState.tapState = 0x0001;
  EXPECT_EQ(AttractMainMenuProcess(&s), cNodeIsProcessing);
  EXPECT_EQ(g_demoCnt, 900);
  pads._allPadState.tapState = 0;
  for (int i = 0; i < 899; ++i) ASSERT_EQ(AttractMainMenuProcess(&s), cNodeIsProcessing) << i;
  EXPECT_FALSE(app.demoMode);
  // The menu's own answer passes unchanged and is not counted.
  gMenuAnswer = cNodeModeSelectID;
  EXPECT_EQ(AttractMainMenuProcess(&s), cNodeModeSelectID);
  gMenuAnswer = cNodeIsProcessing;
  EXPECT_EQ(gPreDemos, 0);
  // The 900th idle frame starts the demo.
  EXPECT_EQ(AttractMainMenuProcess(&s), cNodeLoadingGameID);
  EXPECT_TRUE(app.demoMode);
  EXPECT_TRUE(app.credits);
  EXPECT_EQ(gPreDemos, 1);
  EXPECT_EQ(g_demoCnt, 900);

  // Re-entering the main menu starts the count again.
  for (int i = 0; i < 10; ++i) AttractMainMenuProcess(&s);
  AttractMainMenuInit(&s);
  EXPECT_EQ(g_demoCnt, 900);
}

TEST_F(UxFrontEndMgrTest, IdleMainMenuRunsTheAttractCycleIntoTheGame) {
  gMenuAnswer = cNodeIsProcessing;
  gMenuInits = gPreDemos = 0;
  UxFrontEndMgr_SetAttractProcs(MenuInit, MenuProcess, PreDemo);
  gInfos[cScreenMainMenuID] = {sizeof(uxscreen), AttractMainMenuInit, nullptr, StdTransitionScreen,
                               AttractMainMenuProcess, nullptr};
  gFirstNode = cNodeMainMenuID;
  EXPECT_EQ(UxFrontEndMgr_Run(cFrontEndState), 0);
  EXPECT_TRUE(app.demoMode);
  EXPECT_EQ(gPreDemos, 1);
  EXPECT_EQ(gCurAtCtor, (std::vector<UxNodeID>{cNodeLoadingGameID}));
  // Entry, 900 menu frames, exit and done.
  EXPECT_EQ(Count("postdraw"), 903 + 4);
}

}  // namespace
