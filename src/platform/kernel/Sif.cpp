#include "platform/kernel/Sif.h"

namespace {
std::vector<std::string> g_modules;
std::string g_image;
int g_reboots = 0;
}  // namespace

int sceSifInitRpc(unsigned int) { return 0; }

int sceSifRebootIop(const char* image) {
  g_image = image ? image : "";
  g_modules.clear();
  ++g_reboots;
  return 1;
}

int sceSifSyncIop() { return 1; }
int sceSifInitIopHeap() { return 0; }

int sceSifLoadModule(const char* path, int, const char*) {
  g_modules.emplace_back(path ? path : "");
  return static_cast<int>(g_modules.size());
}

namespace Host::Sif {
const std::vector<std::string>& LoadedModules() { return g_modules; }
const std::string& IopImage() { return g_image; }
int RebootCount() { return g_reboots; }
void Reset() { g_modules.clear(); g_image.clear(); g_reboots = 0; }
}  // namespace Host::Sif
