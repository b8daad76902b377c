// Small rider animation databases made in the test: records set up field by
// field, clips of one bone whose turn about z tells the frame (0.01 radian a
// frame, 16-bit packing) and the hips at (0.3, 0.2, 1.0), everything in console memory as a relocated
// database is.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "common/KyrCore/Allocators.h"
#include "game/race/AnimatingRider.h"
#include "game/race/RiderAnimDB.h"
#include "platform/mem/Memory.h"

namespace RiderTest {

constexpr float kFrameTurn = 0.01f;

// The frame a one-bone pose of these clips shows.
inline float PoseFrame(const AnimStackElement& e) {
  const KyrMath::Quaternion& q = e.m_BoneQuats[0];
  return 2.0f * std::atan2(q.z, q.w) / kFrameTurn;
}

struct Db {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::vector<HyAni> plain;
  std::vector<HyTrickAni> tricks;
  std::vector<HyFallAni> falls;

  explicit Db(uint32_t area = 0x05000000u) {
    heap.SetHeap(Host::Mem::MainMemory() + area, 0x00800000);
    alloc.Init(&heap);
    for (int i = 0; i < HyAni::kRidingClips; ++i) plain.push_back(Plain(0, 0, 10));
  }

  char* String(const std::string& s) {
    char* p = static_cast<char*>(alloc.zmalloc(unsigned(s.size() + 1)));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }

  // A clip whose frame k is turned k x kFrameTurn (plus `base`) about z.
  KyrEngine::ZAniHeader* Clip(int frames, float base = 0.0f) {
    std::vector<AnimTool::ClipFrame> f(frames);
    for (int k = 0; k < frames; ++k) {
      f[k].rootOffset = KyrMath::Vector3(0.3f, 0.2f, 1.0f);
      f[k].bones.push_back(KyrMath::Quaternion(KyrMath::Vector3(0, 0, 1), base + kFrameTurn * float(k)));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(AnimTool::WriteClip(f, true, &bytes, &error)) << error;
    void* p = alloc.zmallocAligned(unsigned(bytes.size()), 4);
    std::memcpy(p, bytes.data(), bytes.size());
    return static_cast<KyrEngine::ZAniHeader*>(p);
  }

  template <class R>
  void Head(R& r, const char* name, int frames, float fps = 30.0f) {
    r.name.set(String(name));
    r.frameSpeed = fps;
    r.data.set(Clip(frames));
  }

  HyAni Plain(int animType, int keypress, int frames) {
    HyAni a{};
    Head(a, "plain", frames);
    a.riderId = -1;
    a.animType = animType;
    a.keypress = keypress;
    a.transSpeedIn = a.transSpeedOut = 3;
    return a;
  }

  // A looping trick of 60 frames: gear-up 1-20, loop 20-40, alternative
  // loop 41-55 after 1 s, gear-down back to 8, a fall of type 1 throughout.
  HyTrickAni Looping(int chord) {
    HyTrickAni t{};
    Head(t, "looping", 60);
    t.keyPressChord = chord;
    t.startAnimFm = 1;
    t.earliestGracefulEntryFm = 5;
    t.trickPointsStartFm = 10;
    t.animLoopStartFm = 20;
    t.animLoopEndFm = 40;
    t.secondsUntilAltLoop = 1.0f;
    t.animAltLoopStartFm = 41;
    t.animAltLoopEndFm = 55;
    t.earliestGracefulExitFm = 6;
    t.normalGracefulExitFm = 8;
    t.loopSpeedMulitplierPercent = 100;
    t.transitionFmSpeed = 12;
    t.apexLoopExitFrameOffset = 2;
    t.fallOne = 1;
    t.fallOneStartFm = 1;
    t.fallOneEndFm = HyTrickAni::kToTheEnd;
    t.fallTwo = t.fallThree = HyTrickAni::kNoFall;
    t.specialPlayFlag = HyTrickAni::kLoopingTrick;
    t.pointsPerSecondApex = 100;
    t.pointsPerSecondTweak = 300;
    t.riderSpecificTrickId = -1;
    return t;
  }

  // A play-once trick of 60 frames ending at frame 50.
  HyTrickAni PlayOnce(int chord) {
    HyTrickAni t = Looping(chord);
    t.name.set(String("once"));
    t.animLoopStartFm = t.animLoopEndFm = 30;
    t.earliestGracefulExitFm = 45;
    t.normalGracefulExitFm = 50;
    t.transitionFmSpeed = 4;
    t.specialPlayFlag = HyTrickAni::kPlayOnceTrick;
    return t;
  }

  HyFallAni Fall(int type, float amin, float amax, int frames = 20) {
    HyFallAni f{};
    Head(f, "fall", frames);
    f.fallType = type;
    f.fallAngleMin = amin;
    f.fallAngleMax = amax;
    f.minHitMag = 0.0f;
    f.maxHitMag = HyFallAni::kNoUpperBound;
    f.transSpeedIn = f.transSpeedOut = 3;
    return f;
  }

  template <class R>
  WrapHyRecordDB<R>* Section(const std::vector<R>& recs) {
    auto* s = static_cast<WrapHyRecordDB<R>*>(alloc.zmallocAligned(sizeof(WrapHyRecordDB<R>), 4));
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->sizeOfSingleClassHeader = int32_t(sizeof(R));
    s->numClassInstances = int32_t(recs.size());
    R* r = recs.empty() ? nullptr : static_cast<R*>(alloc.zmallocAligned(unsigned(recs.size() * sizeof(R)), 4));
    for (size_t i = 0; i < recs.size(); ++i) {
      r[i] = recs[i];
      r[i].uniqueId = int32_t(i);
    }
    s->objBp.set(r);
    return s;
  }

  WrapDB* Build() {
    auto* db = static_cast<WrapDB*>(alloc.zmallocAligned(sizeof(WrapDB), 4));
    std::memset(static_cast<void*>(db), 0, sizeof *db);
    db->wrapHyAniDB.set(Section(plain));
    db->wrapHyTrickAniDB.set(Section(tricks));
    db->wrapHyFallAniDB.set(Section(falls));
    return db;
  }
};

// A rider on a still craft over a database, without a model (the state
// machine and the clips run; nothing is drawn).
struct Rider {
  AnimatingRider r;
  explicit Rider(Db& db, int riderId = 0) {
    r.riderId = riderId;
    r.InitAnimDB(db.Build(), &db.alloc);
    r.Reset();
  }
  void Frames(int n, float height, int chord) {
    for (int i = 0; i < n; ++i) {
      r.heightAboveWater = height;
      r.buttonPressIndex = chord;
      r.Process(1.0f / 30.0f);
    }
  }
};

}  // namespace RiderTest
