// Small general helpers: zero fill and a scope guard that frees an address.
#pragma once

#include <cstdlib>
#include <cstring>

namespace W {

inline void ZeroSet(void* p, unsigned int n) {
  if (p && n) std::memset(p, 0, n);
}
template <class T>
inline void ZeroSet(T& object) {
  std::memset(static_cast<void*>(&object), 0, sizeof(T));
}

// Frees the address it holds (general heap) when it goes out of scope.
template <class T = void>
class Cleaner {
 public:
  explicit Cleaner(T* p = nullptr) : _p(p) {}
  ~Cleaner() { std::free(const_cast<void*>(static_cast<const void*>(_p))); }
  Cleaner(const Cleaner&) = delete;
  Cleaner& operator=(const Cleaner&) = delete;
  void Set(T* p) { _p = p; }
  T* Get() const { return _p; }
  // Gives the address up: it is no longer freed here.
  T* Release() { T* p = _p; _p = nullptr; return p; }

 private:
  T* _p;
};

}  // namespace W
