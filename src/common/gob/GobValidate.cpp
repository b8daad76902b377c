// The check an archive image passes before it is used (Gob::Open).
//
// It follows the image the way the reader does (lookups, link resolution,
// traversal) and refuses it when any of those would leave the image, loop,
// or overrun the traversal's name stack.
#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "common/gob/Gob.h"
#include "common/w/StrTable.h"

namespace Gobs {
namespace {

constexpr uint32_t kNodeHeaderSize = sizeof(Node::Header);
// Links that lead to links: the reader follows them by nested lookups.
constexpr int kMaxLinkChain = 32;
// Elements a whole traversal may report (shared nodes are reported again
// wherever they appear); more than this is refused as damaged.
constexpr uint64_t kMinTraversalLimit = uint64_t{1} << 20;

const char* FormatName(unsigned int f) {
  static const char* const kNames[] = {"data", "link", "ref", "record", "blob", "file name"};
  return f < 6 ? kNames[f] : "unknown format";
}

struct Resolved {
  uint8_t type = 0;
  uint8_t format = 0;
  bool null = true;
  uint64_t data = 0;   // image offset of the value
  uint32_t size = 0;
  uint64_t limit = 0;  // end of the bytes the value may occupy
};

class Validator {
 public:
  Validator(const uint8_t* image, uint64_t size) : _img(image), _size(size) {}

  bool Run();
  const char* Error() const { return _error; }

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool InRange(uint64_t off, uint64_t len) const { return off <= _size && len <= _size - off; }
  uint32_t U32(uint64_t off) const { return LoadU32(_img + off); }

  bool CheckNode(uint64_t off);
  bool ResolveElement(uint64_t node, uint32_t i, Resolved* out, int chain);
  bool ResolveRefWord(uint32_t word, Resolved* out, int chain, const char* what);
  bool ResolveLink(uint32_t word, Resolved* out, int chain);
  bool CheckValue(const Resolved& r, uint64_t node, uint32_t i);
  bool Walk(uint64_t node, int depth, int* need, uint64_t* count);

  const uint8_t* _img;
  uint64_t _size;
  uint32_t _numberLinks = 0;
  uint64_t _linkTable = 0;
  char _error[200] = {};

