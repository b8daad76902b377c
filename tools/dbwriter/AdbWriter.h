// Writes a UI asset database (.adb): the 16-byte head (id, number of assets,
// byte size, pad), a directory of 16-byte entries (asset id, type, offset
// from the database's start, pad), then each asset: its 16-byte header (id,
// type, byte size of the data, pad) and its data, each asset starting on a
// 16-byte boundary. All fields little-endian.
//
// The builders below lay out each asset kind's record as the UI framework
// reads it (the view attribute records inside a view-definition table are
// laid out by the UI source compiler, tools/uic).
#pragma once

#include <cstdint>
#include <string>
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
  // The header's size is written as 0 (a texture record without an image).
  bool noData = false;
};

// A database with these assets in directory order; an empty list makes the
// least valid database (its head alone).
std::vector<uint8_t> Write(uint32_t databaseId, const std::vector<Asset>& assets);

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Builders of each kind's record (the data after the 16-byte header).

// A texture (types 2 to 5): depth, size and palette, then a .kti file image
// (its pointers relative to target 0); an empty image makes a texture
// without data (header size 0). The texture index starts at -1.
Asset Texture(int32_t id, uint32_t type, uint32_t depth, uint32_t width, uint32_t height, int32_t paletteId,
              const std::vector<uint8_t>& kti);
// A palette (types 0 and 1): its position in graphics memory and 32-bit colours.
Asset Palette(int32_t id, uint32_t type, uint16_t vx, uint16_t vy, const std::vector<Rgba>& colors);
Asset StringList(int32_t id, const std::vector<int32_t>& stringIds);
struct FormattedRun {
  int32_t fontId = 0, colorId = 0, textId = 0;
};
Asset FormattedText(int32_t id, const std::vector<FormattedRun>& runs);
struct FontRecord {
  uint8_t firstChar = 32, spaceWidth = 0, spaceAfter = 0, monoWidth = 0, dropWidth = 0;
  int8_t baseLineSpace = 0;
  std::vector<uint8_t> data;  // the font's own data behind the record
};
Asset Font(int32_t id, const FontRecord& font);
// A string table: the strings in id order, each written NUL-terminated.
Asset StringTable(int32_t id, const std::vector<std::string>& strings);
Asset ColorTable(int32_t id, const std::vector<Rgba>& colors);
// A view-definition table: its id and definitions, each an id and its
// attribute records (already laid out, back to back in chain order).
struct ViewDef {
  int32_t id = 0;
  std::vector<std::vector<uint8_t>> records;
};
Asset ViewDefTable(int32_t id, uint32_t tableId, const std::vector<ViewDef>& defs);
struct Vertex {
  float x = 0, y = 0, z = 0;
};
Asset Path(int32_t id, const std::vector<Vertex>& vertices);
// Free-form payloads: blobs, metafiles, models.
Asset Raw(int32_t id, uint32_t type, std::vector<uint8_t> data);

}  // namespace AdbWriter
