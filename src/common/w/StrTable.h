// A table of named values laid out in memory as:
//   header (12 bytes): numberBytes, number, uniqueNames, allNames, 2 pad bytes
//   number directory entries of {offset, value}; offset 0 = no text
//   zero-terminated texts, addressed from the start of the header.
// The table is read in place; its fields may be unaligned.
#pragma once

#include <cstdint>
#include <cstring>

namespace W {

template <class T>
class StrTable {
 public:
  struct Header {
    uint32_t numberBytes;
    uint32_t number;
    uint8_t uniqueNames;
    uint8_t allNames;
    uint8_t pad[2];
  };
  struct DirectoryElement {
    uint32_t offset;
    T value;
  };
  static_assert(sizeof(Header) == 12);

  explicit StrTable(const void* header = nullptr) { Set(header); }
  virtual ~StrTable() = default;

  void Set(const void* header) {
    _header = static_cast<const uint8_t*>(header);
    _directory = _header ? _header + sizeof(Header) : nullptr;
  }
  const uint8_t* HeaderAddress() const { return _header; }

  uint32_t NumberBytes() const { return Field(0); }
  uint32_t Number() const { return Field(4); }
  bool UniqueNames() const { return _header && _header[8] != 0; }
  bool AllNames() const { return _header && _header[9] != 0; }

  // Offset of entry i's text from the header (0 = no text). i < Number().
  uint32_t EntryOffset(uint32_t i) const {
    uint32_t v;
    std::memcpy(&v, _directory + i * sizeof(DirectoryElement) + offsetof(DirectoryElement, offset), 4);
    return v;
  }
  // Text of entry i, or null when it has none. i < Number().
  const char* EntryText(uint32_t i) const {
    uint32_t off = EntryOffset(i);
    return off ? reinterpret_cast<const char*>(_header + off) : nullptr;
  }

  // Examines entries from start upward; an entry matches when it has a text
  // equal to name byte for byte. Returns the address of its value (which may
  // be unaligned: read it with memcpy) and stores its position in *index;
  // null when none matches.
  virtual T* Lookup(const char* name, unsigned int* index, unsigned int start = 0) {
    if (!_header || !name) return nullptr;
    const uint32_t n = Number();
    for (uint32_t i = start; i < n; ++i) {
      const char* text = EntryText(i);
      if (text && std::strcmp(text, name) == 0) {
        if (index) *index = i;
        return reinterpret_cast<T*>(
            const_cast<uint8_t*>(_directory + i * sizeof(DirectoryElement) + offsetof(DirectoryElement, value)));
      }
    }
    return nullptr;
  }

 protected:
  uint32_t Field(unsigned int at) const {
    if (!_header) return 0;
    uint32_t v;
    std::memcpy(&v, _header + at, 4);
    return v;
  }

  const uint8_t* _header;
  const uint8_t* _directory;
};

}  // namespace W