  std::unordered_map<uint64_t, bool> _checked;  // node structure checked
  struct WalkState {
    bool done;
    int need;
    uint64_t count;
  };
  std::unordered_map<uint64_t, WalkState> _walked;
  std::vector<uint8_t> _linkState;  // 0 new, 1 being resolved, 2 resolved
  std::vector<Resolved> _linkResult;
};

bool Validator::Fail(const char* format, ...) {
  if (_error[0]) return false;  // keep the first fault
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(_error, sizeof _error, format, ap);
  va_end(ap);
  return false;
}

bool Validator::CheckNode(uint64_t off) {
  if (_checked.count(off)) return true;
  if (!InRange(off, kNodeHeaderSize))
    return Fail("node header at offset %llu lies outside the archive", (unsigned long long)off);
  const uint32_t n = U32(off + offsetof(Node::Header, numberElements));
  const uint32_t es = U32(off + offsetof(Node::Header, elementSize));
  const uint64_t types = off + U32(off + offsetof(Node::Header, offsetTypeDirectory));
  const uint32_t lookupRel = U32(off + offsetof(Node::Header, offsetLookupDirectory));
  const uint32_t namesRel = U32(off + offsetof(Node::Header, offsetNamesDirectory));
  const uint64_t slots = off + U32(off + offsetof(Node::Header, offsetElements));
  const unsigned long long at = off;
  if (!InRange(types, uint64_t{n} * 4))
    return Fail("node at offset %llu: type directory of %u elements lies outside the archive", at, n);
  if (lookupRel && !InRange(off + lookupRel, uint64_t{n} * 2))
    return Fail("node at offset %llu: lookup directory of %u elements lies outside the archive", at, n);
  if (n && !InRange(slots, uint64_t{n} * es))
    return Fail("node at offset %llu: %u element slots of %u bytes lie outside the archive", at, n, es);
  if (namesRel) {
    const uint64_t t = off + namesRel;
    if (!InRange(t, sizeof(W::StrTable<unsigned int>::Header)))
      return Fail("node at offset %llu: names directory lies outside the archive", at);
    const uint32_t nb = U32(t);
    const uint32_t number = U32(t + 4);
    if (!InRange(t, nb)) return Fail("node at offset %llu: names directory of %u bytes lies outside the archive", at, nb);
    if (uint64_t{12} + uint64_t{number} * 8 > nb)
      return Fail("node at offset %llu: names directory of %u bytes cannot hold %u entries", at, nb, number);
    W::StrTable<unsigned int> table(_img + t);
    for (uint32_t k = 0; k < number; ++k) {
      const uint32_t o = table.EntryOffset(k);
      if (!o) continue;
      if (o >= nb || !std::memchr(_img + t + o, 0, nb - o))
        return Fail("node at offset %llu: name %u is not a terminated text inside the names directory", at, k);
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t type = _img[types + 4 * i];
    const uint8_t format = _img[types + 4 * i + 1];
    uint32_t slot = 0;
    switch (format) {
      case Element::cLink: case Element::cRef: case Element::cRecord: case Element::cFileName: slot = 4; break;
      case Element::cBlob: slot = sizeof(Bf::BlobRef); break;
      default: slot = type == Element::cString ? 1 : Element::ValueBytes(type); break;
    }
    if (slot > es)
      return Fail("node at offset %llu: element %u (%s) needs %u bytes but the slots hold %u", at, i,
                  FormatName(format), slot, es);
    if ((format == Element::cData || format > Element::cFileName) && type == Element::cString &&
        !std::memchr(_img + slots + uint64_t{i} * es, 0, es))
      return Fail("node at offset %llu: text of element %u is not terminated inside its slot", at, i);
  }
  _checked[off] = true;
  return true;
}

bool Validator::ResolveLink(uint32_t word, Resolved* out, int chain) {
  *out = Resolved{};
  if (word == 0 || word == Ref::kNullLink) return true;
  const uint32_t index = word >> 1;
  if (index >= _numberLinks)
    return Fail("link %u but the link table holds %u entries", index, _numberLinks);
  if (_linkState[index] == 2) {
    *out = _linkResult[index];
    return true;
  }
  if (_linkState[index] == 1) return Fail("link %u leads back to itself", index);
  if (chain >= kMaxLinkChain) return Fail("links lead to links more than %d deep (at link %u)", kMaxLinkChain, index);
  _linkState[index] = 1;
  const uint64_t entry = _linkTable + uint64_t{index} * sizeof(GobLoc);
  const uint32_t nodeOffset = U32(entry);
  const uint32_t nodeIndex = U32(entry + 4);
  Resolved r;
  if (nodeOffset != 0) {
    if (!CheckNode(nodeOffset)) return Fail("link %u: bad target node", index);
    const uint32_t n = U32(uint64_t{nodeOffset} + offsetof(Node::Header, numberElements));
    if (nodeIndex >= n)
      return Fail("link %u names element %u of the node at offset %u, which has %u", index, nodeIndex, nodeOffset, n);
    if (!ResolveElement(nodeOffset, nodeIndex, &r, chain + 1)) return false;
  }
  _linkState[index] = 2;
  _linkResult[index] = r;
  *out = r;
  return true;
}

bool Validator::ResolveRefWord(uint32_t word, Resolved* out, int chain, const char* what) {
  if (word == 0 || word == Ref::kNullLink) {
    out->null = true;
    return true;
  }
  if (word & 1u) return ResolveLink(word, out, chain);
  const uint64_t p = word >> 1;
  if (!InRange(p, sizeof(Ref::Header))) return Fail("%s refers to offset %llu outside the archive", what, (unsigned long long)p);
  const uint64_t d = p + sizeof(Ref::Header) + _img[p + 3];
  const uint32_t nb = U32(p + 4);
  if (!InRange(d, nb))
    return Fail("%s refers to %u bytes at offset %llu, outside the archive", what, nb, (unsigned long long)d);
  out->type = _img[p];
  out->format = _img[p + 1];
  out->null = false;
  out->data = d;
  out->size = nb;
  out->limit = d + nb;
  return true;
}

bool Validator::ResolveElement(uint64_t node, uint32_t i, Resolved* out, int chain) {
  *out = Resolved{};
  const uint32_t n = U32(node + offsetof(Node::Header, numberElements));
  if (i >= n) return true;
  const uint32_t es = U32(node + offsetof(Node::Header, elementSize));
  const uint64_t types = node + U32(node + offsetof(Node::Header, offsetTypeDirectory));
  const uint64_t slot = node + U32(node + offsetof(Node::Header, offsetElements)) + uint64_t{i} * es;
  out->type = _img[types + 4 * uint64_t{i}];
  out->format = _img[types + 4 * uint64_t{i} + 1];
  out->null = false;
  out->data = slot;
  out->limit = slot + es;
  out->size = (out->format == Element::cData && out->type < 7) ? Element::primSizes[out->type] : 0;
  char what[96];
  std::snprintf(what, sizeof what, "element %u of the node at offset %llu", i, (unsigned long long)node);
  const uint32_t s = U32(slot);
  switch (out->format) {
    case Element::cLink:
      if (!ResolveLink(s, out, chain)) return false;
      break;
    case Element::cRef:
      if (!ResolveRefWord(s, out, chain, what)) return false;
      if (!out->null && out->type == Element::cString && out->size > 0) out->size -= 1;
      break;
    case Element::cRecord:
      out->data = s >> 1;
      out->limit = _size;
      if (out->data >= _size) return Fail("%s refers to offset %llu outside the archive", what, (unsigned long long)out->data);
      break;
    case Element::cBlob:
      out->size = U32(slot + 4);
      break;
    case Element::cFileName:
      if (!ResolveRefWord(s, out, chain, what)) return false;
      if (!out->null) {
        if (!std::memchr(_img + out->data, 0, out->limit - out->data))
          return Fail("%s: file name is not a terminated text", what);
        if (out->size > 0) out->size -= 1;
      }
      break;
    default:
      break;
  }
  return true;
}

bool Validator::CheckValue(const Resolved& r, uint64_t node, uint32_t i) {
  if (r.null) return true;
  const unsigned long long at = node;
  if (r.type == Element::cString) {
    if (!std::memchr(_img + r.data, 0, r.limit - r.data))
      return Fail("element %u of the node at offset %llu: text is not terminated inside its data", i, at);
    return true;
  }
  if (r.type == Element::cNode) return CheckNode(r.data) || Fail("element %u of the node at offset %llu: bad child node", i, at);
  const uint32_t bytes = Element::ValueBytes(r.type);
  if (bytes > r.limit - r.data)
    return Fail("element %u of the node at offset %llu: value of %u bytes does not fit its data", i, at, bytes);
  return true;
}

// depth: names on the traversal stack once this node's name is pushed.
// need: the stack entries a traversal from this node uses.
// count: elements and nodes such a traversal reports.
bool Validator::Walk(uint64_t node, int depth, int* need, uint64_t* count) {
  if (depth > GobTraverser::kNameStackSize)
    return Fail("nodes nest deeper than traversal can follow (%d levels) at offset %llu",
                GobTraverser::kNameStackSize - 1, (unsigned long long)node);
  auto found = _walked.find(node);
  if (found != _walked.end()) {
    if (!found->second.done) return Fail("the node at offset %llu contains itself", (unsigned long long)node);
    *need = found->second.need;
    *count = found->second.count;
    return true;
  }
  if (!CheckNode(node)) return false;
  _walked[node] = WalkState{false, 0, 0};
  const uint32_t n = U32(node + offsetof(Node::Header, numberElements));
  int myNeed = 1;
  uint64_t myCount = 1;
  const uint64_t limit = _size > kMinTraversalLimit ? _size : kMinTraversalLimit;
  for (uint32_t i = 0; i < n; ++i) {
    Resolved r;
    if (!ResolveElement(node, i, &r, 0) || !CheckValue(r, node, i)) return false;
    if (r.type == Element::cNode && !r.null) {
      int childNeed = 0;
      uint64_t childCount = 0;
      if (!Walk(r.data, depth + 1, &childNeed, &childCount)) return false;
      if (1 + childNeed > myNeed) myNeed = 1 + childNeed;
      myCount += childCount;
    } else {
      if (myNeed < 2) myNeed = 2;
      myCount += 1;
    }
    if (myCount > limit)
      return Fail("traversal would report more than %llu elements (nodes shared too often)", (unsigned long long)limit);
  }
  if (depth - 1 + myNeed > GobTraverser::kNameStackSize)
    return Fail("nodes nest deeper than traversal can follow (%d levels) at offset %llu",
                GobTraverser::kNameStackSize - 1, (unsigned long long)node);
  _walked[node] = WalkState{true, myNeed, myCount};
  *need = myNeed;
  *count = myCount;
  return true;
}

bool Validator::Run() {
  if (_size < sizeof(Gob::Header))
    return Fail("%llu bytes is too short for an archive header (%zu)", (unsigned long long)_size, sizeof(Gob::Header));
  const uint32_t declared = U32(offsetof(Gob::Header, size));
  if (declared < sizeof(Gob::Header)) return Fail("header gives a size of %u bytes", declared);
  if (declared > _size) return Fail("truncated: the header gives %u bytes, the file has %llu", declared, (unsigned long long)_size);
  _size = declared;
  _numberLinks = U32(offsetof(Gob::Header, numberLinks));
  _linkTable = U32(offsetof(Gob::Header, linkTableOffset));
  if (_numberLinks && !InRange(_linkTable, uint64_t{_numberLinks} * sizeof(GobLoc)))
    return Fail("link table of %u entries at offset %llu lies outside the archive", _numberLinks,
                (unsigned long long)_linkTable);
  _linkState.assign(_numberLinks, 0);
  _linkResult.assign(_numberLinks, Resolved{});
  int need = 0;
  uint64_t count = 0;
  if (!Walk(U32(offsetof(Gob::Header, rootNodeOffset)), 1, &need, &count)) return false;
  for (uint32_t k = 0; k < _numberLinks; ++k) {
    Resolved r;
    if (!ResolveLink((k << 1) | 1u, &r, 0)) return false;
  }
  // Nodes reached through links only are checked like the tree's.
  for (uint32_t k = 0; k < _numberLinks; ++k) {
    const Resolved& r = _linkResult[k];
    if (r.null) continue;
    if (!CheckValue(r, U32(_linkTable + uint64_t{k} * sizeof(GobLoc)), U32(_linkTable + uint64_t{k} * sizeof(GobLoc) + 4)))
      return false;
    if (r.type == Element::cNode && !Walk(r.data, 1, &need, &count)) return false;
  }
  return true;
}

}  // namespace

bool Gob::Validate(const void* image, size_t imageSize, const char* fileName, char* diagnostic, size_t diagnosticSize) {
  const char* name = fileName ? fileName : "gob";
  const char* problem = nullptr;
  Validator v(static_cast<const uint8_t*>(image), imageSize);
  if (!image && imageSize) problem = "no image";
  else if (!v.Run()) problem = v.Error();
  if (!problem) return true;
  if (diagnostic && diagnosticSize) std::snprintf(diagnostic, diagnosticSize, "%s: damaged archive: %s", name, problem);
  return false;
}

}  // namespace Gobs
