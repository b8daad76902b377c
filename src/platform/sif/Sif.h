// SIF stand-in: the main processor's link to the I/O processor (IOP).
//
// The game calls it by the console's names: the IOP start-up calls, module
// loading, remote procedure calls (RPC), the IOP heap and SIF DMA. The host
// has no IOP; this library owns what stands for it:
//   * IOP memory, 2 MiB (Host::Sif::IopMemory), with a heap for
//     sceSifAllocIopHeap above the part the modules would occupy;
//   * the RPC servers, registered by id (Host::Sif::RegisterServer). A call
//     runs the server on the caller's thread. A server normally completes a
//     call before returning; a scripted one (tests) may leave it running and
//     finish it later with Host::Sif::EndCall;
//   * the modules, which must be files on the disc. A module registered with
//     Host::Sif::RegisterModule is started when it is loaded (the sound driver
//     registers its RPC servers that way).
// Failures are return values: a bind to an id with no server leaves the
// client unbound (serve null), a call on an unbound client or a busy one
// returns a negative value, a module not on the disc returns a negative id, an
// IOP heap request that does not fit returns null, a DMA that names memory
// outside main or IOP memory transfers nothing and returns 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- start-up -------------------------------------------------------------
int sceSifInitRpc(unsigned int mode);
// Resets the IOP: every module and server goes, IOP memory is cleared.
int sceSifRebootIop(const char* image);
int sceSifSyncIop();
int sceSifInitIopHeap();
// Returns a module id (> 0), or a negative value when the path names no file
// on the disc (or the disc is not mounted).
int sceSifLoadModule(const char* path, int argLength, const char* args);

// ---- remote procedure calls ------------------------------------------------
// sceSifCallRpc modes: wait for the reply, or return at once.
constexpr unsigned int SIF_RPCM_NOWAIT = 0x01;

using sceSifEndFunc = void (*)(void*);

// The client's record of a bound server. Zero it before sceSifBindRpc.
struct sceSifClientData {
  unsigned int command;  // the server id bound
  void* serve;           // non-null once the server exists
  int busy;              // non-zero while a call is running
  unsigned int lastFno;  // the function number of the last call
};

// Binds `client` to the server registered under `request`. Returns 0 (also
// when no server is registered yet: serve stays null and the caller retries),
// negative for a null client.
int sceSifBindRpc(sceSifClientData* client, unsigned int request, unsigned int mode);
// Calls function `fno` of the bound server with `ssize` bytes of `send`; the
// reply goes to `receive` (`rsize` bytes). Returns 0 when the call was
// started (in wait mode: and finished), negative when the client is not
// bound, still busy with an earlier call, or the sizes are negative.
int sceSifCallRpc(sceSifClientData* client, unsigned int fno, unsigned int mode, void* send, int ssize,
                  void* receive, int rsize, sceSifEndFunc endFunc, void* endParam);
// Non-zero while the client's last call is still running.
int sceSifCheckStatRpc(sceSifClientData* client);

// ---- IOP heap and SIF DMA ---------------------------------------------------
// IOP addresses are offsets into IOP memory, handed around as pointers the
// main processor must not dereference. Null when the request does not fit.
void* sceSifAllocIopHeap(unsigned int size);
// 0 when freed, negative when `p` is not a block of the heap.
int sceSifFreeIopHeap(void* p);

// One transfer from main memory (`data`, a console address) to IOP memory
// (`addr`, an IOP address).
struct sceSifDmaData {
  unsigned int data;
  unsigned int addr;
  unsigned int size;
  unsigned int mode;
};
// Runs `count` transfers at once (the host's DMA is synchronous). Returns a
// transfer id (> 0), or 0 when any transfer names memory outside main memory
// or the IOP's (then none is done).
unsigned int sceSifSetDma(sceSifDmaData* transfers, int count);
// Negative once the transfer has ended (always, on the host); 0 for id 0.
int sceSifDmaStat(unsigned int id);

namespace Host::Sif {

constexpr uint32_t kIopMemorySize = 2u * 1024u * 1024u;
// IOP memory below this is what the kernel and the modules would occupy.
constexpr uint32_t kIopHeapBase = 0x00080000u;

// One call as the server sees it. `receive` may be written until the call
// ends.
struct Call {
  unsigned int fno;
  const uint8_t* send;
  int ssize;
  uint8_t* receive;
  int rsize;
};
// Runs a call; returns true when it is complete on return, false when it
// stays running until EndCall.
using Server = std::function<bool(const Call&)>;

// Registers (or replaces) the server for `id`; clients bound earlier see it.
void RegisterServer(unsigned int id, Server server);
void UnregisterServer(unsigned int id);
bool HasServer(unsigned int id);
// Ends the running call on server `id` (the clients' busy flags clear) and
// runs its end function. Nothing when none is running.
void EndCall(unsigned int id);

// A module that starts when loaded: `name` is the file name ("WEXLSND.IRX",
// any case); the starter runs each time the module is loaded after a reboot.
using ModuleStart = std::function<void()>;
void RegisterModule(const std::string& name, ModuleStart start);

// IOP memory: the host copy of the IOP's 2 MiB; null-safe range check.
uint8_t* IopMemory();
// Host pointer for [addr, addr + len) of IOP memory, null when outside it.
uint8_t* IopPointer(uint32_t addr, uint32_t len);
// Bytes of the heap still free (largest block).
uint32_t IopHeapMaxFree();

// Host pointer for a console address range of main memory (any alias) or
// the program's static image; null when it lies elsewhere.
uint8_t* EePointer(uint32_t addr, uint32_t len);

// The modules loaded since the last reboot, as named by the game.
const std::vector<std::string>& LoadedModules();
const std::string& IopImage();
int RebootCount();
// Back to the power-on state: no modules, servers or heap blocks, IOP memory
// cleared. Registered module starters stay.
void Reset();

}  // namespace Host::Sif
