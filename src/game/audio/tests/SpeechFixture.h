// Small speech databases for the audio's tests: key paths to sentences of
// plain phrases (each sentence opening with an attribute phrase), written
// by the disc tools' database writer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dbwriter/SdbWriter.h"

namespace speech_fixture {

struct Entry {
  std::vector<int> path;
  std::vector<std::vector<uint32_t>> sentences;  // phrase addresses
};

inline void Put(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

inline std::vector<uint8_t> SentenceBytes(const std::vector<uint32_t>& addresses) {
  std::vector<uint8_t> v;
  Put(v, (1u << 24) | 0xFFFFFF);  // attribute phrase, no subject, always eligible
  Put(v, 0);
  Put(v, 0);
  for (uint32_t a : addresses) {
    Put(v, a);
    Put(v, 2048);
    Put(v, 0);
  }
  return v;
}

inline void Insert(SdbWriter::Table& t, const std::vector<int>& path, size_t at,
                   const std::vector<std::vector<uint32_t>>& sentences) {
  if (at == path.size()) {
    t.leaf = true;
    for (const auto& s : sentences) {
      SdbWriter::Table::Record r;
      r.sentence = SentenceBytes(s);
      t.records.push_back(std::move(r));
    }
    return;
  }
  for (auto& r : t.records)
    if (r.key == static_cast<uint32_t>(path[at]) && r.child) return Insert(*r.child, path, at + 1, sentences);
  SdbWriter::Table::Record r;
  r.key = static_cast<uint32_t>(path[at]);
  r.child = std::make_unique<SdbWriter::Table>();
  Insert(*r.child, path, at + 1, sentences);
  t.records.push_back(std::move(r));
}

inline std::vector<uint8_t> Database(const std::vector<Entry>& entries) {
  SdbWriter::Table root;
  for (const Entry& e : entries) Insert(root, e.path, 0, e.sentences);
  return SdbWriter::Write(root);
}

}  // namespace speech_fixture
