// Writes a speech database (.sdb): one root blob table whose records are, in
// a branch table, child tables nested in its bytes and, in a leaf table,
// sentences (12-byte phrase locations). Tables are written with variable-
// length records, a directory of {length, offset from the table's start,
// key} and key mapping on. Header words, little-endian: table type (1 leaf,
// 0 branch), date, number of records, record length (0), table size, index
// mapped (1).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace SdbWriter {

struct Table {
  struct Record {
    uint32_t key = 0;
    std::vector<uint8_t> sentence;  // leaf tables: the phrases, 12 bytes each
    std::unique_ptr<Table> child;   // branch tables
  };
  bool leaf = false;
  std::vector<Record> records;
};

std::vector<uint8_t> Write(const Table& root);
// The least valid database: a branch root table without records.
std::vector<uint8_t> WriteEmpty();

}  // namespace SdbWriter
