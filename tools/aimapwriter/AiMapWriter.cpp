#include "aimapwriter/AiMapWriter.h"

#include "toolio/ToolIo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "game/ai/AiParams.h"

namespace AiMapWriter {

namespace {

using AI::Vector2;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsFinishName(const std::string& s) { return StartsWith(s, "ainodefinish"); }

bool ParseFloatToken(const std::string& t, float* v) {
  char* end = nullptr;
  *v = std::strtof(t.c_str(), &end);
  return !t.empty() && end && *end == 0 && std::isfinite(*v);
}

bool ParseIntToken(const std::string& t, int32_t* v) {
  char* end = nullptr;
  long x = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || !end || *end != 0 || x < -1000000 || x > 1000000) return false;
  *v = static_cast<int32_t>(x);
  return true;
}

float Len(const Vector2& v) { return std::sqrt(v.Mag2()); }

// Sequential layout of an image: every record 4-aligned, zero-filled.
class Image {
 public:
  Image() : bytes_(8, 0) {}
  uint32_t Alloc(size_t size) {
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_.resize(bytes_.size() + ((size + 3) & ~size_t{3}), 0);
    return at;
  }
  template <class T>
  void Put(uint32_t at, const T& record) {
    std::memcpy(bytes_.data() + at, static_cast<const void*>(&record), sizeof record);
  }
  uint32_t String(const std::string& s) {
    if (s.empty()) return 0;
    auto it = strings_.find(s);
    if (it != strings_.end()) return it->second;
    uint32_t at = Alloc(s.size() + 1);
    std::memcpy(bytes_.data() + at, s.c_str(), s.size() + 1);
    strings_[s] = at;
    return at;
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint32_t> strings_;
};

template <class T>
Ptr32<T> Off(uint32_t offset) {
  Ptr32<T> p;
  p.addr = offset;
  return p;
}

}  // namespace

bool ParseCourse(const std::string& text, Course* course, std::string* error) {
  *course = Course{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> w = ToolIo::StatementWords(line);
    if (w.empty()) continue;
    const std::string& key = w[0];
    std::vector<float> f(w.size(), 0.0f);
    auto floats = [&](size_t from, size_t count) {
      if (w.size() < from + count) return false;
      for (size_t i = from; i < from + count; ++i)
        if (!ParseFloatToken(w[i], &f[i])) return false;
      return true;
    };
    if (key == "map" && w.size() == 2) {
      course->name = w[1];
    } else if (key == "grid" && w.size() == 4 && floats(1, 3)) {
      course->gridSpacing = f[1];
      course->gridBack = f[2];
      course->gridZ = f[3];
    } else if (key == "runout" && w.size() == 2 && floats(1, 1) && f[1] > 0.0f) {
      course->runout = f[1];
    } else if (key == "node" && w.size() == 2) {
      course->nodes.push_back(w[1]);
    } else if (key == "segment" && w.size() >= 4) {
      SourceSegment s;
      s.name = w[1];
      s.from = w[2];
      s.to = w[3];
      for (size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "shortcut") {
          s.shortcut = true;
        } else if (w[i] == "failure") {
          s.failure = true;
        } else if (w[i] == "frequency" && i + 1 < w.size() && ParseIntToken(w[i + 1], &s.frequency)) {
          ++i;
        } else if (w[i] == "speed" && i + 1 < w.size() && ParseFloatToken(w[i + 1], &s.speedFactor)) {
          ++i;
        } else if (w[i] == "time" && i + 1 < w.size() && ParseFloatToken(w[i + 1], &s.nominalTime)) {
          ++i;
        } else {
          return fail("bad segment attribute \"" + w[i] + "\"");
        }
      }
      course->segments.push_back(s);
    } else if (key == "path" && w.size() == 4 && floats(2, 2)) {
      if (course->segments.empty()) return fail("path before any segment");
      SourcePath p;
      p.name = w[1];
      p.points.push_back({0.0f, 0.0f, f[2], f[3]});  // widths until the first point
      course->segments.back().paths.push_back(p);
    } else if (key == "point" && (w.size() == 3 || w.size() == 5) && floats(1, w.size() - 1)) {
      if (course->segments.empty() || course->segments.back().paths.empty()) return fail("point before any path");
      SourcePath& p = course->segments.back().paths.back();
      SourcePoint& widths = p.points.back();
      SourcePoint pt{f[1], f[2], w.size() == 5 ? f[3] : widths.left, w.size() == 5 ? f[4] : widths.right};
      p.points.push_back(pt);
    } else if (key == "pylon" && w.size() == 5 && floats(1, 4)) {
      if (course->segments.empty()) return fail("pylon before any segment");
      course->segments.back().pylons.emplace_back(Vector2(f[1], f[2]), Vector2(f[3], f[4]));
    } else {
      return fail("cannot read \"" + line + "\"");
    }
  }
  // Drop the widths holders that start every path.
  for (SourceSegment& s : course->segments)
    for (SourcePath& p : s.paths) p.points.erase(p.points.begin());
  return true;
}

