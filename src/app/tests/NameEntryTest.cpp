/*
 * Checks the name keyboard in two layers: the functions that move over the key grid are called
 * directly on a row and a column, while the fixture runs a whole screen record with scripted pad
 * input. Press gives the global pad manager one frame of buttons, then runs the screen's process
 * and its state machine. The outcome is read from the name in g_HyAppFeDB, its copy in the temp
 * player file, and the record's state and nextNodeID. NameEntryInit has to run before the first
 * Press.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/NameEntry.h"

namespace {

TEST(NameEntryGrid, MovesWrapSkipEmptyCellsAndLeaveWideKeysInOneStep) {
  // The grid has four rows of 13 columns with gaps, and wide keys fill several cells: in row 3 the
  // space bar starts at column 5 and the end key covers 10 to 12. A move goes on until it meets
  // another key, so right from 5 gives 10, and right from 11 wraps over the gap to 5.
  struct Case {
    const char* what;
    int row, col;
    char dir;
    int wantRow, wantCol;
  } cases[] = {
      {"down from row 2's left part skips row 3 and row 0's gap", 2, 0, 'd', 1, 0},
      {"up from row 1's left part wraps past the gaps to row 2", 1, 1, 'u', 2, 1},
      {"down from the digits", 0, 5, 'd', 1, 5},
      {"right from the space bar's first cell", 3, 5, 'r', 3, 10},
      {"right from the end key wraps to the space bar", 3, 11, 'r', 3, 5},
      {"left from the end key lands on the space bar", 3, 12, 'l', 3, 7},
      {"left from the first digit wraps to the last", 0, 3, 'l', 0, 12},
      {"right at the row's end wraps", 1, 12, 'r', 1, 0},
      {"up from the space bar", 3, 6, 'u', 2, 6},
  };
  for (const Case& c : cases) {
    int row = c.row, col = c.col;
    switch (c.dir) {
      case 'u': NameEntry_MoveUp(&row, col); break;
      case 'd': NameEntry_MoveDown(&row, col); break;
      case 'l': NameEntry_MoveLeft(row, &col); break;
      default: NameEntry_MoveRight(row, &col); break;
    }
    EXPECT_EQ(row, c.wantRow) << c.what;
    EXPECT_EQ(col, c.wantCol) << c.what;
  }
}

TEST(NameEntryGrid, ANameOfSpacesIsEmpty) {
  EXPECT_FALSE(NameEntry_NameIsSet(""));
  EXPECT_FALSE(NameEntry_NameIsSet("   "));
  EXPECT_TRUE(NameEntry_NameIsSet(" A"));
}

// The keyboard driven as the screen loop drives it: a screen record whose
// machine runs in the draw pass.
class NameEntryKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing the record comes first, since it would wipe out a nodeID set before it.
    std::memset(&screen, 0, sizeof screen);
    screen.head.nodeID = cNodeNameEntryID;
    gCurScreen = &screen.head;
    g_HyAppFeDB.playerFileLoaded = 0;
    std::strcpy(TmpGetTempPlayerFile()->playerName, "PLAYER1");
    NameEntryInit(&screen.head);  // no view definition: the views are missing and skipped
    gPadMgr.SetPadConnected(0, 1);
  }
  void TearDown() override {
    // This last frame without buttons runs while gCurScreen still points at the record. The
    // pointer is cleared afterwards because the record is destroyed with the fixture.
    Press(0);
    gCurScreen = nullptr;
  }
  void Press(uint32_t taps, uint32_t held = 0) {
    gPadMgr.FocusPad(0);
    gPadMgr._padTapState[0] = static_cast<uint16_t>(taps);
    // A tapped button also counts as held in its frame. The second argument adds buttons such as
    // L1 that are down without a new tap.
    gPadMgr._padState[0] = static_cast<uint16_t>(taps | held);
    NameEntryProcess(&screen.head);
    NameEntry_DisplayStateMachine(nullptr);
    gPadMgr._padTapState[0] = 0;
    gPadMgr._padState[0] = 0;
  }
  // Moves the highlight to a cell (from the end key, where it starts).
  void GoTo(int row, int col) {
    screen.row = row;
    screen.col = col;
  }
  const char* Name() const { return g_HyAppFeDB.playerName; }
  NameEntryScreen screen;
};

TEST_F(NameEntryKeys, TheFirstKeyReplacesTheLoadedNameAfterSquareKeysAppendAndAnEighthIsRefused) {
  EXPECT_STREQ(Name(), "PLAYER1");
  EXPECT_EQ(g_HyAppFeDB.curKey, kKeyEnd);
  GoTo(1, 0);  // a
  Press(PAD_CROSS);
  EXPECT_STREQ(Name(), "a") << "the first character replaces the name";
  Press(PAD_SQUARE);
  EXPECT_STREQ(Name(), "");
  GoTo(1, 1);  // b, shifted
  Press(PAD_CROSS, PAD_L1);
  EXPECT_STREQ(Name(), "B");
  GoTo(0, 3);  // 1: a digit stays a digit under R1
  // The B is there already, so six of these presses fill the name and the last one is refused.
  for (int i = 0; i < 7; ++i) Press(PAD_CROSS, PAD_R1);
  EXPECT_STREQ(Name(), "B111111") << "seven characters, the eighth refused";
  EXPECT_STREQ(TmpGetTempPlayerFile()->playerName, "B111111") << "both copies of the name";
}

TEST_F(NameEntryKeys, TheEndKeyRefusesAnEmptyOrBlankNameAndAcceptsAnotherGoingOnToTheRiders) {
  Press(PAD_SQUARE);
  // PLAYER1 has seven characters and Square is pressed eight times in all, so the name is already
  // empty before the last press.
  for (int i = 0; i < 7; ++i) Press(PAD_SQUARE);
  EXPECT_STREQ(Name(), "");
  GoTo(3, 10);
  Press(PAD_CROSS);
  EXPECT_EQ(screen.state, cState_MemCardSlot1) << "empty: nothing happens";
  GoTo(3, 5);
  Press(PAD_CROSS);
  Press(PAD_CROSS);
  EXPECT_STREQ(Name(), "  ");
  GoTo(3, 11);
  Press(PAD_CROSS);
  EXPECT_EQ(screen.state, cState_MemCardSlot1) << "spaces only: empty";
  GoTo(1, 4);  // e
  Press(PAD_CROSS);
  // Columns 10, 11 and 12 belong to the same end key, and this test presses it once on each.
  GoTo(3, 12);
  Press(PAD_CROSS);
  EXPECT_EQ(screen.state, cState_NULL);
  EXPECT_EQ(screen.nextNodeID, cNodeGoForward);
  EXPECT_STREQ(TmpGetTempPlayerFile()->playerName, "  e");
}

TEST_F(NameEntryKeys, TriangleGoesBackToTheSeasonMenu) {
  Press(PAD_TRIANGLE);
  EXPECT_EQ(screen.nextNodeID, cNodeSeasonSelectID);
  // The next frame resets the answer, so a caller has to read nextNodeID in the frame that sets
  // it.
  Press(0);
  EXPECT_EQ(screen.nextNodeID, cNodeIsProcessing) << "set again every frame";
}

}  // namespace

namespace {

TEST_F(NameEntryKeys, TheConfiguredUnlockNameUnlocksEverythingForANewPlayer) {
  Config::Unlock unlock{0, "Brisko"};
  TmpSetUnlockConfig(&unlock);
  std::strcpy(g_HyAppFeDB.playerName, "Brisko");
  screen.enableOverType = 0;
  GoTo(3, 10);
  Press(PAD_CROSS);
  // Taken back before the assertion, which may end the test early, because unlock is a local whose
  // address must not stay in the configuration.
  TmpSetUnlockConfig(nullptr);
  ASSERT_EQ(screen.state, cState_NULL);
  const HyPlayerFile* f = TmpGetTempPlayerFile();
  EXPECT_EQ(f->unlockedRiders[3], 1);
  EXPECT_EQ(f->unlockedDecals[7][1][2], 1);
  EXPECT_EQ(f->unlockedSeasonDiff[0][1], 1);
  EXPECT_STREQ(f->playerName, "Brisko");
}

}  // namespace
