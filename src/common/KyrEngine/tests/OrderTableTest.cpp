#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/RenderContext.h"
#include "platform/console/devices/Devices.h"
#include "platform/dma/tests/HwTestKit.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"

using namespace KyrEngine;
using namespace HwTest;
using KyrMath::Vector3;

namespace {

// A model's depth-sorted parts as a model image holds them.
struct FakeModel {
  Ptr32<ZModel_DynamicSortObject> dynamicObjects;
  uint32_t nDynamicObjects;
  Ptr32<ZRefPacket> dynamicPacketRef;
};

// Tables, nodes and packets in console main memory, walked by the host DMA
// into a recording GS. Each test packet sends "TEXFLUSH = its number" and
// returns, so the GS sees the numbers in drawing order.
class OrderTableTest : public HwFixture {
 protected:
  static constexpr uint32_t kPacketBytes = 64;  // CNT, GIF tag, A+D, RET

  void SetUp() override {
    HwFixture::SetUp();
    heap.SetHeap(arena.Alloc(0x10000), 0x10000);
    allocator.Init(&heap);
    nodes.SetDMA(arena.Alloc(0x4000), 0x4000);
  }
  // A dynamic packet list of n packets numbered first, first + 1, ...
  uint8_t* Packets(uint32_t n, uint64_t first) {
    uint8_t* p = arena.Alloc(n * kPacketBytes);
    Writer w(p);
    for (uint32_t k = 0; k < n; ++k) {
      w.DTag(kCnt, 2, 0, Vif(kNop), Vif(kDirect, 0, 2)).Tag(MakeGifTag(1, true, 0, {0xE})).D(first + k).D(0x3F);
      w.DTag(kRet, 0);
    }
    return p;
  }
  // Sends a list that CALLs the table and then sends marker 1000.
  void DrawTable(OrderTable& ot) {
    uint8_t* list = arena.Alloc(64);
    Writer w(list);
    w.DTag(kCall, 0, Dma(&ot.tags[ot.nTags - 1]));
    w.DTag(kCnt, 2, 0, Vif(kNop), Vif(kDirect, 0, 2)).Tag(MakeGifTag(1, true, 0, {0xE})).D(1000).D(0x3F);
    w.DTag(kEnd, 0);
    sceDmaChan* ch = sceDmaGetChan(1);
    ch->chcr.TTE = 1;
    ch->chcr.ASP = 0;
    ASSERT_EQ(sceDmaSend(ch, list), 0);
    EXPECT_EQ(ch->chcr.ASP, 0u);
  }
  std::vector<uint64_t> Drawn() {
    std::vector<uint64_t> v;
    for (auto& r : gs.Regs())
      if (r.first == 0x3F) v.push_back(r.second);
    gs.events.clear();
    return v;
  }
  // The packet numbers chained into bucket b, in drawing order.
  std::vector<uint64_t> Bucket(const OrderTable& ot, int b) {
    std::vector<uint64_t> v;
    uint32_t a = ot.tags[b].ADDR;
    const uint32_t end = b > 0 ? Host::Mem::ToAddr(&ot.tags[b - 1]) : 0;
    while (a != end && v.size() < 100) {
      const auto* node = Host::Mem::FromAddr<KyrDmaTag>(a);
      EXPECT_EQ(node[0].ID, cTagCALL);
      EXPECT_EQ(node[1].ID, cTagNEXT);
      const auto* packet = Host::Mem::FromAddr<uint8_t>(node[0].ADDR);
      uint64_t value;
      std::memcpy(&value, packet + 32, 8);
      v.push_back(value);
      a = node[1].ADDR;
    }
    return v;
  }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator allocator;
  VifDmaConstructor nodes;
};

TEST_F(OrderTableTest, EmptyTableIsAChainFromTheTopTagDownToTheReturn) {
  OrderTable ot;
  ot.Initialize(&allocator, 4, &nodes);
  ASSERT_NE(ot.tags, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ot.tags) % 16, 0u);
  EXPECT_EQ(ot.imVDC, &nodes);
  EXPECT_EQ(ot.tags[0].ID, cTagRET);
  EXPECT_EQ(ot.tags[0].ADDR, 0u);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(ot.tags[i].ID, cTagNEXT);
    EXPECT_EQ(ot.tags[i].QWC, 0u);
    EXPECT_EQ(ot.tags[i].ADDR, Host::Mem::ToAddr(&ot.tags[i - 1]));
    EXPECT_EQ(ot.tags[i].DATA[0] | ot.tags[i].DATA[1], 0u);
  }
  // Called from a list, it returns at once into the list.
  DrawTable(ot);
  EXPECT_EQ(Drawn(), std::vector<uint64_t>{1000});
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

