#include "platform/mem/Memory.h"
#include "platform/mem/ZeroFill.h"

#include <sys/mman.h>
#include <sys/personality.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
extern char __executable_start;
extern char _end;
}

namespace Host::Mem {
namespace {

bool g_initialised = false;
int g_mainFd = -1;  // main memory's file, kept for ZeroFill's look at its holes

[[noreturn]] void Fail(const char* what, uint32_t addr, uint32_t size) {
  std::fprintf(stderr,
               "riptyd: cannot map %s at 0x%08x (%u bytes): %s\n"
               "riptyd: the console address space must be free below 0x80000000 "
               "(is the program built without PIE?)\n",
               what, addr, size, std::strerror(errno));
  std::_Exit(70);
}

bool MapAt(int fd, uint32_t addr, uint32_t size) {
  const int flags = MAP_FIXED_NOREPLACE | (fd >= 0 ? MAP_SHARED : (MAP_PRIVATE | MAP_ANONYMOUS));
  void* p = mmap(reinterpret_cast<void*>(uintptr_t{addr}), size, PROT_READ | PROT_WRITE, flags, fd, 0);
  if (p == MAP_FAILED || p != reinterpret_cast<void*>(uintptr_t{addr})) {
    if (p != MAP_FAILED) munmap(p, size);
    return false;
  }
  return true;
}

void MapAt(int fd, uint32_t addr, uint32_t size, const char* what) {
  if (!MapAt(fd, addr, size)) Fail(what, addr, size);
}

// The kernel places the C library's heap (brk) at a random address up to 1 GiB
// above the program, which can fall inside the console ranges (about one start
// in three). The ranges are mapped before the C library first grows its heap
// (see MapEarly below), so the heap then finds them taken and the allocator
// goes elsewhere. Should a heap be there already, the program runs itself
// again with that randomisation off, so the heap starts right after the
// program image.
void ReexecIfTaken(char** argv) {
  uint32_t ranges[][2] = {{kMainBase, kMainSize}, {kMainBase | kUncachedBit, kMainSize},
                          {kMainBase | kUncachedAccelBits, kMainSize}, {kScratchBase, kScratchSize}};
  bool taken = false;
  for (auto& r : ranges) {
    if (!MapAt(-1, r[0], r[1])) { taken = taken || errno == EEXIST; continue; }
    munmap(reinterpret_cast<void*>(uintptr_t{r[0]}), r[1]);
  }
  if (!taken || !argv) return;
  int pers = personality(0xffffffff);
  if (pers == -1 || (pers & ADDR_NO_RANDOMIZE)) return;
  if (personality(pers | ADDR_NO_RANDOMIZE) == -1) return;
  execv("/proc/self/exe", argv);
  personality(pers);  // exec failed: go on and report the mapping that fails
}

}  // namespace

void Init() {
  if (g_initialised) return;
  int fd = memfd_create("console-main-memory", MFD_CLOEXEC);
  if (fd < 0) Fail("main memory (memfd)", kMainBase, kMainSize);
  if (ftruncate(fd, kMainSize) != 0) Fail("main memory (size)", kMainBase, kMainSize);
  // Pages are allocated at their first touch, or all at once by Populate().
  MapAt(fd, kMainBase, kMainSize, "main memory");
  MapAt(fd, kMainBase | kUncachedBit, kMainSize, "uncached main memory");
  MapAt(fd, kMainBase | kUncachedAccelBits, kMainSize, "uncached-accelerated main memory");
  g_mainFd = fd;
  MapAt(-1, kScratchBase, kScratchSize, "scratchpad");
  g_initialised = true;
}

bool IsInitialised() { return g_initialised; }

void Populate() {
  static bool done = false;
  if (done) return;
  done = true;
  Init();
#if defined(MADV_POPULATE_WRITE)
  // Fails on kernels before 5.14: then the pages come at their first touch.
  madvise(MainMemory(), kMainSize, MADV_POPULATE_WRITE);
#endif
}

void ZeroFill(void* p, size_t len) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  constexpr uintptr_t kPage = 4096;
  const uintptr_t first = (a + kPage - 1) & ~(kPage - 1), last = (a + len) & ~(kPage - 1);
  bool inMain = g_mainFd >= 0 && a <= 0xFFFFFFFFu && len <= 0xFFFFFFFFu && first < last;
  if (inMain) {
    const Region r = Classify(static_cast<uint32_t>(a), static_cast<uint32_t>(len));
    inMain = r == Region::Main || r == Region::MainUncached || r == Region::MainUncachedAccel;
  }
  if (!inMain) {
    std::memset(p, 0, len);
    return;
  }
  // The unaligned ends, then the whole pages: a hole of the file has never
  // been written and reads as zero already.
  std::memset(p, 0, first - a);
  std::memset(reinterpret_cast<void*>(last), 0, a + len - last);
  const off_t base = static_cast<off_t>(kMainBase);
  off_t off = static_cast<off_t>(first & kPhysicalMask) - base;
  const off_t end = static_cast<off_t>(last & kPhysicalMask) - base;
  uint8_t* const view = reinterpret_cast<uint8_t*>(first - static_cast<uintptr_t>(off));
  while (off < end) {
    off_t data = lseek(g_mainFd, off, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) return;  // nothing but holes to the end
      data = off;                  // no answer: write it all
    }
    if (data >= end) return;
    off_t hole = lseek(g_mainFd, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    if (hole <= data) hole = end;
    std::memset(view + data, 0, static_cast<size_t>(hole - data));
    off = hole;
  }
}

