#include "common/KyrEngine/MicroProgramRef.h"

#include <cstring>

#include "common/KyrEngine/RenderContext.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

void AddMicroProgramRef(RenderContext* rc, const void* program) {
  ZRefPacket head;
  std::memcpy(&head, program, sizeof head);
  head.dmaTag.ID = cTagREF;
  head.dmaTag.ADDR = (Host::Mem::ToAddr(program) & 0x0FFFFFFFu) + 16;  // physical, past the tag
  head.op.CMD = cVifFLUSHE;
  rc->AddTag(head);
}

}  // namespace KyrEngine