// Sort points along the view of a turned camera: a point at depth d lands in
// bucket trunc(1 + (d - hither) (nTags - 1) / (yon - hither)), clamped to
// 1 .. nTags - 1; the DMA then draws the buckets far to near and, within a
// bucket, the part added last first.
TEST_F(OrderTableTest, PartsAreFiledByDepthAndDrawnBackToFront) {
  auto cam = std::make_unique<EssentialCamera>(640.0f, 65535.0f, 1.0f, 2048.0f, 2048.0f);
  const Vector3 eye(100.0f, 20.0f, 50.0f);
  const Vector3 look = Vector3(-1.0f, -0.2f, 0.5f).Normalized();
  cam->SetShot(eye, eye + look, Vector3(0, 1, 0));
  OrderTable ot;
  ot.Initialize(&allocator, 8, &nodes);  // bucket = trunc(1 + (d - 10) * 7 / 990)
  ot.SetupTableForFrame(cam.get());

  struct Part {
    float depth;
    int bucket;
  } parts[] = {
      {5.0f, 1},      // nearer than hither
      {300.0f, 3},    // 3.05
      {300.0f, 3},    // same depth, added second
      {2000.0f, 7},   // beyond yon
      {600.0f, 5},    // 5.17
      {-50.0f, 1},    // behind the eye
      {151.0f, 1},    // 1.997
      {152.0f, 2},    // 2.004
      {1000.0f, 7},   // yon itself maps to nTags and is clamped
  };
  constexpr uint32_t n = sizeof(parts) / sizeof(parts[0]);
  uint8_t* packets = Packets(n, 1);
  auto* objects = reinterpret_cast<ZModel_DynamicSortObject*>(arena.Alloc(n * 16));
  for (uint32_t k = 0; k < n; ++k) {
    objects[k].tagOffset = k * kPacketBytes;
    objects[k].sortPoint = eye + look * parts[k].depth;
  }
  FakeModel model;
  model.dynamicObjects = objects;
  model.nDynamicObjects = n;
  model.dynamicPacketRef = reinterpret_cast<ZRefPacket*>(packets);
  ot.AddModelDynamicPackets(&model);
  EXPECT_EQ(nodes.GetDmaSize(), n * 32);

  // Parts 1-9 in their buckets, the last added first.
  std::vector<std::vector<uint64_t>> expect(8);
  for (uint32_t k = 0; k < n; ++k) expect[parts[k].bucket].insert(expect[parts[k].bucket].begin(), k + 1);
  for (int b = 1; b < 8; ++b) EXPECT_EQ(Bucket(ot, b), expect[b]) << "bucket " << b;

  DrawTable(ot);
  EXPECT_EQ(Drawn(), (std::vector<uint64_t>{9, 4, 5, 3, 2, 8, 7, 6, 1, 1000}));
  EXPECT_EQ(Host::Diag::Count(), 0u);

  // The next frame starts empty; a model without parts adds nothing.
  nodes.Reset();
  ot.SetupTableForFrame(cam.get());
  FakeModel none{};
  ot.AddModelDynamicPackets(&none);
  EXPECT_EQ(nodes.GetDmaSize(), 0u);
  DrawTable(ot);
  EXPECT_EQ(Drawn(), std::vector<uint64_t>{1000});
}

