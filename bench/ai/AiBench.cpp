// The AI framework's per-tick cost: one racer-sized script tree of the four
// bracket kinds (ordered spray, spray, choice, procedure; 20 named slots)
// stepped once per iteration, as the race steps every racer each 1/30 s; and
// one accelerator step of a racer pacing a moving target.
#include <benchmark/benchmark.h>

#include "common/KyrCore/Allocators.h"
#include "game/ai/AI.h"
#include "platform/mem/Memory.h"

namespace {

int64_t g_tick = 0;

// Succeeds on every `period`-th tick of the race, runs otherwise (a condition
// such as "the gap has opened", independent of resets).
class Ticker : public ZAI::Unit {
 public:
  Ticker(const char* name, int period) : ZAI::Unit("Ticker", name), period_(period) {}
  int process() override { return g_tick % period_ == 0 ? ZAI::_true_ : ZAI::_none_; }

 private:
  int period_;
};

struct Pools {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  int bytes = 0;
  Pools() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x400000, 8 << 20);
    alloc.Init(&heap);
    ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
    bytes = ZAI::aiHeapsInit(alloc, params);
  }
};

ZAI::Script* BuildTree() {
  static const char* const kNames[] = {"o1", "o2", "o3", "o4", "s1", "s2", "s3", "s4",
                                       "c1", "c2", "c3", "p1", "p2", "p3", "p4"};
  static const int kPeriods[] = {1, 1, 1, 3, 2, 5, 7, 11, 2, 5, 7, 3, 6, 2, 8};
  auto* root = new ZAI::Script("Racer", "bench");
  for (int i = 0; i < 15; ++i) root->dictAdd(kNames[i], new Ticker(kNames[i], kPeriods[i]));
  root->begin("(");
  root->begin("<", "order");
  for (int i = 0; i < 4; ++i) root->append(kNames[i]);
  root->end(">");
  root->begin("[", "spray");
  for (int i = 4; i < 8; ++i) root->append(kNames[i]);
  root->end("]");
  root->begin("{", "choice");
  for (int i = 8; i < 11; ++i) root->append(kNames[i]);
  root->end("}");
  root->begin("(", "procedure");
  for (int i = 11; i < 15; ++i) root->append(kNames[i]);
  root->end(")");
  root->end(")");
  return root;
}

void BM_ScriptTreeTick(benchmark::State& state) {
  Pools pools;
  ZAI::Script* root = BuildTree();
  if (root->dictionary.number != 20) state.SkipWithError("the tree did not build");
  auto* choice = static_cast<ZAI::Script*>(root->lookup("choice")->unit);
  int64_t trees = 0;
  g_tick = 0;
  for (auto _ : state) {
    if (root->run() != ZAI::_none_) {
      root->reinit(true);
      ++trees;
    }
    // The choice follows the tick as a racer's plan would.
    choice->pi = static_cast<int>(g_tick % 3);
    ++g_tick;
  }
  state.SetItemsProcessed(g_tick);
  state.counters["heapBytes"] = pools.bytes;
  state.counters["unitElement"] = ZAI::kLoaderHeapParams.maxSizeUnit;
  state.counters["ticksPerTree"] = trees ? static_cast<double>(g_tick) / static_cast<double>(trees) : 0.0;
}
BENCHMARK(BM_ScriptTreeTick);

// A racer 40 units behind a target running at 20 catches it up, synchronises
// and follows; the chase starts again once it has docked.
void BM_Accelerate(benchmark::State& state) {
  constexpr float kDt = 1.0f / 30.0f;
  ZAI::Accelerator acc(0.0f, 10.0f);
  acc.reset();
  acc.target.x = 40.0f;
  acc.target.v = 20.0f;
  acc.target.maxTime = 3.0f;
  int64_t chases = 0;
  for (auto _ : state) {
    bool docked = acc.accelerate(kDt);
    acc.target.x += acc.target.v * kDt;
    if (docked) {  // start again near 0, where floats keep their precision
      acc.state.x = 0.0f;
      acc.target.x = 40.0f;
      ++chases;
    }
    benchmark::DoNotOptimize(acc.state);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["chases"] = static_cast<double>(chases);
}
BENCHMARK(BM_Accelerate);

}  // namespace

BENCHMARK_MAIN();
