#include "platform/sif/Sif.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"

namespace {

// A call left running by its server.
struct Running {
  sceSifClientData* client;
  sceSifEndFunc endFunc;
  void* endParam;
};

struct State {
  std::vector<std::string> modules;
  std::string image;
  int reboots = 0;
  std::map<unsigned int, Host::Sif::Server> servers;
  std::map<unsigned int, std::deque<Running>> running;
  std::map<std::string, Host::Sif::ModuleStart> starters;  // upper-case file name
  std::map<uint32_t, uint32_t> heapBlocks;                 // IOP address -> size
  std::unique_ptr<uint8_t[]> iopMemory;
  unsigned int dmaIds = 0;
};

State& S() {
  static State s;
  return s;
}

// Marks a bound client; the server is looked up by id at each call, so a
// server replaced or removed after the bind is seen.
char g_boundMark;

constexpr uint32_t kHeapAlign = 64;

std::string UpperFileName(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (size_t v = name.find(';'); v != std::string::npos) name.resize(v);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The disc path of a module path ("cdrom0:\RIPTYD\MODULES\X.IRX;1"), or ""
// when it names another device.
std::string DiscPath(const std::string& path) {
  static const char kDevice[] = "cdrom0:";
  if (path.size() >= sizeof kDevice - 1) {
    std::string dev = path.substr(0, sizeof kDevice - 1);
    for (char& c : dev) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (dev == kDevice) return path.substr(sizeof kDevice - 1);
  }
  return path.find(':') == std::string::npos ? path : std::string();
}

}  // namespace

int sceSifInitRpc(unsigned int) { return 0; }

int sceSifRebootIop(const char* image) {
  const int reboots = S().reboots;
  Host::Sif::Reset();
  S().image = image ? image : "";
  S().reboots = reboots + 1;
  return 1;
}

int sceSifSyncIop() { return 1; }
int sceSifInitIopHeap() { return 0; }

int sceSifLoadModule(const char* path, int, const char*) {
  const std::string p = path ? path : "";
  const std::string disc = DiscPath(p);
  if (disc.empty() || !Host::Disc::IsMounted() || !Host::Disc::Find(disc)) return -1;
  S().modules.push_back(p);
  auto start = S().starters.find(UpperFileName(p));
  if (start != S().starters.end() && start->second) start->second();
  return static_cast<int>(S().modules.size());
}

int sceSifBindRpc(sceSifClientData* client, unsigned int request, unsigned int) {
  if (!client) return -1;
  client->command = request;
  client->busy = 0;
  client->serve = S().servers.count(request) ? &g_boundMark : nullptr;
  return 0;
}

int sceSifCallRpc(sceSifClientData* client, unsigned int fno, unsigned int, void* send, int ssize,
                  void* receive, int rsize, sceSifEndFunc endFunc, void* endParam) {
  if (!client || !client->serve || client->busy || ssize < 0 || rsize < 0) return -1;
  auto server = S().servers.find(client->command);
  if (server == S().servers.end() || !server->second) return -2;
  client->lastFno = fno;
  client->busy = 1;
  const Host::Sif::Call call{fno, static_cast<const uint8_t*>(send), send ? ssize : 0,
                             static_cast<uint8_t*>(receive), receive ? rsize : 0};
  // Copy: the server may replace itself while it runs.
  Host::Sif::Server run = server->second;
  if (run(call)) {
    client->busy = 0;
    if (endFunc) endFunc(endParam);
  } else {
    S().running[client->command].push_back({client, endFunc, endParam});
  }
  return 0;
}

int sceSifCheckStatRpc(sceSifClientData* client) { return client && client->busy ? 1 : 0; }

void* sceSifAllocIopHeap(unsigned int size) {
  if (size == 0 || size > Host::Sif::kIopMemorySize) return nullptr;
  const uint32_t want = (size + kHeapAlign - 1) / kHeapAlign * kHeapAlign;
  uint32_t at = Host::Sif::kIopHeapBase;
  for (const auto& [addr, len] : S().heapBlocks) {
    if (addr - at >= want) break;
    at = addr + len;
  }
  if (uint64_t{at} + want > Host::Sif::kIopMemorySize) return nullptr;
  S().heapBlocks[at] = want;
  return reinterpret_cast<void*>(uintptr_t{at});
}

int sceSifFreeIopHeap(void* p) {
  auto it = S().heapBlocks.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
  if (it == S().heapBlocks.end()) return -1;
  S().heapBlocks.erase(it);
  return 0;
}

unsigned int sceSifSetDma(sceSifDmaData* transfers, int count) {
  if (!transfers || count <= 0) return 0;
  for (int i = 0; i < count; ++i)
    if (!Host::Sif::EePointer(transfers[i].data, transfers[i].size) ||
        !Host::Sif::IopPointer(transfers[i].addr, transfers[i].size))
      return 0;
  for (int i = 0; i < count; ++i)
    std::memmove(Host::Sif::IopPointer(transfers[i].addr, transfers[i].size),
                 Host::Sif::EePointer(transfers[i].data, transfers[i].size), transfers[i].size);
  if (++S().dmaIds == 0) S().dmaIds = 1;
  return S().dmaIds;
}

int sceSifDmaStat(unsigned int id) { return id ? -1 : 0; }

namespace Host::Sif {

void RegisterServer(unsigned int id, Server server) { S().servers[id] = std::move(server); }

void UnregisterServer(unsigned int id) {
  S().servers.erase(id);
  auto r = S().running.find(id);
  if (r == S().running.end()) return;
  for (Running& call : r->second) call.client->busy = 0;
  S().running.erase(r);
}

bool HasServer(unsigned int id) { return S().servers.count(id) != 0; }

void EndCall(unsigned int id) {
  auto r = S().running.find(id);
  if (r == S().running.end() || r->second.empty()) return;
  Running call = r->second.front();
  r->second.pop_front();
  call.client->busy = 0;
  if (call.endFunc) call.endFunc(call.endParam);
}

void RegisterModule(const std::string& name, ModuleStart start) { S().starters[UpperFileName(name)] = std::move(start); }

uint8_t* IopMemory() {
  if (!S().iopMemory) S().iopMemory = std::make_unique<uint8_t[]>(kIopMemorySize);
  return S().iopMemory.get();
}

uint8_t* IopPointer(uint32_t addr, uint32_t len) {
  if (uint64_t{addr} + len > kIopMemorySize) return nullptr;
  return IopMemory() + addr;
}

uint32_t IopHeapMaxFree() {
  uint32_t best = 0, at = kIopHeapBase;
  for (const auto& [addr, len] : S().heapBlocks) {
    best = std::max(best, addr - at);
    at = addr + len;
  }
  return std::max(best, kIopMemorySize - at);
}

uint8_t* EePointer(uint32_t addr, uint32_t len) {
  switch (Host::Mem::Classify(addr, len ? len : 1)) {
    case Host::Mem::Region::Main:
    case Host::Mem::Region::MainUncached:
    case Host::Mem::Region::MainUncachedAccel:
    case Host::Mem::Region::Static:
      return static_cast<uint8_t*>(Host::Mem::FromAddr(addr));
    default:
      return nullptr;
  }
}

const std::vector<std::string>& LoadedModules() { return S().modules; }
const std::string& IopImage() { return S().image; }
int RebootCount() { return S().reboots; }

void Reset() {
  State& s = S();
  for (auto& [id, calls] : s.running)
    for (Running& call : calls) call.client->busy = 0;
  s.running.clear();
  s.servers.clear();
  s.modules.clear();
  s.image.clear();
  s.reboots = 0;
  s.heapBlocks.clear();
  if (s.iopMemory) std::memset(s.iopMemory.get(), 0, kIopMemorySize);
}

}  // namespace Host::Sif
