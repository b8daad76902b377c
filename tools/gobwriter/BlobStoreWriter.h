// Builds a blob store image: the 124-byte header, the blobs and a directory
// of their BlobRefs. With sectors (2048) the directory and every blob start
// on a sector boundary, as a store read in sectors needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/gob/BlobStore.h"

namespace GobWriter {

class BlobStoreWriter {
 public:
  explicit BlobStoreWriter(uint32_t sectorSize = 0) : _sectorSize(sectorSize) {}

  // Adds a blob; its reference is final (offsets do not move).
  Bf::BlobRef Add(const void* bytes, size_t n, int32_t type = 0);
  void SetDirectory(bool on) { _directory = on; }
  void SetComment(const char* text) { _comment = text ? text : ""; }

  std::vector<uint8_t> Write() const;

 private:
  uint32_t Align() const { return _sectorSize ? _sectorSize : 4; }
  uint32_t FirstOffset() const;

  uint32_t _sectorSize;
  bool _directory = true;
  std::string _comment;
  std::vector<std::pair<Bf::BlobRef, std::vector<uint8_t>>> _blobs;
  uint32_t _end = 0;
};

}  // namespace GobWriter