ImagePath ResamplePath(const SourcePath& path, float legLength) {
  ImagePath out;
  out.name = path.name;
  const std::vector<SourcePoint>& src = path.points;
  std::vector<SourcePoint> pts;
  if (!src.empty()) {
    // Each new point is the first one along the polyline at legLength from
    // the last, so every leg but the last is a chord of exactly legLength.
    pts.push_back(src[0]);
    size_t i = 0;
    double t0 = 0.0;  // where the last point lies on stretch i
    double px = src[0].x, py = src[0].y;  // the last point, in full precision
    while (i + 1 < src.size()) {
      const double ax = src[i].x, ay = src[i].y, dx = src[i + 1].x - ax, dy = src[i + 1].y - ay;
      const double ex = src[i + 1].x - px, ey = src[i + 1].y - py;
      if (ex * ex + ey * ey < double{legLength} * legLength) {
        ++i;
        t0 = 0.0;
        continue;
      }
      // |a + t (b - a) - p| = legLength, the root beyond t0.
      const double fx = ax - px, fy = ay - py;
      const double qa = dx * dx + dy * dy, qb = 2.0 * (fx * dx + fy * dy),
                   qc = fx * fx + fy * fy - double{legLength} * legLength;
      double t = (-qb + std::sqrt(std::max(0.0, qb * qb - 4.0 * qa * qc))) / (2.0 * qa);
      t = std::clamp(t, t0, 1.0);
      px = ax + dx * t;
      py = ay + dy * t;
      const float tf = static_cast<float>(t);
      pts.push_back({static_cast<float>(px), static_cast<float>(py),
                     src[i].left + (src[i + 1].left - src[i].left) * tf,
                     src[i].right + (src[i + 1].right - src[i].right) * tf});
      t0 = t;
    }
    const SourcePoint& end = src.back();
    Vector2 last(pts.back().x, pts.back().y);
    if (pts.size() == 1 || Len(Vector2(end.x, end.y) - last) > 1e-3f)
      pts.push_back(end);
    else
      pts.back() = end;
  }
  out.start = pts.empty() ? Vector2(0.0f, 0.0f) : Vector2(pts[0].x, pts[0].y);
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Vector2 d(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
    float len = Len(d);
    AI::PathElement e;
    e.dir = len > 0.0f ? d / len : Vector2(0.0f, 0.0f);
    e.length = len;
    e.time = 0.0f;
    e.leftDist = std::min(pts[i].left, pts[i + 1].left);
    e.rightDist = std::min(pts[i].right, pts[i + 1].right);
    out.elements.push_back(e);
  }
  if (!out.elements.empty()) {
    AI::PathElement close = out.elements.back();
    close.length = 0.0f;
    close.leftDist = pts.back().left;
    close.rightDist = pts.back().right;
    out.elements.push_back(close);
  }
  return out;
}

