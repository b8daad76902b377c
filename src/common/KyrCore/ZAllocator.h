// The allocator interface handed to every loader and engine object.
#pragma once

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

}  // namespace KyrCore
