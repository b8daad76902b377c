// Small kernel calls the game makes that have nothing to do on the host.
#pragma once

// The host has no caches to write back: every write is seen at once.
inline void FlushCache(int /*operation*/) {}
