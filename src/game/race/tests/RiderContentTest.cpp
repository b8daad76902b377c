// The rider content the disc carries: the databases' rules (what the
// riders find by position and type), the poses' look where the craft
// depends on it, the skinned model on its skeleton, and the writer's
// refusal of wrong sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZBaseGuy.h"
#include "game/race/RaceGameplay.h"
#include "platform/mem/Memory.h"
#include "riderwriter/RiderWriter.h"
#include "support/TestPaths.h"

using KyrMath::Vector3;
using RiderWriter::Content;
using RiderWriter::DatabaseDesc;

namespace {

RiderWriter::Sources ReadAll() {
  RiderWriter::Sources s;
  std::string error;
  EXPECT_TRUE(RiderWriter::ReadSources((TestPaths::SourceDir() / "assets/riders").string(), &s, &error)) << error;
  return s;
}

const Content& Riders() {
  static const Content content = [] {
    Content c;
    std::string error;
    EXPECT_TRUE(RiderWriter::Parse(ReadAll(), &c, &error)) << error;
    return c;
  }();
  return content;
}

const DatabaseDesc& Race() { return *Riders().Database("HyAnimG"); }
const DatabaseDesc& FrontEnd() { return *Riders().Database("HyAnimFe"); }

constexpr int kRiders = 8;
constexpr int kL1 = HyTrickAni::kChordL1, kR1 = HyTrickAni::kChordR1, kL2 = HyTrickAni::kChordL2,
              kR2 = HyTrickAni::kChordR2;

TEST(RiderContent, BothDatabasesOpenWithTheSixRidingClipsAndTheRaceHasEverySubAnimationGroup) {
  ASSERT_NE(Riders().Database("HyAnimG"), nullptr);
  ASSERT_NE(Riders().Database("HyAnimFe"), nullptr);
  const char* const kRiding[6] = {"Lean Loop",           "Riding",   "Bump Up", "Lean Loop Compressed",
                                  "Lean Loop Extended", "Bump Down"};
  for (const DatabaseDesc* db : {&Race(), &FrontEnd()}) {
    ASSERT_GE(db->plain.size(), 6u) << db->name;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(db->plain[size_t(i)].name, kRiding[i]);
      EXPECT_EQ(db->plain[size_t(i)].rec.animType, 0);
      EXPECT_EQ(db->plain[size_t(i)].rec.riderId, -1);
    }
  }
  std::set<int> groups;
  bool tauntOnChord = false;
  for (size_t i = 6; i < Race().plain.size(); ++i) {
    const HyAni& r = Race().plain[i].rec;
    EXPECT_TRUE(r.animType >= 1 && r.animType <= 7) << Race().plain[i].name;
    groups.insert(r.animType);
    tauntOnChord = tauntOnChord || (r.animType == HyAni::kTaunt && r.keypress != 0);
  }
  EXPECT_EQ(groups, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(tauntOnChord);
}

// What a rider with id `rider` plays for a chord: the first of its tricks
// (every rider's and its own, in database order) with that chord, its own
// only while they are enabled; -1 for none.
int TrickFor(int rider, int chord, bool ownEnabled) {
  for (size_t i = 0; i < Race().tricks.size(); ++i) {
    const HyTrickAni& t = Race().tricks[i].rec;
    if (t.riderSpecificTrickId != -1 && (t.riderSpecificTrickId != rider || !ownEnabled)) continue;
    if (t.keyPressChord == chord) return int(i);
  }
  return -1;
}

TEST(RiderContent, TricksCoverTheShoulderButtonsAndTheirPairsAndEveryRiderReachesItsOwn) {
  std::set<int> generalChords;
  std::set<int> playModes;
  for (const RiderWriter::TrickDesc& t : Race().tricks) {
    SCOPED_TRACE(t.name);
    // Names read on the HUD.
    EXPECT_FALSE(t.name.empty());
    EXPECT_EQ(t.name.find('_'), std::string::npos);
    EXPECT_LE(t.name.size(), 31u);
    EXPECT_NE(t.rec.fallOne, HyTrickAni::kNoFall);  // every trick can go wrong
    playModes.insert(t.rec.specialPlayFlag);
    if (t.rec.riderSpecificTrickId == -1) {
      EXPECT_TRUE(generalChords.insert(t.rec.keyPressChord).second) << "a second trick on a chord is never played";
    }
  }
  for (int chord : {kL1, kR1, kL2, kR2, kL1 | kR1, kL2 | kR2}) EXPECT_TRUE(generalChords.count(chord)) << chord;
  EXPECT_TRUE(playModes.count(HyTrickAni::kLoopingTrick));
  EXPECT_TRUE(playModes.count(HyTrickAni::kPlayOnceTrick));
  for (int rider = 0; rider < kRiders; ++rider) {
    SCOPED_TRACE(rider);
    int own = -1;
    for (size_t i = 0; i < Race().tricks.size(); ++i)
      if (Race().tricks[i].rec.riderSpecificTrickId == rider) {
        EXPECT_EQ(own, -1) << "one trick of its own";
        own = int(i);
      }
    ASSERT_GE(own, 0);
    const int chord = Race().tricks[size_t(own)].rec.keyPressChord;
    EXPECT_EQ(TrickFor(rider, chord, true), own);
    EXPECT_EQ(TrickFor((rider + 1) % kRiders, chord, true) == own, false);
  }
}

// A fall from riding (type 0) for the impact angle and strength, chosen as
// the rider chooses: the first record whose ranges hold them.
int FallFor(int type, float angle, float strength) {
  for (size_t i = 0; i < Race().falls.size(); ++i) {
    const HyFallAni& f = Race().falls[i].rec;
    const bool inAngle = f.fallAngleMin < f.fallAngleMax ? f.fallAngleMin <= angle && angle < f.fallAngleMax
                                                         : angle >= f.fallAngleMin || angle < f.fallAngleMax;
    const bool inStrength = f.minHitMag <= strength && (strength < f.maxHitMag || f.maxHitMag == -1.0f);
    if (f.fallType == type && inAngle && inStrength) return int(i);
  }
  return -1;
}

TEST(RiderContent, FallsFromRidingCoverEveryDirectionAndStrengthAndEveryTrickFallHasAClip) {
  for (float angle = 0.0f; angle < 360.0f; angle += 0.5f)
    for (float strength : {0.0f, 0.5f, 0.999f, 1.0f, 4.0f, 1e5f})
      EXPECT_GE(FallFor(0, angle, strength), 0) << angle << " degrees, strength " << strength;
  // Thrown forward, to the right, backward, to the left: different clips.
  std::set<int> sides;
  for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) sides.insert(FallFor(0, angle, 2.0f));
  EXPECT_EQ(sides.size(), 4u);
  EXPECT_NE(FallFor(0, 10.0f, 0.5f), FallFor(0, 10.0f, 2.0f));  // light and hard
  EXPECT_EQ(FallFor(0, 350.0f, 0.5f), FallFor(0, 10.0f, 0.5f));  // the forward sector wraps past 0

