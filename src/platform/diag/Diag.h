// Diagnostics of the host's DMA, VIF, VU and GIF stand-ins, and of the
// native microprograms that stand in for uploaded vector-unit code.
//
// Bad input from the game (a malformed chain, an unknown VIF code, a call of a
// microprogram that is not resident) is never fatal: the device prints one
// line to stderr, prefixed with its name ("dma:", "vif1:", "vu0:", "gif:"),
// and stops the work at hand. The count and the last line are kept for tests.
#pragma once

#include <cstdint>
#include <string>

namespace Host::Diag {

void Report(const char* device, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
uint32_t Count();
const std::string& Last();
// Forgets the count and the last line.
void Clear();

}  // namespace Host::Diag
