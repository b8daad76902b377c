// The presentation layer: rider indexes, voice lines, the in-game copies
// and their budget, and the variety manager's slots, loads and purge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Math/Random.h"
#include "game/presentation/Presentation.h"
#include "game/presentation/tests/PresTestKit.h"

namespace {

using R = PresentationRider;

// Records the voice calls.
struct Voiced : PresentationLayer {
  // One string per call, in call order. A start reads slot, voice, phrase type, phrase, start
  // frame, so "start 1 18 2 9 4" is voice 18 in slot 1, phrase 9 of type 2 from frame 4.
  std::vector<std::string> calls;
  void StartVoice(int slot, int voice, int phraseType, int phrase, int startFrame) override {
    calls.push_back("start " + std::to_string(slot) + " " + std::to_string(voice) + " " + std::to_string(phraseType) +
                    " " + std::to_string(phrase) + " " + std::to_string(startFrame));
  }
  void ContinueVoice(int slot) override { calls.push_back("continue " + std::to_string(slot)); }
  void StopVoice(int slot) override { calls.push_back("stop " + std::to_string(slot)); }
};

// Eight riders fill the layer, each with an idle clip and a select clip. Only the select clips
// carry player id 3; the idle clips keep Add's default of 0.
struct Layer : testing::Test {
  PresTest::Db db;
  R riders[8];
  Voiced layer;
  void SetUp() override {
    for (int i = 0; i < 8; ++i) {
      const std::string n = "idle" + std::to_string(i);
      db.Add(n.c_str(), i, R::cIdleLoopAnim);
      db.Add(("select" + std::to_string(i)).c_str(), i, R::cSelectAnim, 10, 3);
    }
    // BuildPres writes the image from the clips added so far, so all sixteen must be in before it;
    // a later Add would not reach the riders.
    WrapDB* wdb = db.BuildPres();
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(riders[i].InitClips(wdb, &db.alloc, i));
      KyrMath::Matrix44 m;
      ASSERT_TRUE(layer.AddPresRider(&riders[i], m));
    }
  }
};

// Indexes wrap modulo 8 to a non-negative rider: 9 gives 1, -1 gives 7, -7 gives 1. A plain %
// would leave the negative ones negative.
TEST_F(Layer, RiderIndexesWrapAndQueriesOutsideTheRidersAreSafe) {
  KyrMath::Matrix44 m;
  R ninth;
  // SetUp has taken all eight places.
  EXPECT_FALSE(layer.AddPresRider(&ninth, m));
  layer.SetPresRiderState(9, R::cSelectAnim);
  layer.SetPresRiderState(-1, R::cSelectAnim);  // rider 7
  // One frame takes the two riders asked for a select into the transition; the other six stay in
  // their idle loop.
  layer.Process(1.0f / 30.0f);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(layer.GetPresRiderState(i), i == 1 || i == 7 ? R::cTransitionState : R::cIdleLoopState) << i;
  EXPECT_EQ(layer.GetPresRiderState(-7), R::cTransitionState);  // rider 1
  EXPECT_FALSE(layer.IsActiveAnimComplete(8));
  EXPECT_FALSE(layer.IsActiveAnimComplete(-1));

  // With no riders there is nothing to wrap onto: the state reads 0 and the other calls do
  // nothing.
  PresentationLayer empty;
  empty.SetPresRiderState(3, R::cSelectAnim);
  EXPECT_EQ(empty.GetPresRiderState(3), 0);
  EXPECT_FALSE(empty.IsActiveAnimComplete(0));
  empty.Process(1.0f / 30.0f);
}

// The voice starts while the rider is still blending into the clip and is continued once the clip
// itself plays. The slot is stopped before each start. In the expected start, 2 is the clip's
// type, and 9 and 4 are the phrase and start frame that Add gives every clip.
TEST_F(Layer, AClipThatBeginsStartsItsVoiceInTheRidersSlotAndGoesOnWhenItPlays) {
  layer.SetPresRiderState(3, R::cSelectAnim);
  layer.Process(1.0f / 30.0f);
  // Player id 3 has no voice of its own: the generic voice 18, slot 3 mod 2.
  EXPECT_EQ(layer.calls, (std::vector<std::string>{"stop 1", "start 1 18 2 9 4"}));
  layer.calls.clear();
  // Stops at the first frame that makes a call, so the continue must come alone in that frame. The
  // limit of 20 turns a missing continue into a failure instead of an endless loop.
  for (int f = 0; f < 20 && layer.calls.empty(); ++f) layer.Process(1.0f / 30.0f);
  EXPECT_EQ(layer.calls, (std::vector<std::string>{"continue 1"}));
  layer.DeactivatePres();
  layer.calls.clear();
  for (int f = 0; f < 60; ++f) layer.Process(1.0f / 30.0f);
  EXPECT_TRUE(layer.calls.empty());
  EXPECT_EQ(layer.GetPresRiderState(3), R::cSelectState);

  // Pairs of player id and expected voice. Ids without a voice of their own, -1 included, fall
  // back to 18.
  const int voices[][2] = {{0, 0}, {11, 12}, {13, 14}, {16, 17}, {3, 18}, {10, 18}, {17, 18}, {-1, 18}};
  for (const auto& v : voices) EXPECT_EQ(PresentationLayer::GetRiderVoiceID(v[0]), v[1]) << v[0];
}