// Mapped before anything else runs: the program's pre-initialisers run
// before the shared libraries' initialisers, whose allocations would place
// the C library's heap, and before every constructor that could take the
// addresses. The C library passes the program's arguments, which a re-run
// needs.
static void MapEarly(int, char** argv, char**) {
  ReexecIfTaken(argv);
  Init();
}
__attribute__((section(".preinit_array"), used)) void (*const g_mapEarly)(int, char**, char**) = MapEarly;

uint32_t StaticImageStart() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&__executable_start)); }
uint32_t StaticImageEnd() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&_end)); }

Region Classify(uint32_t addr, uint32_t len) {
  uint64_t end = uint64_t{addr} + len;
  auto in = [&](uint32_t base, uint32_t size) { return addr >= base && end <= uint64_t{base} + size; };
  if (in(kMainBase, kMainSize)) return Region::Main;
  if (in(kMainBase | kUncachedBit, kMainSize)) return Region::MainUncached;
  if (in(kMainBase | kUncachedAccelBits, kMainSize)) return Region::MainUncachedAccel;
  if (in(kScratchBase, kScratchSize)) return Region::Scratchpad;
  uintptr_t s = reinterpret_cast<uintptr_t>(&__executable_start), e = reinterpret_cast<uintptr_t>(&_end);
  if (addr >= s && end <= e) return Region::Static;
  return Region::None;
}

bool HasConsoleAddress(const void* p, size_t len) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a > 0xFFFFFFFFu || len > 0xFFFFFFFFu) return false;
  return Classify(static_cast<uint32_t>(a), static_cast<uint32_t>(len ? len : 1)) != Region::None;
}

uint32_t ToAddr(const void* p) {
  if (!p) return 0;
  if (!HasConsoleAddress(p)) {
    std::fprintf(stderr, "riptyd: pointer %p has no console address (not in main memory, scratchpad or static data)\n", p);
    std::abort();
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

uint8_t* DmaPointer(uint32_t dmaAddr, uint32_t len) {
  if (dmaAddr & kDmaScratchBit) {
    uint32_t off = dmaAddr & (kScratchSize - 1);
    if (uint64_t{off} + len > kScratchSize) return nullptr;
    return Scratchpad() + off;
  }
  uint32_t phys = dmaAddr & kPhysicalMask;
  Region r = Classify(phys, len ? len : 1);
  // DMA reads main memory and the program's static data (packet templates,
  // microprogram images) by physical address.
  if (r != Region::Main && r != Region::Static) return nullptr;
  return FromAddr<uint8_t>(phys);
}

}  // namespace Host::Mem
