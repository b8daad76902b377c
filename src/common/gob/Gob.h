// Gob archives: a tree of nodes of typed elements, read in place.
//
// An archive image is used where it was loaded: nothing is relocated, and
// every stored offset is turned into an address when it is read. All fields
// are little-endian and may be unaligned, so they are read with memcpy.
//
// Lookups return one of three shared elements with static lifetime; the next
// lookup overwrites it, so copy what you keep.
//
// Images from outside (a file) must be opened with Gob::Open, which checks
// every offset, count, name and link before the archive is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/Math/La.h"
#include "common/gob/BlobStore.h"

namespace W {
class Log;
}

namespace Gobs {

class Gob;
class Node;

inline uint32_t LoadU32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

struct ElementType {
  uint8_t type;
  uint8_t format;
  uint8_t userType;
  uint8_t padd;
};
static_assert(sizeof(ElementType) == 4);

// A 32-bit reference: bit 0 says link, bits 1-31 hold a file offset (direct)
// or a link-table index (link).
struct Ref {
  static constexpr uint32_t kNullLink = 0x1FFFFFFFu;  // link index 0x0FFFFFFF

  uint32_t word;

  struct Header {
    ElementType elementType;
    uint32_t numberBytes;
  };

  bool IsLink() const { return (word & 1u) != 0; }
  uint32_t Offset() const { return word >> 1; }
  bool IsNull() const { return word == 0 || word == kNullLink; }
  static Ref Direct(uint32_t offset) { return Ref{offset << 1}; }
  static Ref ToLink(uint32_t index) { return Ref{(index << 1) | 1u}; }
};
static_assert(sizeof(Ref) == 4 && sizeof(Ref::Header) == 8);
using Link = Ref;

struct GobLoc {
  uint32_t nodeOffset;  // 0 = unresolved
  uint32_t nodeIndex;
};
static_assert(sizeof(GobLoc) == 8);

// One resolved element: its type, the address of its value and its size.
struct Element : ElementType {
  enum Type : uint8_t {
    cUnknown = 0,
    cbool = 1,
    cint = 2,
    cfloat = 3,
    cVector3 = 4,
    cVector2 = 5,
    cId = 6,
    cString = 7,
    cTerm = 8,
    cObject = 9,
    cArray = 10,
    cNode = 11,
  };
  enum Format : uint8_t {
    cData = 0,
    cLink = 1,
    cRef = 2,
    cRecord = 3,
    cBlob = 4,
    cFileName = 5,
  };

  // Size of an inline (cData) value by type, cUnknown to cId.
  static const uint32_t primSizes[7];
  // Bytes a value of the type occupies at `data` (0 for texts, terms,
  // objects, arrays and unknown types, whose size is not fixed).
  static uint32_t ValueBytes(unsigned int type);

  void* data;
  uint32_t size;
  Gob* gob;
  uint16_t ownsData;

  void Init(void* data, ElementType et, unsigned int size);
  void Resolve();
  bool ResolveRef();
  bool ResolveLink();
  Node ResolveNode();

  bool IsValid() const { return data != nullptr; }

  // Typed reads; an invalid element reads as zeros (null for addresses).
  bool Bool() const { return data && LoadU32(data) != 0; }
  int Int() const { return data ? static_cast<int>(LoadU32(data)) : 0; }
  float Float() const;
  KyrMath::Vector3 Vector3() const;
  KyrMath::Vector2 Vector2() const;
  const char* String() const { return static_cast<const char*>(data); }
  Bf::BlobRef BlobRef() const;
  Node AsNode() const;