// The in-game copies of one rider with one clip of each copied type.
struct InGame : testing::Test {
  PresTest::Db db;
  R rider;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  KyrMath::PseudoRandomNumber rng;
  PresentationLayer layer;
  static constexpr int kFrames = 10;
  void SetUp() override {
    db.Add("long_idle_clip_name", 0, R::cIdleLoopAnim, kFrames);
    db.Add("start", 0, R::cStartLineAnim, kFrames);
    db.Add("win", 0, R::cFinishLineWinAnim, kFrames);
    db.Add("lose", 0, R::cFinishLineLoseAnim, kFrames);
    rider.characterModelKmi = db.Model();
    ASSERT_TRUE(rider.InitClips(db.BuildPres(), &db.alloc, 0));
  }
  // Lays the heap out afresh at the same address on each call, so the data of an earlier call is
  // overwritten and must be checked before the next.
  InGamePresData* Prepare(int bytes) {
    heap.SetHeap(Host::Mem::MainMemory() + 0x05900000u, bytes);
    alloc.Init(&heap);
    return layer.PrepareInGamePres(&rider, nullptr, alloc, rng);
  }
  // Reads the length from the copied record, so frames cut from the copy show here while the
  // source clip keeps its ten.
  static int Frames(const InGamePresData* d, int i) { return d->animDb->GetPresentationAni(i)->data->NumFrames(); }
};

TEST_F(InGame, CopiesFitTheHeapAndAClipOverItsShareByLessThanAFrameLosesOne) {
  InGamePresData* full = Prepare(0x10000);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->numPresRiders, 1);
  EXPECT_NE(full->presRiderKmis[0], rider.characterModelKmi);
  // The source model's target holds its own address, so a byte copy that was not relocated would
  // fail here.
  EXPECT_EQ(full->presRiderKmis[0]->target, Host::Mem::ToAddr(full->presRiderKmis[0]));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Frames(full, i), kFrames) << i;
  EXPECT_STREQ(full->animDb->GetPresentationAni(0)->name.get(), "long_idle_clip_name");

  // Shrinking the heap a byte at a time: every copy always fits (the
  // records and names are counted), the frames go one at a time, and a
  // heap without room for a frame refuses the riders.
  int bytes = 0x1800;
  // The starting size must still hold whole clips, or the first chop could not be seen.
  ASSERT_EQ(Frames(Prepare(bytes), 0), kFrames);
  int last = kFrames;
  bool chopped = false;
  for (; bytes > 0; --bytes) {
    // One capture for each heap size: gtest allows a single stderr capture at a time, and the
    // warning looked for must come from this size.
    CamTest::Log log;
    InGamePresData* d = Prepare(bytes);
    if (!d) {
      EXPECT_TRUE(log.Has("no room")) << bytes;
      break;
    }
    const int f = Frames(d, 0);
    // A byte less costs at most one frame, so the length runs 10, 9, 8 and so on without a jump.
    EXPECT_TRUE(f == last || f == last - 1) << bytes << " " << f << " " << last;
    if (f < kFrames && !chopped) {
      chopped = true;
      EXPECT_EQ(f, kFrames - 1);
      EXPECT_TRUE(log.Has("!!!!!!warning 1 frames chopped from pres anim long_idle_clip_name")) << log.Text();
    }
    last = f;
  }
  EXPECT_TRUE(chopped);
  EXPECT_GE(last, 1);
  // Bytes left over show that the loop ended by a refusal and did not simply run out of sizes.
  EXPECT_GT(bytes, 0);
}

TEST_F(InGame, RidersWithoutAModelOrClipsAreNotCopied) {
  rider.characterModelKmi = nullptr;
  CamTest::Log log;
  EXPECT_EQ(Prepare(0x10000), nullptr);
  // The allocator passed here was set up by the Prepare call above, so that call must come first.
  EXPECT_EQ(layer.PrepareInGamePres(nullptr, nullptr, alloc, rng), nullptr);
  EXPECT_TRUE(log.Has("no model or clips"));
}

// Variations read by a source that takes `archive` bytes of the heap.
struct Source : PresVariationSource {
  PresTest::Db* db = nullptr;
  int archive = 1000;
  int loads = 0;
  std::vector<int> removed;
  int ArchiveBytes(bool, int, int) override { return archive; }
  // Only the archive is taken from the variation heap; the models come from the fixture's own
  // allocator, so the heap's use grows by exactly the archive size. The index 20 + variation lets
  // the removed list tell which variations were dropped.
  bool Load(bool, int, int variation, KyrCore::ZStackAllocator& heap, Loaded* out) override {
    ++loads;
    heap.zmallocAligned(unsigned(archive), 4);
    out->kmi = db->Model();
    out->swz = reinterpret_cast<KyrEngine::SwzHeader*>(db->Model());
    out->swzIndex = 20 + variation;
    return true;
  }
  void RemoveSwz(int index, KyrEngine::SwzHeader*) override { removed.push_back(index); }
};

