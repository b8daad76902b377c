#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "common/Animation/AnimLib/AnimStack.h"
#include "platform/mem/Memory.h"

using AnimTool::ClipFrame;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace {

// Clip blocks live in console memory (the clip record holds 32-bit pointers).
constexpr uint32_t kArea = 0x3000000;

// Frame k: root offset (k, 2k, 0), bone b turned by 0.1 (k + b) about z.
std::vector<ClipFrame> Frames(int n, int bones) {
  std::vector<ClipFrame> f(n);
  for (int k = 0; k < n; ++k) {
    f[k].rootOffset = Vector3(float(k), 2.0f * float(k), 0.0f);
    f[k].marker = Vector3(0.0f, 0.0f, float(k));
    for (int b = 0; b < bones; ++b) f[k].bones.push_back(Quaternion(Vector3(0, 0, 1), 0.1f * float(k + b)));
  }
  return f;
}

struct Clip {
  Ani ani{};
  explicit Clip(const std::vector<ClipFrame>& frames, bool pack16, uint32_t slot = 0) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(AnimTool::WriteClip(frames, pack16, &bytes, &error)) << error;
    uint8_t* p = Host::Mem::MainMemory() + kArea + slot * 0x10000;
    std::memcpy(p, bytes.data(), bytes.size());
    ani.data = reinterpret_cast<KyrEngine::ZAniHeader*>(p);
  }
};

struct Stack {
  std::vector<AnimStackElement> storage;
  AnimStack s;
  explicit Stack(int n) : storage(n), s(storage.data(), n) { s.Init(); }
};

void ExpectQuat(const Quaternion& a, const Quaternion& b, float tol) {
  EXPECT_TRUE(a.Equals(b, tol) || a.Equals(-b, tol)) << a.Fmt().c_str() << " vs " << b.Fmt().c_str();
}

TEST(AnimStack, FramePairsInBothPackings) {
  for (bool pack16 : {false, true}) {
    SCOPED_TRACE(pack16 ? "16-bit" : "8-bit");
    const auto frames = Frames(5, 3);
    Clip clip(frames, pack16);
    EXPECT_EQ(clip.ani.data->NumFrames(), 5);
    EXPECT_EQ(clip.ani.data->FrameSize(), pack16 ? 40u + 24u : 28u + 12u);
    const float tol = pack16 ? 1e-4f : 1.0f / 127.0f;
    Stack st(4);
    // The whole clip: t = 0 and t = 1 give the end frames exactly.
    AnimStackElement* e = st.s.PushFramePair(&clip.ani, 0.0f, -1, -1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_NumBones, 3);
    EXPECT_EQ(e->m_NumMarkers, 1);
    EXPECT_EQ(e->m_RootOffset, Vector3(0, 0, 0));
    ExpectQuat(e->m_BoneQuats[2], frames[0].bones[2], tol);
    e = st.s.PushFramePair(&clip.ani, 1.0f, -1, -1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_RootOffset, Vector3(4, 8, 0));
    ExpectQuat(e->m_BoneQuats[1], frames[4].bones[1], tol);
    // Position 2.5 between frames 0 and 4: frames 2 and 3 at u = 0.5.
    e = st.s.PushFramePair(&clip.ani, 0.625f, 0, 4);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->m_RootOffset.x, 2.5f);
    EXPECT_FLOAT_EQ(e->m_Markers[0].z, 2.5f);
    // (the library slerp of close rotations is a linear blend, not renormalised)
    ExpectQuat(e->m_BoneQuats[0], Quaternion(Vector3(0, 0, 1), 0.25f), 2 * tol + 1e-3f);
    // fromFrame = toFrame gives that frame for any t.
    e = st.s.PushFramePair(&clip.ani, 0.3f, 3, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_RootOffset, Vector3(3, 6, 0));
    EXPECT_EQ(st.s.Count(), 4);
  }
}

// A numFrame of 0x1000 is 4096 frames in the 8-bit packing, 0x1003 three in
// the 16-bit one.
TEST(AnimStack, HeaderPackingBoundary) {
  KyrEngine::ZAniHeader h{0x1000, 2};
  EXPECT_FALSE(h.Is16Bit());
  EXPECT_EQ(h.NumFrames(), 4096);
  h.numFrame = 0x1003;
  EXPECT_TRUE(h.Is16Bit());
  EXPECT_EQ(h.NumFrames(), 3);
  EXPECT_EQ(h.FrameSize(), 40u + 16u);
}

