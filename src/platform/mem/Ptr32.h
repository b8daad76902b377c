// A pointer field held as a 32-bit console address, as it is stored in file
// images, hardware records and packets.
#pragma once

#include <cstdint>

#include "platform/mem/Memory.h"

template <class T>
struct Ptr32 {
  uint32_t addr;

  T* get() const { return Host::Mem::FromAddr<T>(addr); }
  void set(const T* p) { addr = p ? Host::Mem::ToAddr(p) : 0u; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return addr != 0; }
  Ptr32& operator=(T* p) { set(p); return *this; }
  static Ptr32 Of(const T* p) { Ptr32 r; r.set(p); return r; }
};
static_assert(sizeof(Ptr32<int>) == 4);