std::vector<uint8_t> WriteMapImage(const ImageGraph& g) {
  Image img;
  const uint32_t mapAt = img.Alloc(sizeof(AI::Map));
  const uint32_t gridAt = g.hasGrid ? img.Alloc(sizeof(AI::Map::Attrs)) : 0;
  const uint32_t segListAt = img.Alloc(4 * g.segments.size());
  const uint32_t nodeListAt = img.Alloc(4 * g.nodes.size());
  std::vector<uint32_t> segAt, nodeAt;
  for (size_t i = 0; i < g.segments.size(); ++i) segAt.push_back(img.Alloc(sizeof(AI::Segment)));
  for (size_t k = 0; k < g.nodes.size(); ++k) nodeAt.push_back(img.Alloc(sizeof(AI::SegmentNode)));

  for (size_t i = 0; i < g.segments.size(); ++i) {
    const ImageSegment& s = g.segments[i];
    AI::Segment rec{};
    rec.name = Off<char>(img.String(s.name));
    if (s.hasAttrs) {
      uint32_t at = img.Alloc(sizeof(AI::Segment::Attrs));
      img.Put(at, s.attrs);
      rec.attrs = Off<AI::Segment::Attrs>(at);
    }
    rec.numberPaths = static_cast<int32_t>(s.paths.size());
    for (size_t j = 0; j < s.paths.size() && j < AI::kMaxPaths; ++j) {
      const ImagePath& p = s.paths[j];
      uint32_t pathAt = img.Alloc(sizeof(AI::Path));
      uint32_t attrsAt = img.Alloc(sizeof(AI::Path::Attrs));
      uint32_t elementsAt = img.Alloc(sizeof(AI::PathElement) * p.elements.size());
      for (size_t e = 0; e < p.elements.size(); ++e)
        img.Put(elementsAt + static_cast<uint32_t>(e * sizeof(AI::PathElement)), p.elements[e]);
      AI::Path prec{};
      prec.name = Off<char>(img.String(p.name));
      prec.attrs = Off<AI::Path::Attrs>(attrsAt);
      prec.numberElements = static_cast<int32_t>(p.elements.size());
      prec.elements = Off<AI::PathElement>(elementsAt);
      Vector2 pt = p.start;
      prec.arcLength = 0.0f;
      for (size_t e = 0; e + 1 < p.elements.size(); ++e) {
        pt += p.elements[e].dir * p.elements[e].length;
        prec.arcLength += p.elements[e].length;
      }
      Vector2 startDir = p.elements.empty() ? Vector2(0.0f, 0.0f) : p.elements[0].dir;
      Vector2 endDir = p.elements.size() < 2 ? startDir : p.elements[p.elements.size() - 2].dir;
      prec.startGate = AI::Gate(p.start, startDir);
      prec.endGate = AI::Gate(pt, endDir);
      img.Put(pathAt, prec);
      rec.paths[j] = Off<AI::Path>(pathAt);
    }
    rec.startNode = Off<AI::SegmentNode>(nodeAt[static_cast<size_t>(s.from)]);
    rec.endNode = Off<AI::SegmentNode>(nodeAt[static_cast<size_t>(s.to)]);
    rec.zoneSegmentName = Off<char>(img.String(s.zoneName));
    rec.nominalTime = s.nominalTime;
    if (!s.pylons.empty()) {
      uint32_t at = img.Alloc(sizeof(AI::Pylon) * s.pylons.size());
      for (size_t p = 0; p < s.pylons.size(); ++p)
        img.Put(at + static_cast<uint32_t>(p * sizeof(AI::Pylon)), s.pylons[p]);
      rec.pylons = Off<AI::Pylon>(at);
      rec.numberPylons = static_cast<int32_t>(s.pylons.size());
    }
    img.Put(segAt[i], rec);
    img.Put(segListAt + static_cast<uint32_t>(4 * i), segAt[i]);
  }
  for (size_t k = 0; k < g.nodes.size(); ++k) {
    AI::SegmentNode rec{};
    rec.name = Off<char>(img.String(g.nodes[k]));
    for (size_t i = 0; i < g.segments.size(); ++i) {
      const ImageSegment& s = g.segments[i];
      if (static_cast<size_t>(s.to) == k && rec.numberInSegments < AI::kMaxNodeSegments)
        rec.inSegments[rec.numberInSegments++] = Off<AI::Segment>(segAt[i]);
      if (static_cast<size_t>(s.from) == k && rec.numberOutSegments < AI::kMaxNodeSegments)
        rec.outSegments[rec.numberOutSegments++] = Off<AI::Segment>(segAt[i]);
    }
    img.Put(nodeAt[k], rec);
    img.Put(nodeListAt + static_cast<uint32_t>(4 * k), nodeAt[k]);
  }
  AI::Map map;
  map.name = Off<char>(img.String(g.name));
  map.attrs = Off<AI::Map::Attrs>(gridAt);
  if (g.hasGrid) img.Put(gridAt, g.grid);
  if (!g.nodes.empty()) map.startNode = Off<AI::SegmentNode>(nodeAt[static_cast<size_t>(g.startNode)]);
  if (g.finishNode >= 0) map.finishNode = Off<AI::SegmentNode>(nodeAt[static_cast<size_t>(g.finishNode)]);
  map.numberSegments = static_cast<int32_t>(g.segments.size());
  map.segments = Off<Ptr32<AI::Segment>>(segListAt);
  map.numberNodes = static_cast<int32_t>(g.nodes.size());
  map.nodes = Off<Ptr32<AI::SegmentNode>>(nodeListAt);
  img.Put(mapAt, map);
  img.Put(0, AI::kMapImageMagic);
  img.Put(4, mapAt);
  return img.Take();
}