  for (const RiderWriter::TrickDesc& t : Race().tricks)
    for (int type : {t.rec.fallOne, t.rec.fallTwo, t.rec.fallThree}) {
      if (type == HyTrickAni::kNoFall) continue;
      for (float strength : {0.0f, 300.0f}) {  // a trick too near the water multiplies the impact by 100
        EXPECT_GE(FallFor(type, 123.0f, strength), 0) << t.name << " falls with type " << type;
      }
    }
}

TEST(RiderContent, PresentationClipsOfEveryTypeForEveryRider) {
  std::map<std::pair<int, int>, int> count;
  for (const RiderWriter::PresDesc& p : FrontEnd().pres) {
    ++count[{p.rec.riderId, p.rec.presentationType}];
    EXPECT_GE(p.rec.soundStartFm, 1) << p.name;
    EXPECT_LE(p.rec.soundStartFm, Riders().clips[size_t(p.clip)].Frames()) << p.name;
  }
  for (int rider = 0; rider < kRiders; ++rider)
    for (int type = 0; type <= 5; ++type) EXPECT_GE((count[{rider, type}]), 1) << rider << " " << type;
  EXPECT_TRUE(Race().pres.empty());
}

Vector3 Pivot(const AnimTool::ClipFrame& f, const char* bone) {
  return RiderWriter::BonePivots(Riders(), f)[size_t(Riders().BoneIndex(bone))];
}

const RiderWriter::ClipDesc& Clip(const char* name) {
  for (const RiderWriter::ClipDesc& c : Riders().clips)
    if (c.name == name) return c;
  ADD_FAILURE() << name;
  return Riders().clips[0];
}