struct Variety : testing::Test {
  PresTest::Db db;
  KyrCore::StackHeap outer;
  KyrCore::ZStackAllocator outerAlloc;
  PresPlayerVarietyMgr mgr;
  Source source;
  R rider;
  KyrEngine::ZModel* base = nullptr;
  void SetUp() override {
    outer.SetHeap(Host::Mem::MainMemory() + 0x05900000u, 0x10000);
    outerAlloc.Init(&outer);
    // A heap of 2500 bytes with a largest archive of 1000: two loads fit, a third does not.
    mgr.InitHeap(outerAlloc, 2500, 1000);
    source.db = &db;
    mgr.SetSource(&source);
    base = db.Model();
    mgr.InitRider(0, &rider);
    // The base model takes slot 0 and answers as variation 1, without a read from the source.
    ASSERT_TRUE(mgr.AddRiderVariation(0, nullptr, 5, base));
  }
};

TEST_F(Variety, AHeldVariationSwitchesAndAFullHeapPurgesToTheBaseVariations) {
  mgr.SetActiveRiderVariation(0, 2);
  EXPECT_EQ(source.loads, 1);
  EXPECT_EQ(mgr.GetActiveRiderVariation(0), 2);
  EXPECT_EQ(rider.GetCharKmi(), mgr.GetActiveRiderKmi(0));
  EXPECT_EQ(rider.GetSwzIndex(), 22);
  mgr.SetActiveRiderVariation(0, 1);  // held in slot 0: nothing read
  EXPECT_EQ(source.loads, 1);
  EXPECT_EQ(rider.GetCharKmi(), base);
  mgr.SetActiveRiderVariation(0, 3);
  EXPECT_EQ(mgr.GetNumRiderVarieties(0), 3);

  // 2000 of 2500 bytes used, less than the largest archive free: purge.
  CamTest::Log log;
  // Only 500 bytes are free, so variations 2 and 3 go (indexes 22 and 23) while the base keeps
  // slot 0. Variation 4 is then read into slot 1, which leaves 1000 bytes used.
  mgr.SetActiveRiderVariation(0, 4);
  EXPECT_TRUE(log.Has("Purging Rider Craft Variation Heap !"));
  EXPECT_EQ(source.removed, (std::vector<int>{22, 23}));
  EXPECT_EQ(mgr.RiderIndexFromVariationIndex(0, 1), 0);
  EXPECT_EQ(mgr.riderVariations[0].riderKmi[0], base);
  EXPECT_EQ(mgr.RiderIndexFromVariationIndex(0, 2), -1);
  EXPECT_EQ(mgr.RiderIndexFromVariationIndex(0, 4), 1);
  EXPECT_EQ(mgr.GetActiveRiderVariation(0), 4);
  EXPECT_EQ(mgr.presVarHeap.sizeUsed, 1000);
}

// Rider teams run from 0 to 7 and craft teams from 0 to 9.
TEST_F(Variety, TeamsSlotsAndArchivesBeyondTheTablesOrTheHeapAreRefused) {
  CamTest::Log log;
  EXPECT_FALSE(mgr.AddRiderVariation(8, nullptr, 0, base));
  EXPECT_FALSE(mgr.AddRiderVariation(-1, nullptr, 0, base));
  EXPECT_TRUE(mgr.AddCraftVariation(9, nullptr, 0, base));
  EXPECT_FALSE(mgr.AddCraftVariation(10, nullptr, 0, base));
  // The base from SetUp and these four fill the team's five slots, so the next is refused.
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(mgr.AddRiderVariation(0, nullptr, i, base)) << i;
  EXPECT_FALSE(mgr.AddRiderVariation(0, nullptr, 6, base));
  EXPECT_EQ(mgr.GetNumRiderVarieties(0), 5);

  // One byte more than the whole heap, so even a purge could not make room. The size is checked
  // before the source is asked to load, hence no loads.
  source.archive = 2501;
  EXPECT_FALSE(mgr.LoadRiderVariation(1, 2, 0));
  EXPECT_EQ(source.loads, 0);
  EXPECT_TRUE(log.Has("not read"));
  EXPECT_FALSE(mgr.LoadRiderVariation(1, 2, 1));  // skipped
  mgr.SetActiveRiderVariation(9, 1);              // outside the riders: nothing
  EXPECT_EQ(mgr.GetActiveCraftSwzIndex(3), -1);
  EXPECT_EQ(source.loads, 0);
}

}  // namespace
