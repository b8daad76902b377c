// A display-list reference to a VU1 program's upload chain: the chain's own
// first tag turned into a REF just past itself, with FLUSHE as its first VIF
// code, so the program is uploaded again (after the previous one has
// finished) and runs the packets that follow.
#pragma once

namespace KyrEngine {

class RenderContext;

void AddMicroProgramRef(RenderContext* rc, const void* program);

}  // namespace KyrEngine
