#include "common/gob/Meta.h"

#include <cstdlib>
#include <cstring>

#include "platform/mem/Memory.h"

namespace Gobs {

void Meta::Dump(W::Log&, void*, const char*, bool) {}

void Meta::DumpArray(W::Log& log, void* array, unsigned int count, const char* name, bool newLine) {
  const unsigned int stride = Sizeof();
  if (!array || stride == 0) return;
  for (unsigned int k = 0; k < count; ++k) Dump(log, static_cast<uint8_t*>(array) + uint64_t{k} * stride, name, newLine);
}

void Meta::Delete(void* object, unsigned int) {
  if (!block) std::free(object);
}

void* Meta::Copy(const void* data, uint64_t n, unsigned int* offset) {
  *offset = 0;
  if (n == 0 || n > 0xFFFFFFFFu || !data) return nullptr;
  if (block) {
    *offset = block->Append(data, static_cast<unsigned int>(n));
    return *offset ? block->Ptr(*offset) : nullptr;
  }
  void* p = std::malloc(n);
  if (p) std::memcpy(p, data, n);
  return p;
}

void* Meta::ExpandPtrArray(void* refs, unsigned int count) {
  unsigned int offset = 0;
  auto* copy = static_cast<uint8_t*>(Copy(refs, uint64_t{count} * 4, &offset));
  if (!copy) return nullptr;
  for (unsigned int k = 0; k < count; ++k) {
    const uint32_t word = LoadU32(copy + 4 * uint64_t{k});
    void* target = gob ? gob->Ptr(Ref{word}, nullptr) : nullptr;
    void* expanded = ExpandPtr(target);
    // ExpandPtr may have grown the block: find the copy again.
    if (block) copy = static_cast<uint8_t*>(block->Ptr(offset));
    const uint32_t addr = expanded ? Host::Mem::ToAddr(expanded) : 0u;
    std::memcpy(copy + 4 * uint64_t{k}, &addr, 4);
  }
  return copy;
}

void* Meta::ExpandArray(void* data, unsigned int count, unsigned int elementSize) {
  unsigned int offset = 0;
  auto* copy = static_cast<uint8_t*>(Copy(data, uint64_t{count} * elementSize, &offset));
  if (!copy) return nullptr;
  for (unsigned int k = 0; k < count; ++k) {
    if (block) copy = static_cast<uint8_t*>(block->Ptr(offset));
    Expand(copy + uint64_t{k} * elementSize);
  }
  if (block) copy = static_cast<uint8_t*>(block->Ptr(offset));
  return copy;
}

bool MetaRegistry::Register(unsigned int userType, Meta* meta) {
  if (userType >= kMaxMeta) return false;
  if (!_metaTable[userType] && meta) ++_numberMeta;
  if (_metaTable[userType] && !meta) --_numberMeta;
  _metaTable[userType] = meta;
  if (meta) meta->registry = this;
  return true;
}

}  // namespace Gobs