// Riding keeps the hands on the grips and the feet on the deck (the craft's
// model is built round them); the leaning loop's index is the lean's
// direction over a full turn, forward first, then left (the craft's +y);
// compressed leans sit lower than extended ones, a bump down lower than up.
TEST(RiderContent, RidingPosesHoldTheGripsAndLeanTheWayTheirIndexSays) {
  const Vector3 leftGrip(-0.20f, 0.55f, 1.01f), rightGrip(0.20f, 0.55f, 1.01f);
  for (const AnimTool::ClipFrame& f : RiderWriter::ClipFrames(Riders(), Clip("riding"))) {
    EXPECT_LT((Pivot(f, "l_hand") - leftGrip).Mag(), 0.06f);
    EXPECT_LT((Pivot(f, "r_hand") - rightGrip).Mag(), 0.06f);
    EXPECT_NEAR(Pivot(f, "l_foot").z, 0.08f, 0.04f);
    EXPECT_NEAR(Pivot(f, "r_foot").z, 0.08f, 0.04f);
  }
  const auto lean = RiderWriter::ClipFrames(Riders(), Clip("lean_loop"));
  const auto low = RiderWriter::ClipFrames(Riders(), Clip("lean_loop_compressed"));
  const auto high = RiderWriter::ClipFrames(Riders(), Clip("lean_loop_extended"));
  ASSERT_EQ(lean.size(), low.size());
  ASSERT_EQ(lean.size(), high.size());
  const Vector3 upright = Pivot(RiderWriter::ClipFrames(Riders(), Clip("riding"))[0], "head");
  auto at = [&](float index) { return Pivot(lean[size_t(std::lround(index * float(lean.size() - 1)))], "head"); };
  EXPECT_GT(at(0.0f).y, upright.y + 0.1f);   // forward: toward the bow
  EXPECT_LT(at(0.25f).x, upright.x - 0.1f);  // left
  EXPECT_LT(at(0.5f).y, upright.y - 0.05f);  // back
  EXPECT_GT(at(0.75f).x, upright.x + 0.1f);  // right
  EXPECT_GT(at(1.0f).y, upright.y + 0.1f);   // and forward again
  for (size_t i = 0; i < lean.size(); ++i) EXPECT_LT(low[i].rootOffset.z + 0.05f, high[i].rootOffset.z) << i;
  EXPECT_LT(RiderWriter::ClipFrames(Riders(), Clip("bump_down"))[0].rootOffset.z + 0.1f,
            RiderWriter::ClipFrames(Riders(), Clip("bump_up"))[0].rootOffset.z);
}

