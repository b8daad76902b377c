// Builds a gob archive in code: a tree of nodes of typed elements, written
// as an image the archive reader uses in place.
//
//   GobWriter::Builder b;
//   auto& root = b.Root();
//   root.Int("laps", 3).Float("gravity", 9.8f).String("name", "Lake");
//   auto& fog = root.Child("Fog");
//   fog.Int("fogRed", 128);
//   root.Link("firstLap", root, 0);
//   std::vector<uint8_t> image = b.Write();
//
// Layout: the 152-byte header, then each node (header, type directory,
// lookup directory, element slots, names directory, referenced data) with
// its children after it, then the link table. Everything is 4-byte aligned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/gob/Gob.h"

namespace GobWriter {

class Builder;

class Node {
 public:
  using Type = Gobs::Element::Type;

  // Inline values (cData).
  Node& Bool(const char* name, bool v);
  Node& Int(const char* name, int32_t v);
  Node& Float(const char* name, float v);
  Node& Vector3(const char* name, float x, float y, float z);
  Node& Vector2(const char* name, float x, float y);
  Node& Id(const char* name, int32_t v);
  Node& InlineString(const char* name, const char* text);
  // Values behind a reference header (cRef). align sets where the datum's
  // bytes start (through the header's padd); padd >= 0 sets padd directly.
  Node& String(const char* name, const char* text);
  Node& Ref(const char* name, uint8_t type, const void* bytes, size_t n, uint8_t userType = 0, unsigned int align = 4,
            int padd = -1);
  Node& Object(const char* name, uint8_t userType, const void* bytes, size_t n, unsigned int align = 4);
  Node& Array(const char* name, uint8_t userType, const void* bytes, size_t n, unsigned int align = 4);
  Node& Term(const char* name, const void* bytes, size_t n);
  // A record without reference header (cRecord).
  Node& Record(const char* name, uint8_t type, const void* bytes, size_t n, uint8_t userType = 0);
  // A file name (cFileName): reference header, then the name text.
  Node& FileName(const char* name, const char* path, uint8_t type = Gobs::Element::cString);
  // A blob in a blob store (cBlob).
  Node& Blob(const char* name, uint8_t type, const Bf::BlobRef& ref, uint8_t userType = 0);
  // A link to element index of target (a node of the same builder).
  Node& Link(const char* name, Node& target, uint32_t index);
  // A link through a link-table entry that the builder left unresolved.
  Node& UnresolvedLink(const char* name, uint8_t type = Gobs::Element::cUnknown);
  // A link whose word is the null link.
  Node& NullLink(const char* name, uint8_t type = Gobs::Element::cUnknown);
  // An element whose type-directory entry and slot bytes are given as they are.
  Node& Raw(const char* name, Gobs::ElementType et, const void* slot, size_t n);
  // A child node (cNode stored as cRecord); returns the child.
  Node& Child(const char* name, uint32_t id = 0, uint32_t nodeType = Gobs::Node::cNode);

  // The last element added gets this lookup ID (the node then has a lookup
  // directory; elements without one get their index).
  Node& LookupId(int16_t id);
  // Without names the node has no names directory.
  Node& SetNames(bool on) { _names = on; return *this; }
  Node& SetElementSize(uint32_t bytes) { _elementSize = bytes; return *this; }
  Node& SetAppData(uint32_t v) { _appData = v; return *this; }
  Node& SetBlobs(uint32_t offsetFirstBlob, uint32_t numberBytesBlobs) {
    _offsetFirstBlob = offsetFirstBlob;
    _numberBytesBlobs = numberBytesBlobs;
    return *this;
  }
  size_t Count() const { return _items.size(); }

 private:
  friend class Builder;
  struct Item {
    std::string name;
    bool named = false;
    Gobs::ElementType et{};
    std::vector<uint8_t> bytes;  // inline value, datum or slot
    enum Kind { cInline, cDatum, cRecordBytes, cChild, cLink, cRawSlot } kind = cInline;
    std::unique_ptr<Node> child;
    int32_t linkIndex = -1;  // -1: the null link
    unsigned int align = 4;
    int padd = -1;
    bool hasLookupId = false;
    int16_t lookupId = 0;
  };
  Node(Builder* builder, uint32_t id, uint32_t nodeType) : _builder(builder), _id(id), _nodeType(nodeType) {}
  Item& Add(const char* name, uint8_t type, uint8_t format, Item::Kind kind, const void* bytes, size_t n,
            uint8_t userType = 0);
  uint32_t SlotBytes(const Item& item) const;

  Builder* _builder;
  uint32_t _id;
  uint32_t _nodeType;
  std::vector<Item> _items;
  bool _names = true;
  uint32_t _elementSize = 0;  // 0: the largest slot any element needs
  uint32_t _appData = 0;
  uint32_t _offsetFirstBlob = 0;
  uint32_t _numberBytesBlobs = 0;
};

class Builder {
 public:
  Builder();
  Node& Root() { return *_root; }

  void SetIdentifier(const char* id4);
  void SetComment(const char* text) { _comment = text; }
  void SetDate(const char* text) { _date = text; }
  void SetAppData(uint32_t v) { _appData = v; }
  void SetCounts(uint32_t errors, uint32_t warnings, uint32_t fileMissingWarnings);

  // Adds a link-table entry (target null: unresolved) and returns its index.
  uint32_t AddLinkEntry(Node* target, uint32_t index, uint8_t type = Gobs::Element::cUnknown);

  std::vector<uint8_t> Write();

  // Offset at which a node was written (valid after Write).
  uint32_t OffsetOf(const Node& node) const;

 private:
  friend class Node;
  struct LinkEntry {
    Node* target;
    uint32_t index;
    uint8_t type;
  };
  uint32_t WriteNode(Node& node);
  uint8_t LinkType(const LinkEntry& e, int depth = 0) const;
  uint32_t Alloc(size_t n, unsigned int align = 4);
  void Put32(uint32_t at, uint32_t v);

  std::unique_ptr<Node> _root;
  std::vector<LinkEntry> _links;
  char _identifier[4];
  std::string _comment;
  std::string _date;
  uint32_t _appData = 0;
  uint32_t _errors = 0, _warnings = 0, _fileMissing = 0;

  std::vector<uint8_t> _out;
  std::vector<std::pair<const Node*, uint32_t>> _written;
  uint32_t _numberNodes = 0, _numberObjects = 0, _numberBlobRefs = 0, _numberFileNames = 0;
};

}  // namespace GobWriter
