#include "platform/launcher/Launcher.h"

#include <cstdlib>
#include <cstring>

namespace {
int g_endReason = -1;
}

void sceDemoStart(int argc, char** argv, unsigned short* language, unsigned short* aspect,
                  unsigned short* playmode, unsigned short* to_inactive, unsigned short* to_gameplay,
                  unsigned short* mastervolumescale, unsigned short* directorysectornum) {
  struct { const char* name; unsigned short* out; unsigned short def; unsigned short max; } keys[] = {
      {"language", language, 1, 0xFFFF},       {"aspect", aspect, 0, 0xFFFF},
      {"playmode", playmode, 0, 0xFFFF},       {"to_inactive", to_inactive, 0, 0xFFFF},
      {"to_gameplay", to_gameplay, 0, 0xFFFF}, {"mastervolumescale", mastervolumescale, 10, 10},
      {"directorysectornum", directorysectornum, 0, 0xFFFF}};
  for (auto& k : keys)
    if (k.out) *k.out = k.def;
  for (int i = 1; i < argc && argv; ++i) {
    const char* a = argv[i];
    if (!a) continue;
    for (auto& k : keys) {
      size_t n = std::strlen(k.name);
      if (k.out && std::strncmp(a, k.name, n) == 0 && a[n] == '=') {
        char* end = nullptr;
        unsigned long v = std::strtoul(a + n + 1, &end, 10);
        if (end != a + n + 1 && *end == '\0' && v <= k.max) *k.out = static_cast<unsigned short>(v);
      }
    }
  }
}

void sceDemoEnd(int reason) { g_endReason = reason; }

namespace Host::Launcher {
int EndReason() { return g_endReason; }
}  // namespace Host::Launcher
