#include <gtest/gtest.h>

#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/fw/UxGraphicsMgr.h"

namespace {

TEST(GraphicsPort, InitSetsTheDefaults) {
  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 3, 5);
  ASSERT_EQ(gPort, &gDefaultPort);
  EXPECT_EQ(gPort->dispID, &gDefaultDispID);
  EXPECT_EQ(gPort->curSlot, 3u);
  EXPECT_EQ(gPort->overlaySlot, 3u);
  EXPECT_EQ(gPort->dialogSlot, 5u);
  EXPECT_EQ(gPort->screenRes, -1);
  EXPECT_EQ(gPort->transMode, 2);
  EXPECT_EQ(gPort->alpha, 256);
  EXPECT_EQ(gPort->fontScaleX, 1.0f);
  EXPECT_EQ(gPort->fontScaleY, 1.0f);
  EXPECT_EQ(gPort->screenMTX.m[0][0], 1.0f);
  EXPECT_EQ(gPort->screenMTX.m[3][0], 0.0f);
  UxGraphicsMgr_MoveTo(10, 20);
  UxGraphicsMgr_MoveRel(-15, 5);
  EXPECT_EQ(gPort->penLoc.x, -5);
  EXPECT_EQ(gPort->penLoc.y, 25);
}

TEST(GraphicsPort, SyncSelectsTheOrderTableAndSlotOfTheDisplayIndex) {
  KyrEngine::KyrDmaTag tags0[4] = {}, tags1[4] = {};
  KyrEngine::OrderTable ot0, ot1;
  ot0.tags = tags0;
  ot0.nTags = 4;
  ot1.tags = tags1;
  ot1.nTags = 4;
  int32_t disp = 1;
  UxPort port;
  UxGraphicsMgr_InitPort(&port, &ot0, &ot1, &disp, 2, 3);
  UxGraphicsMgr_SetPort(&port);
  EXPECT_EQ(gCurDispID, 1);
  EXPECT_EQ(gCurOT, &ot1);
  EXPECT_EQ(gCurOTSlot, &tags1[2]);
  disp = 0;
  UxGraphicsMgr_SetSlots(1, 3);
  EXPECT_EQ(gCurOT, &ot0);
  EXPECT_EQ(gCurOTSlot, &tags0[1]);
  EXPECT_EQ(port.overlaySlot, 1u);
  UxGraphicsMgr_SetSlots(4, 3);  // beyond the table: no slot
  EXPECT_EQ(gCurOTSlot, nullptr);
  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);  // the game's port: no tables
  UxGraphicsMgr_SyncPort();
  EXPECT_EQ(gCurOT, nullptr);
  EXPECT_EQ(gCurOTSlot, nullptr);
}

}  // namespace
