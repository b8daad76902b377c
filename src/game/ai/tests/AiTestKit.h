// Test kit of the AI framework's tests: pools built in console main memory
// with the loader's sizes (or a test's own), a log output that records every
// piece, and a unit whose results are scripted tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "game/ai/AI.h"
#include "platform/mem/Memory.h"

namespace aitest {

// Records every piece the log writes.
struct RecordingOut : ZAI::LogOut {
  std::vector<std::string> pieces;
  void write(const char* text) override { pieces.emplace_back(text); }
  std::string text() const {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }
};

// A unit that returns the next letter of `results` each step ('N' _none_,
// 'T' _true_, 'F' _false_, 'E' cErr; past the end it keeps the last one) and
// appends "name:tick" to a shared run list.
class ScriptedUnit : public ZAI::Unit {
 public:
  ScriptedUnit(const char* name, const char* results, std::vector<std::string>* runs = nullptr)
      : ZAI::Unit("Scripted", name), results_(results), runs_(runs) {}
  int process() override {
    if (runs_) runs_->push_back(std::string(objectName) + ":" + std::to_string(tick));
    ++processCalls;
    char c = results_[0] ? results_[steps_ < Length() ? steps_ : Length() - 1] : 'N';
    ++steps_;
    switch (c) {
      case 'T': return ZAI::_true_;
      case 'F': return ZAI::_false_;
      case 'E': return ZAI::cErr;
      default: return ZAI::_none_;
    }
  }
  void init() override { ++initCalls; }
  void reset() override {
    ZAI::Unit::reset();
    ++resetCalls;
  }
  int processCalls = 0;
  int initCalls = 0;
  int resetCalls = 0;

 private:
  int Length() const { return static_cast<int>(std::char_traits<char>::length(results_)); }
  const char* results_;
  std::vector<std::string>* runs_;
  int steps_ = 0;
};

// Builds the pools in main memory before each test and uninstalls them after.
class AiPools : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapOffset = 0x200000;
  static constexpr int32_t kHeapSize = 8 << 20;

  void SetUp() override { Build(ZAI::kLoaderHeapParams); }
  void TearDown() override { Uninstall(); }

  void Build(const ZAI::AIHeapParams& p) {
    Uninstall();
    heap = KyrCore::StackHeap();
    heap.SetHeap(Host::Mem::MainMemory() + kHeapOffset, kHeapSize);
    heap.SetName("ai test heap");
    alloc.Init(&heap);
    params = p;
    total = ZAI::aiHeapsInit(alloc, params);
  }
  static void Uninstall() {
    ZAI::Unit::setAIHeapMgr(nullptr);
    ZEvent::Broadcaster::setEventHeapMgr(nullptr);
    ZAI::Log::none = ZAI::Log();
    ZAI::Unit::traceStackPos = 0;
    ZAI::Unit::traceStack[0] = false;
  }
  ZAI::AIHeapMgr& ai() { return *ZAI::Unit::aiHeapMgr; }
  // A straight path of 40 legs of 5 units along +x at height y, `width` of
  // water each side, in the test heap.
  AI::DynamicPath* StraightPath(float y, float width) {
    auto* p = new (alloc.zmallocAligned(sizeof(AI::DynamicPath), 4)) AI::DynamicPath(alloc, 41, nullptr);
    std::vector<KyrMath::Vector2> pts;
    for (int i = 0; i <= 40; ++i) pts.push_back({5.0f * static_cast<float>(i), y});
    EXPECT_TRUE(p->init(pts.data(), 41, width, width));
    return p;
  }
  // A profiles database with the built-in personalities, in the test heap.
  AI::GuyInfoDb* NewGuyInfoDb() {
    auto* d = new (alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4)) AI::GuyInfoDb(alloc);
    d->CreatePersonality(0);
    return d;
  }
  ZEvent::EventHeapMgr& events() { return *ZEvent::Broadcaster::eventHeapMgr; }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  ZAI::AIHeapParams params{};
  int total = 0;
};

}  // namespace aitest
