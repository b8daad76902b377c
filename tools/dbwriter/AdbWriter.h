// Writes a UI asset database (.adb): the 16-byte head (id, number of assets,
// byte size, pad), a directory of 16-byte entries (asset id, type, offset
// from the database's start, pad), then each asset: its 16-byte header (id,
// type, byte size of the data, pad) and its data, each asset starting on a
// 16-byte boundary. All fields little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace AdbWriter {

// Asset kinds (the asset header's type).
enum AssetType : uint32_t {
  c4BitClut = 0, c8BitClut = 1, c4BitTexture = 2, c8BitTexture = 3, c16BitTexture = 4, cBkgndTexture = 5,
  cStringList = 6, cFormattedText = 7, cMetafile = 8, cFont = 9, cStringTable = 10, cColorTable = 11,
  cViewDefTable = 12, cBlob = 13, cKmi = 14, cPath = 15,
};

struct Asset {
  int32_t id = 0;
  uint32_t type = cBlob;
  // The asset's record after its 16-byte header; its size is the header's.
  std::vector<uint8_t> data;
};

// A database with these assets in directory order; an empty list makes the
// least valid database (its head alone).
std::vector<uint8_t> Write(uint32_t databaseId, const std::vector<Asset>& assets);

}  // namespace AdbWriter
