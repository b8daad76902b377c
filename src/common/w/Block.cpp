#include "common/w/Block.h"

#include <cstdlib>
#include <cstring>

namespace W {
namespace {
uint64_t RoundUp(uint64_t n, uint64_t a) { return a ? (n + a - 1) / a * a : n; }
}  // namespace

Block::Block(Type type, unsigned int physicalSize, unsigned int align, unsigned int sizeHeader,
             float expansionFactor)
    : _type(type), _block(nullptr), _size(0), _align(align), _sizeHeader(0), _physicalSize(0),
      _expansionFactor(expansionFactor) {
  uint64_t header = RoundUp(sizeHeader ? sizeHeader : 1, align ? align : 1);
  if (header > 0xFFFFFFFFu) header = 0xFFFFFFFFu;
  _sizeHeader = static_cast<uint32_t>(header);
  _size = _sizeHeader;
  uint64_t physical = physicalSize < _sizeHeader ? _sizeHeader : physicalSize;
  _block = static_cast<uint8_t*>(std::calloc(1, physical));
  if (_block) _physicalSize = static_cast<uint32_t>(physical);
}

Block::~Block() { std::free(_block); }

unsigned int Block::NumberBytesExpand() const {
  double v = static_cast<double>(_physicalSize) * _expansionFactor;
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned int>(v);
}

unsigned int Block::Alloc(unsigned int n) {
  if (_align == 0 || !_block) return 0;
  const uint64_t need = RoundUp(n, _align);
  if (_size + need > _physicalSize) {
    if (_type != cExpandable) return 0;
    const uint64_t grow = need > NumberBytesExpand() ? need : NumberBytesExpand();
    const uint64_t physical = RoundUp(uint64_t{_physicalSize} + grow, _align);
    if (physical > 0xFFFFFFFFu || physical < _size + need) return 0;
    auto* bigger = static_cast<uint8_t*>(std::calloc(1, physical));
    if (!bigger) return 0;
    std::memcpy(bigger, _block, _size);
    std::free(_block);
    _block = bigger;
    _physicalSize = static_cast<uint32_t>(physical);
  }
  const uint32_t offset = _size;
  std::memset(_block + offset, 0, need);
  _size += static_cast<uint32_t>(need);
  return offset;
}

unsigned int Block::Append(const void* data, unsigned int n) {
  // Data from this block itself (a text already appended) must be found
  // again after a growth moves the block.
  const auto* src = static_cast<const uint8_t*>(data);
  const bool inside = src && _block && src >= _block && src < _block + _physicalSize;
  const size_t from = inside ? static_cast<size_t>(src - _block) : 0;
  const unsigned int offset = Alloc(n);
  if (offset && n && src) std::memmove(_block + offset, inside ? _block + from : src, n);
  return offset;
}

unsigned int Block::AppendString(const char* text) {
  if (!text) text = "";
  const size_t n = std::strlen(text) + 1;
  if (n > 0xFFFFFFFFu) return 0;
  return Append(text, static_cast<unsigned int>(n));
}

void* Block::Ptr(unsigned int offset) const {
  if (offset >= _size || offset < _sizeHeader) return nullptr;
  return _block + offset;
}

}  // namespace W
