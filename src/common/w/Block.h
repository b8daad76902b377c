// A block of memory handed out by appending: offsets from its start, never
// below its header, in steps of its alignment. An expandable block grows by
// copying into a larger allocation (general heap), so callers keep offsets,
// not addresses.
#pragma once

#include <cstdint>

namespace W {

class Block {
 public:
  enum Type : uint32_t { cFixed = 0, cExpandable = 1 };

  // physicalSize bytes are allocated at once (zero-filled). The first
  // sizeHeader bytes (at least one, rounded up to the alignment) are never
  // handed out, so 0 can mean "no room".
  Block(Type type, unsigned int physicalSize, unsigned int align = 16, unsigned int sizeHeader = 16,
        float expansionFactor = 1.0f);
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // n bytes (rounded up to the alignment), zero-filled; their offset, or 0
  // when a fixed block is full, the alignment is 0 or memory ran out.
  unsigned int Alloc(unsigned int n);
  // Alloc, then copies n bytes of data there.
  unsigned int Append(const void* data, unsigned int n);
  // Appends a text with its terminator.
  unsigned int AppendString(const char* text);

  unsigned int NumberBytesExpand() const;
  // _block + offset, or null when offset is not below the used size or lies
  // in the header.
  void* Ptr(unsigned int offset) const;

  Type GetType() const { return _type; }
  uint8_t* Memory() const { return _block; }
  unsigned int Size() const { return _size; }
  unsigned int Align() const { return _align; }
  unsigned int SizeHeader() const { return _sizeHeader; }
  unsigned int PhysicalSize() const { return _physicalSize; }
  float ExpansionFactor() const { return _expansionFactor; }

 private:
  Type _type;
  uint8_t* _block;
  uint32_t _size;
  uint32_t _align;
  uint32_t _sizeHeader;
  uint32_t _physicalSize;
  float _expansionFactor;
};

}  // namespace W
