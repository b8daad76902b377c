/*
 * Checks a map image and turns its stored offsets into addresses in place. InflateMapImage tests
 * where the image lies, has ImageChecker walk all of it without changing a byte, and only then
 * lets Map::inflate relocate every pointer and fill the starting grid. Inflate does no checking of
 * its own, so it relies on the counts, offsets and non-overlap the checker has established. The
 * header's first word records that relocation is done, since a second pass would add the base
 * again. The resulting Map lies inside the image and lives only as long as it does.
 */
#include "game/ai/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace AI {

namespace {

// Zero means no record and must stay zero, or a null pointer would turn into the image's own
// address. With base 0x1000, offset 0x40 becomes 0x1040.
template <class T>
void Relocate(Ptr32<T>& p, uint32_t base) {
  if (p.addr != 0) p.addr += base;
}

// Walks an image as written (offsets from its start) and refuses the first
// fault. Records are read by copy, so the image is never touched.
class ImageChecker {
 public:
  ImageChecker(const uint8_t* image, uint32_t size, MapCheck& result)
      : image_(image), size_(size), result_(result) {}

  bool Run();

 private:
  // Bytes from start up to but not including end. The relocated flag marks records whose contents
  // inflate changes, which may not share bytes with anything else.
  struct Extent {
    uint32_t start, end;
    bool relocated;
  };

  // Returns false so that a check can report and leave in one statement. The callers stop at once,
  // so the message describes the first fault found.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(result_.message, sizeof result_.message, format, args);
    va_end(args);
    result_.ok = false;
    return false;
  }

  // A record of `bytes` at `offset`: non-zero, 4-aligned and inside.
  bool Record(uint32_t offset, uint64_t bytes, bool relocated, const char* what, int index) {
    // The test order matters: once offset is known to be below size_, size_ - offset cannot wrap.
    // The byte count is 64 bits wide so that a large stored count times a record size does not
    // wrap either.
    if (offset == 0 || offset % 4 != 0 || offset >= size_ || bytes > size_ - offset)
      return Fail("%s %d: offset %u (%llu bytes) is outside the image or misaligned", what, index,
                  offset, static_cast<unsigned long long>(bytes));
    // A record of zero bytes has only its start checked and takes no extent, so it may lie at the
    // same offset as another record.
    if (bytes > 0) extents_.push_back({offset, static_cast<uint32_t>(offset + bytes), relocated});
    return true;
  }

  // An optional record: 0 is none.
  bool Optional(uint32_t offset, uint64_t bytes, const char* what, int index) {
    return offset == 0 || Record(offset, bytes, false, what, index);
  }

  // A string, 0 for none, terminated inside the image.
  bool String(uint32_t offset, const char* what, int index) {
    if (offset == 0) return true;
    if (offset >= size_) return Fail("%s %d: name offset %u is outside the image", what, index, offset);
    const void* end = std::memchr(image_ + offset, 0, size_ - offset);
    if (!end) return Fail("%s %d: name is not terminated inside the image", what, index);
    // The extent includes the terminator: a three-letter name at offset 100 covers 100 to 104.
    // Strings need no alignment, and as they are not relocated, several records may share one.
    extents_.push_back({offset, static_cast<uint32_t>(static_cast<const uint8_t*>(end) - image_ + 1), false});
    return true;
  }

  template <class T>
  T Read(uint32_t offset) const {
    // Does no bounds check, so the offset must already have passed Record or lie in a record that
    // did.
    T t;
    std::memcpy(static_cast<void*>(&t), image_ + offset, sizeof t);
    return t;
  }

  bool CheckSegment(int i, uint32_t off);
  bool CheckNode(int k, uint32_t off);
  bool CheckGraph();
  bool CheckOverlaps();

  const uint8_t* image_;
  uint32_t size_;
  MapCheck& result_;
  Map map_{};
  std::vector<uint32_t> segments_, nodes_;
  std::unordered_map<uint32_t, int> segmentIndex_, nodeIndex_;
  std::unordered_set<uint32_t> paths_;
  std::vector<Extent> extents_;
};

