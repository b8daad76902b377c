/*
 * Steps the memory card screens (save, player file list, delete) frame by frame against a card
 * kept as a host directory, and checks the states they reach and the files they leave. The fixture
 * mounts the card and starts the card manager; Enter then opens one screen and Frame steps it with
 * that frame's button presses. RunTo and SaveAs build on Frame and wait for a state within a limit
 * of frames. Removal, a full card and the like come in through Host::Mc::Apply.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxCardMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/CardScreens.h"
#include "platform/mc/Mc.h"
#include "platform/mc/McCard.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using Host::Mc::Control;

alignas(16) uint8_t gCardTemp[24 * 1024];

Control Ctl(Control::Kind kind, int value = 0) {
  Control c;
  c.kind = kind;
  c.value = value;
  return c;
}

// A card screen run as the screen loop runs it (process, then the draw
// pass's machine step), on a scratch card in slot 1. The screens have no
// view definition here: their views are missing and skipped.
class CardScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TestPaths::ScratchDir("cardscreens") / "cards";
    std::string error;
    ASSERT_TRUE(Host::Mc::Mount(root.string(), &error)) << error;
    ASSERT_EQ(sceMcInit(), 0);
    UxMemoryMgr_InitTempPool(gCardTemp, sizeof gCardTemp, nullptr);
    UxCardMgr_Init(gFileTypeList, cFileType_Max, gDirName);
    for (int i = 0; i < 31; ++i) UxCardMgr_Process();  // the first check sees the card
    // Appending an absolute path to an fs::path replaces the left side, so the folder name goes in
    // without its first character to stay under slot1.
    save = root / "slot1" / (gDirName + 1);
    std::memset(TmpGetTempPlayerFile(), 0, sizeof(HyPlayerFile));
    std::strcpy(TmpGetTempPlayerFile()->playerName, "PLAYER1");
    gPadMgr.SetPadConnected(0, 1);
  }
  void TearDown() override {
    // gCurScreen points into this fixture's screen member, which dies with the test, so it must
    // not be left set.
    gCurScreen = nullptr;
    Host::Mc::Unmount();
    UxMemoryMgr_Init();
  }

  void Enter(UxNodeID node, UxNodeID previous) {
    // One CardScreen object serves every screen in turn, so anything a test wants from the
    // previous screen has to be read before the next Enter.
    std::memset(&screen, 0, sizeof screen);
    screen.head.nodeID = node;
    gCurScreen = &screen.head;
    UxScreenMgr_SetNodeState(node, previous);
    switch (node) {
      case cNodeFESaveConfirmID: SaveConfirmInit(&screen.head); break;
      case cNodeLoadPlayerFileID: SeasonListInit(&screen.head); break;
      case cNodeDeleteFilesID: DeleteFilesInit(&screen.head); break;
      default: FAIL() << node;
    }
  }
  // One frame; taps pressed in it.
  UxNodeID Frame(uint32_t taps = 0) {
    gPadMgr.FocusPad(0);
    // The tap is written straight into the pad manager and stays set for both the process call and
    // the machine step; it is cleared at the end so that one press lasts exactly one frame.
    gPadMgr._padTapState[0] = static_cast<uint16_t>(taps);
    UxNodeID n = cNodeIsProcessing;
    switch (screen.head.nodeID) {
      case cNodeFESaveConfirmID:
        n = SaveConfirmProcess(&screen.head);
        SaveConfirm_DisplayStateMachine(nullptr);
        break;
      case cNodeLoadPlayerFileID:
        n = SeasonListProcess(&screen.head);
        SeasonList_DisplayStateMachine(nullptr);
        break;
      case cNodeDeleteFilesID:
        n = DeleteFilesProcess(&screen.head);
        DeleteFiles_DisplayStateMachine(nullptr);
        break;
      default: break;
    }
    gPadMgr._padTapState[0] = 0;
    return n;
  }
  // Frames until the machine is in `state` (false after `limit`).
  bool RunTo(State state, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      // The state is looked at between frames, before stepping, so a state already reached costs
      // no frame, while one entered and left inside a single frame goes unseen. Frame gets no taps
      // here: a state that waits for a button holds until the limit runs out.
      if (screen.state == state) return true;
      Frame();
    }
    return screen.state == state;
  }
  // Saves the temporary player file under a name through the save screen.
  State SaveAs(const char* name) {
    std::strcpy(TmpGetTempPlayerFile()->playerName, name);
    Enter(cNodeFESaveConfirmID, cNodeMemCardOptID);
    for (int i = 0; i < 400; ++i) {
      const State s = screen.state;
      // Either question is answered with a cross, so the caller need not know whether the file
      // exists: SaveAsk2 comes up for a new file, SaveAsk1 for an overwrite.
      if (s == cState_SaveAsk1 || s == cState_SaveAsk2) {
        Frame(PAD_CROSS);
        continue;
      }
      if (s == cState_SaveSuccess || s == cState_SaveFailed || s == cState_NotEnoughSpace || s == cState_FileLimit)
        return s;
      Frame();
    }
    return screen.state;
  }

  fs::path root, save;
  CardScreen screen;
};

TEST_F(CardScreens, SavingANewPlayerWritesTheFiveFilesThenAsksToOverwrite) {
  std::strcpy(TmpGetTempPlayerFile()->playerName, "PLAYER1");
  Enter(cNodeFESaveConfirmID, cNodeMemCardOptID);
  ASSERT_TRUE(RunTo(cState_SaveAsk2)) << screen.state;
  EXPECT_EQ(screen.reqdSpace, 63) << "no save folder yet";
  Frame(PAD_CROSS);
  ASSERT_TRUE(RunTo(cState_SaveSuccess)) << UxCardMgr_LastError();
  int files = 0;
  for (const auto& e : fs::directory_iterator(save)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 5) << "icon.sys, icon, marker, player file, records file";
  EXPECT_TRUE(fs::exists(save / "BAQTRV-52814GPLAYER1"));
  EXPECT_TRUE(fs::exists(save / "BAQTRV-52814RRecord"));
  Frame(PAD_CROSS);
  for (int i = 0; i < 12 && screen.nextNodeID == cNodeIsProcessing; ++i) Frame();
  EXPECT_EQ(screen.nextNodeID, cNodeMemCardOptID) << "back to the options by the fade";

  Enter(cNodeFESaveConfirmID, cNodeMemCardOptID);
  ASSERT_TRUE(RunTo(cState_SaveAsk1)) << "the file exists: overwrite question";
  EXPECT_EQ(screen.reqdSpace, 8);
}

TEST_F(CardScreens, NoSpaceRefusesANewFileButOverwritesAnExistingOne) {
  ASSERT_EQ(SaveAs("PLAYER1"), cState_SaveSuccess);
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kFull, 0)));
  // Apply changes the card without going through the card manager, so the directory is built again
  // before the next save.
  UxCardMgr_BuildDir(0, 0, gDirName);
  EXPECT_EQ(SaveAs("OTHER"), cState_NotEnoughSpace);
  // Set by hand so that the zero below can only come from the triangle press.
  g_HyAppFeDB.newDataNotSaved = 1;
  Frame(PAD_TRIANGLE);
  EXPECT_EQ(g_HyAppFeDB.newDataNotSaved, 0) << "leaving the message drops the unsaved flag";
  EXPECT_EQ(SaveAs("PLAYER1"), cState_SaveSuccess) << "overwritten in place";
}

TEST_F(CardScreens, TheLimitOfTenStopsNewFilesOnly) {
  // SetUp's PLAYER1 is never saved here, so these ten names are the only player files and P10
  // would be the eleventh.
  const char* names[10] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
  for (const char* n : names) ASSERT_EQ(SaveAs(n), cState_SaveSuccess) << n;
  EXPECT_EQ(SaveAs("P10"), cState_FileLimit);
  EXPECT_EQ(SaveAs("P3"), cState_SaveSuccess) << "an existing name is saved";
}

TEST_F(CardScreens, RemovingTheCardDuringTheListShowsNoCardAndReinsertingChecksAgain) {
  ASSERT_EQ(SaveAs("PLAYER1"), cState_SaveSuccess);
  Enter(cNodeLoadPlayerFileID, cNodeMemCardOptID);
  ASSERT_TRUE(RunTo(cState_MemCardSlot1));
  EXPECT_EQ(screen.numGameFiles, 1);
  EXPECT_STREQ(screen.list[0], "PLAYER1");
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kRemove)));
  ASSERT_TRUE(RunTo(cState_NoMemCards, 40));
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kInsert)));
  ASSERT_TRUE(RunTo(cState_Initial, 40)) << "back to checking without a press";
  ASSERT_TRUE(RunTo(cState_MemCardSlot1));
  Frame(PAD_CROSS);
  ASSERT_TRUE(RunTo(cState_LoadSuccess)) << UxCardMgr_LastError();
  EXPECT_EQ(g_HyAppFeDB.playerFileLoaded, 1);
}

TEST_F(CardScreens, AnUnformattedCardIsFormattedWithSquareNotCross) {
  ASSERT_TRUE(Host::Mc::Apply(Ctl(Control::kUnformat)));
  // The card changed after SetUp's calls, so the manager gets the same 31 calls again to notice it
  // before the screen opens.
  for (int i = 0; i < 31; ++i) UxCardMgr_Process();
  Enter(cNodeFESaveConfirmID, cNodeMemCardOptID);
  ASSERT_TRUE(RunTo(cState_Unformatted));
  Frame(PAD_CROSS);
  EXPECT_EQ(screen.state, cState_Unformatted);
  Frame(PAD_SQUARE);
  EXPECT_EQ(screen.state, cState_Formatting);
  // No button is pressed after the square, so the save follows the formatting without a question.
  ASSERT_TRUE(RunTo(cState_SaveSuccess)) << screen.state;
}

TEST_F(CardScreens, DeletingTheOnlyPlayerFileKeepsTheFolderWithTheRecords) {
  ASSERT_EQ(SaveAs("PLAYER1"), cState_SaveSuccess);
  Enter(cNodeDeleteFilesID, cNodeMemCardOptID);
  ASSERT_TRUE(RunTo(cState_MemCardSlot1));
  // The first cross picks the listed file and brings up the question within the same frame; the
  // second one confirms it.
  Frame(PAD_CROSS);
  ASSERT_EQ(screen.state, cState_DeleteAsk);
  EXPECT_STREQ(screen.fileName, "PLAYER1");
  Frame(PAD_CROSS);
  ASSERT_TRUE(RunTo(cState_DeleteSuccess));
  EXPECT_FALSE(fs::exists(save / "BAQTRV-52814GPLAYER1"));
  Frame(PAD_CROSS);
  ASSERT_TRUE(RunTo(cState_NoPlayerFiles));
}

TEST(CardScreenRules, TheRemovalRuleSparesEachScreensOwnBusyAndResultStates) {
  struct Case {
    UxNodeID node;
    State state;
    // True where a removed card must not pull the screen away to the no-card message, as while a
    // save runs or its result is shown.
    bool exempt;
  } cases[] = {
      {cNodeFESaveConfirmID, cState_ActualSave, true},   {cNodeFESaveConfirmID, cState_SaveAsk2, false},
      {cNodeSaveConfirmID, cState_SaveFailed, true},     {cNodeLoadPlayerFileID, cState_LoadPlayerFile, true},
      {cNodeSeasonListID, cState_MemCardSlot1, false},   {cNodeDeleteFilesID, cState_Delete, true},
      {cNodeDeleteFilesID, cState_DeleteAsk, false},     {cNodeLoadRecordsID, cState_LoadRecords, true},
      {cNodeResetRecordsID, cState_ResetRecords, true},  {cNodeResetRecordsID, cState_ResetAsk, false},
      {cNodeDeleteFilesID, cState_Initial, true},        {cNodeLoadRecordsID, cState_NULL, true},
  };
  for (const Case& c : cases) EXPECT_EQ(CardScreen_ExemptFromRemoval(c.node, c.state), c.exempt) << c.node << " " << c.state;
}

}  // namespace