  operator bool() const { return Bool(); }
  operator int() const { return Int(); }
  operator float() const { return Float(); }
  operator KyrMath::Vector3() const { return Vector3(); }
  operator KyrMath::Vector2() const { return Vector2(); }
  operator const char*() const { return String(); }
  operator Bf::BlobRef() const { return BlobRef(); }
  operator void*() const { return data; }
  operator Node() const;
};

extern Element gNullElement;

class Node {
 public:
  struct Header {
    Ref::Header ref;  // type cNode, numberBytes of the node
    uint32_t id;
    uint32_t nodeType;
    uint32_t numberElements;
    uint32_t elementSize;
    uint32_t offsetTypeDirectory;
    uint32_t offsetLookupDirectory;  // 0 = none
    uint32_t offsetNamesDirectory;   // 0 = none
    uint32_t offsetElements;
    uint32_t offsetFirstBlob;
    uint32_t numberBytesBlobs;
    uint32_t appData;
  };
  static_assert(sizeof(Header) == 52);
  enum Type : uint32_t { cNode = 0, cObjectNode = 1, cArrayNode = 2 };

  Node() : _header(nullptr), _gob(nullptr) {}
  Node(void* header, Gob* gob) : _header(static_cast<uint8_t*>(header)), _gob(gob) {}
  explicit operator bool() const { return _header != nullptr; }

  Element& operator[](unsigned int i) const;
  Element& operator[](int i) const { return (*this)[static_cast<unsigned int>(i)]; }
  Element& operator[](const char* name) const;
  Element& operator()(unsigned int id) const;

  int Index(unsigned int id) const;
  int Index(int id) const { return Index(static_cast<unsigned int>(id)); }
  unsigned int Index(const char* name) const;
  const char* Name(unsigned int i) const;
  uint8_t* Elements() const { return At(offsetof(Header, offsetElements)); }
  ElementType* TypeDirectory() const {
    return reinterpret_cast<ElementType*>(At(offsetof(Header, offsetTypeDirectory)));
  }

  uint32_t Id() const { return Field(offsetof(Header, id)); }
  uint32_t NodeType() const { return Field(offsetof(Header, nodeType)); }
  uint32_t NumberElements() const { return Field(offsetof(Header, numberElements)); }
  uint32_t ElementSize() const { return Field(offsetof(Header, elementSize)); }
  uint32_t OffsetFirstBlob() const { return Field(offsetof(Header, offsetFirstBlob)); }
  uint32_t NumberBytesBlobs() const { return Field(offsetof(Header, numberBytesBlobs)); }
  uint32_t AppData() const { return Field(offsetof(Header, appData)); }
  bool HasLookupDirectory() const { return Field(offsetof(Header, offsetLookupDirectory)) != 0; }
  bool HasNamesDirectory() const { return Field(offsetof(Header, offsetNamesDirectory)) != 0; }
  // The element's entry in the lookup directory, or 0xFFFF without one.
  uint16_t LookupID(unsigned int i) const;

  uint8_t* HeaderAddress() const { return _header; }
  Gob* GetGob() const { return _gob; }

  // The node's range of blobs in a blob store.
  class Blobs {
   public:
    explicit Blobs(const Node& node);
    ~Blobs();
    Blobs(const Blobs&) = delete;
    Blobs& operator=(const Blobs&) = delete;
    // Reads the range into a buffer of its own (general heap).
    bool Load(Bf::BlobStore& store);
    // Reads the range into the caller's buffer of n bytes.
    bool Load(Bf::BlobStore& store, void* buffer, unsigned int n);
    // Address of a blob of the range in the buffer; null when the blob does
    // not lie inside the range or nothing is loaded.
    void* Ptr(const Bf::BlobRef& ref) const;

    Bf::BlobRef blobRef;
    uint8_t* buffer;
    bool ownsBuffer;
    uint32_t bufferSize;
  };

  uint8_t* _header;
  Gob* _gob;

