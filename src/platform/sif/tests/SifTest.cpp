/*
 * Exercises the host's version of the SIF interface: binding and calling RPC servers, loading IOP
 * modules from a mounted disc, allocating IOP heap and copying by DMA. The RPC tests register a
 * Scripted server, which answers from the call's own data, and count end callbacks with EndCount.
 * Servers, modules and heap blocks are process-wide state, so each test depends on the fixture's
 * Reset to start from nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"
#include "support/TestPaths.h"

namespace {

// Resets before and after each test: a server left behind would hold a pointer to a Scripted that
// died with its test.
class Sif : public ::testing::Test {
 protected:
  void SetUp() override { Host::Sif::Reset(); }
  void TearDown() override { Host::Sif::Reset(); }
};

// A scripted server: echoes the function number and the first send word, and
// completes at once or only when the test ends the call.
struct Scripted {
  bool completeAtOnce = true;
  std::vector<unsigned int> calls;
  // The returned function captures this, so the Scripted object must outlive its registration.
  Host::Sif::Server Server() {
    return [this](const Host::Sif::Call& c) {
      calls.push_back(c.fno);
      int32_t word = 0;
      if (c.ssize >= 4) std::memcpy(&word, c.send, 4);
      const int32_t reply[2] = {static_cast<int32_t>(c.fno), word};
      // Copies no more than the caller's receive size, so a call with rsize 0 and a null buffer
      // leaves nothing to write.
      std::memcpy(c.receive, reply, std::min<size_t>(sizeof reply, static_cast<size_t>(c.rsize)));
      return completeAtOnce;
    };
  }
};

void EndCount(void* p) { ++*static_cast<int*>(p); }

TEST_F(Sif, BindFindsOnlyRegisteredServersAndCallsRunThem) {
  sceSifClientData cd{};
  ASSERT_EQ(sceSifBindRpc(&cd, 0x42, 0), 0);
  EXPECT_EQ(cd.serve, nullptr);
  // A failed bind still returns 0; the null serve field is what tells, and a call through it is
  // refused.
  EXPECT_LT(sceSifCallRpc(&cd, 1, SIF_RPCM_NOWAIT, nullptr, 0, nullptr, 0, nullptr, nullptr), 0);

  Scripted s;
  Host::Sif::RegisterServer(0x42, s.Server());
  ASSERT_EQ(sceSifBindRpc(&cd, 0x42, 0), 0);
  ASSERT_NE(cd.serve, nullptr);
  int32_t send = 77, reply[2] = {};
  int ends = 0;
  ASSERT_EQ(sceSifCallRpc(&cd, 9, SIF_RPCM_NOWAIT, &send, 4, reply, 8, EndCount, &ends), 0);
  EXPECT_EQ(reply[0], 9);
  EXPECT_EQ(reply[1], 77);
  EXPECT_EQ(sceSifCheckStatRpc(&cd), 0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(sceSifCallRpc(&cd, 1, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), -1) << "negative size";
}

TEST_F(Sif, ARunningCallKeepsTheClientBusyUntilTheServerEndsIt) {
  Scripted s;
  s.completeAtOnce = false;
  Host::Sif::RegisterServer(7, s.Server());
  sceSifClientData cd{};
  sceSifBindRpc(&cd, 7, 0);
  int32_t reply[2] = {};
  int ends = 0;
  ASSERT_EQ(sceSifCallRpc(&cd, 3, SIF_RPCM_NOWAIT, nullptr, 0, reply, 8, EndCount, &ends), 0);
  EXPECT_EQ(sceSifCheckStatRpc(&cd), 1);
  // The refused second call never reaches the server, which is why calls holds just the 3 below.
  EXPECT_LT(sceSifCallRpc(&cd, 4, SIF_RPCM_NOWAIT, nullptr, 0, reply, 8, nullptr, nullptr), 0) << "busy";
  EXPECT_EQ(ends, 0);
  Host::Sif::EndCall(7);
  EXPECT_EQ(sceSifCheckStatRpc(&cd), 0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(s.calls, (std::vector<unsigned int>{3}));
  // A reboot takes the servers with it.
  sceSifRebootIop("cdrom0:\\IMG;1");
  EXPECT_FALSE(Host::Sif::HasServer(7));
  // The client still has its old binding here, so the refusal comes from the missing server.
  EXPECT_LT(sceSifCallRpc(&cd, 3, SIF_RPCM_NOWAIT, nullptr, 0, reply, 8, nullptr, nullptr), 0);
}

TEST_F(Sif, ModulesLoadOnlyFromTheDiscAndStartTheirServers) {
  auto root = TestPaths::ScratchDir("sif-disc");
  std::filesystem::create_directories(root / "RIPTYD/MODULES");
  std::ofstream(root / "RIPTYD/MODULES/WEXLSND.IRX") << "x";
  std::ofstream(root / "RIPTYD/MODULES/PADMAN.IRX") << "x";
  ASSERT_TRUE(Host::Disc::Mount(root.string()));
  int starts = 0;
  Host::Sif::RegisterModule("wexlsnd.irx", [&] {
    ++starts;
    Host::Sif::RegisterServer(0x123456, [](const Host::Sif::Call&) { return true; });
  });
  EXPECT_LT(sceSifLoadModule("cdrom0:\\RIPTYD\\MODULES\\MISSING.IRX;1", 0, nullptr), 0);
  EXPECT_LT(sceSifLoadModule("host0:WexlSND.IRX", 0, nullptr), 0);
  EXPECT_GT(sceSifLoadModule("cdrom0:\\RIPTYD\\MODULES\\PADMAN.IRX;1", 0, nullptr), 0);
  EXPECT_EQ(starts, 0);
  // The registered name is lower case and has no path or version, so the match must ignore case,
  // directory and the ;1 suffix.
  EXPECT_GT(sceSifLoadModule("cdrom0:\\RIPTYD\\MODULES\\WexlSND.IRX;1", 0, nullptr), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(Host::Sif::HasServer(0x123456));
  // PADMAN.IRX counts as loaded although no start function is registered for it.
  EXPECT_EQ(Host::Sif::LoadedModules().size(), 2u);
}

TEST_F(Sif, IopHeapFitsBlocksIntoTwoMegabytesAndReusesFreedOnes) {
  // The whole heap in one block: it fits only when nothing else is allocated, as after the Reset
  // below.
  const uint32_t room = Host::Sif::kIopMemorySize - Host::Sif::kIopHeapBase;
  void* a = sceSifAllocIopHeap(1000);
  void* b = sceSifAllocIopHeap(1000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_GE(reinterpret_cast<uintptr_t>(a), Host::Sif::kIopHeapBase);
  EXPECT_EQ(sceSifAllocIopHeap(room), nullptr) << "does not fit beside the two";
  EXPECT_EQ(sceSifFreeIopHeap(a), 0);
  EXPECT_LT(sceSifFreeIopHeap(a), 0) << "twice";
  // The freed 1000-byte block lies before b and is the first gap that holds 900 bytes, so its
  // address comes back.
  EXPECT_EQ(sceSifAllocIopHeap(900), a) << "first fit";
  EXPECT_EQ(sceSifAllocIopHeap(0), nullptr);
  Host::Sif::Reset();
  EXPECT_NE(sceSifAllocIopHeap(room), nullptr);
}

TEST_F(Sif, DmaCopiesMainMemoryIntoIopMemoryAndRefusesOtherAddresses) {
  uint8_t* src = Host::Mem::MainMemory() + 0x100000;
  for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(i * 3);
  void* dst = sceSifAllocIopHeap(64);
  sceSifDmaData d{Host::Mem::ToAddr(src), static_cast<unsigned int>(reinterpret_cast<uintptr_t>(dst)), 64, 0};
  const unsigned int id = sceSifSetDma(&d, 1);
  ASSERT_NE(id, 0u);
  // A negative status means the transfer is over, so the bytes can be compared straight away.
  EXPECT_LT(sceSifDmaStat(id), 0);
  EXPECT_EQ(std::memcmp(Host::Sif::IopPointer(d.addr, 64), src, 64), 0);

  const sceSifDmaData bad[] = {
      {0x1000, d.addr, 64, 0},                         // not main memory
      {d.data, Host::Sif::kIopMemorySize - 32, 64, 0},  // runs past IOP memory
  };
  for (sceSifDmaData b : bad) EXPECT_EQ(sceSifSetDma(&b, 1), 0u);
}

}  // namespace