bool ImageChecker::Run() {
  if (size_ < 8) return Fail("image of %u bytes has no header", size_);
  uint32_t magic = Read<uint32_t>(0);
  if (magic == kMapImageInflated) return Fail("image is already inflated");
  if (magic != kMapImageMagic) return Fail("bad magic 0x%08x", magic);
  // Flagged as relocated so that no other record may use these bytes, because InflateMapImage
  // later overwrites the first word.
  extents_.push_back({0, 8, true});
  uint32_t mapOffset = Read<uint32_t>(4);
  if (!Record(mapOffset, sizeof(Map), true, "map", 0)) return false;
  map_ = Read<Map>(mapOffset);
  if (!String(map_.name.addr, "map", 0)) return false;
  if (!Optional(map_.attrs.addr, sizeof(Map::Attrs), "map attrs", 0)) return false;
  // Inflate counts the starting slots upward from this stored value, so anything but 0 would let
  // getStartingInfo accept slots past the grid.
  if (map_.numberStartingPositions != 0)
    return Fail("map: stored grid count %d, not 0", map_.numberStartingPositions);
  // A segment must join two different nodes, hence the minimum of two. Ruling out negative counts
  // here also keeps the casts below from turning them into huge sizes.
  if (map_.numberSegments < 1 || map_.numberNodes < 2)
    return Fail("map: %d segments and %d nodes", map_.numberSegments, map_.numberNodes);
  if (!Record(map_.segments.addr, uint64_t{4} * static_cast<uint32_t>(map_.numberSegments), true, "segment list", 0) ||
      !Record(map_.nodes.addr, uint64_t{4} * static_cast<uint32_t>(map_.numberNodes), true, "node list", 0))
    return false;
  for (int i = 0; i < map_.numberSegments; ++i) {
    uint32_t off = Read<uint32_t>(map_.segments.addr + 4u * static_cast<uint32_t>(i));
    // Inflate relocates a segment once for each list entry, so an entry repeated here would have
    // its pointers moved twice.
    if (!segmentIndex_.emplace(off, i).second) return Fail("segment %d is listed twice", i);
    segments_.push_back(off);
  }
  for (int k = 0; k < map_.numberNodes; ++k) {
    uint32_t off = Read<uint32_t>(map_.nodes.addr + 4u * static_cast<uint32_t>(k));
    if (!nodeIndex_.emplace(off, k).second) return Fail("node %d is listed twice", k);
    nodes_.push_back(off);
  }
  // Both index maps are complete by now, since segments refer to nodes and nodes to segments. All
  // segments are checked before any node, because CheckNode reads the segments a node lists.
  for (int i = 0; i < map_.numberSegments; ++i)
    if (!CheckSegment(i, segments_[static_cast<size_t>(i)])) return false;
  for (int k = 0; k < map_.numberNodes; ++k)
    if (!CheckNode(k, nodes_[static_cast<size_t>(k)])) return false;
  if (!nodeIndex_.count(map_.startNode.addr)) return Fail("map: start node is not a listed node");
  if (map_.finishNode.addr != 0 && !nodeIndex_.count(map_.finishNode.addr))
    return Fail("map: finish node is not a listed node");
  // Read only after the start node is known to be a listed node, which the loop above has already
  // bounds-checked.
  if (Read<SegmentNode>(map_.startNode.addr).numberOutSegments < 1)
    return Fail("map: start node has no out-segment");
  if (!CheckGraph() || !CheckOverlaps()) return false;
  result_.ok = true;
  result_.message[0] = 0;
  return true;
}

