/*
 * Checks a loaded water image and turns its stored addresses into usable ones. The stored pointers
 * are relative to a base address, target, that the image was laid out for. Validate works on the
 * untouched image, converting each pointer to an offset, and so has to run before Inflate, which
 * adds one common delta to the pointers in place. The checks mirror what relocation relies on:
 * records lie inside the image, share no bytes and are reached once. CountPatches follows real
 * pointers and therefore needs an inflated tree.
 */
#include "common/Ondel/WaterFile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "common/KyrCore/ZLog.h"
#include "platform/mem/Memory.h"

namespace OndelEngine {

// ---------------------------------------------------------------------------
// Relocation

void WaterFile::Inflate() {
  // An image laid out for 0x00100000 and loaded at 0x00340000 gets a delta of 0x00240000, so a
  // stored 0x00100050 becomes 0x00340050. Moves to a lower address work through unsigned
  // wrap-around. Since target is not updated, a second call would shift everything again.
  const int32_t delta = int32_t(Host::Mem::ToAddr(this) - target);
  layers.addr += uint32_t(delta);
  waterTree.addr += uint32_t(delta);
  textureRefList.addr += uint32_t(delta);
  // The root pointer must already be relocated here, because this call goes through it.
  waterTree->Inflate(delta);
}

// Recurses into left children and loops along right ones, so stack depth grows only with the
// number of left turns on a path. Each pointer is adjusted before it is followed. A patch listed
// in two nodes would have its links shifted twice, which is why the validator refuses it.
void WaterTreeNode::Inflate(int32_t delta) {
  for (WaterTreeNode* node = this; node;) {
    if (node->patches.addr) {
      node->patches.addr += uint32_t(delta);
      Ptr32<WaterSurfacePatch>* list = node->patches.get();
      for (int k = 0; k < node->nPatches; ++k) {
        list[k].addr += uint32_t(delta);
        WaterSurfacePatch* wsp = list[k].get();
        for (Ptr32<WaterSurfacePatch>* link : {&wsp->adjUp, &wsp->adjDown, &wsp->adjLeft, &wsp->adjRight})
          if (link->addr) link->addr += uint32_t(delta);
        WaterLayerReference* refs = wsp->GetLayerRefs();
        // Layer references have no null test, unlike the neighbour links; the validator rejects a
        // null one beforehand.
        for (int l = 0; l < wsp->nLayers; ++l) refs[l].layer.addr += uint32_t(delta);
      }
    }
    if (node->left.addr) {
      node->left.addr += uint32_t(delta);
      node->left->Inflate(delta);
    }
    if (!node->right.addr) break;
    node->right.addr += uint32_t(delta);
    node = node->right.get();
  }
}

int WaterTreeNode::CountPatches() const {
  int n = 0;
  for (const WaterTreeNode* node = this; node;) {
    n += node->nPatches;
    if (node->left) n += node->left->CountPatches();
    node = node->right ? node->right.get() : nullptr;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Validation: follows the image the way relocation and the searches do, in
// offsets from the image start, before anything is changed.

namespace {

// Makes one pass over an image without changing it. Each record found is bounds-checked, then
// claimed as a byte range, and the ranges are compared once the tree walk is done. The object is
// meant for a single Run, since its sets and its error text are not cleared.
class Validator {
 public:
  Validator(const uint8_t* image, uint32_t size) : img_(image), size_(size) {}

  bool Run();
  const char* Error() const { return error_; }

 private:
  // The implicit this counts as argument 1, so the format is argument 2 and the values start at 3.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  template <class T>
  const T* At(uint32_t off) const { return reinterpret_cast<const T*>(img_ + off); }
  // The image offset a pointer names; false (with the fault) when the record
  // of len bytes does not lie wholly inside the image or is misaligned.
  bool Resolve(uint32_t ptr, uint64_t len, const char* what, uint32_t* off);
  bool Finite(const float* f, int n, const char* what, uint32_t off);
  bool CheckTerminated(const char* s, int len, const char* what, uint32_t off);
  bool CheckNode(uint32_t off, std::vector<uint32_t>& pending);
  bool CheckPatch(uint32_t off);
  // Records may not share bytes: relocation would change a shared field
  // twice.
  void Claim(uint32_t off, uint64_t len, const char* what) { spans_.push_back({off, off + len, what}); }
  bool CheckOverlaps();

  // A half-open byte range. The 64-bit ends keep offset plus length from wrapping.
  struct Span {
    uint64_t begin, end;
    const char* what;
  };
  std::vector<Span> spans_;

  const uint8_t* img_;
  uint32_t size_;
  uint32_t target_ = 0;
  uint32_t layersOff_ = 0;
  int32_t nLayers_ = 0;
  int32_t nTextureRefs_ = 0;
  // Offsets of nodes already queued; meeting one again means a shared child or a cycle.
  std::unordered_set<uint32_t> nodes_;
  std::unordered_set<uint32_t> patches_;
  // The same patches as patches_, but in the order visited, so the link check reports the same
  // first fault on every run.
  std::vector<uint32_t> patchList_;
  char error_[200] = {};
};

bool Validator::Fail(const char* format, ...) {
  // Keeps the first fault only. The result is false in either case, so callers can return it
  // directly.
  if (error_[0]) return false;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(error_, sizeof error_, format, ap);
  va_end(ap);
  return false;
}

bool Validator::Resolve(uint32_t ptr, uint64_t len, const char* what, uint32_t* off) {
  // A pointer below the base wraps to a huge offset and fails the next test: with target 0x1000,
  // pointer 0x0FFC gives 0xFFFFFFFC. The sum is done in 64 bits so that it cannot wrap back into
  // range, and offsets inside the header are refused too.
  const uint32_t o = ptr - target_;
  if (uint64_t(o) + len > size_ || o < sizeof(WaterFile))
    return Fail("%s pointer 0x%08x lies outside the image", what, ptr);
  if (o & 3u) return Fail("%s pointer 0x%08x is not at the start of a record", what, ptr);
  *off = o;
  return true;
}

bool Validator::Finite(const float* f, int n, const char* what, uint32_t off) {
  // Callers pass the first float of several adjacent members and a total count, so reordering
  // those members in the record changes what is checked.
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(f[k])) return Fail("%s at offset %u holds a non-finite number", what, off);
  return true;
}

bool Validator::CheckTerminated(const char* s, int len, const char* what, uint32_t off) {
  if (!std::memchr(s, 0, size_t(len))) return Fail("%s at offset %u is not terminated", what, off);
  return true;
}

// The steps depend on each other: the header gives the size and base that Resolve uses, and the
// layer table must be located before the tree walk because CheckPatch compares references against
// it.
bool Validator::Run() {
  if (size_ < sizeof(WaterFile)) return Fail("%u bytes cannot hold the 80-byte header", size_);
  const WaterFile* h = At<WaterFile>(0);
  if (h->fileSize < sizeof(WaterFile) || h->fileSize > size_)
    return Fail("header gives %u bytes but %u were read", h->fileSize, size_);
  // From here on the header's own size is the limit. With 5000 bytes read and a fileSize of 4800,
  // a pointer to offset 4900 is refused.
  size_ = h->fileSize;
  target_ = h->target;
  if (!CheckTerminated(h->name, sizeof h->name, "name", 12)) return false;
  if (h->nLayers < 0) return Fail("negative layer count %d", h->nLayers);
  if (h->nTextureRefs < 0) return Fail("negative texture reference count %d", h->nTextureRefs);
  nLayers_ = h->nLayers;
  nTextureRefs_ = h->nTextureRefs;

  if (h->nTextureRefs > 0) {
    uint32_t off;
    // The byte count is formed in 64 bits, so a huge record count cannot wrap to a small length
    // that would pass.
    if (!Resolve(h->textureRefList.addr, uint64_t(h->nTextureRefs) * sizeof(KyrEngine::ZTextureRef),
                 "texture reference table", &off))
      return false;
    Claim(off, uint64_t(h->nTextureRefs) * sizeof(KyrEngine::ZTextureRef), "the texture reference table");
    for (int k = 0; k < h->nTextureRefs; ++k) {
      const uint32_t at = off + k * uint32_t(sizeof(KyrEngine::ZTextureRef));
      if (!CheckTerminated(At<KyrEngine::ZTextureRef>(at)->name, 64, "texture reference name", at)) return false;
    }
  }
  if (h->nLayers > 0) {
    if (!Resolve(h->layers.addr, uint64_t(h->nLayers) * sizeof(WaterSurfaceLayer), "layer table", &layersOff_))
      return false;
    Claim(layersOff_, uint64_t(h->nLayers) * sizeof(WaterSurfaceLayer), "the layer table");
    for (int k = 0; k < h->nLayers; ++k) {
      const uint32_t at = layersOff_ + k * uint32_t(sizeof(WaterSurfaceLayer));
      const WaterSurfaceLayer* l = At<WaterSurfaceLayer>(at);
      // Only the upper bound is tested: a negative index is accepted, and set-up skips such a
      // layer when it renames the foam textures.
      if (l->trin >= h->nTextureRefs)
        return Fail("layer %d names texture reference %d of %d", k, l->trin, h->nTextureRefs);
      // Inflate does not adjust this field, so a stored value would be left as a stale address.
      if (l->runtimeData.addr) return Fail("layer %d has a non-zero runtime field", k);
      if (!Finite(&l->uvVelocity.x, 4, "layer", at)) return false;
    }
  }

  if (!h->waterTree.addr) return Fail("the tree root is null");
  uint32_t root;
  if (!Resolve(h->waterTree.addr, sizeof(WaterTreeNode), "tree root", &root)) return false;
  // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack here.
  // The root is entered in nodes_ first, so a child that points back to it is caught.
  std::vector<uint32_t> pending{root};
  nodes_.insert(root);
  while (!pending.empty()) {
    const uint32_t off = pending.back();
    pending.pop_back();
    if (!CheckNode(off, pending)) return false;
  }

  Claim(0, sizeof(WaterFile), "the header");
  if (!CheckOverlaps()) return false;

  // Neighbour links must name listed patches.
  for (uint32_t off : patchList_) {
    const WaterSurfacePatch* p = At<WaterSurfacePatch>(off);
    for (const Ptr32<WaterSurfacePatch>* link : {&p->adjUp, &p->adjDown, &p->adjLeft, &p->adjRight}) {
      if (!link->addr) continue;
      // Links can be checked only after the walk, since a neighbour may be listed in a node
      // reached later. Listed patches have passed their bounds checks, so membership is enough and
      // Resolve is not needed.
      const uint32_t o = link->addr - target_;
      if (!patches_.count(o))
        return Fail("patch at offset %u links to 0x%08x, which is no listed patch", off, link->addr);
    }
  }
  return true;
}

// After sorting by start, a range overlaps an earlier one exactly when it begins before the
// farthest end seen so far. With [80, 200) claimed, [196, 260) fails, while [200, 260) passes
// because ends are exclusive.
bool Validator::CheckOverlaps() {
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  const Span* reach = nullptr;  // the span reaching farthest so far
  for (const Span& b : spans_) {
    // A list pointer with a count of zero claims an empty range, which cannot overlap anything.
    if (b.end == b.begin) continue;
    if (reach && b.begin < reach->end)
      return Fail("%s at offset %llu overlaps %s at offset %llu", b.what, (unsigned long long)b.begin, reach->what,
                  (unsigned long long)reach->begin);
    if (!reach || b.end > reach->end) reach = &b;
  }
  return true;
}

bool Validator::CheckNode(uint32_t off, std::vector<uint32_t>& pending) {
  const WaterTreeNode* n = At<WaterTreeNode>(off);
  Claim(off, sizeof(WaterTreeNode), "a tree node");
  if (!Finite(&n->boundingBox.mn.x, 6, "tree node", off)) return false;
  if (n->nPatches < 0) return Fail("tree node at offset %u has a negative patch count", off);
  if (n->patches.addr) {
    uint32_t list;
    if (!Resolve(n->patches.addr, uint64_t(n->nPatches) * 4u, "patch list", &list)) return false;
    Claim(list, uint64_t(n->nPatches) * 4u, "a patch list");
    for (int k = 0; k < n->nPatches; ++k) {
      const uint32_t ptr = At<Ptr32<WaterSurfacePatch>>(list + 4u * uint32_t(k))->addr;
      uint32_t p;
      if (!ptr) return Fail("tree node at offset %u lists a null patch", off);
      if (!Resolve(ptr, sizeof(WaterSurfacePatch), "patch", &p)) return false;
      // A patch listed twice would be relocated twice.
      if (!patches_.insert(p).second) return Fail("patch at offset %u is listed twice", p);
      patchList_.push_back(p);
      if (!CheckPatch(p)) return false;
    }
  } else if (n->nPatches > 0) {
    return Fail("tree node at offset %u counts %d patches but has no list", off, n->nPatches);
  }
  // A left child needs a right one beside it, but a node with only a right child passes; Inflate
  // and CountPatches handle that shape.
  if (n->left.addr && !n->right.addr) return Fail("inner tree node at offset %u lacks its right child", off);
  for (const Ptr32<WaterTreeNode>* child : {&n->left, &n->right}) {
    if (!child->addr) continue;
    uint32_t c;
    if (!Resolve(child->addr, sizeof(WaterTreeNode), "tree node", &c)) return false;
    // This catches a child shared by two parents as well as a true cycle. The first would be
    // relocated twice, and the second would keep the walk from ending.
    if (!nodes_.insert(c).second) return Fail("tree node at offset %u is reached twice (a cycle)", c);
    pending.push_back(c);
  }
  return true;
}

bool Validator::CheckPatch(uint32_t off) {
  const WaterSurfacePatch* p = At<WaterSurfacePatch>(off);
  // Resolve covered only the fixed part of the record, which is enough to read nLayers. The full
  // length, with the layer references behind it, can be tested only now and must be before refs is
  // read.
  if (uint64_t(off) + p->RecordBytes() > size_)
    return Fail("patch at offset %u with %u layers runs past the image", off, p->nLayers);
  Claim(off, p->RecordBytes(), "a patch");
  // Reads 48 + 6 + 8 = 62 floats in a row from the start of the net, so it relies on those members
  // staying adjacent.
  if (!Finite(&p->patch.net[0][0].x, 48 + 6 + 8, "patch", off)) return false;
  // The box must have a positive size in x and y; a patch that is flat in z is accepted.
  if (!(p->boundingBox.mx.x > p->boundingBox.mn.x) || !(p->boundingBox.mx.y > p->boundingBox.mn.y))
    return Fail("patch at offset %u has a box without x or y extent", off);
  if (p->gridlet.addr) return Fail("patch at offset %u has a non-zero runtime field", off);
  const WaterLayerReference* refs = p->GetLayerRefs();
  for (int l = 0; l < p->nLayers; ++l) {
    const uint32_t o = refs[l].layer.addr - target_;
    // A reference in front of the table wraps to a very large value: with the table at offset 200,
    // offset 196 gives 0xFFFFFFFC, whose index is far beyond the layer count. The remainder test
    // rejects addresses in the middle of a layer.
    const uint32_t rel = o - layersOff_;
    if (!refs[l].layer.addr || nLayers_ == 0 || rel % sizeof(WaterSurfaceLayer) != 0 ||
        rel / sizeof(WaterSurfaceLayer) >= uint32_t(nLayers_))
      return Fail("patch at offset %u: layer reference %d (0x%08x) lies outside the layer table", off, l,
                  refs[l].layer.addr);
    if (!Finite(&refs[l].uvia[0][0].uv.x, 16, "layer reference", off)) return false;
  }
  return true;
}

}  // namespace

bool WaterFile::Validate(const void* image, size_t size, const char* name, char* diagnostic,
                         size_t diagnosticSize) {
  const char* fileName = name ? name : "water file";
  const char* problem = nullptr;
  // Sizes beyond 32 bits are capped because offsets are 32-bit. Constructing the validator reads
  // nothing, so a null image is still caught by the test below.
  Validator v(static_cast<const uint8_t*>(image), size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size));
  if (!image) problem = "no image";
  else if (reinterpret_cast<uintptr_t>(image) & 3u) problem = "the image is not 4-byte aligned";
  else if (!v.Run()) problem = v.Error();
  if (!problem) return true;
  // The text may point into the validator's own buffer, so it is used while v is still in scope.
  KyrCore::zprintf("<< err: %s: damaged water file: %s\n", fileName, problem);
  // The caller's buffer is optional; a message that is too long is cut to fit and still
  // terminated.
  if (diagnostic && diagnosticSize)
    std::snprintf(diagnostic, diagnosticSize, "%s: damaged water file: %s", fileName, problem);
  return false;
}

}  // namespace OndelEngine
