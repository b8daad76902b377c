#include "platform/kernel/Intc.h"

#include <deque>
#include <vector>

namespace {

struct Entry { int id; int (*handler)(int); };
struct Source { bool enabled = false; bool held = false; std::vector<Entry> handlers; };

// Interrupt controller causes first, then the DMA channels.
constexpr int kSources = int{kIntcCauseCount} + int{kDmacChannelCount};
Source g_sources[kSources];
int g_nextId = 1;

bool g_inHandler = false;
bool g_disabled = false;        // between DIntr and EIntr
std::deque<int> g_heldOrder;    // held sources, in the order they were raised

bool ValidCause(int cause) { return cause >= 0 && cause < kIntcCauseCount; }
bool ValidChannel(int channel) { return channel >= 0 && channel < kDmacChannelCount; }

int Add(int source, int (*handler)(int)) {
  int id = g_nextId++;
  g_sources[source].handlers.push_back({id, handler});
  return id;
}

int Remove(int source, int handlerId) {
  auto& hs = g_sources[source].handlers;
  for (auto it = hs.begin(); it != hs.end(); ++it) {
    if (it->id == handlerId) { hs.erase(it); return 0; }
  }
  return -1;
}

int SetEnabled(int source, bool on) {
  bool was = g_sources[source].enabled;
  g_sources[source].enabled = on;
  return was == on ? 0 : 1;
}

// Runs the handlers of one source; the argument is the cause or the channel.
int Run(int source) {
  // Copy: a handler may add or remove handlers.
  std::vector<Entry> hs = g_sources[source].handlers;
  const int arg = source < kIntcCauseCount ? source : source - kIntcCauseCount;
  g_inHandler = true;
  for (const Entry& e : hs) e.handler(arg);
  g_inHandler = false;
  return static_cast<int>(hs.size());
}

// Runs what was held, in order, while interrupts are taken.
void RunHeld() {
  while (!g_disabled && !g_inHandler && !g_heldOrder.empty()) {
    int source = g_heldOrder.front();
    g_heldOrder.pop_front();
    g_sources[source].held = false;
    if (g_sources[source].enabled) Run(source);
  }
}

int RaiseSource(int source) {
  Source& s = g_sources[source];
  if (!s.enabled) return 0;
  if (g_inHandler || g_disabled) {
    if (!s.held) {
      s.held = true;
      g_heldOrder.push_back(source);
    }
    return 0;
  }
  int n = Run(source);
  RunHeld();
  return n;
}

}  // namespace

int AddIntcHandler(int cause, IntcHandler handler, int /*next*/) {
  if (!ValidCause(cause) || !handler) return -1;
  return Add(cause, handler);
}

int RemoveIntcHandler(int cause, int handlerId) {
  if (!ValidCause(cause)) return -1;
  return Remove(cause, handlerId);
}

int EnableIntc(int cause) { return ValidCause(cause) ? SetEnabled(cause, true) : -1; }
int DisableIntc(int cause) { return ValidCause(cause) ? SetEnabled(cause, false) : -1; }

int AddDmacHandler(int channel, DmacHandler handler, int /*next*/) {
  if (!ValidChannel(channel) || !handler) return -1;
  return Add(kIntcCauseCount + channel, handler);
}

int RemoveDmacHandler(int channel, int handlerId) {
  if (!ValidChannel(channel)) return -1;
  return Remove(kIntcCauseCount + channel, handlerId);
}

int EnableDmac(int channel) { return ValidChannel(channel) ? SetEnabled(kIntcCauseCount + channel, true) : -1; }
int DisableDmac(int channel) { return ValidChannel(channel) ? SetEnabled(kIntcCauseCount + channel, false) : -1; }

int DIntr() {
  bool was = !g_disabled;
  g_disabled = true;
  return was ? 1 : 0;
}

int EIntr() {
  bool was = !g_disabled;
  g_disabled = false;
  RunHeld();
  return was ? 1 : 0;
}

namespace Host::Intc {

int Raise(int cause) { return ValidCause(cause) ? RaiseSource(cause) : 0; }

int RaiseDmac(int channel) { return ValidChannel(channel) ? RaiseSource(kIntcCauseCount + channel) : 0; }

bool IsEnabled(int cause) { return ValidCause(cause) && g_sources[cause].enabled; }

bool InHandler() { return g_inHandler; }

void Reset() {
  for (auto& s : g_sources) s = Source{};
  g_heldOrder.clear();
  g_inHandler = false;
  g_disabled = false;
}

}  // namespace Host::Intc
