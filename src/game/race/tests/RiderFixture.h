// Small rider animation databases made in the test: records set up field by
// field over clips of one bone whose turn about z tells the frame (0.01
// radian a frame, 16-bit packing) with the hips at (0.3, 0.2, 1.0). The
// clips are made from key poses by the rider writer, and Build writes the
// records out as a database file with it and loads that as the game does
// (WrapDB::Relocate's check included), in console memory.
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
#include "riderwriter/RiderWriter.h"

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
  RiderWriter::Content content;
  std::vector<HyAni> plain;
  std::vector<HyTrickAni> tricks;
  std::vector<HyFallAni> falls;

  explicit Db(uint32_t area = 0x05000000u) {
    heap.SetHeap(Host::Mem::MainMemory() + area, 0x00800000);
    alloc.Init(&heap);
    content.bones.push_back({"hips", -1, KyrMath::Vector3(0.0f, 0.0f, 0.0f)});
    for (int i = 0; i < HyAni::kRidingClips; ++i) plain.push_back(Plain(0, 0, 10));
  }

  char* String(const std::string& s) {
    char* p = static_cast<char*>(alloc.zmalloc(unsigned(s.size() + 1)));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }

  int Pose(int frame) {
    const std::string name = "f" + std::to_string(frame);
    for (size_t i = 0; i < content.poses.size(); ++i)
      if (content.poses[i].name == name) return int(i);
    RiderWriter::PoseDesc p;
    p.name = name;
    p.root = KyrMath::Vector3(0.3f, 0.2f, 1.0f);
    p.degrees = {KyrMath::Vector3(0.0f, 0.0f, float(frame) * kFrameTurn * 180.0f / 3.14159265f)};
    content.poses.push_back(p);
    return int(content.poses.size() - 1);
  }

  // The clip of `frames` frames: key poses at its first and last frame.
  int ClipIndex(int frames) {
    const std::string name = "c" + std::to_string(frames);
    for (size_t i = 0; i < content.clips.size(); ++i)
      if (content.clips[i].name == name) return int(i);
    RiderWriter::ClipDesc c;
    c.name = name;
    c.pack16 = true;
    c.keys = {{0.0f, Pose(0)}, {float(frames - 1) / 30.0f, Pose(frames - 1)}};
    content.clips.push_back(c);
    return int(content.clips.size() - 1);
  }

  KyrEngine::ZAniHeader* Clip(int frames) {
    const RiderWriter::ClipDesc& c = content.clips[size_t(ClipIndex(frames))];
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(AnimTool::WriteClip(RiderWriter::ClipFrames(content, c), true, &bytes, &error)) << error;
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
    t.lastFmToLandTrick = 55;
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
    f.flyStartFm = f.flyEndFm = 1;
    return f;
  }

  // The record as the writer takes it: pointer words cleared, the clip by
  // its frame count.
  template <class Desc, class R>
  Desc Describe(const R& r, size_t i) {
    Desc d;
    d.rec = r;
    d.rec.uniqueId = int32_t(i);
    d.name = r.name.get();
    d.clip = ClipIndex(r.data->NumFrames());
    d.rec.name.addr = d.rec.data.addr = 0;
    return d;
  }

  // The database file written and loaded; null, with a test failure, when
  // the loader refuses it.
  WrapDB* Build() {
    RiderWriter::DatabaseDesc d;
    d.name = "Fixture";
    for (size_t i = 0; i < plain.size(); ++i) d.plain.push_back(Describe<RiderWriter::PlainDesc>(plain[i], i));
    for (size_t i = 0; i < tricks.size(); ++i) {
      d.tricks.push_back(Describe<RiderWriter::TrickDesc>(tricks[i], i));
      d.tricks.back().rec.keyPressChordStr.addr = 0;
      d.tricks.back().chord = "chord" + std::to_string(tricks[i].keyPressChord);
    }
    for (size_t i = 0; i < falls.size(); ++i) d.falls.push_back(Describe<RiderWriter::FallDesc>(falls[i], i));
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(RiderWriter::WriteDatabase(content, d, &image, &error)) << error;
    void* file = alloc.zmallocAligned(unsigned(image.size()), 4);
    std::memcpy(file, image.data(), image.size());
    char why[256] = "";
    WrapDB* db = WrapDB::Relocate(file, uint32_t(image.size()), "Fixture.AS", why, sizeof why);
    EXPECT_NE(db, nullptr) << why;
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