bool ImageChecker::CheckSegment(int i, uint32_t off) {
  if (!Record(off, sizeof(Segment), true, "segment", i)) return false;
  Segment s = Read<Segment>(off);
  if (!String(s.name.addr, "segment", i) || !String(s.zoneSegmentName.addr, "segment", i) ||
      !Optional(s.attrs.addr, sizeof(Segment::Attrs), "segment attrs", i))
    return false;
  // Tested before the loop because the path pointers sit in a fixed array inside the segment, and
  // a larger count would read past it.
  if (s.numberPaths < 1 || s.numberPaths > kMaxPaths)
    return Fail("segment %d: %d paths (1 to %d)", i, s.numberPaths, kMaxPaths);
  for (int j = 0; j < s.numberPaths; ++j) {
    uint32_t p = s.paths[j].addr;
    if (!Record(p, sizeof(Path), true, "path of segment", i)) return false;
    // The set spans all segments, so a path shared by two segments is refused as well: inflate
    // would relocate it once for each.
    if (!paths_.insert(p).second) return Fail("segment %d: path %d is listed twice", i, j);
    Path path = Read<Path>(p);
    if (!String(path.name.addr, "path of segment", i) ||
        !Optional(path.attrs.addr, sizeof(Path::Attrs), "path attrs of segment", i))
      return false;
    // Two points are the least that give a path any length.
    if (path.numberElements < 2)
      return Fail("segment %d: path %d has %d points (2 or more)", i, j, path.numberElements);
    if (!Record(path.elements.addr, uint64_t{sizeof(PathElement)} * static_cast<uint32_t>(path.numberElements),
                false, "path elements of segment", i))
      return false;
    // The curvature profile has no stored count: only its start is checked.
    if (!Optional(path.curvatureSteps.addr, 0, "curvature steps of segment", i)) return false;
  }
  // The three counted arrays follow the same rules, so they are checked from one table.
  struct {
    uint32_t offset;
    int32_t count;
    uint32_t size;
    const char* what;
  } arrays[] = {{s.leftSteps.addr, s.numberLeftSteps, sizeof(Step), "left steps of segment"},
                {s.rightSteps.addr, s.numberRightSteps, sizeof(Step), "right steps of segment"},
                {s.pylons.addr, s.numberPylons, sizeof(Pylon), "pylons of segment"}};
  for (const auto& a : arrays) {
    if (a.count < 0) return Fail("%s %d: count %d", a.what, i, a.count);
    if (a.count > 0 && !Record(a.offset, uint64_t{a.size} * static_cast<uint32_t>(a.count), false, a.what, i))
      return false;
    // An empty array may still carry an offset. Inflate relocates that too, so it must be aligned
    // and inside the image even though nothing is read through it.
    if (a.count == 0 && !Optional(a.offset, 0, a.what, i)) return false;
  }
  if (!nodeIndex_.count(s.startNode.addr) || !nodeIndex_.count(s.endNode.addr))
    return Fail("segment %d: its start or end node is not a listed node", i);
  // Such a segment would be a cycle of one, which CheckGraph would otherwise report less
  // precisely.
  if (s.startNode.addr == s.endNode.addr) return Fail("segment %d: starts and ends at the same node", i);
  return true;
}

bool ImageChecker::CheckNode(int k, uint32_t off) {
  if (!Record(off, sizeof(SegmentNode), true, "node", k)) return false;
  SegmentNode n = Read<SegmentNode>(off);
  if (!String(n.name.addr, "node", k) || !Optional(n.attrs.addr, sizeof(SegmentNode::Attrs), "node attrs", k))
    return false;
  // The lists are fixed arrays inside the node, so both counts are limited before either list is
  // indexed.
  if (n.numberInSegments < 0 || n.numberInSegments > kMaxNodeSegments || n.numberOutSegments < 0 ||
      n.numberOutSegments > kMaxNodeSegments)
    return Fail("node %d: %d in and %d out segments (0 to %d)", k, n.numberInSegments, n.numberOutSegments,
                kMaxNodeSegments);
  for (int side = 0; side < 2; ++side) {
    int count = side ? n.numberOutSegments : n.numberInSegments;
    const Ptr32<Segment>* list = side ? n.outSegments : n.inSegments;
    for (int j = 0; j < count; ++j) {
      // Membership in the segment list proves that the offset has been checked, which makes the
      // Read below valid.
      auto it = segmentIndex_.find(list[j].addr);
      if (it == segmentIndex_.end()) return Fail("node %d: segment %d is not a listed segment", k, j);
      // Repeats are refused because CheckGraph lowers a node's in-degree once per listed
      // out-segment, and a repeat would lower it too often. The lists are short enough for a
      // pairwise search.
      for (int m = 0; m < j; ++m)
        if (list[m].addr == list[j].addr) return Fail("node %d: segment %d is listed twice", k, j);
      Segment s = Read<Segment>(list[j].addr);
      // Side 0 is the in list, whose segments must end at this node; side 1 is the out list, whose
      // segments must start here.
      if ((side ? s.startNode.addr : s.endNode.addr) != off)
        return Fail("node %d: segment %d (%d) does not %s here", k, j, it->second, side ? "start" : "end");
    }
  }
  return true;
}

