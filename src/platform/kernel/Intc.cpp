#include "platform/kernel/Intc.h"

#include <vector>

namespace {

struct Entry { int id; IntcHandler handler; };
struct Cause { bool enabled = false; std::vector<Entry> handlers; };

Cause g_causes[kIntcCauseCount];
int g_nextId = 1;

bool Valid(int cause) { return cause >= 0 && cause < kIntcCauseCount; }

}  // namespace

int AddIntcHandler(int cause, IntcHandler handler, int /*next*/) {
  if (!Valid(cause) || !handler) return -1;
  int id = g_nextId++;
  g_causes[cause].handlers.push_back({id, handler});
  return id;
}

int RemoveIntcHandler(int cause, int handlerId) {
  if (!Valid(cause)) return -1;
  auto& hs = g_causes[cause].handlers;
  for (auto it = hs.begin(); it != hs.end(); ++it) {
    if (it->id == handlerId) { hs.erase(it); return 0; }
  }
  return -1;
}

int EnableIntc(int cause) {
  if (!Valid(cause)) return -1;
  bool was = g_causes[cause].enabled;
  g_causes[cause].enabled = true;
  return was ? 0 : 1;
}

int DisableIntc(int cause) {
  if (!Valid(cause)) return -1;
  bool was = g_causes[cause].enabled;
  g_causes[cause].enabled = false;
  return was ? 1 : 0;
}

namespace Host::Intc {

int Raise(int cause) {
  if (!Valid(cause) || !g_causes[cause].enabled) return 0;
  // Copy: a handler may add or remove handlers.
  std::vector<Entry> hs = g_causes[cause].handlers;
  for (const Entry& e : hs) e.handler(cause);
  return static_cast<int>(hs.size());
}

bool IsEnabled(int cause) { return Valid(cause) && g_causes[cause].enabled; }

void Reset() {
  for (auto& c : g_causes) { c.enabled = false; c.handlers.clear(); }
}

}  // namespace Host::Intc
