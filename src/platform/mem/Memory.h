// The console's address space on the host.
//
// Game records, display-list packets and DMA tags hold 32-bit addresses, so the
// host keeps them literal:
//   * main memory is mapped at a fixed low address (kMainBase), and the same
//     pages again at the uncached aliases (address | 0x20000000) and the
//     uncached-accelerated aliases (address | 0x30000000);
//   * the 16 KiB scratchpad is mapped at 0x70000000;
//   * programs are linked without PIE, so their static data also has a 32-bit
//     address.
// A DMA address is physical: the low 28 bits of a main-memory address, or the
// scratchpad when bit 31 is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Host::Mem {

constexpr uint32_t kMainBase = 0x08000000u;      // cached main memory
constexpr uint32_t kMainSize = 0x08000000u;      // 128 MiB, like a development unit
constexpr uint32_t kUncachedBit = 0x20000000u;   // address | kUncachedBit: uncached alias
constexpr uint32_t kUncachedAccelBits = 0x30000000u;
constexpr uint32_t kPhysicalMask = 0x0FFFFFFFu;  // DMA sees the low 28 bits
constexpr uint32_t kScratchBase = 0x70000000u;
constexpr uint32_t kScratchSize = 0x4000u;
constexpr uint32_t kDmaScratchBit = 0x80000000u; // DMA address names the scratchpad

// Maps main memory, its aliases and the scratchpad. Idempotent; a mapping that
// cannot be made ends the program with a message naming the address.
void Init();
bool IsInitialised();
// Allocates all of main memory now, in one call, instead of each page at its
// first touch: cheaper for a program about to write nearly all of it. The
// program's start-up does not call it: its heaps are cleared with ZeroFill
// (platform/mem/ZeroFill.h) and take only the pages they use. Once per
// process.
void Populate();

inline uint8_t* MainMemory() { return reinterpret_cast<uint8_t*>(uintptr_t{kMainBase}); }
inline uint8_t* Scratchpad() { return reinterpret_cast<uint8_t*>(uintptr_t{kScratchBase}); }

// Where a 32-bit console address lies.
enum class Region { None, Main, MainUncached, MainUncachedAccel, Scratchpad, Static };
Region Classify(uint32_t addr, uint32_t len = 1);
// True when [p, p+len) lies in main memory (any alias), the scratchpad or the
// program's static image, i.e. it has a console address.
bool HasConsoleAddress(const void* p, size_t len = 1);

// Pointer -> 32-bit console address. A pointer without a console address is a
// programming error: it is reported and the program ends.
uint32_t ToAddr(const void* p);
inline void* FromAddr(uint32_t a) { return reinterpret_cast<void*>(uintptr_t{a}); }
template <class T> inline T* FromAddr(uint32_t a) { return reinterpret_cast<T*>(uintptr_t{a}); }

// The uncached alias of a main-memory address (other addresses unchanged).
inline uint32_t UncachedAddr(uint32_t a) {
  return (a & kPhysicalMask) >= kMainBase && (a & kPhysicalMask) < kMainBase + kMainSize && a < kScratchBase
             ? ((a & kPhysicalMask) | kUncachedBit) : a;
}
template <class T> inline T* Uncached(T* p) { return FromAddr<T>(UncachedAddr(ToAddr(p))); }
inline uint32_t Physical(uint32_t a) { return a & kPhysicalMask; }

// Resolves a DMA address (physical, or scratchpad with bit 31) of len bytes to
// host memory; null when the range is not wholly inside main memory or the
// scratchpad.
uint8_t* DmaPointer(uint32_t dmaAddr, uint32_t len);

// The program's static image, for diagnostics and tests.
uint32_t StaticImageStart();
uint32_t StaticImageEnd();

}  // namespace Host::Mem
