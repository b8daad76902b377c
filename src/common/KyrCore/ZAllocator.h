// The allocator interface handed to every loader and engine object, and
// NewAligned, which builds one object in a 16-byte aligned block from it.
#pragma once

#include <new>

namespace KyrCore {

class ZAllocator {
 public:
  // Slot order matters to nothing here but is kept as the interface lists it.
  virtual void* zmalloc(unsigned int size) = 0;
  virtual void* zmallocAligned(unsigned int size, unsigned int alignLog2) = 0;
  virtual void zfree(void* p) = 0;
  virtual void* zrealloc(void* p, unsigned int size) = 0;

 protected:
  ~ZAllocator() = default;  // allocators are never deleted through the interface
};

// An object of type T built in place in a 16-byte aligned block from
// alloc; null (nothing built) when there is no allocator or no room.
template <class T, class... Args>
T* NewAligned(ZAllocator* alloc, Args&&... args) {
  void* mem = alloc ? alloc->zmallocAligned(static_cast<unsigned int>(sizeof(T)), 4) : nullptr;
  return mem ? new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}

}  // namespace KyrCore