bool BuildMaps(const Course& c, std::vector<uint8_t>* pathMap, std::vector<uint8_t>* zoneMap,
               std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  if (c.name.empty()) return fail("the course has no map name");
  if (c.nodes.empty() || c.nodes[0] != "ainodestart") return fail("the first node must be \"ainodestart\"");
  std::map<std::string, int> nodeIndex;
  for (size_t k = 0; k < c.nodes.size(); ++k)
    if (!nodeIndex.emplace(c.nodes[k], static_cast<int>(k)).second)
      return fail("node \"" + c.nodes[k] + "\" is declared twice");
  std::map<std::string, int> names;
  std::vector<int> outCount(c.nodes.size(), 0), inCount(c.nodes.size(), 0);
  for (const SourceSegment& s : c.segments) {
    if (!names.emplace(s.name, 0).second) return fail("segment \"" + s.name + "\" is declared twice");
    if (!nodeIndex.count(s.from) || !nodeIndex.count(s.to))
      return fail("segment \"" + s.name + "\" joins an undeclared node");
    if (s.paths.empty() || s.paths.size() > AI::kMaxPaths)
      return fail("segment \"" + s.name + "\" needs 1 to 10 paths");
    for (const SourcePath& p : s.paths)
      if (p.points.size() < 2) return fail("path \"" + p.name + "\" needs 2 or more points");
    ++outCount[static_cast<size_t>(nodeIndex[s.from])];
    ++inCount[static_cast<size_t>(nodeIndex[s.to])];
  }
  int finish = -1;
  for (size_t k = 0; k < c.nodes.size(); ++k) {
    bool isFinish = IsFinishName(c.nodes[k]);
    if (isFinish && finish < 0) finish = static_cast<int>(k);
    if (isFinish && outCount[k] > 0) return fail("finish node \"" + c.nodes[k] + "\" has out-segments");
    if (!isFinish && outCount[k] == 0)
      return fail("node \"" + c.nodes[k] + "\" ends a route but is not an \"ainodefinish\" node");
    if (outCount[k] > AI::kMaxNodeSegments || inCount[k] + 1 > AI::kMaxNodeSegments)
      return fail("node \"" + c.nodes[k] + "\" joins more than 10 segments");
    if (isFinish && inCount[k] == 0) return fail("finish node \"" + c.nodes[k] + "\" is never reached");
  }
  if (finish < 0) return fail("the course has no \"ainodefinish\" node");

  // Where recovery sends a crashed racer: every node with out-segments needs
  // a failure route; the first ordinary out-segment serves when none is marked.
  std::vector<bool> failure(c.segments.size());
  for (size_t i = 0; i < c.segments.size(); ++i) failure[i] = c.segments[i].failure;
  for (size_t k = 0; k < c.nodes.size(); ++k) {
    int first = -1, firstOrdinary = -1;
    bool marked = false;
    for (size_t i = 0; i < c.segments.size(); ++i) {
      if (nodeIndex.at(c.segments[i].from) != static_cast<int>(k)) continue;
      marked |= failure[i];
      if (first < 0) first = static_cast<int>(i);
      if (firstOrdinary < 0 && !c.segments[i].shortcut) firstOrdinary = static_cast<int>(i);
    }
    if (!marked && first >= 0) failure[static_cast<size_t>(firstOrdinary >= 0 ? firstOrdinary : first)] = true;
  }

  ImageGraph paths, zones;
  paths.name = c.name;
  zones.name = c.name;
  paths.nodes = zones.nodes = c.nodes;
  paths.finishNode = zones.finishNode = finish;
  std::vector<ImagePath> mains;
  for (size_t i = 0; i < c.segments.size(); ++i) {
    const SourceSegment& s = c.segments[i];
    ImageSegment seg;
    seg.name = s.name;
    seg.zoneName = s.name;
    seg.from = nodeIndex.at(s.from);
    seg.to = nodeIndex.at(s.to);
    seg.attrs = {s.shortcut ? 1 : 0, failure[i] ? 0 : 1, {1.0f, 1.0f, 1.0f}, s.speedFactor, s.frequency};
    seg.nominalTime = s.nominalTime;
    seg.pylons = s.pylons;
    for (const SourcePath& p : s.paths) seg.paths.push_back(ResamplePath(p, AI::AiParams::pathSampleLn));
    mains.push_back(seg.paths[0]);
    // The zone keeps the pylons: a human's reset place is searched among the
    // pylons of the racer's zone (without them every reset went back to the
    // grid, beside the finish line).
    ImageSegment zone = seg;
    zone.paths.resize(1);
    zones.segments.push_back(zone);
    paths.segments.push_back(seg);
  }
  // A run-out after each finish node, straight on from the first route into it.
  int runouts = 0;
  for (size_t k = 0; k < c.nodes.size(); ++k) {
    if (!IsFinishName(c.nodes[k])) continue;
    const SourceSegment* in = nullptr;
    for (const SourceSegment& s : c.segments)
      if (nodeIndex.at(s.to) == static_cast<int>(k)) {
        in = &s;
        break;
      }
    const SourcePoint& a = in->paths[0].points[in->paths[0].points.size() - 2];
    const SourcePoint& b = in->paths[0].points.back();
    Vector2 d(b.x - a.x, b.y - a.y);
    float len = Len(d);
    d = len > 0.0f ? d / len : Vector2(0.0f, 1.0f);
    std::string suffix = std::to_string(++runouts);
    paths.nodes.push_back("ainoderunout" + suffix);
    ImageSegment seg;
    seg.name = "runout" + suffix;
    seg.from = static_cast<int>(k);
    seg.to = static_cast<int>(paths.nodes.size() - 1);
    seg.attrs = {0, 0, {1.0f, 1.0f, 1.0f}, 1.0f, 100};
    SourcePath p{"runout" + suffix, {b, {b.x + d.x * c.runout, b.y + d.y * c.runout, b.left, b.right}}};
    seg.paths.push_back(ResamplePath(p, AI::AiParams::pathSampleLn));
    paths.segments.push_back(seg);
  }
  // The grid: eight slots across the start gate, slot 0 on the left.
  const ImageSegment* start = nullptr;
  for (const ImageSegment& s : paths.segments)
    if (s.from == 0) {
      start = &s;
      break;
    }
  if (!start) return fail("\"ainodestart\" has no out-segment");
  const ImagePath& gate = start->paths[0];
  Vector2 dir = gate.elements[0].dir;
  Vector2 left(-dir.y, dir.x);
  for (int slot = 0; slot < AI::kNumberStartingSlots; ++slot) {
    Vector2 p = gate.start + left * ((3.5f - static_cast<float>(slot)) * c.gridSpacing) - dir * c.gridBack;
    paths.grid.startPositions[slot][0] = zones.grid.startPositions[slot][0] = p.x;
    paths.grid.startPositions[slot][1] = zones.grid.startPositions[slot][1] = p.y;
    paths.grid.startPositions[slot][2] = zones.grid.startPositions[slot][2] = c.gridZ;
  }
  paths.grid.startDir = zones.grid.startDir = dir;

  *pathMap = WriteMapImage(paths);
  *zoneMap = WriteMapImage(zones);
  AI::MapCheck check;
  if (!AI::CheckMapImage(pathMap->data(), static_cast<uint32_t>(pathMap->size()), check))
    return fail(c.name + ".mp: " + check.message);
  if (!AI::CheckMapImage(zoneMap->data(), static_cast<uint32_t>(zoneMap->size()), check))
    return fail(c.name + ".mpz: " + check.message);
  return true;
}

}  // namespace AiMapWriter
