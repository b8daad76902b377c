/*
 * Builds small worlds by hand and checks what their display methods append to the display list: a
 * test notes the top of the construction list, calls the method and reads back what lies between
 * that mark and the new top. The fixture lays out a heap in the platform's main memory, then
 * registers the VU programs and template packets, then creates the list and the world. Free
 * helpers turn the raw bytes into entries and pick out texture marks, draw-context uploads and
 * program references. Other tests leave the list alone and compare camera settings, offsets or
 * matrices with worked numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/fw/UxGraphicsMgr.h"
#include "game/config/Config.h"
#include "game/race/AnimatingRider.h"
#include "game/race/HyCamera.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldApp.h"
#include "platform/dma/Dma.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

using KyrMath::Matrix44;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {

// One list entry as the tests read it back.
struct Entry {
  // A third value, '?', marks a tag that is neither of the two; it can only be the last entry,
  // because the walk ends there.
  char kind;          // 'C' CNT, 'R' REF
  uint32_t qwc;
  uint32_t addr;      // REF: the packet
  uint32_t vif[2];    // the two VIF codes of the tag qword
  const uint8_t* at;  // the tag in the list
};

// The list's entries from `from` to `to` (CNT packets are skipped whole).
std::vector<Entry> Walk(const uint8_t* from, const uint8_t* to) {
  // `from` has to point at a tag. Started inside a packet, the walk would read data as tags and go
  // astray.
  std::vector<Entry> out;
  while (from < to) {
    uint32_t w[4];
    std::memcpy(w, from, 16);
    // The low 16 bits of the first word hold the quadword count and bits 28 to 30 the tag id.
    const uint32_t id = (w[0] >> 28) & 7u, qwc = w[0] & 0xFFFFu;
    Entry e{id == KyrEngine::cTagCNT ? 'C' : id == KyrEngine::cTagREF ? 'R' : '?', qwc, w[1], {w[2], w[3]}, from};
    out.push_back(e);
    // The length of an unknown tag is not known, so nothing after it could be found reliably. The
    // entry is still recorded, which lets a failing test show it.
    if (e.kind == '?') break;
    // The data of a CNT follow it in the list and are stepped over: with a count of 3 the next tag
    // is 64 bytes on. A REF's data lie elsewhere, so its count must not move the walk.
    from += e.kind == 'C' ? 16 + 16 * qwc : 16;
  }
  return out;
}

// The marks (MARK with an interrupting NOP) among the entries.
std::vector<uint32_t> Marks(const std::vector<Entry>& list) {
  std::vector<uint32_t> marks;
  // Only an empty CNT qualifies. A first code of 0x0700800A has 0x07 in its top byte and yields
  // the mark 0x800A.
  for (const Entry& e : list)
    if (e.kind == 'C' && e.qwc == 0 && (e.vif[0] >> 24) == 0x07u && e.vif[1] == 0x80000000u)
      marks.push_back(e.vif[0] & 0xFFFFu);
  return marks;
}

// The data of the last draw-context upload to `qword` among the entries;
// null when there is none.
const float* LastUpload(const std::vector<Entry>& list, uint32_t qword) {
  const float* found = nullptr;
  // Later matches replace earlier ones, so the result is what holds once the whole list has been
  // processed, not what was set first.
  for (const Entry& e : list) {
    if (e.kind != 'R' || e.vif[0] != 20u || e.vif[1] != 20u) continue;
    const auto* p = static_cast<const uint8_t*>(Host::Mem::FromAddr(e.addr));
    uint32_t unpack;
    // The unpack code is the third word of the packet. Its low ten bits are the target quadword,
    // and the floats begin right behind it at byte 12; the returned pointer goes straight into the
    // packet.
    std::memcpy(&unpack, p + 8, 4);
    if ((unpack & 0x3FFu) == qword) found = reinterpret_cast<const float*>(p + 12);
  }
  return found;
}

bool RefersToProgram(const Entry& e, const void* program) {
  // Tags carry only the low 28 address bits, hence the mask, and the reference points one quadword
  // past the start of the program.
  return e.kind == 'R' && e.addr == (Host::Mem::ToAddr(program) & 0x0FFFFFFFu) + 16;
}

// The program the last program reference among the entries selects.
const void* LastProgram(const std::vector<Entry>& list) {
  // Stays null when none of the three programs is referenced; a reference to anything else is
  // passed over.
  const void* last = nullptr;
  for (const Entry& e : list)
    for (const void* p : {KyrEngine::GetKyrVu1MicroCode(), KyrEngine::GetKyrVu1MicroCodeSkin(),
                          KyrEngine::GetKyrVu1MicroCodeParticles()})
      if (RefersToProgram(e, p)) last = p;
  return last;
}

// A world with a render context, two frame writers and a chase camera per
// human player; every rider is placed in front of or behind the first
// camera by the test.
struct DisplayRig : ::testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::unique_ptr<KyrEngine::RenderContext> rc = std::make_unique<KyrEngine::RenderContext>();
  KyrEngine::VifDmaConstructor frame[2];
  std::unique_ptr<HyWorld> world;
  Config config;
  // Filled by AddHumans in player order. The two places here limit a test to two human players.
  HyGame::HyCamera* cams[2] = {};
  WorldApp::ViewOptions options{false, 0};
  // The view-options callback captures nothing and reaches the running fixture through this
  // pointer, so it has to be set before a display method can ask for the options.
  static DisplayRig* current;

  void SetUp() override {
    // The heap starts 16 MiB into the platform's main memory and is 16 MiB long, so what is
    // allocated from it has an address that a tag can carry and FromAddr can turn back.
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x01000000);
    heap.SetName("display test heap");
    alloc.Init(&heap);
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    OndelEngine::RegisterOndelVu0MicroCode();
    KyrEngine::RegisterKyrVu1MicroCode();
    KyrEngine::VU0_MPG_Manager::ForceInvalidate();
    KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());
    KyrEngine::InitializeTemplatePackets();
    KyrEngine::ImprintStaticReferences();
    config.Init();
    rc->screenW = 640;
    rc->screenH = 448;
    rc->iFrame = 0;
    // The second argument of zmallocAligned is a power of two, so 6 means 64 bytes. The
    // construction list and the two frame writers get 256 KiB each.
    rc->GetConstructionVDC()->SetDMA(alloc.zmallocAligned(0x40000, 6), 0x40000);
    for (auto& f : frame) f.SetDMA(alloc.zmallocAligned(0x40000, 6), 0x40000);
    const WorldApp::Services services{&config, {&frame[0], &frame[1]}, nullptr, nullptr, nullptr, nullptr};
    WorldApp::Use(&services);
    current = this;
    WorldApp::UseViewOptions([] { return current->options; });
    world = std::make_unique<HyWorld>();
    world->InitWorld(nullptr, nullptr, &alloc, nullptr, nullptr);
    // InitWorld was given no render context, so it is set here. The two flags that follow open the
    // way for drawing: an active presentation layer or an unloaded level makes display methods add
    // nothing.
    world->rc = rc.get();
    world->presentation.active = false;
    world->levelLoaded = true;
  }
  void TearDown() override {
    // Both hooks are cleared because they lead to members of this fixture, which is about to go
    // away.
    WorldApp::UseViewOptions(nullptr);
    WorldApp::Use(nullptr);
  }

  template <class T>
  T* New() {
    // Nothing deletes the object: it lives in the fixture's heap and its destructor is not run.
    // The 4 asks for 16-byte alignment.
    return new (alloc.zmallocAligned(sizeof(T), 4)) T();
  }

  HyGame::HyCamera* Camera() {
    auto* cam = New<HyGame::HyCamera>();
    cam->Initialize(&alloc, rc.get(), nullptr, &frame[0], &frame[1], nullptr);
    // The view runs from x = 0 along +x with z up. AddCpu depends on this when it puts racers at x
    // = 20 or x = -20.
    cam->GetEssentialCamera()->SetShot(Vector3(0, 0, 2), Vector3(50, 0, 2), Vector3(0, 0, 1));
    cam->GetEssentialCamera()->Update();
    return cam;
  }

  void AddHumans(int n) {
    for (int i = 0; i < n; ++i) {
      auto* p = New<HumanPlayer>();
      p->cameraMan = cams[i] = Camera();
      // A human gets neither texture slots nor a rider here, so the marks a test expects come from
      // its CPU racers alone.
      p->craftSwzIndex = p->riderSwzIndex = -1;
      world->humanPlayers[world->numberHumanPlayers++] = p;
      world->allPlayers[world->numberAllPlayers++] = p;
    }
  }

  // A CPU racer whose rider stands 20 m ahead of the cameras (visible) or
  // 20 m behind them.
  void AddCpu(bool visible, int craftSlot, int riderSlot) {
    auto* p = New<CpuPlayer>();
    p->craftSwzIndex = craftSlot;
    p->riderSwzIndex = riderSlot;
    p->rider = New<AnimatingRider>();
    const float x = visible ? 20.0f : -20.0f;
    p->rider->racerBaseGuy.boundingBox = KyrMath::Box3(x - 1, -1, 0, x + 1, 1, 2);
    // The distance is 20 on either side, so a visible and a culled racer differ only in where the
    // box lies: x from 19 to 21, or from -21 to -19.
    p->rider->racerBaseGuy.closestCameraDistance = 20.0f;
    world->allPlayers[world->numberAllPlayers++] = p;
  }

  uint8_t* ListTop() { return rc->GetConstructionVDC()->dmaTop; }
};
DisplayRig* DisplayRig::current = nullptr;

TEST_F(DisplayRig, ViewportsByPlayersScreenSplitAndPicture) {
  struct Case {
    const char* what;
    int humans;
    bool presenting, widescreen;
    int split;
    KyrMath::IVector2 origin[2], size[2];
    float yon;
  } cases[] = {
      {"one view", 1, false, false, 0, {{0, 0}}, {{640, 448}}, 800.0f},
      {"one view, 16:9", 1, false, true, 0, {{0, 0}}, {{640, 448}}, 800.0f},
      {"stacked", 2, false, false, 1, {{0, 0}, {0, 224}}, {{640, 224}, {640, 224}}, 600.0f},
      {"side by side", 2, false, false, 0, {{0, 0}, {320, 0}}, {{320, 448}, {320, 448}}, 600.0f},
      {"side by side for any other type", 2, false, false, 2, {{0, 0}, {320, 0}}, {{320, 448}, {320, 448}}, 600.0f},
      {"two players while presenting: one full view", 2, true, false, 1, {{0, 0}}, {{640, 448}}, 800.0f},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh world because AddHumans only appends. gtest also runs SetUp before
    // and TearDown after the test, so both have to bear being called twice in a row.
    SetUp();
    AddHumans(c.humans);
    world->presEnabled = c.presenting;
    options = {c.widescreen, c.split};
    world->SetupCamerasForGameView();
    // While presenting, two players share one full view, so only the first camera is compared.
    const int views = c.presenting ? 1 : c.humans;
    const float ratio = c.widescreen ? 16.0f / 9.0f : 4.0f / 3.0f;
    for (int i = 0; i < views; ++i) {
      EXPECT_EQ(cams[i]->viewport_origin.x, c.origin[i].x) << c.what << " view " << i;
      EXPECT_EQ(cams[i]->viewport_origin.y, c.origin[i].y) << c.what << " view " << i;
      EXPECT_EQ(cams[i]->viewport_size.x, c.size[i].x) << c.what << " view " << i;
      EXPECT_EQ(cams[i]->viewport_size.y, c.size[i].y) << c.what << " view " << i;
      EXPECT_EQ(cams[i]->yon, c.yon) << c.what;
      // The picture's ratio is scaled by how far the view's shape departs from the full screen. At
      // 4:3 a stacked view is twice as wide for its height and gives 2.667; a side-by-side view
      // gives 0.667.
      const float expected = ratio * float(c.size[i].x) / float(c.size[i].y) / (640.0f / 448.0f);
      EXPECT_FLOAT_EQ(cams[i]->GetEssentialCamera()->windowAspectRatio, expected) << c.what;
    }
    TearDown();
  }
}

TEST_F(DisplayRig, TexturesOfVisibleRidersAndCraftAreMarkedInTurn) {
  AddHumans(1);
  cams[0]->GetEssentialCamera()->Update();
  // Visible: slots (craft 10, rider 20), (11, 21), (12, 22); a culled racer
  // between them adds nothing.
  AddCpu(true, 10, 20);
  AddCpu(false, 13, 23);
  AddCpu(true, 11, 21);
  AddCpu(true, 12, 22);
  HyGame::HyCamera* cam = cams[0];
  // Noted before the setup call, so anything the setup adds is part of what is compared.
  uint8_t* start = ListTop();
  world->SetupDisplayRidersAndCraft(cam);
  world->DisplayRidersAndCraft(cam);
  const std::vector<Entry> list = Walk(start, ListTop());
  // Each racer contributes its craft slot and then its rider slot, with 0x8000 added: 10 becomes
  // 0x800A and 20 becomes 0x8014. The culled racer would have shown up as 0x800D and 0x8017. A
  // final 0x8FFF closes the sequence.
  EXPECT_EQ(Marks(list), (std::vector<uint32_t>{0x800A, 0x8014, 0x800B, 0x8015, 0x800C, 0x8016, 0x8FFF}));

  // The marks sit between flushes: each texture is asked for once the
  // drawing before it has finished.
  int flushes = 0;
  // Each comparison adds 0 or 1. The expected six equals three racers with two textures each, one
  // less than the number of marks.
  for (const Entry& e : list) flushes += e.kind == 'C' && e.vif[0] == 0x13000000u;
  EXPECT_EQ(flushes, 6);
  // The main program last, and the viewport clip matrix back at qword 23
  // after the riders' light colours.
  EXPECT_EQ(LastProgram(list), KyrEngine::GetKyrVu1MicroCode());
  const float* q23 = LastUpload(list, KyrEngine::cVu1ViewportClipMatrix);
  ASSERT_NE(q23, nullptr);
  EXPECT_EQ(std::memcmp(q23, &cam->GetEssentialCamera()->cache_viewportClipMTX, 64), 0);
  EXPECT_FLOAT_EQ(LastUpload(list, KyrEngine::cVu1LightMatrix0)[0], world->sunDirection.x);
}

TEST_F(DisplayRig, NoVisibleRiderAddsNothing) {
  AddHumans(1);
  AddCpu(false, 10, 20);
  AddCpu(false, 11, 21);
  uint8_t* start = ListTop();
  world->SetupDisplayRidersAndCraft(cams[0]);
  world->DisplayRidersAndCraft(cams[0]);
  EXPECT_EQ(ListTop(), start);

  // Nor while the presentation layer is active, or with riders off.
  AddCpu(true, 12, 22);
  // A visible racer is present from here on, so an unchanged list can only be due to the switch
  // being tried.
  world->presentation.active = true;
  world->SetupDisplayRidersAndCraft(cams[0]);
  // Noted after the setup this time, so only the display call is held to adding nothing.
  start = ListTop();
  world->DisplayRidersAndCraft(cams[0]);
  EXPECT_EQ(ListTop(), start);
  world->presentation.active = false;
  config.worldConfig.drawRiders = 0;
  start = ListTop();
  world->SetupDisplayRidersAndCraft(cams[0]);
  world->DisplayRidersAndCraft(cams[0]);
  EXPECT_EQ(ListTop(), start);
}

TEST(WorldDisplaySky, ParallaxHundredStaysParallaxZeroFollows) {
  // The expected offsets follow (camera - position) * (1 - parallax / 100). In the last case the
  // camera is 100 from the sky in x, and a parallax of 50 leaves half of that, 50.
  HyGobs::Kmi sky{};
  sky.position[0] = 10.0f;
  sky.position[1] = 20.0f;
  sky.position[2] = 0.0f;
  const struct {
    float parallax;
    Vector3 camera, offset;
  } cases[] = {
      {100.0f, Vector3(0, 0, 0), Vector3(0, 0, 0)},
      {100.0f, Vector3(500, -300, 40), Vector3(0, 0, 0)},
      {0.0f, Vector3(500, -300, 40), Vector3(490, -320, 40)},
      {50.0f, Vector3(110, 20, 0), Vector3(50, 0, 0)},
  };
  for (const auto& c : cases) {
    sky.parallax = c.parallax;
    const Vector3 o = HyWorld::SkyOffset(sky, c.camera);
    EXPECT_FLOAT_EQ(o.x, c.offset.x) << c.parallax;
    EXPECT_FLOAT_EQ(o.y, c.offset.y) << c.parallax;
    EXPECT_FLOAT_EQ(o.z, c.offset.z) << c.parallax;
  }
}

TEST_F(DisplayRig, PlacedModelsByPositionOrMotion) {
  HyGobs::Kmi k{};
  k.position[0] = 1.0f;
  k.position[1] = 2.0f;
  k.position[2] = 3.0f;
  EXPECT_EQ(world->PlacedModelMatrix(k).GetTranslationV3(), Vector3(1, 2, 3));
  // Motion 3 when x is the motion marker; the identity without motion 3.
  k.position[0] = -9876.0f;
  // With the marker in x, y is read as the index of a motion and no longer as a coordinate. The
  // world has no motion 3 at this point.
  k.position[1] = 3.0f;
  k.position[2] = 0.0f;
  EXPECT_EQ(world->PlacedModelMatrix(k), Matrix44());
  world->motManager.SetAlloc(&alloc);
  auto* mot = new (alloc.zmallocAligned(sizeof(Mot), 4)) Mot(2, &alloc);
  KyrMath::Matrix43 m;
  m.m[3][0] = 7.0f;
  m.m[3][1] = 8.0f;
  m.m[3][2] = 9.0f;
  // The matrix is stored at index 1, and motionFrame is set to 1 below so that the lookup lands on
  // it.
  mot->SetMtx43(m, 1);
  world->motManager.Mots[3] = mot;
  // Index 3 must lie below the count, so the count is four although only that slot is filled here.
  world->motManager.numMots = 4;
  world->motionFrame = 1;
  EXPECT_EQ(world->PlacedModelMatrix(k).GetTranslationV3(), Vector3(7, 8, 9));
  // Floating without water keeps the motion's height.
  k.position[2] = 111.0f;
  EXPECT_EQ(world->PlacedModelMatrix(k).GetTranslationV3(), Vector3(7, 8, 9));
}

TEST_F(DisplayRig, DrawContextCarriesFogVectorAndClampedFogColour) {
  const struct {
    int32_t red, green, blue;
    float intensity;
    // Each channel is multiplied by the intensity, cut to a whole number and held at 255: 100 *
    // 1.5 gives 150, and 255 * 0.5 = 127.5 gives 127.
    uint8_t bytes[3];
  } cases[] = {
      {255, 128, 64, 1.0f, {255, 128, 64}},
      {200, 100, 0, 1.5f, {255, 150, 0}},  // 300 stays 255, not 44
      {255, 255, 255, 0.5f, {127, 127, 127}},
  };
  AddHumans(1);
  KyrEngine::EssentialCamera* eCam = cams[0]->GetEssentialCamera();
  for (const auto& c : cases) {
    config.fogConfig.fogRed = c.red;
    config.fogConfig.fogGreen = c.green;
    config.fogConfig.fogBlue = c.blue;
    config.fogConfig.fogIntensity = c.intensity;
    config.fogConfig.fogDensity = 0.25f;
    config.fogConfig.fogDistance = 200.0f;
    // Noted anew for each case; otherwise a missing upload could be hidden by the one from the
    // case before.
    uint8_t* start = ListTop();
    world->SetupDisplayForKyrDraw(eCam);
    const std::vector<Entry> list = Walk(start, ListTop());
    const float* fog = LastUpload(list, 27);
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog[0], 0.0f);
    EXPECT_FLOAT_EQ(fog[1], 0.0f);
    // With distance 200 and density 0.25 this is -12750, and the fourth component is (1 - 0.25) *
    // 255 = 191.25.
    EXPECT_FLOAT_EQ(fog[2], -200.0f * 0.25f * 255.0f);
    EXPECT_FLOAT_EQ(fog[3], 0.75f * 255.0f);
    const uint8_t* packet = nullptr;
    for (const Entry& e : list)
      if (e.kind == 'R' && (e.vif[0] & 0xFFFFFFu) == KyrEngine::cOpFogColorContext)
        packet = static_cast<const uint8_t*>(Host::Mem::FromAddr(e.addr));
    ASSERT_NE(packet, nullptr);
    // The colour starts at byte 24 of the packet, red first.
    EXPECT_EQ(packet[24], c.bytes[0]) << c.intensity;
    EXPECT_EQ(packet[25], c.bytes[1]) << c.intensity;
    EXPECT_EQ(packet[26], c.bytes[2]) << c.intensity;
    // The camera's matrices at their qwords, the identity as model matrix.
    ASSERT_NE(LastUpload(list, 0), nullptr);
    EXPECT_EQ(std::memcmp(LastUpload(list, 0), &eCam->cache_screenMTX, 64), 0);
    EXPECT_EQ(std::memcmp(LastUpload(list, 4), &eCam->cache_gsClipMTX, 64), 0);
    EXPECT_EQ(std::memcmp(LastUpload(list, 23), &eCam->cache_viewportClipMTX, 64), 0);
    const Matrix44 identity;
    EXPECT_EQ(std::memcmp(LastUpload(list, 12), &identity.m[0][0], 64), 0);
    EXPECT_FLOAT_EQ(LastUpload(list, 18)[3], 1.0f);
  }
}

TEST_F(DisplayRig, ParticlesRunOnTheParticleProgramWithTheirGifTag) {
  AddHumans(1);
  uint8_t* start = ListTop();
  world->DisplayParticles(cams[0]);
  const std::vector<Entry> list = Walk(start, ListTop());
  ASSERT_FALSE(list.empty());
  bool particles = false, tag = false;
  for (const Entry& e : list) {
    // Stays true once the particle program has been seen, so only packets referenced from then on
    // are searched for the tag.
    particles = particles || RefersToProgram(e, KyrEngine::GetKyrVu1MicroCodeParticles());
    if (e.kind != 'R' || !particles) continue;
    const auto* p = static_cast<const uint32_t*>(Host::Mem::FromAddr(e.addr));
    // The bound keeps the four-word comparison inside the packet: one quadword allows only i = 0.
    // Every word is tried, so the tag's place in the packet is not assumed.
    for (uint32_t i = 0; i + 3 < e.qwc * 4 && !tag; ++i)
      tag = p[i] == 0x00008000u && p[i + 1] == 0x902A4000u && p[i + 2] == 0x24242412u && p[i + 3] == 4u;
  }
  EXPECT_TRUE(particles);
  EXPECT_TRUE(tag) << "end of packet, textured blended strip, nine registers";
  // The main program again at the end, and nothing with particles off.
  EXPECT_EQ(LastProgram(list), KyrEngine::GetKyrVu1MicroCode());
  // The same switch has to silence the craft spray, so both calls are made before the top is
  // compared.
  config.particlesConfig.drawParticles = 0;
  start = ListTop();
  world->DisplayParticles(cams[0]);
  world->DisplayCraftSpray(cams[0]);
  EXPECT_EQ(ListTop(), start);
}

TEST_F(DisplayRig, WorldIsDrawnOnlyOnceLoaded) {
  AddHumans(1);
  world->levelLoaded = false;
  uint8_t* start = ListTop();
  world->DisplayWorld();
  EXPECT_EQ(ListTop(), start);
  world->levelLoaded = true;
  world->DisplayWorld();
  EXPECT_GT(ListTop(), start);
  // The whole frame has to fit into the 256 KiB that SetUp gave the list.
  EXPECT_FALSE(rc->GetConstructionVDC()->Overflowed());
}

TEST(WorldDisplayKmi, ScreenBoxScaledOntoTheRectangleAfterTheTransform) {
  const KyrMath::Box2 box(-1.0f, -1.0f, 1.0f, 1.0f);
  KyrMath::Matrix43 identity, shift;
  shift.m[3][0] = 1.0f;  // applied before the fit
  // The box is 2 by 2 and the rectangle 40 by 20 at (100, 50), so the scales are 20 and 10 and the
  // centre lands on (120, 60). Moving by 1 before the fit gives x = 140; moving after it would
  // give 121.
  const struct {
    const char* what;
    const KyrMath::Matrix43* transform;
    Vector4 in, out;
  } cases[] = {
      {"low corner", &identity, Vector4(-1, -1, 0, 1), Vector4(100, 50, 3, 1)},
      {"high corner", &identity, Vector4(1, 1, 0, 1), Vector4(140, 70, 3, 1)},
      {"transform first", &shift, Vector4(0, 0, 0, 1), Vector4(140, 60, 3, 1)},
  };
  for (const auto& c : cases) {
    Matrix44 m;
    ASSERT_TRUE(HyWorld::DrawKmiMatrix(100, 50, 3.0f, 40, 20, *c.transform, box, m)) << c.what;
    const Vector4 p = m * c.in;
    EXPECT_FLOAT_EQ(p.x, c.out.x) << c.what;
    EXPECT_FLOAT_EQ(p.y, c.out.y) << c.what;
    EXPECT_FLOAT_EQ(p.z, c.out.z) << c.what;
  }
}

TEST_F(DisplayRig, KmiOfAZeroWidthOrHeightBoxDrawsNothing) {
  UxPort port{};
  port.kyrRc = rc.get();
  port.kyrFrameVDC = &frame[0];
  // The global port is swapped for a local one and has to be put back before the function ends.
  // Only EXPECT checks stand in between, and those do not return early.
  UxPort* saved = gPort;
  gPort = &port;
  // Zeroed bytes serve as the model because each call that gets it is expected to stop at the box,
  // before the model matters.
  alignas(16) unsigned char modelBytes[sizeof(KyrEngine::ZModel)] = {};
  auto* model = reinterpret_cast<KyrEngine::ZModel*>(modelBytes);
  const KyrMath::Matrix43 identity;
  uint8_t* start = ListTop();
  // In turn: no width, no height, both extents reversed, and a usable box with a null model.
  world->DrawKmi(model, 10, 10, 1.0f, 40, 20, identity, KyrMath::Box2(2.0f, -1.0f, 2.0f, 1.0f));
  world->DrawKmi(model, 10, 10, 1.0f, 40, 20, identity, KyrMath::Box2(-1.0f, 1.0f, 1.0f, 1.0f));
  world->DrawKmi(model, 10, 10, 1.0f, 40, 20, identity, KyrMath::Box2(1.0f, 1.0f, -1.0f, -1.0f));
  world->DrawKmi(nullptr, 10, 10, 1.0f, 40, 20, identity, KyrMath::Box2(-1.0f, -1.0f, 1.0f, 1.0f));
  EXPECT_EQ(ListTop(), start);
  Matrix44 m;
  // The box is 0 wide and 5 high, so no scale can stretch it to 40; the failure is reported by the
  // return value.
  EXPECT_FALSE(HyWorld::DrawKmiMatrix(0, 0, 0.0f, 40, 20, identity, KyrMath::Box2(0, 0, 0, 5), m));
  gPort = saved;
}

}  // namespace