// Every segment must be listed by the nodes it joins, and the graph must have
// no cycle (Kahn's order over the nodes; no recursion on file data).
bool ImageChecker::CheckGraph() {
  std::vector<int> inDegree(nodes_.size(), 0);
  for (size_t i = 0; i < segments_.size(); ++i) {
    Segment s = Read<Segment>(segments_[i]);
    SegmentNode a = Read<SegmentNode>(s.startNode.addr), b = Read<SegmentNode>(s.endNode.addr);
    bool out = false, in = false;
    for (int j = 0; j < a.numberOutSegments; ++j) out |= a.outSegments[j].addr == segments_[i];
    for (int j = 0; j < b.numberInSegments; ++j) in |= b.inSegments[j].addr == segments_[i];
    if (!out || !in) return Fail("segment %zu: not listed by its %s node", i, out ? "end" : "start");
    // Counted per segment, so two parallel segments between the same nodes add 2 and are later
    // taken off one by one.
    ++inDegree[static_cast<size_t>(nodeIndex_.at(s.endNode.addr))];
  }
  // Holds the nodes with no unprocessed in-segment. It is used as a stack, since the order does
  // not affect how many nodes get finished.
  std::vector<size_t> ready;
  for (size_t k = 0; k < nodes_.size(); ++k)
    if (inDegree[k] == 0) ready.push_back(k);
  size_t done = 0;
  while (!ready.empty()) {
    size_t k = ready.back();
    ready.pop_back();
    ++done;
    SegmentNode n = Read<SegmentNode>(nodes_[k]);
    for (int j = 0; j < n.numberOutSegments; ++j) {
      Segment s = Read<Segment>(n.outSegments[j].addr);
      // A node becomes ready when its last in-segment is removed. For segments A to B, A to C and
      // B to C, C starts at 2, drops to 1 after A and to 0 after B.
      if (--inDegree[static_cast<size_t>(nodeIndex_.at(s.endNode.addr))] == 0)
        ready.push_back(static_cast<size_t>(nodeIndex_.at(s.endNode.addr)));
    }
  }
  // Nodes on a cycle, or reachable only through one, never fall to zero, so they are missing from
  // the count.
  if (done != nodes_.size()) return Fail("the segments form a cycle");
  return true;
}

// A record that inflate relocates must share no byte with any other record,
// or relocation would change it or be applied twice.
bool ImageChecker::CheckOverlaps() {
  // With the extents sorted by start, one pass that remembers the furthest ends seen so far finds
  // every forbidden overlap.
  std::sort(extents_.begin(), extents_.end(),
            [](const Extent& a, const Extent& b) { return a.start < b.start; });
  uint32_t endAny = 0, endRelocated = 0;
  for (const Extent& e : extents_) {
    // A plain record is compared only with relocated ones, so plain records may overlap each
    // other. A relocated record is compared with everything before it. Touching is allowed: after
    // an extent 0 to 8, one starting at 8 passes, while one starting at 4 fails.
    if (e.start < endRelocated || (e.relocated && e.start < endAny))
      return Fail("records overlap at offset %u", e.start);
    endAny = std::max(endAny, e.end);
    if (e.relocated) endRelocated = std::max(endRelocated, e.end);
  }
  return true;
}

}  // namespace

Map::Map()
    : name{0}, attrs{0}, startNode{0}, finishNode{0}, numberSegments(0), segments{0}, numberNodes(0),
      nodes{0}, startingPositions{}, numberStartingPositions(0), startingDir(0.0f, 0.0f) {}

