// The water library's VU0 program: the patch services and the box clip test
// that every box cull of the engine runs through.
//
// The program is native code registered with the host's VU0; its image is a
// DMA chain for VIF0 (CNT of 185 qwords: NOP/MPG of 256 instructions at 0,
// the instructions, NOP/MPG of 113 at 256, the rest; then END) whose
// instruction words name the program, so an MPG upload of it makes its
// entries callable with VCALLMS.
#pragma once

#include <cstdint>

namespace Host::Vu {
class Unit;
}

namespace OndelEngine {

// Instructions of the program.
constexpr uint32_t cOndelVu0Instructions = 369;

// Entries (instruction addresses; VCALLMS takes them, byte address / 8).
enum OndelVu0Entry : uint32_t {
  cWaterPipeVU0_BoxCullTest = 12,  // byte 0x60
};

// The program's upload chain (16-byte aligned, static storage). The first
// call builds the image and registers the program with the host's VU0.
const void* GetOndelVu0MicroCode();
// Registers the program with the host's VU0 again (after the registry was
// cleared); GetOndelVu0MicroCode does it the first time.
bool RegisterOndelVu0MicroCode();

// The box clip test (entry 12): VF1-VF4 the rows of a matrix, VF5 (min, 1),
// VF6 (max, 1). Leaves VI1 = AND of the eight corners' clip flags, VI2 = their
// OR, VF25.w = the smallest transformed w.
void BoxCullTest(Host::Vu::Unit& vu);

}  // namespace OndelEngine
