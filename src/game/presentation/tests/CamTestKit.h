// Helpers of the presentation tests: camera-path records made with the
// animation writer, an allocator over ordinary memory, a 30 Hz game clock
// handed to the race services, and the diagnostic print captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/Math/Quaternion.h"
#include "game/presentation/CamPaths.h"
#include "game/race/RaceApp.h"

namespace CamTest {

// Blocks from the C heap, all freed with the allocator.
class Heap final : public KyrCore::ZAllocator {
 public:
  ~Heap() {
    for (void* p : blocks) std::free(p);
  }
  void* zmalloc(unsigned size) override { return zmallocAligned(size, 4); }
  void* zmallocAligned(unsigned size, unsigned alignLog2) override {
    const size_t align = size_t(1) << alignLog2;
    void* p = std::aligned_alloc(align, (size + align - 1) / align * align + align);
    blocks.push_back(p);
    return p;
  }
  void zfree(void*) override {}
  void* zrealloc(void*, unsigned) override { return nullptr; }
  std::vector<void*> blocks;
};

// A record in word-aligned storage.
struct Path {
  std::vector<uint32_t> words;
  void* data() { return words.data(); }
  KyrEngine::SRT_LinearAnimation* anim() { return static_cast<KyrEngine::SRT_LinearAnimation*>(data()); }
  uint32_t bytes() const { return uint32_t(words.size() * 4); }
};

// A path of `frames` frames at `hz`; frame i at eye(i), turned by turn(i).
inline Path MakePath(int frames, float hz, const std::function<KyrMath::Vector3(int)>& eye,
                     const std::function<KyrMath::Quaternion(int)>& turn = nullptr) {
  AnimTool::LinearTrack track;
  track.channels = 3;
  track.frameHZ = hz;
  track.looped = false;
  for (int i = 0; i < frames; ++i) {
    AnimTool::SrtKey k;
    k.T = eye(i);
    if (turn) k.R = turn(i);
    track.keys.push_back(k);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(AnimTool::WriteLinearAnimation(track, &bytes, &error)) << error;
  Path p;
  p.words.resize((bytes.size() + 3) / 4);
  std::memcpy(p.words.data(), bytes.data(), bytes.size());
  return p;
}

// Frame i of path `tag` stands at (i, tag, 0).
inline Path Numbered(int frames, float hz, int tag) {
  return MakePath(frames, hz, [tag](int i) { return KyrMath::Vector3(float(i), float(tag), 0.0f); });
}

// The game clock at 30 frames a second, handed to the race services for
// the test's life.
struct Clock {
  KyrGame::ZGameTimeManager clock;
  RaceApp::Services services{};
  Clock() {
    clock.Reset(30);
    services.clock = &clock;
    RaceApp::Use(&services);
  }
  ~Clock() { RaceApp::Use(nullptr); }
};

// Switches the diagnostic print on and captures it until Text().
struct Log {
  bool wasEnabled = KyrCore::DiagnosticsEnabled();
  std::string text;
  bool done = false;
  Log() {
    KyrCore::SetDiagnosticsEnabled(true);
    testing::internal::CaptureStderr();
  }
  ~Log() { Text(); }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  const std::string& Text() {
    if (!done) {
      text = testing::internal::GetCapturedStderr();
      KyrCore::SetDiagnosticsEnabled(wasEnabled);
      done = true;
    }
    return text;
  }
  bool Has(const char* s) { return Text().find(s) != std::string::npos; }
};

}  // namespace CamTest