TEST(AnimStack, InterpolateBlendsTheTopIntoTheOneBelowAndPops) {
  Stack st(3);
  AnimStackElement a{}, b{};
  a.m_NumBones = 20;
  b.m_NumBones = 25;
  a.m_NumMarkers = 1;
  b.m_NumMarkers = 0;
  for (int i = 0; i < 25; ++i) {
    a.m_BoneQuats[i] = Quaternion(Vector3(1, 0, 0), 0.5f);
    b.m_BoneQuats[i] = Quaternion(Vector3(0, 1, 0), 0.5f);
  }
  a.m_RootOffset = Vector3(0, 0, 0);
  b.m_RootOffset = Vector3(4, 0, 0);
  for (float t : {0.0f, 1.0f, 0.25f}) {
    SCOPED_TRACE(t);
    st.s.Init();
    EXPECT_EQ(st.s.PushStackElement(a), 1);
    EXPECT_EQ(st.s.PushStackElement(b), 2);
    AnimStackElement* l = st.s.Interpolate(t);
    ASSERT_EQ(l, &st.storage[0]);
    EXPECT_EQ(st.s.Count(), 1);
    EXPECT_EQ(l->m_NumBones, 20);
    EXPECT_EQ(l->m_NumMarkers, 0);
    // t = 0 keeps the top (b), t = 1 the lower (a).
    EXPECT_FLOAT_EQ(l->m_RootOffset.x, 4.0f * (1.0f - t));
    if (t == 0.0f) {
      EXPECT_EQ(l->m_BoneQuats[7], b.m_BoneQuats[7]);
    } else if (t == 1.0f) {
      EXPECT_EQ(l->m_BoneQuats[7], a.m_BoneQuats[7]);
    } else {
      ExpectQuat(l->m_BoneQuats[7], Quaternion::Slerp(b.m_BoneQuats[7], a.m_BoneQuats[7], t), 1e-6f);
    }
  }
}

TEST(AnimStack, TopPopAndGetAtOnEdges) {
  Stack st(2);
  AnimStackElement* e = reinterpret_cast<AnimStackElement*>(0x10);
  EXPECT_FALSE(st.s.Top(e));
  EXPECT_FALSE(st.s.Pop(e));
  EXPECT_EQ(e, reinterpret_cast<AnimStackElement*>(0x10));
  AnimStackElement x{};
  x.m_NumBones = 7;
  st.s.PushStackElement(x);
  EXPECT_FALSE(st.s.GetAt(-1, e));
  EXPECT_FALSE(st.s.GetAt(1, e));
  ASSERT_TRUE(st.s.GetAt(0, e));
  EXPECT_EQ(e->m_NumBones, 7);
  ASSERT_TRUE(st.s.Pop(e));
  EXPECT_EQ(st.s.Count(), 0);
  EXPECT_EQ(e->m_NumBones, 7);  // still intact in the storage
}

// Refused rather than written past the storage or read past the clip.
TEST(AnimStack, RefusesWhatWouldOverrun) {
  const auto frames = Frames(3, 2);
  Clip clip(frames, false, 1);
  Stack st(1);
  AnimStackElement x{};
  ASSERT_NE(st.s.PushFramePair(&clip.ani, 0.5f, -1, -1), nullptr);
  EXPECT_EQ(st.s.PushFramePair(&clip.ani, 0.5f, -1, -1), nullptr);   // full
  EXPECT_EQ(st.s.PushStackElement(x), -1);                          // full
  EXPECT_EQ(st.s.PushRotationPair(nullptr, nullptr, 0, nullptr, nullptr, 0, x.m_RootOffset, x.m_RootOffset, 0.5f),
            nullptr);
  EXPECT_EQ(st.s.Count(), 1);
  EXPECT_EQ(st.s.Interpolate(0.5f), nullptr);  // one pose only
  st.s.Init();
  EXPECT_EQ(st.s.PushFramePair(&clip.ani, 0.5f, 0, 3), nullptr);  // frame 3 of 3
  EXPECT_EQ(st.s.PushFramePair(nullptr, 0.5f, 0, 1), nullptr);
  Clip wide(Frames(2, 86), true, 2);  // more bones than a pose holds
  EXPECT_EQ(st.s.PushFramePair(&wide.ani, 0.5f, -1, -1), nullptr);
  EXPECT_EQ(st.s.Count(), 0);
}

}  // namespace
