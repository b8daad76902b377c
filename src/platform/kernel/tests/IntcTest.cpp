// Interrupt handlers: held between DIntr and EIntr, never nested, and the
// DMA-end handlers per channel.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/Intc.h"

namespace {

std::string g_intcLog;

class IntcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Intc::Reset();
    g_intcLog.clear();
  }
  void TearDown() override { Host::Intc::Reset(); }
};

int g_vblanks = 0;
int Vblank(int) {
  g_intcLog += "V(";
  Host::Intc::RaiseDmac(DMAC_GIF);  // a GIF transfer started here ends at once
  if (++g_vblanks == 1) Host::Intc::Raise(INTC_VBLANK_S);  // held, runs once more
  g_intcLog += ")";
  return 0;
}
int VblankOnce(int) {
  g_intcLog += "v";
  return 0;
}
int GifEnd(int channel) {
  g_intcLog += channel == DMAC_GIF ? "G" : "?";
  return 0;
}

TEST_F(IntcTest, ACauseRaisedInsideAHandlerRunsAfterIt) {
  AddIntcHandler(INTC_VBLANK_S, Vblank, 0);
  const int gif = AddDmacHandler(DMAC_GIF, GifEnd, 0);
  EnableIntc(INTC_VBLANK_S);
  EnableDmac(DMAC_GIF);
  g_vblanks = 0;
  EXPECT_EQ(Host::Intc::Raise(INTC_VBLANK_S), 1);
  // The GIF end after the handler returns, then the held blank, then the
  // GIF end that one raised.
  EXPECT_EQ(g_intcLog, "V()GV()G");
  EXPECT_FALSE(Host::Intc::InHandler());

  // A disabled channel runs nothing, and nothing is held for it.
  Host::Intc::Reset();
  g_intcLog.clear();
  AddDmacHandler(DMAC_GIF, GifEnd, 0);
  EXPECT_EQ(Host::Intc::RaiseDmac(DMAC_GIF), 0);
  EnableDmac(DMAC_GIF);
  EXPECT_EQ(Host::Intc::RaiseDmac(DMAC_GIF), 1);
  EXPECT_EQ(Host::Intc::RaiseDmac(DMAC_TO_IPU), 0);
  EXPECT_EQ(g_intcLog, "G");
  EXPECT_EQ(AddDmacHandler(kDmacChannelCount, GifEnd, 0), -1);
  EXPECT_EQ(RemoveDmacHandler(DMAC_GIF, gif + 100), -1);
  EXPECT_EQ(DisableDmac(DMAC_GIF), 1);
}

TEST_F(IntcTest, CausesRaisedWhileHeldRunOnceAtEIntrInOrder) {
  AddIntcHandler(INTC_VBLANK_S, VblankOnce, 0);
  AddDmacHandler(DMAC_GIF, GifEnd, 0);
  EnableIntc(INTC_VBLANK_S);
  EnableDmac(DMAC_GIF);
  EXPECT_EQ(DIntr(), 1);
  EXPECT_EQ(DIntr(), 0);  // already held
  EXPECT_EQ(Host::Intc::RaiseDmac(DMAC_GIF), 0);
  EXPECT_EQ(Host::Intc::Raise(INTC_VBLANK_S), 0);
  EXPECT_EQ(Host::Intc::RaiseDmac(DMAC_GIF), 0);
  EXPECT_EQ(g_intcLog, "");
  EXPECT_EQ(EIntr(), 0);
  EXPECT_EQ(g_intcLog, "Gv");
  // A cause disabled while held does not run.
  DIntr();
  Host::Intc::Raise(INTC_VBLANK_S);
  DisableIntc(INTC_VBLANK_S);
  EXPECT_EQ(EIntr(), 0);
  EXPECT_EQ(g_intcLog, "Gv");
}

}  // namespace
