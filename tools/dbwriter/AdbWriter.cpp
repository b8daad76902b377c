#include "dbwriter/AdbWriter.h"

#include <cstring>

namespace AdbWriter {
namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

size_t Align16(size_t n) { return (n + 15) & ~size_t{15}; }

}  // namespace

std::vector<uint8_t> Write(uint32_t databaseId, const std::vector<Asset>& assets) {
  size_t size = 16 + 16 * assets.size();
  std::vector<size_t> offsets;
  for (const Asset& a : assets) {
    size = Align16(size);
    offsets.push_back(size);
    size += 16 + a.data.size();
  }
  size = Align16(size);
  std::vector<uint8_t> out(size, 0);
  Put32(out, 0, databaseId);
  Put32(out, 4, static_cast<uint32_t>(assets.size()));
  Put32(out, 8, static_cast<uint32_t>(size));
  for (size_t i = 0; i < assets.size(); ++i) {
    const Asset& a = assets[i];
    const size_t dir = 16 + 16 * i;
    Put32(out, dir, static_cast<uint32_t>(a.id));
    Put32(out, dir + 4, a.type);
    Put32(out, dir + 8, static_cast<uint32_t>(offsets[i]));
    Put32(out, offsets[i], static_cast<uint32_t>(a.id));
    Put32(out, offsets[i] + 4, a.type);
    Put32(out, offsets[i] + 8, static_cast<uint32_t>(a.data.size()));
    if (!a.data.empty()) std::memcpy(out.data() + offsets[i] + 16, a.data.data(), a.data.size());
  }
  return out;
}

}  // namespace AdbWriter
