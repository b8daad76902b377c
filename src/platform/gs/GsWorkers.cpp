// Worker threads that share the rows of large primitives.
//
// The rows of a primitive are dealt out in bands of eight (aligned on y, so
// that no two threads touch the same block row); a pixel's result depends only
// on its own row, and no memory word holds pixels of two rows, so the picture
// is the same bit for bit whatever the number of threads.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gs/GsRaster.h"

namespace Host {
namespace {

int DefaultThreads() {
  if (const char* e = std::getenv("KYR_GS_THREADS")) {
    const int n = std::atoi(e);
    if (n >= 1) return std::min(n, kGsMaxThreads);
  }
  // One thread unless asked: paired runs of the program on a loaded machine
  // were slower with workers than without, at several times the CPU time.
  return 1;
}

std::atomic<int> gThreads{0};  // 0: not decided yet
std::atomic<int64_t> gMinPixels{kGsParallelMinPixels};

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lk(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // Runs fn(ctx, part, parts) for every part, part 0 on the calling thread;
  // callers must not rely on every part running (the rows are claimed from a
  // shared counter), only on all having finished when this returns.
  void Run(int parts, void (*fn)(void*, int, int), void* ctx) {
    std::unique_lock<std::mutex> busy(runLock_, std::try_to_lock);
    if (!busy.owns_lock()) {  // another GS is drawing in parallel already
      for (int p = 0; p < parts; ++p) fn(ctx, p, parts);
      return;
    }
    {
      std::lock_guard<std::mutex> lk(m_);
      try {
        while (static_cast<int>(threads_.size()) < parts - 1) {
          const int index = static_cast<int>(threads_.size()) + 1;
          threads_.emplace_back([this, index, g = generation_] { Work(index, g); });
        }
      } catch (const std::system_error&) {
        // No more threads to be had: share the rows among those there are.
        parts = static_cast<int>(threads_.size()) + 1;
      }
      fn_ = fn;
      ctx_ = ctx;
      parts_ = parts;
      pending_ = parts - 1;
      ++generation_;
    }
    wake_.notify_all();
    fn(ctx, 0, parts);
    std::unique_lock<std::mutex> lk(m_);
    done_.wait(lk, [this] { return pending_ == 0; });
  }

 private:
  void Work(int index, uint64_t seen) {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      wake_.wait(lk, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (index >= parts_) continue;
      const auto fn = fn_;
      void* const ctx = ctx_;
      const int parts = parts_;
      lk.unlock();
      fn(ctx, index, parts);
      lk.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex runLock_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  uint64_t generation_ = 0;
  bool stop_ = false;
  void (*fn_)(void*, int, int) = nullptr;
  void* ctx_ = nullptr;
  int parts_ = 0;
  int pending_ = 0;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int GsThreadCount() {
  int n = gThreads.load(std::memory_order_relaxed);
  if (n == 0) {
    n = DefaultThreads();
    gThreads.store(n, std::memory_order_relaxed);
  }
  return n;
}

int64_t GsParallelMinPixels() { return gMinPixels.load(std::memory_order_relaxed); }

void GsSetThreads(int n, int64_t minPixels) {
  gThreads.store(n <= 0 ? DefaultThreads() : std::min(n, kGsMaxThreads));
  gMinPixels.store(minPixels);
}

void GsRunParallel(int parts, void (*fn)(void*, int part, int parts), void* ctx) {
  if (parts <= 1) {
    fn(ctx, 0, 1);
    return;
  }
  ThePool().Run(parts, fn, ctx);
}

}  // namespace Host