TEST_F(OrderTableTest, FullNodeWriterDropsThePartAndKeepsTheChain) {
  auto cam = std::make_unique<EssentialCamera>(640.0f, 65535.0f, 1.0f, 2048.0f, 2048.0f);
  cam->SetShot(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
  VifDmaConstructor small;
  small.SetDMA(arena.Alloc(48), 48);  // room for one node
  OrderTable ot;
  ot.Initialize(&allocator, 4, &small);
  ot.SetupTableForFrame(cam.get());
  uint8_t* packets = Packets(2, 1);
  auto* objects = reinterpret_cast<ZModel_DynamicSortObject*>(arena.Alloc(32));
  objects[0] = {0, Vector3(0, 0, -500)};
  objects[1] = {kPacketBytes, Vector3(0, 0, -600)};
  ot.AddDynamicSortObjects(objects, 2, packets);
  EXPECT_TRUE(small.Overflowed());
  DrawTable(ot);
  EXPECT_EQ(Drawn(), (std::vector<uint64_t>{1, 1000}));
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(OrderTableTest, TableOfFewerThanTwoTagsIsRefused) {
  for (int n : {1, 0, -3}) {
    OrderTable ot;
    ot.Initialize(&allocator, n, &nodes);
    EXPECT_EQ(ot.tags, nullptr);
    EXPECT_EQ(ot.nTags, 0);
    ZModel_DynamicSortObject o{0, Vector3(0, 0, -50)};
    ot.AddDynamicSortObjects(&o, 1, Packets(1, 1));
    EXPECT_EQ(nodes.GetDmaSize(), 0u);
  }
}

// The table in a frame of the render context: AddToRC appends a CALL of the
// top tag, and the flip's DMA draws the parts inside the frame.
TEST_F(OrderTableTest, DrawnInsideARenderContextFrame) {
  Host::Clock::SetMode(Host::Clock::Mode::Virtual);
  Host::Clock::Set(0);
  Host::Vsync::Reset();
  Host::Console::ConnectDevices();
  uint8_t* mem = Host::Mem::MainMemory() + 0x800000;
  RenderContext* rc = new (mem) RenderContext();
  uint8_t* pool = mem + ((sizeof(RenderContext) + 63) & ~size_t{63});
  rc->SetDisplayListPool(pool, 0x2D000);
  rc->InitEngine(RenderContext::c640x224, true, true, false, false);
  rc->SkipFirstFrame();
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, {0, 0, 0, 0});
  Host::Gif::SetGs(&gs);

  auto cam = std::make_unique<EssentialCamera>(rc, 1.0f);
  cam->SetShot(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
  OrderTable ot;
  ot.Initialize(&allocator, 400, &nodes);
  ot.SetupTableForFrame(cam.get());
  uint8_t* packets = Packets(2, 1);
  auto* objects = reinterpret_cast<ZModel_DynamicSortObject*>(arena.Alloc(32));
  objects[0] = {0, Vector3(0, 0, -20)};    // bucket 5
  objects[1] = {kPacketBytes, Vector3(0, 0, -900)};  // bucket 359
  ot.AddDynamicSortObjects(objects, 2, packets);

  VifDmaConstructor* vdc = rc->GetConstructionVDC();
  uint8_t* at = vdc->dmaTop;
  ot.AddToRC(rc);
  ASSERT_EQ(vdc->dmaTop, at + 16);
  ZRefPacket call;
  std::memcpy(&call, at, 16);
  EXPECT_EQ(call.dmaTag.ID, cTagCALL);
  EXPECT_EQ(call.dmaTag.QWC, 0u);
  EXPECT_EQ(call.dmaTag.ADDR, Host::Mem::ToAddr(&ot.tags[399]));
  uint32_t vif[2];
  std::memcpy(vif, at + 8, 8);
  EXPECT_EQ(vif[0] | vif[1], 0u);

  rc->SyncVIF1();
  rc->Flip(false);
  EXPECT_EQ(Drawn(), (std::vector<uint64_t>{2, 1}));
  EXPECT_EQ(Host::Diag::Count(), 0u);

  rc->ShutdownEngine();
  Host::Clock::SetMode(Host::Clock::Mode::Real);
}

}  // namespace
