#include "common/gob/Gob.h"

#include <cstdio>
#include <cstdlib>

#include "common/KyrCore/ZLog.h"
#include "common/w/Log.h"
#include "common/w/StrTable.h"

namespace Gobs {

// Inline value sizes by type: unknown 0, bool 4, int 4, float 4, Vector3 12,
// Vector2 8, id 4 (the representations the typed reads use).
const uint32_t Element::primSizes[7] = {0, 4, 4, 4, 12, 8, 4};

Element gNullElement{};

namespace {
// The shared lookup elements.
Element& SharedElement() {
  static Element e{};
  return e;
}
Element& InvalidElement() {
  static Element e{};
  return e;
}
Element& ByIdElement() {
  static Element e{};
  return e;
}
}  // namespace

uint32_t Element::ValueBytes(unsigned int type) {
  return type < 7 ? primSizes[type] : 0;
}

// ---------------------------------------------------------------------------
// Element

void Element::Init(void* d, ElementType et, unsigned int s) {
  type = et.type;
  format = et.format;
  userType = et.userType;
  data = d;
  size = s;
  ownsData = 0;
  if (format == cData && type < 7) size = primSizes[type];
}

void Element::Resolve() {
  if (!data || format > cFileName) return;
  const uint32_t s = LoadU32(data);
  switch (format) {
    case cData:
      break;
    case cLink:
      if (gob) gob->LinkPtr(Link{s}, this); else data = nullptr;
      break;
    case cRef:
      if (!gob) { data = nullptr; break; }
      gob->Ptr(Ref{s}, this);
      if (data && type == cString && size > 0) size -= 1;  // the terminator is not counted
      break;
    case cRecord:
      data = gob && gob->Image() ? gob->Image() + (s >> 1) : nullptr;
      break;
    case cBlob:
      size = LoadU32(static_cast<uint8_t*>(data) + 4);
      break;
    case cFileName:
      if (!gob) { data = nullptr; break; }
      gob->Ptr(Ref{s}, this);
      if (data && size > 0) size -= 1;  // the name's length, without its terminator
      break;
    default:
      break;
  }
}

bool Element::ResolveRef() {
  if (!data) return false;
  if (!gob) { data = nullptr; return false; }
  gob->Ptr(Ref{LoadU32(data)}, this);
  if (data && type == cString && size > 0) size -= 1;
  return data != nullptr;
}

bool Element::ResolveLink() {
  if (!data) return false;
  if (!gob) { data = nullptr; return false; }
  gob->LinkPtr(Link{LoadU32(data)}, this);
  return data != nullptr;
}

Node Element::ResolveNode() {
  if (!data || !gob || !gob->Image()) { data = nullptr; return Node(); }
  data = gob->Image() + (LoadU32(data) >> 1);
  return Node(data, gob);
}

float Element::Float() const {
  float f = 0.0f;
  if (data) std::memcpy(&f, data, 4);
  return f;
}

KyrMath::Vector3 Element::Vector3() const {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (data) std::memcpy(v, data, sizeof v);
  return KyrMath::Vector3(v[0], v[1], v[2]);
}

KyrMath::Vector2 Element::Vector2() const {
  float v[2] = {0.0f, 0.0f};
  if (data) std::memcpy(v, data, sizeof v);
  return KyrMath::Vector2(v[0], v[1]);
}

Bf::BlobRef Element::BlobRef() const {
  Bf::BlobRef r{0, 0, 0};
  if (data) std::memcpy(&r, data, sizeof r);
  return r;
}

Node Element::AsNode() const { return Node(data, gob); }
Element::operator Node() const { return AsNode(); }

ElementFull::ElementFull(const Element& e, const Node& node, unsigned int i)
    : Element(e), parent(node), index(i), lookupID(node.LookupID(i)) {
  gob = nullptr;
}

// ---------------------------------------------------------------------------
// Node

Element& Node::operator[](unsigned int i) const {
  Element& e = SharedElement();
  e.gob = _gob;
  if (!_header || i >= NumberElements()) {
    e.data = nullptr;
    return e;
  }
  e.Init(Elements() + static_cast<size_t>(i) * ElementSize(), TypeDirectory()[i], 0);
  e.Resolve();
  return e;
}

Element& Node::operator[](const char* name) const {
  Element& invalid = InvalidElement();
  invalid.gob = _gob;
  const unsigned int i = Index(name);
  if (i == 0xFFFFFFFFu) return invalid;
  return (*this)[i];
}

Element& Node::operator()(unsigned int id) const {
  Element& e = ByIdElement();
  e.gob = _gob;
  const int i = Index(id);
  if (i < 0) {
    e.data = nullptr;
    return e;
  }
  e.Init(Elements() + static_cast<size_t>(i) * ElementSize(), TypeDirectory()[i], 0);
  e.Resolve();
  return e;
}

uint16_t Node::LookupID(unsigned int i) const {
  if (!HasLookupDirectory() || i >= NumberElements()) return 0xFFFF;
  uint16_t v;
  std::memcpy(&v, At(offsetof(Header, offsetLookupDirectory)) + 2 * static_cast<size_t>(i), 2);
  return v;
}

int Node::Index(unsigned int id) const {
  const uint32_t n = NumberElements();
  if (!HasLookupDirectory()) return id < n ? static_cast<int>(id) : -1;
  const uint8_t* dir = At(offsetof(Header, offsetLookupDirectory));
  for (uint32_t i = 0; i < n; ++i) {
    int16_t v;
    std::memcpy(&v, dir + 2 * static_cast<size_t>(i), 2);
    if (static_cast<unsigned int>(static_cast<int>(v)) == id) return static_cast<int>(i);
  }
  return -1;
}

unsigned int Node::Index(const char* name) const {
  if (!HasNamesDirectory()) return 0xFFFFFFFFu;
  W::StrTable<unsigned int> table(At(offsetof(Header, offsetNamesDirectory)));
  unsigned int index = 0xFFFFFFFFu;
  if (!table.Lookup(name, &index, 0)) return 0xFFFFFFFFu;
  return index;
}

const char* Node::Name(unsigned int i) const {
  if (!HasNamesDirectory()) return nullptr;
  W::StrTable<unsigned int> table(At(offsetof(Header, offsetNamesDirectory)));
  if (i >= table.Number()) return nullptr;
  return table.EntryText(i);
}

Node::Blobs::Blobs(const Node& node) : blobRef{node.OffsetFirstBlob(), node.NumberBytesBlobs(), 0},
                                        buffer(nullptr), ownsBuffer(false), bufferSize(0) {}

Node::Blobs::~Blobs() {
  if (ownsBuffer) std::free(buffer);
}

bool Node::Blobs::Load(Bf::BlobStore& store) {
  if (ownsBuffer) std::free(buffer);
  buffer = nullptr;
  ownsBuffer = false;
  bufferSize = 0;
  if (blobRef.size == 0) return false;
  auto* b = static_cast<uint8_t*>(std::malloc(blobRef.size));
  if (!b) return false;
  buffer = b;
  ownsBuffer = true;
  bufferSize = blobRef.size;
  return store.Read(blobRef, buffer, blobRef.size) != nullptr;
}

bool Node::Blobs::Load(Bf::BlobStore& store, void* b, unsigned int n) {
  if (ownsBuffer) std::free(buffer);
  buffer = static_cast<uint8_t*>(b);
  ownsBuffer = false;
  bufferSize = n;
  if (!buffer || blobRef.size == 0 || n < blobRef.size) return false;
  return store.Read(blobRef, buffer, n) != nullptr;
}

void* Node::Blobs::Ptr(const Bf::BlobRef& ref) const {
  if (!buffer || ref.offset < blobRef.offset) return nullptr;
  const uint64_t start = uint64_t{ref.offset} - blobRef.offset;
  if (start + ref.size > blobRef.size || start >= bufferSize) return nullptr;
  return buffer + start;
}

// ---------------------------------------------------------------------------
// Gob

void Gob::Set(void* image) {
  _header = static_cast<uint8_t*>(image);
  _linkTable = nullptr;
  if (_header && NumberLinks() != 0) _linkTable = _header + LoadU32(_header + offsetof(Header, linkTableOffset));
}

bool Gob::Open(void* image, size_t imageSize, const char* fileName, char* diagnostic, size_t diagnosticSize) {
  char local[256];
  if (!diagnostic || diagnosticSize == 0) {
    diagnostic = local;
    diagnosticSize = sizeof local;
  }
  if (!Validate(image, imageSize, fileName, diagnostic, diagnosticSize)) {
    KyrCore::zprintf("<< err: %s\n", diagnostic);
    Set(nullptr);
    return false;
  }
  Set(image);
  return true;
}

Gob::Header Gob::GetHeader() const {
  Header h{};
  if (_header) std::memcpy(&h, _header, sizeof h);
  return h;
}

Node Gob::Root() {
  if (!_header) return Node();
  return Node(_header + LoadU32(_header + offsetof(Header, rootNodeOffset)), this);
}

void* Gob::Ptr(Ref r, Element* out) {
  if (r.IsNull() || !_header) {
    if (out) out->data = nullptr;
    return nullptr;
  }
  if (r.IsLink()) return LinkPtr(r, out);
  uint8_t* p = _header + r.Offset();
  uint8_t* d = p + sizeof(Ref::Header) + p[3];
  if (out) {
    std::memcpy(static_cast<ElementType*>(out), p, sizeof(ElementType));
    out->size = LoadU32(p + 4);
    out->data = d;
  }
  return d;
}

void* Gob::LinkPtr(Link l, Element* out) {
  const uint32_t index = l.Offset();
  if (l.IsNull() || !_linkTable || index >= NumberLinks()) {
    if (out) out->data = nullptr;
    return nullptr;
  }
  GobLoc loc;
  std::memcpy(&loc, _linkTable + static_cast<size_t>(index) * sizeof(GobLoc), sizeof loc);
  if (loc.nodeOffset == 0) {
    if (out) out->data = nullptr;
    return nullptr;
  }
  Node node(_header + loc.nodeOffset, this);
  Element& e = node[loc.nodeIndex];
  if (out && out != &e) *out = e;
  return e.data;
}

void Gob::Header::Print(W::Log& log) const {
  auto mark = [](uint32_t n) { return n ? "*" : ""; };
  log("gob created: %.32s", date);
  log("%ld bytes", static_cast<long>(size));
  log("%.64s", comment);
  log.NewLine(1);
  log("numberErrors:               %ld,   %s", static_cast<long>(numberErrors), mark(numberErrors));
  log("numberWarnings:             %ld,   %s", static_cast<long>(numberWarnings), mark(numberWarnings));
  log("numberFileMissingWarnings:  %ld,   %s", static_cast<long>(numberFileMissingWarnings),
      mark(numberFileMissingWarnings));
  log("numberNodes:                %ld", static_cast<long>(numberNodes));
  log("numberObjects:              %ld", static_cast<long>(numberObjects));
  log("numberLinks:                %ld", static_cast<long>(numberLinks));
  log("numberUnresolvedLinks:      %ld,   %s", static_cast<long>(numberUnresolvedLinks), mark(numberUnresolvedLinks));
  log("numberBlobRefs:             %ld", static_cast<long>(numberBlobRefs));
  log("numberFileNames:            %ld", static_cast<long>(numberFileNames));
  log.NewLine(1);
  log("rootNodeOffset:             %ld", static_cast<long>(rootNodeOffset));
  log("linkTableOffset:            %ld", static_cast<long>(linkTableOffset));
}

// ---------------------------------------------------------------------------
// Traversal

void GobTraverser::CallBack::EnterNode(Node&, const char*, int) {}
void GobTraverser::CallBack::LeaveNode(Node&) {}
void GobTraverser::CallBack::Element(ElementFull&) {}

void GobTraverser::CallBack::PathName(char* out, unsigned int outSize) const {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  if (!traverser) return;
  size_t len = 0;
  auto append = [&](const char* s) {
    while (*s && len + 1 < outSize) out[len++] = *s++;
    out[len] = '\0';
  };
  for (int i = 1; i < traverser->StackDepth(); ++i) {
    if (i > 1) append(".");
    if (const char* name = traverser->StackName(i)) append(name);
  }
}

GobTraverser::GobTraverser(Gob* gob, CallBack* callBack) : _gob(gob), _callBack(callBack), _nameStack{}, _stackDepth(0) {
  if (_callBack) _callBack->traverser = this;
}

bool GobTraverser::Push(const char* name) {
  if (_stackDepth >= kNameStackSize) {
    KyrCore::zprintf("..warning: gob nodes nested too deep to traverse (%d names)\n", _stackDepth);
    return false;
  }
  _nameStack[_stackDepth++] = name;
  return true;
}

void GobTraverser::Traverse(const char* name) {
  Node root = _gob ? _gob->Root() : Node();
  Traverse(root, name, -1);
}

void GobTraverser::Traverse(Node& node, const char* name, int index) {
  if (!Push(name)) return;
  if (_callBack) _callBack->EnterNode(node, name, index);
  const uint32_t n = node ? node.NumberElements() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    Gobs::Element copy = node[i];
    ElementFull full(copy, node, i);
    if (full.type == Gobs::Element::cNode) {
      Node child(copy.data, _gob);
      Traverse(child, node.Name(i), static_cast<int>(i));
    } else if (Push(node.Name(i))) {
      if (_callBack) _callBack->Element(full);
      Pop();
    }
  }
  if (_callBack) _callBack->LeaveNode(node);
  Pop();
}

}  // namespace Gobs