// Must run exactly once on a checked image. Each pointer is relocated before it is followed, so
// the order is list, entry, then the fields of the record behind it.
void Map::inflate(void* image, char* levelName) {
  (void)levelName;
  const uint32_t base = Host::Mem::ToAddr(image);
  Relocate(name, base);
  Relocate(attrs, base);
  Relocate(startNode, base);
  Relocate(finishNode, base);
  Relocate(segments, base);
  for (int i = 0; i < numberSegments; ++i) {
    // A reference into the image's own list, so the relocated address is stored there and not in a
    // copy.
    Ptr32<Segment>& entry = segments.get()[i];
    Relocate(entry, base);
    Segment* s = entry.get();
    Relocate(s->name, base);
    Relocate(s->attrs, base);
    for (int j = 0; j < s->numberPaths; ++j) {
      Relocate(s->paths[j], base);
      Path* p = s->paths[j].get();
      Relocate(p->name, base);
      Relocate(p->attrs, base);
      Relocate(p->elements, base);
      Relocate(p->curvatureSteps, base);
    }
    Relocate(s->startNode, base);
    Relocate(s->endNode, base);
    Relocate(s->zoneSegmentName, base);
    Relocate(s->leftSteps, base);
    Relocate(s->rightSteps, base);
    Relocate(s->pylons, base);
  }
  Relocate(nodes, base);
  for (int k = 0; k < numberNodes; ++k) {
    Ptr32<SegmentNode>& entry = nodes.get()[k];
    Relocate(entry, base);
    SegmentNode* n = entry.get();
    Relocate(n->name, base);
    Relocate(n->attrs, base);
    for (int j = 0; j < n->numberInSegments; ++j) Relocate(n->inSegments[j], base);
    for (int j = 0; j < n->numberOutSegments; ++j) Relocate(n->outSegments[j], base);
  }
  // Without attributes the slot count stays 0, and getStartingInfo then refuses every slot.
  if (Attrs* a = attrs.get()) {
    for (int slot = 0; slot < kNumberStartingSlots; ++slot) {
      for (int c = 0; c < 3; ++c) startingPositions[slot][c] = a->startPositions[slot][c];
      ++numberStartingPositions;
    }
    startingDir = a->startDir;
  }
}

// Works only after inflate has filled the grid. A slot outside the count returns false and leaves
// info untouched.
bool Map::getStartingInfo(int slot, StartingInfo& info) {
  if (slot < 0 || slot >= numberStartingPositions) return false;
  info.map = this;
  info.segment = getStartSegment();
  info.path = info.segment ? info.segment->getPath(0) : nullptr;
  info.pos = Vector2(startingPositions[slot][0], startingPositions[slot][1]);
  info.z = startingPositions[slot][2];
  info.dir = startingDir;
  info.s0 = 0.0f;
  Vector2 d = info.path ? info.pos - info.path->startGate.pos : Vector2(0.0f, 0.0f);
  // The cross product tells on which side of the starting direction the slot lies. With direction
  // (1, 0), a slot at (0, 3) from the gate gives c = 3 and u0 = 3, while one at (0, -3) gives u0 =
  // -3.
  float c = startingDir.x * d.y - startingDir.y * d.x;
  float len = std::sqrt(d.Mag2());
  info.u0 = c > 0.0f ? len : -len;
  return true;
}

bool CheckMapImage(const void* image, uint32_t size, MapCheck& result) {
  result = MapCheck{};
  if (!image) {
    std::snprintf(result.message, sizeof result.message, "no image");
    return false;
  }
  return ImageChecker(static_cast<const uint8_t*>(image), size, result).Run();
}

Map* InflateMapImage(void* image, uint32_t size, MapCheck& result) {
  // Pointers are stored as 32-bit console addresses, so the whole image must have such addresses
  // before offsets can become pointers. A null image passes through here and is reported by
  // CheckMapImage.
  if (image && (reinterpret_cast<uintptr_t>(image) % 4 != 0 || !Host::Mem::HasConsoleAddress(image, size))) {
    result = MapCheck{};
    std::snprintf(result.message, sizeof result.message, "image is not 4-aligned in console memory");
    return nullptr;
  }
  if (!CheckMapImage(image, size, result)) return nullptr;
  auto* words = static_cast<uint32_t*>(image);
  // The second header word is the map's offset. It is never relocated itself, so it is still
  // measured from the start of the image.
  Map* map = reinterpret_cast<Map*>(static_cast<uint8_t*>(image) + words[1]);
  map->inflate(image, nullptr);
  // From now on CheckMapImage refuses this image, which stops a second call from relocating it
  // again.
  words[0] = kMapImageInflated;
  return map;
}

}  // namespace AI
