#include "gobwriter/BlobStoreWriter.h"

#include <algorithm>
#include <cstring>

namespace GobWriter {
namespace {
uint32_t RoundUp(uint32_t n, uint32_t a) { return (n + a - 1) / a * a; }
}  // namespace

uint32_t BlobStoreWriter::FirstOffset() const { return RoundUp(sizeof(Bf::BlobStore::Header), Align()); }

Bf::BlobRef BlobStoreWriter::Add(const void* bytes, size_t n, int32_t type) {
  if (_end == 0) _end = FirstOffset();
  const uint32_t at = RoundUp(_end, Align());
  Bf::BlobRef ref{at, static_cast<uint32_t>(n), type};
  std::vector<uint8_t> data(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
  _blobs.emplace_back(ref, std::move(data));
  _end = at + static_cast<uint32_t>(n);
  return ref;
}

std::vector<uint8_t> BlobStoreWriter::Write() const {
  uint32_t end = _end ? _end : FirstOffset();
  uint32_t dir = 0;
  if (_directory && !_blobs.empty()) {
    dir = RoundUp(end, Align());
    end = dir + static_cast<uint32_t>(_blobs.size() * sizeof(Bf::BlobRef));
  }
  std::vector<uint8_t> out(end, 0);
  Bf::BlobStore::Header h{};
  std::memcpy(h.identifier, "blo", 4);
  std::strncpy(h.comment, _comment.c_str(), sizeof h.comment - 1);
  h.size = end;
  h.number = dir ? static_cast<uint32_t>(_blobs.size()) : 0;
  h.sectorSize = _sectorSize ? _sectorSize : 1;
  h.blobDirectoryOffset = dir;
  for (size_t k = 0; k < _blobs.size(); ++k) {
    const auto& [ref, data] = _blobs[k];
    h.largestBlob = std::max(h.largestBlob, ref.size);
    if (!data.empty()) std::memcpy(&out[ref.offset], data.data(), data.size());
    if (dir) std::memcpy(&out[dir + k * sizeof(Bf::BlobRef)], &ref, sizeof ref);
  }
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

}  // namespace GobWriter
