// The UI framework's memory manager: block-directory pools over caller
// buffers, which screens, views and dialogs are allocated from, and the
// temporary pool that hands one fixed buffer to whoever asks for scratch.
//
// A pool is one buffer: a 20-byte header, maxBlocks 12-byte directory
// entries, then the data area with the blocks back to back in allocation
// order. Every block starts on a 16-byte boundary of memory (its size is
// rounded up, and the data area starts on one): the screen, view and dialog
// records and the metafile primitives kept here hold 8-byte pointers, which
// blocks packed at 4-byte steps would leave misaligned.
#pragma once

#include <cstdint>

struct UxMemoryPoolHeader {
  uint32_t poolSize;   // size of the whole buffer
  uint32_t availSize;  // bytes still free in the data area
  uint32_t numBlocks;  // blocks allocated
  uint32_t maxBlocks;  // directory entries
  uint32_t nextID;     // id of the next block
};
static_assert(sizeof(UxMemoryPoolHeader) == 20);

// The header alone is the pool's state.
using UxMemoryPoolState = UxMemoryPoolHeader;

struct UxMemoryPoolEntry {
  uint32_t id;
  uint32_t size;    // bytes, rounded to the block alignment
  uint32_t offset;  // from the pool's start
};
static_assert(sizeof(UxMemoryPoolEntry) == 12);

// The pool's buffer; maxBlocks directory entries follow the header.
struct UxMemoryPool {
  UxMemoryPoolHeader header;

  UxMemoryPoolEntry* Directory() { return reinterpret_cast<UxMemoryPoolEntry*>(this + 1); }
  const UxMemoryPoolEntry* Directory() const { return reinterpret_cast<const UxMemoryPoolEntry*>(this + 1); }
};
static_assert(sizeof(UxMemoryPool) == 20);

constexpr uint32_t kUxMemoryPoolAlign = 16;
// Answer of UxMemoryMgr_Allocate when the pool cannot give the block.
constexpr uint32_t kUxMemoryNoBlock = 0xFFFFFFFFu;

using UxTempNotifyProc = void (*)(uint32_t size);

extern void* gTempPool;
extern uint32_t gTempPoolSize;
extern UxTempNotifyProc gTempNotifyProc;

// No temporary pool.
void UxMemoryMgr_Init();
// Clears the buffer and makes it a pool of maxBlocks directory entries.
// Null, with a diagnostic, when the buffer cannot hold the header, the
// directory and an aligned data area, or is not 4-byte aligned.
UxMemoryPool* UxMemoryMgr_CreatePool(void* buffer, uint16_t maxBlocks, uint32_t size);
// No blocks; the whole data area free (the data itself is not cleared).
void UxMemoryMgr_ResetPool(UxMemoryPool* pool);
// A block of at least size bytes: its id, or kUxMemoryNoBlock (with a
// diagnostic) when the pool lacks the bytes or a directory entry.
uint32_t UxMemoryMgr_Allocate(UxMemoryPool* pool, uint32_t size);
// The same, returning the block's address or null.
void* UxMemoryMgr_AllocatePtr(UxMemoryPool* pool, uint32_t size);
// The address of the block with that id, null when no block has it.
void* UxMemoryMgr_GetPtr(UxMemoryPool* pool, uint32_t id);
// The offset from the pool's start of the data area's first byte.
uint32_t UxMemoryMgr_DataStart(const UxMemoryPool* pool);
// Copy the header out of or back into the pool; putting back an earlier
// state frees everything allocated since.
void UxMemoryMgr_GetState(const UxMemoryPool* pool, UxMemoryPoolState* state);
void UxMemoryMgr_SetState(UxMemoryPool* pool, const UxMemoryPoolState* state);

// Installs the temporary buffer.
void UxMemoryMgr_InitTempPool(void* buffer, uint32_t size, UxTempNotifyProc notify);
// The temporary buffer when size fits its capacity (the notify procedure is
// told the size first), else null.
void* UxMemoryMgr_GetTempPool(uint32_t size);
