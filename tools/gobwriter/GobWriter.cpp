#include "gobwriter/GobWriter.h"

#include <cstring>
#include <stdexcept>

namespace GobWriter {

using E = Gobs::Element;

namespace {
template <class T>
std::vector<uint8_t> Bytes(const T& v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
std::vector<uint8_t> Text(const char* s) {
  if (!s) s = "";
  return std::vector<uint8_t>(s, s + std::strlen(s) + 1);
}
}  // namespace

// ---------------------------------------------------------------------------
// Node

Node::Item& Node::Add(const char* name, uint8_t type, uint8_t format, Item::Kind kind, const void* bytes, size_t n,
                      uint8_t userType) {
  Item item;
  item.named = name != nullptr;
  item.name = name ? name : "";
  item.et = Gobs::ElementType{type, format, userType, 0};
  item.kind = kind;
  if (bytes && n) item.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
  _items.push_back(std::move(item));
  return _items.back();
}

Node& Node::Bool(const char* name, bool v) {
  const uint32_t w = v ? 1u : 0u;
  Add(name, E::cbool, E::cData, Item::cInline, &w, 4);
  return *this;
}
Node& Node::Int(const char* name, int32_t v) {
  Add(name, E::cint, E::cData, Item::cInline, &v, 4);
  return *this;
}
Node& Node::Float(const char* name, float v) {
  Add(name, E::cfloat, E::cData, Item::cInline, &v, 4);
  return *this;
}
Node& Node::Vector3(const char* name, float x, float y, float z) {
  const float v[3] = {x, y, z};
  Add(name, E::cVector3, E::cData, Item::cInline, v, sizeof v);
  return *this;
}
Node& Node::Vector2(const char* name, float x, float y) {
  const float v[2] = {x, y};
  Add(name, E::cVector2, E::cData, Item::cInline, v, sizeof v);
  return *this;
}
Node& Node::Id(const char* name, int32_t v) {
  Add(name, E::cId, E::cData, Item::cInline, &v, 4);
  return *this;
}
Node& Node::InlineString(const char* name, const char* text) {
  auto t = Text(text);
  Add(name, E::cString, E::cData, Item::cInline, t.data(), t.size());
  return *this;
}
Node& Node::String(const char* name, const char* text) {
  auto t = Text(text);
  Add(name, E::cString, E::cRef, Item::cDatum, t.data(), t.size());
  return *this;
}
Node& Node::Ref(const char* name, uint8_t type, const void* bytes, size_t n, uint8_t userType, unsigned int align,
                int padd) {
  Item& item = Add(name, type, E::cRef, Item::cDatum, bytes, n, userType);
  item.align = align ? align : 1;
  item.padd = padd;
  return *this;
}
Node& Node::Object(const char* name, uint8_t userType, const void* bytes, size_t n, unsigned int align) {
  return Ref(name, E::cObject, bytes, n, userType, align);
}
Node& Node::Array(const char* name, uint8_t userType, const void* bytes, size_t n, unsigned int align) {
  return Ref(name, E::cArray, bytes, n, userType, align);
}
Node& Node::Term(const char* name, const void* bytes, size_t n) { return Ref(name, E::cTerm, bytes, n); }
Node& Node::Record(const char* name, uint8_t type, const void* bytes, size_t n, uint8_t userType) {
  Add(name, type, E::cRecord, Item::cRecordBytes, bytes, n, userType);
  return *this;
}
Node& Node::FileName(const char* name, const char* path, uint8_t type) {
  auto t = Text(path);
  Add(name, type, E::cFileName, Item::cDatum, t.data(), t.size());
  return *this;
}
Node& Node::Blob(const char* name, uint8_t type, const Bf::BlobRef& ref, uint8_t userType) {
  Add(name, type, E::cBlob, Item::cInline, &ref, sizeof ref, userType);
  return *this;
}
Node& Node::Link(const char* name, Node& target, uint32_t index) {
  Item& item = Add(name, E::cUnknown, E::cLink, Item::cLink, nullptr, 0);
  item.linkIndex = static_cast<int32_t>(_builder->AddLinkEntry(&target, index));
  return *this;
}
Node& Node::UnresolvedLink(const char* name, uint8_t type) {
  Item& item = Add(name, type, E::cLink, Item::cLink, nullptr, 0);
  item.linkIndex = static_cast<int32_t>(_builder->AddLinkEntry(nullptr, 0, type));
  return *this;
}
Node& Node::NullLink(const char* name, uint8_t type) {
  Item& item = Add(name, type, E::cLink, Item::cLink, nullptr, 0);
  item.linkIndex = -1;
  return *this;
}
Node& Node::Raw(const char* name, Gobs::ElementType et, const void* slot, size_t n) {
  Add(name, et.type, et.format, Item::cRawSlot, slot, n, et.userType);
  return *this;
}
Node& Node::Child(const char* name, uint32_t id, uint32_t nodeType) {
  Item& item = Add(name, E::cNode, E::cRecord, Item::cChild, nullptr, 0);
  item.child.reset(new Node(_builder, id, nodeType));
  return *item.child;
}
Node& Node::LookupId(int16_t id) {
  if (_items.empty()) throw std::logic_error("LookupId before any element");
  _items.back().hasLookupId = true;
  _items.back().lookupId = id;
  return *this;
}

uint32_t Node::SlotBytes(const Item& item) const {
  switch (item.kind) {
    case Item::cInline:
    case Item::cRawSlot: return static_cast<uint32_t>(item.bytes.size());
    default: return 4;
  }
}

// ---------------------------------------------------------------------------
// Builder

Builder::Builder() : _root(new Node(this, 0, Gobs::Node::cNode)) { std::memcpy(_identifier, "GOB ", 4); }

void Builder::SetIdentifier(const char* id4) {
  std::memset(_identifier, 0, 4);
  if (id4) std::memcpy(_identifier, id4, std::min<size_t>(4, std::strlen(id4)));
}

void Builder::SetCounts(uint32_t errors, uint32_t warnings, uint32_t fileMissingWarnings) {
  _errors = errors;
  _warnings = warnings;
  _fileMissing = fileMissingWarnings;
}

uint32_t Builder::AddLinkEntry(Node* target, uint32_t index, uint8_t type) {
  _links.push_back(LinkEntry{target, index, type});
  return static_cast<uint32_t>(_links.size() - 1);
}

uint32_t Builder::Alloc(size_t n, unsigned int align) {
  size_t at = _out.size();
  if (align > 1) at = (at + align - 1) / align * align;
  if (at + n > 0xFFFFFFFFu) throw std::length_error("gob image larger than 4 GiB");
  _out.resize(at + n, 0);
  return static_cast<uint32_t>(at);
}

void Builder::Put32(uint32_t at, uint32_t v) { std::memcpy(&_out[at], &v, 4); }

uint32_t Builder::OffsetOf(const Node& node) const {
  for (const auto& w : _written)
    if (w.first == &node) return w.second;
  return 0;
}

// The type a link's element shows in its type directory: the target's.
uint8_t Builder::LinkType(const LinkEntry& e, int depth) const {
  if (!e.target || e.index >= e.target->_items.size() || depth > 32) return e.type;
  const Node::Item& item = e.target->_items[e.index];
  if (item.kind == Node::Item::cLink && item.linkIndex >= 0) return LinkType(_links[item.linkIndex], depth + 1);
  return item.et.type;
}

uint32_t Builder::WriteNode(Node& node) {
  ++_numberNodes;
  const uint32_t n = static_cast<uint32_t>(node._items.size());
  bool lookup = false, anyName = false, allNames = true;
  uint32_t es = node._elementSize;
  for (const auto& item : node._items) {
    lookup |= item.hasLookupId;
    anyName |= item.named;
    allNames &= item.named;
    if (!node._elementSize) es = std::max(es, (node.SlotBytes(item) + 3) / 4 * 4);
  }
  if (!node._elementSize && es < 4) es = 4;
  const bool names = node._names && anyName;

  const uint32_t off = Alloc(sizeof(Gobs::Node::Header));
  _written.emplace_back(&node, off);
  const uint32_t types = Alloc(4 * size_t{n});
  const uint32_t lookups = lookup ? Alloc(2 * size_t{n}) : 0;
  const uint32_t slots = Alloc(size_t{n} * es);
  uint32_t table = 0;
  if (names) {
    size_t textBytes = 0;
    for (const auto& item : node._items) textBytes += item.named ? item.name.size() + 1 : 0;
    table = Alloc(12 + 8 * size_t{n} + textBytes);
    uint32_t text = 12 + 8 * n;
    Put32(table, static_cast<uint32_t>(12 + 8 * size_t{n} + textBytes));
    Put32(table + 4, n);
    _out[table + 8] = 1;  // unique names: the builder does not check; claimed as given
    _out[table + 9] = allNames ? 1 : 0;
    for (uint32_t i = 0; i < n; ++i) {
      const auto& item = node._items[i];
      if (!item.named) continue;
      Put32(table + 12 + 8 * i, text);
      std::memcpy(&_out[table + text], item.name.c_str(), item.name.size() + 1);
      text += static_cast<uint32_t>(item.name.size() + 1);
    }
  }

  // Element slots and referenced data; children after all of them.
  for (uint32_t i = 0; i < n; ++i) {
    auto& item = node._items[i];
    Gobs::ElementType et = item.et;
    const uint32_t slot = slots + i * es;
    if (lookup) {
      const int16_t id = item.hasLookupId ? item.lookupId : static_cast<int16_t>(i);
      std::memcpy(&_out[lookups + 2 * i], &id, 2);
    }
    if (et.type == E::cObject || et.type == E::cArray) ++_numberObjects;
    if (et.format == E::cBlob) ++_numberBlobRefs;
    if (et.format == E::cFileName) ++_numberFileNames;
    switch (item.kind) {
      case Node::Item::cInline:
      case Node::Item::cRawSlot:
        if (!item.bytes.empty()) std::memcpy(&_out[slot], item.bytes.data(), std::min<size_t>(item.bytes.size(), es));
        break;
      case Node::Item::cDatum: {
        const uint32_t h = Alloc(sizeof(Gobs::Ref::Header));
        unsigned int padd = 0;
        if (item.padd >= 0) {
          padd = static_cast<unsigned int>(item.padd);
        } else if (item.align > 1) {
          padd = (item.align - (h + 8) % item.align) % item.align;
        }
        if (padd > 255) throw std::invalid_argument("datum alignment needs more than 255 bytes of padding");
        Alloc(padd, 1);
        const uint32_t d = Alloc(item.bytes.size(), 1);
        if (!item.bytes.empty()) std::memcpy(&_out[d], item.bytes.data(), item.bytes.size());
        Gobs::ElementType ht{et.type, et.format, et.userType, static_cast<uint8_t>(padd)};
        std::memcpy(&_out[h], &ht, 4);
        Put32(h + 4, static_cast<uint32_t>(item.bytes.size()));
        Put32(slot, h << 1);
        break;
      }
      case Node::Item::cRecordBytes: {
        const uint32_t r = Alloc(item.bytes.size());
        if (!item.bytes.empty()) std::memcpy(&_out[r], item.bytes.data(), item.bytes.size());
        Put32(slot, r << 1);
        break;
      }
      case Node::Item::cLink:
        Put32(slot, item.linkIndex < 0 ? Gobs::Ref::kNullLink : (static_cast<uint32_t>(item.linkIndex) << 1) | 1u);
        if (item.linkIndex >= 0 && et.type == E::cUnknown) et.type = LinkType(_links[item.linkIndex]);
        break;
      case Node::Item::cChild:
        break;
    }
    std::memcpy(&_out[types + 4 * i], &et, 4);
  }
  const uint32_t end = static_cast<uint32_t>(_out.size());
  for (uint32_t i = 0; i < n; ++i) {
    auto& item = node._items[i];
    if (item.kind != Node::Item::cChild) continue;
    const uint32_t child = WriteNode(*item.child);
    Put32(slots + i * es, child << 1);
  }

  Gobs::Node::Header h{};
  h.ref.elementType = Gobs::ElementType{E::cNode, E::cRecord, 0, 0};
  h.ref.numberBytes = end - off;
  h.id = node._id;
  h.nodeType = node._nodeType;
  h.numberElements = n;
  h.elementSize = es;
  h.offsetTypeDirectory = types - off;
  h.offsetLookupDirectory = lookup ? lookups - off : 0;
  h.offsetNamesDirectory = names ? table - off : 0;
  h.offsetElements = slots - off;
  h.offsetFirstBlob = node._offsetFirstBlob;
  h.numberBytesBlobs = node._numberBytesBlobs;
  h.appData = node._appData;
  std::memcpy(&_out[off], &h, sizeof h);
  return off;
}

std::vector<uint8_t> Builder::Write() {
  _out.clear();
  _written.clear();
  _numberNodes = _numberObjects = _numberBlobRefs = _numberFileNames = 0;
  Alloc(sizeof(Gobs::Gob::Header));
  const uint32_t root = WriteNode(*_root);
  uint32_t linkTable = 0;
  uint32_t unresolved = 0;
  if (!_links.empty()) {
    linkTable = Alloc(_links.size() * sizeof(Gobs::GobLoc));
    for (size_t k = 0; k < _links.size(); ++k) {
      const LinkEntry& e = _links[k];
      const uint32_t target = e.target ? OffsetOf(*e.target) : 0;
      if (e.target && !target) throw std::logic_error("link to a node that is not in the archive");
      if (!target) ++unresolved;
      Put32(static_cast<uint32_t>(linkTable + k * 8), target);
      Put32(static_cast<uint32_t>(linkTable + k * 8 + 4), target ? e.index : 0);
    }
  }
  Gobs::Gob::Header h{};
  std::memcpy(h.identifier, _identifier, 4);
  std::strncpy(h.comment, _comment.c_str(), sizeof h.comment - 1);
  std::strncpy(h.date, _date.c_str(), sizeof h.date - 1);
  h.size = static_cast<uint32_t>(_out.size());
  h.numberErrors = _errors;
  h.numberWarnings = _warnings;
  h.numberFileMissingWarnings = _fileMissing;
  h.numberNodes = _numberNodes;
  h.numberObjects = _numberObjects;
  h.numberLinks = static_cast<uint32_t>(_links.size());
  h.numberUnresolvedLinks = unresolved;
  h.numberBlobRefs = _numberBlobRefs;
  h.numberFileNames = _numberFileNames;
  h.rootNodeOffset = root;
  h.linkTableOffset = linkTable;
  h.appData = _appData;
  std::memcpy(_out.data(), &h, sizeof h);
  return _out;
}

}  // namespace GobWriter
