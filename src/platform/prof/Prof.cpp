#include "platform/prof/Prof.h"

#include <time.h>

#include <atomic>
#include <chrono>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace Host::Prof {

bool g_on = false;

namespace {

inline uint64_t Ticks() {
#if defined(__x86_64__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int kDepth = 32;

struct ThreadStack {
  Stage stage[kDepth];
  int depth = 0;   // open scopes (deeper ones than kDepth are counted, not kept)
  uint64_t last = 0;
  uint64_t epoch = 0;  // the Start this thread's `last` belongs to
};
thread_local ThreadStack t_stack;

std::atomic<uint64_t> g_ticks[kStages];
std::atomic<uint64_t> g_epoch{0};
uint64_t g_startTicks = 0;
double g_startWall = 0, g_startCpu = 0;
uint64_t g_fields = 0;
uint64_t g_from = 0, g_to = 0;
bool g_armed = false;

inline Stage Top(const ThreadStack& s) {
  if (s.depth <= 0) return Stage::Game;
  return s.stage[(s.depth <= kDepth ? s.depth : kDepth) - 1];
}

// Charges the time since this thread's last edge to its innermost stage.
inline void Charge(ThreadStack& s, uint64_t now) {
  const uint64_t epoch = g_epoch.load(std::memory_order_relaxed);
  if (s.epoch == epoch && now > s.last) {
    g_ticks[static_cast<int>(Top(s))].fetch_add(now - s.last, std::memory_order_relaxed);
  }
  s.epoch = epoch;
  s.last = now;
}

}  // namespace

const char* StageName(Stage s) {
  switch (s) {
    case Stage::Game: return "game";
    case Stage::DmaVif: return "dma-vif";
    case Stage::VuPrograms: return "vu-programs";
    case Stage::Gs: return "gs";
    case Stage::ReadOut: return "read-out";
    case Stage::Checksum: return "checksum";
    case Stage::SoundMix: return "sound-mix";
    default: return "?";
  }
}

void Enter(Stage st) {
  ThreadStack& s = t_stack;
  Charge(s, Ticks());
  if (s.depth < kDepth) s.stage[s.depth] = st;
  ++s.depth;
}

void Leave() {
  ThreadStack& s = t_stack;
  Charge(s, Ticks());
  if (s.depth > 0) --s.depth;
}

void Start() {
  for (auto& t : g_ticks) t.store(0, std::memory_order_relaxed);
  g_epoch.fetch_add(1, std::memory_order_relaxed);
  g_fields = 0;
  g_startWall = WallSeconds();
  g_startCpu = CpuSeconds();
  g_startTicks = Ticks();
  // The calling thread's time counts from here, in the stage it is in.
  t_stack.epoch = g_epoch.load(std::memory_order_relaxed);
  t_stack.last = g_startTicks;
  g_on = true;
}

void Stop() {
  if (!g_on) return;
  Charge(t_stack, Ticks());
  g_on = false;
}

Report Read() {
  Report r;
  const uint64_t now = Ticks();
  r.wall = WallSeconds() - g_startWall;
  r.cpu = CpuSeconds() - g_startCpu;
  r.fields = g_fields;
  const double span = static_cast<double>(now - g_startTicks);
  for (int i = 0; i < kStages; ++i) {
    const double t = static_cast<double>(g_ticks[i].load(std::memory_order_relaxed));
    r.stage[i] = span > 0 ? t / span * r.wall : 0;
  }
  return r;
}

void Print(const Report& r, std::FILE* out) {
  std::fprintf(out, "stage-times fields %llu\n", static_cast<unsigned long long>(r.fields));
  std::fprintf(out, "stage-times wall %.6f\n", r.wall);
  std::fprintf(out, "stage-times cpu %.6f\n", r.cpu);
  for (int i = 0; i < kStages; ++i) std::fprintf(out, "stage-times %s %.6f\n", StageName(Stage(i)), r.stage[i]);
  std::fflush(out);
}

void Arm(uint64_t from, uint64_t to) {
  g_from = from;
  g_to = to;
  g_armed = to > from;
}

void OnField(uint64_t field) {
  if (!g_armed) return;
  if (field == g_from) {
    Start();
  } else if (field == g_to && g_on) {
    Stop();
    g_fields = g_to - g_from;
    Print(Read(), stderr);
    g_armed = false;
  }
}

}  // namespace Host::Prof
