#include "common/fw/UxMemoryPool.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"

using KyrCore::zprintf;

void* gTempPool = nullptr;
uint32_t gTempPoolSize = 0;
UxTempNotifyProc gTempNotifyProc = nullptr;

namespace {

constexpr uint32_t kHeaderBytes = sizeof(UxMemoryPoolHeader);
constexpr uint32_t kEntryBytes = sizeof(UxMemoryPoolEntry);

uintptr_t AlignUp(uintptr_t v) { return (v + (kUxMemoryPoolAlign - 1)) & ~uintptr_t(kUxMemoryPoolAlign - 1); }

// The data area starts on an aligned address behind the directory.
uint32_t DataStartFor(const void* pool, uint32_t maxBlocks) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(pool);
  const uintptr_t dir = base + kHeaderBytes + uintptr_t(kEntryBytes) * maxBlocks;
  return static_cast<uint32_t>(AlignUp(dir) - base);
}

}  // namespace

void UxMemoryMgr_Init() {
  gTempPool = nullptr;
  gTempPoolSize = 0;
  gTempNotifyProc = nullptr;
}

uint32_t UxMemoryMgr_DataStart(const UxMemoryPool* pool) { return DataStartFor(pool, pool->header.maxBlocks); }

UxMemoryPool* UxMemoryMgr_CreatePool(void* buffer, uint16_t maxBlocks, uint32_t size) {
  if (!buffer || (reinterpret_cast<uintptr_t>(buffer) & 3) != 0) {
    zprintf("<< err: UI pool buffer %p is null or not 4-byte aligned\n", buffer);
    return nullptr;
  }
  if (DataStartFor(buffer, maxBlocks) >= size) {
    zprintf("<< err: UI pool of %u bytes cannot hold its header and %u directory entries\n", size,
            unsigned(maxBlocks));
    return nullptr;
  }
  std::memset(buffer, 0, size);
  auto* pool = static_cast<UxMemoryPool*>(buffer);
  pool->header.poolSize = size;
  pool->header.maxBlocks = maxBlocks;
  UxMemoryMgr_ResetPool(pool);
  return pool;
}

void UxMemoryMgr_ResetPool(UxMemoryPool* pool) {
  UxMemoryPoolHeader& h = pool->header;
  h.nextID = 0;
  h.numBlocks = 0;
  const uint32_t start = DataStartFor(pool, h.maxBlocks);
  h.availSize = start < h.poolSize ? h.poolSize - start : 0;
}

uint32_t UxMemoryMgr_Allocate(UxMemoryPool* pool, uint32_t size) {
  if (!pool) return kUxMemoryNoBlock;
  UxMemoryPoolHeader& h = pool->header;
  const uint64_t rounded = (uint64_t(size) + (kUxMemoryPoolAlign - 1)) & ~uint64_t(kUxMemoryPoolAlign - 1);
  if (rounded > h.availSize || h.numBlocks >= h.maxBlocks) {
    zprintf("<< err: UI pool at %p cannot give %u bytes (%u free, %u of %u blocks used)\n",
            static_cast<void*>(pool), size, h.availSize, h.numBlocks, h.maxBlocks);
    return kUxMemoryNoBlock;
  }
  UxMemoryPoolEntry* dir = pool->Directory();
  UxMemoryPoolEntry& e = dir[h.numBlocks];
  const uint32_t offset = h.numBlocks == 0
                              ? DataStartFor(pool, h.maxBlocks)
                              : dir[h.numBlocks - 1].offset + dir[h.numBlocks - 1].size;
  e.id = h.nextID++;
  e.size = static_cast<uint32_t>(rounded);
  e.offset = offset;
  h.availSize -= e.size;
  ++h.numBlocks;
  return e.id;
}

void* UxMemoryMgr_AllocatePtr(UxMemoryPool* pool, uint32_t size) {
  const uint32_t id = UxMemoryMgr_Allocate(pool, size);
  return id == kUxMemoryNoBlock ? nullptr : UxMemoryMgr_GetPtr(pool, id);
}

void* UxMemoryMgr_GetPtr(UxMemoryPool* pool, uint32_t id) {
  if (!pool) return nullptr;
  const uint32_t n = pool->header.numBlocks;
  const UxMemoryPoolEntry* dir = pool->Directory();
  for (uint32_t i = 0; i < n; ++i)
    if (dir[i].id == id) return reinterpret_cast<uint8_t*>(pool) + dir[i].offset;
  return nullptr;
}

void UxMemoryMgr_GetState(const UxMemoryPool* pool, UxMemoryPoolState* state) { *state = pool->header; }

void UxMemoryMgr_SetState(UxMemoryPool* pool, const UxMemoryPoolState* state) { pool->header = *state; }

void UxMemoryMgr_InitTempPool(void* buffer, uint32_t size, UxTempNotifyProc notify) {
  gTempPool = buffer;
  gTempPoolSize = size;
  gTempNotifyProc = notify;
}

void* UxMemoryMgr_GetTempPool(uint32_t size) {
  if (size > gTempPoolSize) return nullptr;
  if (gTempPool && gTempNotifyProc) gTempNotifyProc(size);
  return gTempPool;
}
