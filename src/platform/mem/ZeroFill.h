// Clearing of console memory for the program's heaps (MemPartition calls it
// when a phase's heaps are laid out).
//
// Sets [p, p + len) to zero, like memset. In main memory (any alias) the pages
// never written since the start are zero already and stay untouched, so they
// are not allocated: the heaps are cleared at start-up without touching the
// parts a phase never uses. Anywhere else it is memset. It cannot fail.
#pragma once

#include <cstddef>

namespace Host::Mem {

void ZeroFill(void* p, size_t len);

}  // namespace Host::Mem