 private:
  uint32_t Field(size_t at) const { return _header ? LoadU32(_header + at) : 0; }
  uint8_t* At(size_t field) const { return _header ? _header + Field(field) : nullptr; }
};

// An element seen by traversal: with its node, position and lookup ID.
struct ElementFull : Element {
  ElementFull(const Element& e, const Node& node, unsigned int i);
  Node parent;
  unsigned int index;
  uint16_t lookupID;
};

class Gob {
 public:
  struct Header {
    char identifier[4];
    char comment[64];
    char date[32];
    uint32_t size;
    uint32_t numberErrors;
    uint32_t numberWarnings;
    uint32_t numberFileMissingWarnings;
    uint32_t numberNodes;
    uint32_t numberObjects;
    uint32_t numberLinks;
    uint32_t numberUnresolvedLinks;
    uint32_t numberBlobRefs;
    uint32_t numberFileNames;
    uint32_t rootNodeOffset;
    uint32_t linkTableOffset;
    uint32_t appData;

    void Print(W::Log& log) const;
  };
  static_assert(sizeof(Header) == 152);

  // Wraps an image that is trusted as it stands (built in memory, or already
  // checked). A null image makes an empty archive.
  explicit Gob(void* image = nullptr) { Set(image); }

  // Checks an image of imageSize bytes (see Validate) and wraps it when it is
  // sound. A damaged image is refused with a diagnostic through zprintf (and
  // in *diagnostic when given); the archive is then empty.
  bool Open(void* image, size_t imageSize, const char* fileName, char* diagnostic = nullptr,
            size_t diagnosticSize = 0);

  // Checks that every offset, count, name and link of the image lies inside
  // it, that nodes nest at most as deep as traversal can follow, that no node
  // contains itself and that links do not chain in a circle. On failure
  // writes "<fileName>: <what is wrong>" into diagnostic (when given).
  static bool Validate(const void* image, size_t imageSize, const char* fileName, char* diagnostic,
                       size_t diagnosticSize);

  explicit operator bool() const { return _header != nullptr; }
  Node Root();
  // The data address of a reference (null for a null reference or an
  // unresolved link); fills out when given.
  void* Ptr(Ref r, Element* out);
  void* LinkPtr(Link l, Element* out);
  // The 32-bit word before data: numberBytes of an unpadded datum.
  static uint32_t NumberBytes(const void* data) { return LoadU32(static_cast<const uint8_t*>(data) - 4); }

  uint8_t* Image() const { return _header; }
  Header GetHeader() const;
  uint32_t NumberLinks() const { return _header ? LoadU32(_header + offsetof(Header, numberLinks)) : 0; }

  uint8_t* _header;
  uint8_t* _linkTable;

 private:
  void Set(void* image);
};

class GobTraverser {
 public:
  static constexpr int kNameStackSize = 16;
  // Bytes the one-argument PathName writes at most.
  static constexpr unsigned int kPathNameSize = 512;

  class CallBack {
   public:
    explicit CallBack(Gob* g = nullptr, Bf::BlobStore* store = nullptr) : gob(g), blobStore(store), traverser(nullptr) {}
    virtual ~CallBack() = default;
    virtual void EnterNode(Node& node, const char* name, int index);
    virtual void LeaveNode(Node& node);
    virtual void Element(ElementFull& element);

    // The names on the traverser's stack from the second to the top, joined
    // by "."; cut to fit outSize bytes.
    void PathName(char* out, unsigned int outSize) const;
    void PathName(char* out) const { PathName(out, kPathNameSize); }

    Gob* gob;
    Bf::BlobStore* blobStore;
    GobTraverser* traverser;
  };

  GobTraverser(Gob* gob, CallBack* callBack);
  virtual ~GobTraverser() = default;

  void Traverse(const char* name);
  void Traverse(Node& node, const char* name, int index);

  int StackDepth() const { return _stackDepth; }
  const char* StackName(int i) const { return i >= 0 && i < _stackDepth ? _nameStack[i] : nullptr; }

 protected:
  Gob* _gob;
  CallBack* _callBack;
  const char* _nameStack[kNameStackSize];
  int _stackDepth;

 private:
  bool Push(const char* name);
  void Pop() { --_stackDepth; }
};

}  // namespace Gobs
