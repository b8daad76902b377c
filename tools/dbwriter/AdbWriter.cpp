#include "dbwriter/AdbWriter.h"

#include <cstring>
#include <utility>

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
    Put32(out, offsets[i] + 8, a.noData ? 0u : static_cast<uint32_t>(a.data.size()));
    if (!a.data.empty()) std::memcpy(out.data() + offsets[i] + 16, a.data.data(), a.data.size());
  }
  return out;
}

namespace {

void Add32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Add16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void AddF(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Add32(out, v);
}
void AddRgba(std::vector<uint8_t>& out, const Rgba& c) {
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

}  // namespace

Asset Texture(int32_t id, uint32_t type, uint32_t depth, uint32_t width, uint32_t height, int32_t paletteId,
              const std::vector<uint8_t>& kti) {
  Asset a{id, type, {}, kti.empty()};
  Add32(a.data, 0xFFFFFFFFu);  // texture index: not uploaded
  Add32(a.data, depth);
  Add32(a.data, width);
  Add32(a.data, height);
  Add32(a.data, static_cast<uint32_t>(paletteId));
  Add32(a.data, 0);  // texture manager, filled at upload
  Add32(a.data, 0);
  Add32(a.data, 0);
  a.data.insert(a.data.end(), kti.begin(), kti.end());
  return a;
}

Asset Palette(int32_t id, uint32_t type, uint16_t vx, uint16_t vy, const std::vector<Rgba>& colors) {
  Asset a{id, type, {}};
  Add16(a.data, vx);
  Add16(a.data, vy);
  Add32(a.data, static_cast<uint32_t>(colors.size()));
  Add32(a.data, 0);
  Add32(a.data, 0);
  for (const Rgba& c : colors) AddRgba(a.data, c);
  return a;
}

Asset StringList(int32_t id, const std::vector<int32_t>& stringIds) {
  Asset a{id, cStringList, {}};
  Add32(a.data, static_cast<uint32_t>(stringIds.size()));
  for (int32_t s : stringIds) Add32(a.data, static_cast<uint32_t>(s));
  return a;
}

Asset FormattedText(int32_t id, const std::vector<FormattedRun>& runs) {
  Asset a{id, cFormattedText, {}};
  Add32(a.data, static_cast<uint32_t>(runs.size()));
  for (const FormattedRun& r : runs) {
    Add32(a.data, static_cast<uint32_t>(r.fontId));
    Add32(a.data, static_cast<uint32_t>(r.colorId));
    Add32(a.data, static_cast<uint32_t>(r.textId));
  }
  return a;
}

Asset Font(int32_t id, const FontRecord& f) {
  Asset a{id, cFont, {}};
  a.data.insert(a.data.end(), {f.firstChar, f.spaceWidth, f.spaceAfter, f.monoWidth, f.dropWidth,
                               static_cast<uint8_t>(f.baseLineSpace)});
  a.data.resize(20, 0);
  a.data.insert(a.data.end(), f.data.begin(), f.data.end());
  return a;
}

Asset StringTable(int32_t id, const std::vector<std::string>& strings) {
  Asset a{id, cStringTable, {}};
  Add32(a.data, static_cast<uint32_t>(strings.size()));
  a.data.resize(16, 0);
  uint32_t offset = 0;
  for (const std::string& s : strings) {
    Add32(a.data, offset);
    offset += static_cast<uint32_t>(s.size() + 1);
  }
  for (const std::string& s : strings) {
    a.data.insert(a.data.end(), s.begin(), s.end());
    a.data.push_back(0);
  }
  return a;
}

Asset ColorTable(int32_t id, const std::vector<Rgba>& colors) {
  Asset a{id, cColorTable, {}};
  Add32(a.data, static_cast<uint32_t>(colors.size()));
  a.data.resize(16, 0);
  for (const Rgba& c : colors) AddRgba(a.data, c);
  return a;
}

Asset ViewDefTable(int32_t id, uint32_t tableId, const std::vector<ViewDef>& defs) {
  Asset a{id, cViewDefTable, {}};
  Add32(a.data, tableId);
  Add32(a.data, static_cast<uint32_t>(defs.size()));
  for (const ViewDef& d : defs) {
    size_t bytes = 12;
    for (const auto& r : d.records) bytes += r.size();
    Add32(a.data, static_cast<uint32_t>(d.id));
    Add32(a.data, static_cast<uint32_t>(d.records.size()));
    Add32(a.data, static_cast<uint32_t>(bytes));
    for (const auto& r : d.records) a.data.insert(a.data.end(), r.begin(), r.end());
  }
  return a;
}

Asset Path(int32_t id, const std::vector<Vertex>& vertices) {
  Asset a{id, cPath, {}};
  Add32(a.data, static_cast<uint32_t>(vertices.size()));
  for (const Vertex& v : vertices) {
    AddF(a.data, v.x);
    AddF(a.data, v.y);
    AddF(a.data, v.z);
  }
  return a;
}

Asset Raw(int32_t id, uint32_t type, std::vector<uint8_t> data) { return Asset{id, type, std::move(data)}; }

}  // namespace AdbWriter