// The team model, relocated as the game relocates it, binds to a skeleton of
// the writer's bones; posed by the riding clip, the skeleton puts every
// pivot where the writer computed it, and the team's colour is on it.
TEST(RiderContent, TeamModelsBindToTheSkeletonAndTakeTheRidingPose) {
  RiderWriter::Output out;
  std::string error;
  ASSERT_TRUE(RiderWriter::Build(Riders(), &out, &error)) << error;
  ASSERT_EQ(out.teams.size(), 8u);
  EXPECT_NE(out.teams[0].loResKmi, out.teams[1].loResKmi);  // colours differ
  EXPECT_GT(out.teams[0].hiResKmi.size(), out.teams[0].loResKmi.size());
  for (const RiderWriter::TeamFiles& t : out.teams) EXPECT_FALSE(t.loResSwz.empty()) << t.team;
  // Every team has its three further wetsuits, each a model of its own
  // colour beside its own texture set.
  for (const RiderWriter::TeamFiles& t : out.teams) {
    ASSERT_EQ(t.outfits.size(), 3u) << t.team;
    for (size_t k = 0; k < t.outfits.size(); ++k) {
      EXPECT_EQ(t.outfits[k].variation, int(k) + 2) << t.team;
      EXPECT_NE(t.outfits[k].hiResKmi, t.hiResKmi) << t.team;
      EXPECT_EQ(t.outfits[k].hiResKmi.size(), t.hiResKmi.size()) << t.team;
      EXPECT_NE(t.outfits[k].hiResSwz, t.hiResSwz) << t.team;
    }
  }

  uint8_t* mem = Host::Mem::MainMemory() + 0x03000000u;
  KyrCore::StackHeap heap;
  heap.SetHeap(mem + 0x100000, 0x400000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  for (bool hiRes : {false, true}) {
    const std::vector<uint8_t>& kmi = hiRes ? out.teams[3].hiResKmi : out.teams[3].loResKmi;
    std::memcpy(mem, kmi.data(), kmi.size());
    auto* model = reinterpret_cast<KyrEngine::ZModel*>(mem);
    ASSERT_TRUE(model->Relocate(uint32_t(kmi.size())));
    auto* guy = new (alloc.zmallocAligned(sizeof(KyrGame::ZBaseGuy), 4)) KyrGame::ZBaseGuy();
    ASSERT_EQ(guy->Initialize(&alloc, model), 1);
    ASSERT_EQ(guy->GetNumBones(), unsigned(Riders().bones.size()));
    guy->SetModelMTX(KyrMath::Matrix43(), 1.0f);

    const AnimTool::ClipFrame f = RiderWriter::ClipFrames(Riders(), Clip("riding"))[0];
    AnimStackElement pose{};
    pose.m_NumBones = int32_t(f.bones.size());
    pose.m_NumMarkers = 1;
    pose.m_RootOffset = f.rootOffset;
    pose.m_Markers[0] = f.marker;
    for (size_t b = 0; b < f.bones.size(); ++b) pose.m_BoneQuats[b] = f.bones[b];
    guy->BuildSkeletonFromAnimStackElement(pose);
    const std::vector<Vector3> want = RiderWriter::BonePivots(Riders(), f);
    for (size_t b = 0; b < want.size(); ++b)
      EXPECT_LT((guy->GetBonePivot(unsigned(b)) - want[b]).Mag(), 1e-4f) << Riders().bones[b].name;
  }
}

// Wrong sources are refused with the file and line that are wrong.
TEST(RiderContent, TheWriterRefusesWrongSourcesByFileAndLine) {
  struct Case {
    const char* what;
    std::string RiderWriter::Sources::*text;
    const char* append;
    const char* says;
  };
  using S = RiderWriter::Sources;
  const Case cases[] = {
      {"unknown parent", &S::skeleton, "bone tail nowhere 0 0 0\n", "skeleton.txt line"},
      {"out of order", &S::skeleton, "bone tail l_upperarm 0 0 0\n", "follow their parent's subtree"},
      {"unnamed colour", &S::body, "box hips purple 0 0 0 1 1 1\n", "the colour purple is not named"},
      {"unknown bone in a pose", &S::poses, "tail 1 2 3\n", "no bone tail"},
      {"mirror of nothing", &S::poses, "pose p mirror nothing\n", "the pose nothing is not named before"},
      {"unknown pose", &S::clips, "clip c\nkey 0 ride\nkey 1 nothing\n", "no pose nothing"},
      {"keys not rising", &S::clips, "clip c\nkey 0 ride\nkey 1 ride\nkey 1 ride\n", "their times rise"},
      {"one frame", &S::clips, "clip c\nkey 0 ride\n", "lasts less than two frames"},
      {"unknown clip", &S::records, "plain P clip=nothing speed=30 type=1 in=1 out=1\n", "no clip nothing"},
      {"missing field", &S::records, "plain P clip=riding speed=30 type=1 out=1\n", "\"in=\" is missing"},
      {"unknown field", &S::records, "plain P clip=riding speed=30 type=1 in=1 out=1 colour=2\n",
       "unknown field \"colour\""},
      {"bad chord", &S::records, "plain P clip=riding speed=30 type=3 in=1 out=1 key=L1+L1\n", "is not a chord"},
      {"bad play", &S::records,
       "trick T clip=riding speed=30 chord=L1 start=1 entry=1 points=1 loop=1-2 altafter=1 alt=1-2 exit=1 normal=1 "
       "land=1 loopspeed=100 blend=1 exitoffset=0 play=twice apex=1 tweak=1\n",
       "play is loop, once or hold"},
      {"long name", &S::records, "plain A_Name_Far_Too_Long_For_The_HUD_To_Show clip=riding speed=30 type=1 in=1 out=1\n",
       "at most 31 characters"},
      {"outfit of no team", &S::teams, "outfit Nowhere 2 1 2 3\n", "the team Nowhere is not named before"},
      {"outfit variation", &S::teams, "outfit Usa 5 1 2 3\n", "an outfit's variation is 2, 3 or 4"},
      {"outfit twice", &S::teams, "outfit Usa 2 1 2 3\n", "the outfit 2 is named twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S s = ReadAll();
    s.*c.text += c.append;
    Content content;
    std::string error;
    EXPECT_FALSE(RiderWriter::Parse(s, &content, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(" line "), std::string::npos) << error;
  }
  // A database the game would refuse is not written: five riding clips.
  S s = ReadAll();
  s.records = "database Few\n"
              "plain A clip=riding speed=30 type=0 in=1 out=1\nplain B clip=riding speed=30 type=0 in=1 out=1\n"
              "plain C clip=riding speed=30 type=0 in=1 out=1\nplain D clip=riding speed=30 type=0 in=1 out=1\n"
              "plain E clip=riding speed=30 type=0 in=1 out=1\n";
  Content content;
  std::string error;
  ASSERT_TRUE(RiderWriter::Parse(s, &content, &error)) << error;
  std::vector<uint8_t> image;
  EXPECT_FALSE(RiderWriter::WriteDatabase(content, content.databases[0], &image, &error));
  EXPECT_NE(error.find("Few.AS: plain section holds 5 records, fewer than 6"), std::string::npos) << error;
}

}  // namespace
