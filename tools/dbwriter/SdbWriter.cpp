#include "dbwriter/SdbWriter.h"

namespace SdbWriter {
namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> Write(const Table& table) {
  const size_t n = table.records.size();
  std::vector<std::vector<uint8_t>> bodies;
  for (const auto& r : table.records) bodies.push_back(table.leaf || !r.child ? r.sentence : Write(*r.child));
  size_t size = 24 + 12 * n;
  for (const auto& b : bodies) size += b.size();
  std::vector<uint8_t> out(size, 0);
  Put32(out, 0, table.leaf ? 1 : 0);
  Put32(out, 8, static_cast<uint32_t>(n));
  Put32(out, 16, static_cast<uint32_t>(size));
  Put32(out, 20, 1);
  size_t at = 24 + 12 * n;
  for (size_t i = 0; i < n; ++i) {
    Put32(out, 24 + 12 * i, static_cast<uint32_t>(bodies[i].size()));
    Put32(out, 24 + 12 * i + 4, static_cast<uint32_t>(at));
    Put32(out, 24 + 12 * i + 8, table.records[i].key);
    for (uint8_t b : bodies[i]) out[at++] = b;
  }
  return out;
}

std::vector<uint8_t> WriteEmpty() { return Write(Table{}); }

}  // namespace SdbWriter
