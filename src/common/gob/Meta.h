// Expansion of application types stored in archives as objects (cObject) or
// arrays (cArray): a Meta per application type number, found through a
// MetaRegistry.
#pragma once

#include <cstdint>

#include "common/gob/Gob.h"
#include "common/w/Block.h"
#include "common/w/Log.h"

namespace Gobs {

class MetaRegistry;

class Meta {
 public:
  explicit Meta(MetaRegistry* r = nullptr, Gob* g = nullptr, W::Block* b = nullptr) : registry(r), gob(g), block(b) {}
  virtual ~Meta() = default;

  // The base versions change nothing, return their argument and dump
  // nothing; application types override them.
  virtual void Expand(void* object) { (void)object; }
  virtual void* ExpandPtr(void* data) { return data; }
  virtual void Inflate(void* object) { (void)object; }
  virtual void Deflate(void* object) { (void)object; }
  virtual void Dump(W::Log& log, void* object, const char* name, bool newLine);
  // Dumps each of count objects of Sizeof bytes.
  virtual void DumpArray(W::Log& log, void* array, unsigned int count, const char* name, bool newLine);
  // Frees a copy made without a block (general heap); a block keeps its own.
  virtual void Delete(void* object, unsigned int count);
  virtual unsigned int Sizeof() { return 0; }

  // Copies count 32-bit references (into the block, or a new allocation) and
  // replaces each by the 32-bit console address ExpandPtr gives for what it
  // refers to (0 for null). Null when count is 0 or there is no room. The
  // expanded objects must lie in console memory.
  void* ExpandPtrArray(void* refs, unsigned int count);
  // Copies count elements of elementSize bytes the same way and calls Expand
  // on each element of the copy in order.
  void* ExpandArray(void* data, unsigned int count, unsigned int elementSize);

  MetaRegistry* registry;
  Gob* gob;
  W::Block* block;

 private:
  // A copy of n bytes: its block offset (or 0) and address.
  void* Copy(const void* data, uint64_t n, unsigned int* offset);
};

class MetaRegistry {
 public:
  static constexpr unsigned int kMaxMeta = 40;

  MetaRegistry() : _metaTable{}, _numberMeta(0) {}
  // Registers meta for userType (below 40); false otherwise.
  bool Register(unsigned int userType, Meta* meta);
  Meta* Get(unsigned int userType) const { return userType < kMaxMeta ? _metaTable[userType] : nullptr; }
  unsigned int Number() const { return _numberMeta; }

 private:
  Meta* _metaTable[kMaxMeta];
  unsigned int _numberMeta;
};

}  // namespace Gobs
