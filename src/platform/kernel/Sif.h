// I/O processor start-up calls. The host has no I/O processor: each call
// succeeds at once, and the modules asked for are recorded.
#pragma once

#include <string>
#include <vector>

int sceSifInitRpc(unsigned int mode);
int sceSifRebootIop(const char* image);
int sceSifSyncIop();
int sceSifInitIopHeap();
// Returns a module id (>= 0).
int sceSifLoadModule(const char* path, int argLength, const char* args);

namespace Host::Sif {
const std::vector<std::string>& LoadedModules();
const std::string& IopImage();
int RebootCount();
void Reset();
}  // namespace Host::Sif
