/*
 * Builds the binary image of a water file from a description, which callers can fill in themselves
 * or have parsed from a line-based text form. The parser appends textures, layers and patches to
 * the description and leaves the checks that need the whole of it to the writer. The writer
 * validates everything first, sorts the patches into a bounding-box tree, gives every record an
 * offset and only then fills the image. References between records are stored as the target
 * address plus the offset, with 0 for none, so an image is meant for one load address.
 */
#include "h2owriter/H2oWriter.h"

#include "toolio/ToolIo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sstream>

namespace H2oWriter {

using KyrMath::Box3;
using KyrMath::QuadPatch;
using KyrMath::Vector2;
using KyrMath::Vector3;
using OndelEngine::WaterFile;
using OndelEngine::WaterLayerReference;
using OndelEngine::WaterSurfaceLayer;
using OndelEngine::WaterSurfacePatch;
using OndelEngine::WaterTreeNode;

// Spaces a 4 x 4 net evenly over the rectangle, the first index running along y and the second
// along x. From x0 = 0 to x1 = 3 the columns lie at 0, 1, 2 and 3, so indices 0 and 3 are the
// corners that Corner reads.
QuadPatch FlatNet(float x0, float y0, float x1, float y1, float z) {
  QuadPatch q;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      q.net[i][j] = Vector3(x0 + (x1 - x0) * float(j) / 3.0f, y0 + (y1 - y0) * float(i) / 3.0f, z);
  return q;
}

// Appends nu x nv patches row by row, x fastest, and returns the index of the first. Each is a
// copy of proto with its own net and links, so links set in proto are lost. With first = 10, nu =
// 3 and nv = 2, the patch at a = 1, b = 1 is number 14; it has 13 to the left, 15 to the right, 11
// below and nothing above.
int AddPatchGrid(WaterDesc& desc, int nu, int nv, float x0, float y0, float x1, float y1,
                 const std::function<float(float, float)>& height, const PatchDesc& proto) {
  const int first = int(desc.patches.size());
  const float dx = (x1 - x0) / float(nu), dy = (y1 - y0) / float(nv);
  for (int b = 0; b < nv; ++b) {
    for (int a = 0; a < nu; ++a) {
      PatchDesc p = proto;
      p.net = FlatNet(x0 + dx * float(a), y0 + dy * float(b), x0 + dx * float(a + 1), y0 + dy * float(b + 1), 0.0f);
      // The height is sampled at the position of each of the 16 control points, not only at the
      // patch corners.
      for (auto& row : p.net.net)
        for (Vector3& c : row) c.z = height(c.x, c.y);
      const int self = first + b * nu + a;
      // Links stay inside this grid. Joining its border to other patches takes explicit links
      // afterwards.
      p.adjLeft = a > 0 ? self - 1 : -1;
      p.adjRight = a + 1 < nu ? self + 1 : -1;
      p.adjDown = b > 0 ? self - nu : -1;
      p.adjUp = b + 1 < nv ? self + nu : -1;
      desc.patches.push_back(p);
    }
  }
  return first;
}

namespace {

// Children are indices into the builder's node list, since the list moves in memory as it grows. A
// node has either both children or neither.
struct Node {
  Box3 box;
  std::vector<int> patches;  // leaves only
  int left = -1, right = -1;
};

// Splits patches at the median into a binary tree stored as a flat list, in the order in which
// Write emits the nodes.
class TreeBuilder {
 public:
  // Keeps a reference to boxes, which must outlive the builder. A leaf size below 1 is raised to
  // 1; with 0, a single patch would be split into nothing and itself without end.
  TreeBuilder(const std::vector<Box3>& boxes, int leafSize) : boxes_(boxes), leafSize_(std::max(1, leafSize)) {}

  // Returns the index of the node it made. The slot is taken before the children are built, so the
  // root is node 0 and a parent precedes its children. Five patches with a leaf size of 2 split
  // into 2 and 3, and the 3 into 1 and 2: node 1 is the left leaf, node 2 an inner node with
  // leaves 3 and 4.
  int Build(std::vector<int> ids) {
    const int self = int(nodes_.size());
    nodes_.emplace_back();
    Box3 box = Box3::cEmpty;
    for (int id : ids) box += boxes_[size_t(id)];
    // Nodes are reached by index throughout, because a reference would dangle once a recursive
    // call grows the list.
    nodes_[size_t(self)].box = box;
    // An empty list ends here too and gives a leaf without patches.
    if (int(ids.size()) <= leafSize_) {
      nodes_[size_t(self)].patches = ids;
      return self;
    }
    // The split axis is the one along which the box centres spread furthest, x on a tie. Using
    // centres keeps one large patch from deciding it, and height is not considered.
    Box3 centres = Box3::cEmpty;
    for (int id : ids) centres.ExpandBy(boxes_[size_t(id)].Center());
    const int axis = centres.XLen() >= centres.YLen() ? 0 : 1;
    // The stable sort keeps patches with equal centres in their given order, so the same
    // description yields the same tree.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
      return boxes_[size_t(a)].Center()[axis] < boxes_[size_t(b)].Center()[axis];
    });
    // At least two patches are left at this point, so neither half is empty and the recursion
    // ends.
    const size_t half = ids.size() / 2;
    const int l = Build(std::vector<int>(ids.begin(), ids.begin() + long(half)));
    const int r = Build(std::vector<int>(ids.begin() + long(half), ids.end()));
    nodes_[size_t(self)].left = l;
    nodes_[size_t(self)].right = r;
    return self;
  }

  // Public because Write reads the finished nodes, and replaces the root box when there are no
  // patches.
  std::vector<Node> nodes_;

 private:
  const std::vector<Box3>& boxes_;
  int leafSize_;
};

// Copies the bytes of a record to its offset, which need not suit the alignment of T. There is no
// bounds check: the image must already have its full size.
template <class T>
void Put(std::vector<uint8_t>& img, uint32_t off, const T& v) {
  std::memcpy(img.data() + off, &v, sizeof v);
}

// u and v are 0 or 1 and pick net index 0 or 3. Height is dropped, as the result serves to derive
// texture coordinates from world x and y.
Vector2 Corner(const QuadPatch& q, int v, int u) { return Vector2(q.net[3 * v][3 * u].x, q.net[3 * v][3 * u].y); }

}  // namespace

// All checks come before the first change to image, so a failed call leaves it as it was. error
// may be null, image may not.
bool Write(const WaterDesc& desc, std::vector<uint8_t>* image, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const int nPatches = int(desc.patches.size());
  if (desc.name.size() > 31) return fail("the name \"" + desc.name + "\" is longer than 31 characters");
  for (const std::string& t : desc.textures)
    if (t.size() > 63) return fail("the texture name \"" + t + "\" is longer than 63 characters");
  // Only the upper bound is tested, because a negative index means that the layer has no texture.
  for (size_t k = 0; k < desc.layers.size(); ++k)
    if (desc.layers[k].trin >= int(desc.textures.size()))
      return fail("layer " + std::to_string(k) + " names texture " + std::to_string(desc.layers[k].trin) +
                  " of " + std::to_string(desc.textures.size()));

  // Links, mirrored: [patch][0 up, 1 down, 2 left, 3 right].
  std::vector<std::array<int, 4>> links(static_cast<size_t>(nPatches), {-1, -1, -1, -1});
  // In the order of the side numbers used by link.
  static constexpr const char* kSide[4] = {"up", "down", "left", "right"};
  // Records a link in both directions, so naming it on one patch is enough. Patch 3 with 5 above
  // it sets links[3][0] = 5 and links[5][1] = 3. Stating the same link again from patch 5 agrees
  // with this and passes; a different patch on either side is an error, as is a patch linked to
  // itself.
  auto link = [&](int a, int side, int b) -> bool {
    if (b < 0) return true;
    if (b >= nPatches || b == a)
      return fail("patch " + std::to_string(a) + " links " + kSide[side] + " to patch " + std::to_string(b));
    // Opposite sides differ in the lowest bit: 0 and 1 are up and down, 2 and 3 left and right.
    const int back = side ^ 1;
    int& fwd = links[size_t(a)][size_t(side)];
    int& rev = links[size_t(b)][size_t(back)];
    if ((fwd >= 0 && fwd != b) || (rev >= 0 && rev != a))
      return fail("patch " + std::to_string(b) + " is linked " + kSide[side] + " of patch " + std::to_string(a) +
                  " but that side is taken");
    fwd = b;
    rev = a;
    return true;
  };
  for (int p = 0; p < nPatches; ++p) {
    const PatchDesc& d = desc.patches[size_t(p)];
    if (!link(p, 0, d.adjUp) || !link(p, 1, d.adjDown) || !link(p, 2, d.adjLeft) || !link(p, 3, d.adjRight))
      return false;
    for (const LayerRefDesc& l : d.layers)
      if (l.layer < 0 || l.layer >= int(desc.layers.size()))
        return fail("patch " + std::to_string(p) + " uses layer " + std::to_string(l.layer) + " of " +
                    std::to_string(desc.layers.size()));
    // The count is stored in a single byte.
    if (d.layers.size() > 255) return fail("patch " + std::to_string(p) + " has more than 255 layers");
    // The speed is later shifted into the top three bits of a byte, so a larger value would lose
    // bits.
    if (d.pw_speed > 7 || d.ripple_type > 7)
      return fail("patch " + std::to_string(p) + ": speed and ripple type run from 0 to 7");
  }

  std::vector<Box3> boxes(static_cast<size_t>(nPatches));
  for (int p = 0; p < nPatches; ++p) desc.patches[size_t(p)].net.CalculateAxisAlignedBBox(boxes[size_t(p)]);
  std::vector<int> ids(static_cast<size_t>(nPatches));
  for (int p = 0; p < nPatches; ++p) ids[size_t(p)] = p;
  TreeBuilder tree(boxes, desc.leafSize);
  tree.Build(ids);
  // Build makes a root even without patches, and its box is then still the empty one; a zero box
  // is written instead.
  if (nPatches == 0) tree.nodes_[0].box = Box3(0, 0, 0, 0, 0, 0);

  // Layout.
  const uint32_t texOff = sizeof(WaterFile);
  const uint32_t layerOff = texOff + uint32_t(desc.textures.size() * sizeof(KyrEngine::ZTextureRef));
  const uint32_t nodeOff = layerOff + uint32_t(desc.layers.size() * sizeof(WaterSurfaceLayer));
  uint32_t at = nodeOff + uint32_t(tree.nodes_.size() * sizeof(WaterTreeNode));
  std::vector<uint32_t> listOff(tree.nodes_.size(), 0);
  for (size_t n = 0; n < tree.nodes_.size(); ++n) {
    // Inner nodes have no list, nor has the root of an empty tree; their offset stays 0 and is not
    // used.
    if (tree.nodes_[n].patches.empty()) continue;
    listOff[n] = at;
    at += uint32_t(tree.nodes_[n].patches.size() * 4);
  }
  // Patches vary in size, as the layer references of each follow it directly, so their offsets
  // need a table.
  std::vector<uint32_t> patchOff(static_cast<size_t>(nPatches));
  for (int p = 0; p < nPatches; ++p) {
    patchOff[size_t(p)] = at;
    at += uint32_t(sizeof(WaterSurfacePatch) + desc.patches[size_t(p)].layers.size() * sizeof(WaterLayerReference));
  }
  const uint32_t t = desc.target;
  // Turns an offset in the image into the address it will have once loaded: with a target of
  // 0x100000, offset 0x40 becomes 0x100040.
  auto addr = [&](uint32_t off) { return t + off; };

  std::vector<uint8_t>& img = *image;
  img.assign(at, 0);
  WaterFile h{};
  h.fileSize = at;
  h.version = desc.version;
  h.target = t;
  std::memcpy(h.name, desc.name.data(), desc.name.size());
  // An empty table gets address 0, not the offset where it would have begun. The tree needs no
  // such case because it has at least its root.
  h.layers.addr = desc.layers.empty() ? 0 : addr(layerOff);
  h.nLayers = int32_t(desc.layers.size());
  h.waterTree.addr = addr(nodeOff);
  h.nTextureRefs = int32_t(desc.textures.size());
  h.textureRefList.addr = desc.textures.empty() ? 0 : addr(texOff);
  Put(img, 0, h);
  for (size_t k = 0; k < desc.textures.size(); ++k) {
    KyrEngine::ZTextureRef r{};
    std::memcpy(r.name, desc.textures[k].data(), desc.textures[k].size());
    r.textureEntryIndex = -1;
    Put(img, texOff + uint32_t(k * sizeof r), r);
  }
  for (size_t k = 0; k < desc.layers.size(); ++k) {
    WaterSurfaceLayer l{};
    l.type = desc.layers[k].type;
    l.trin = desc.layers[k].trin;
    l.uvVelocity = desc.layers[k].uvVelocity;
    l.uvPhase = desc.layers[k].uvPhase;
    Put(img, layerOff + uint32_t(k * sizeof l), l);
  }
  for (size_t n = 0; n < tree.nodes_.size(); ++n) {
    const Node& src = tree.nodes_[n];
    WaterTreeNode node{};
    node.boundingBox = src.box;
    node.nPatches = int32_t(src.patches.size());
    node.patches.addr = src.patches.empty() ? 0 : addr(listOff[n]);
    node.left.addr = src.left < 0 ? 0 : addr(nodeOff + uint32_t(src.left) * sizeof(WaterTreeNode));
    node.right.addr = src.right < 0 ? 0 : addr(nodeOff + uint32_t(src.right) * sizeof(WaterTreeNode));
    Put(img, nodeOff + uint32_t(n * sizeof node), node);
    // The list holds the addresses of the patches, not their indices, in the order the tree sorted
    // them.
    for (size_t k = 0; k < src.patches.size(); ++k)
      Put(img, listOff[n] + uint32_t(k * 4), addr(patchOff[size_t(src.patches[k])]));
  }
  for (int p = 0; p < nPatches; ++p) {
    const PatchDesc& d = desc.patches[size_t(p)];
    WaterSurfacePatch w{};
    w.patch = d.net;
    w.boundingBox = boxes[size_t(p)];
    for (int v = 0; v < 2; ++v)
      for (int u = 0; u < 2; ++u) {
        // A scale other than 0 takes precedence over the listed coordinates: with 0.5, a corner at
        // (4, 2) gets (2, 1).
        w.gizmoUV[v][u] = d.gizmoFromWorld != 0.0f ? Corner(d.net, v, u) * d.gizmoFromWorld : d.gizmoUV[v][u];
        w.current_force[v][u] = d.current_force[v][u];
        w.pw_amplitude[v][u] = d.pw_amplitude[v][u];
        w.foam_min[v][u] = d.foam_min[v][u];
      }
    w.pw_M_X = d.pw_M_X;
    w.pw_M_Y = d.pw_M_Y;
    // The speed sits in bits 5 to 7, so 5 is stored as 160.
    w.pw_speed = uint8_t(d.pw_speed << 5);
    w.ripple_type = d.ripple_type;
    w.nLayers = uint8_t(d.layers.size());
    w.curvatureIndex = d.curvatureIndex;
    // Taken from the mirrored table and not from the description, so that a link given on one side
    // appears on both patches.
    const auto& lk = links[size_t(p)];
    auto patchAddr = [&](int q) { return q < 0 ? 0u : addr(patchOff[size_t(q)]); };
    w.adjUp.addr = patchAddr(lk[0]);
    w.adjDown.addr = patchAddr(lk[1]);
    w.adjLeft.addr = patchAddr(lk[2]);
    w.adjRight.addr = patchAddr(lk[3]);
    Put(img, patchOff[size_t(p)], w);
    for (size_t k = 0; k < d.layers.size(); ++k) {
      const LayerRefDesc& ld = d.layers[k];
      WaterLayerReference r{};
      r.layer.addr = addr(layerOff + uint32_t(ld.layer) * uint32_t(sizeof(WaterSurfaceLayer)));
      for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 2; ++u) {
          r.uvia[v][u] = ld.uvia[v][u];
          // Only the coordinates are replaced; intensity and alpha keep the values copied just
          // before.
          if (ld.uvFromWorld != 0.0f) r.uvia[v][u].uv = Corner(d.net, v, u) * ld.uvFromWorld;
        }
      r.bits = WaterLayerReference::PackBits(ld.mmin, ld.k, ld.l);
      // Reference k lies straight after the patch record, in the space the layout reserved, and
      // nLayers in that record gives their number.
      Put(img, patchOff[size_t(p)] + uint32_t(sizeof(WaterSurfacePatch) + k * sizeof r), r);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The text form

namespace {

// Accepts a hexadecimal whole number of up to 32 bits or a finite decimal number, and only if the
// entire word is used. 0x10 gives 16; inf and nan are refused.
bool Number(const std::string& s, float* out) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (*end || v > 0xFFFFFFFFul) return false;
    *out = float(v);
    return true;
  }
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str() || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Reads base 10 unless the word starts with 0x, so a leading zero does not mean octal: 010 is 10.
// A number too large for long long is clamped by strtoll and then fails the range test.
bool Whole(const std::string& s, long lo, long hi, long* out) {
  char* end = nullptr;
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const long long v = std::strtoll(s.c_str(), &end, hex ? 16 : 10);
  if (s.empty() || end == s.c_str() || *end || v < lo || v > hi) return false;
  *out = long(v);
  return true;
}

}  // namespace

// Handles one statement per line, in order. Patch settings such as ripple, speed or uselayer
// change a prototype that later grid and patch statements copy; patches already made keep what
// they had. Results go straight into desc, so after an error it still holds the statements before
// the bad line.
bool ParseDescription(const std::string& text, WaterDesc* desc, std::string* error) {
  PatchDesc proto;
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  std::string why;
  auto fail = [&](const std::string& w) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + w;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const std::vector<std::string> w = ToolIo::StatementWords(line);
    if (w.empty()) continue;
    const std::string& op = w[0];
    // Index of the next unread word. The helpers below advance it only past words they accept, and
    // the test at the end of the loop uses it to refuse leftovers.
    size_t at = 1;
    auto more = [&](size_t n) { return w.size() - at >= n; };
    auto num = [&](float* f) {
      if (at >= w.size() || !Number(w[at], f)) return false;
      ++at;
      return true;
    };
    auto whole = [&](long lo, long hi, long* v) {
      if (at >= w.size() || !Whole(w[at], lo, hi, v)) return false;
      ++at;
      return true;
    };
    // Fills the array in the order [0][0], [0][1], [1][0], [1][1], and only once all four numbers
    // are good.
    auto bytes4 = [&](uint8_t (&b)[2][2]) {
      long v[4];
      for (long& x : v)
        if (!whole(0, 255, &x)) return false;
      b[0][0] = uint8_t(v[0]), b[0][1] = uint8_t(v[1]), b[1][0] = uint8_t(v[2]), b[1][1] = uint8_t(v[3]);
      return true;
    };
    long v = 0;
    if (op == "name") {
      if (w.size() != 2) return fail("name takes one word");
      desc->name = w[1];
      at = 2;
    } else if (op == "version") {
      if (!whole(0, 0xFFFFFFFFl, &v)) return fail("version takes a number");
      desc->version = uint32_t(v);
    } else if (op == "target") {
      if (!whole(0, 0xFFFFFFFFl, &v)) return fail("target takes an address");
      desc->target = uint32_t(v);
    } else if (op == "leaf") {
      if (!whole(1, 64, &v)) return fail("leaf takes a count from 1 to 64");
      desc->leafSize = int(v);
    } else if (op == "texture") {
      if (w.size() != 2) return fail("texture takes one name");
      desc->textures.push_back(w[1]);
      at = 2;
    } else if (op == "layer") {
      LayerDesc l;
      if (!more(2)) return fail("layer takes a type and a texture index");
      const std::string type = w[at++];
      if (type == "base") l.type = OndelEngine::cTypeBase;
      else if (type == "envmap") l.type = OndelEngine::cTypeEnvmap;
      else if (type == "foam") l.type = OndelEngine::cTypeFoam;
      else return fail("layer type \"" + type + "\" is not base, envmap or foam");
      // The index is not compared with the textures declared so far. Write does that, so a texture
      // may follow the layer that uses it.
      if (!whole(-1, 1 << 20, &v)) return fail("layer takes a texture index (-1 for none)");
      l.trin = int32_t(v);
      // velocity and phase are both optional and may come in either order.
      while (at < w.size()) {
        const std::string key = w[at++];
        Vector2* dst = key == "velocity" ? &l.uvVelocity : key == "phase" ? &l.uvPhase : nullptr;
        if (!dst || !num(&dst->x) || !num(&dst->y)) return fail("layer: expected velocity U V or phase U V");
      }
      desc->layers.push_back(l);
    } else if (op == "ripple") {
      if (!whole(0, 7, &v)) return fail("ripple takes a type from 0 to 7");
      proto.ripple_type = uint8_t(v);
    } else if (op == "curvature") {
      if (!whole(0, 8, &v)) return fail("curvature takes a count from 0 to 8");
      proto.curvatureIndex = uint8_t(v);
    } else if (op == "speed") {
      if (!whole(0, 7, &v)) return fail("speed takes an index from 0 to 7");
      proto.pw_speed = uint8_t(v);
    } else if (op == "direction") {
      long mx, my;
      if (!whole(-32768, 32767, &mx) || !whole(-32768, 32767, &my)) return fail("direction takes two 16-bit numbers");
      proto.pw_M_X = int16_t(mx);
      proto.pw_M_Y = int16_t(my);
    } else if (op == "amplitude" || op == "current" || op == "foammin") {
      uint8_t(&b)[2][2] = op == "amplitude" ? proto.pw_amplitude : op == "current" ? proto.current_force : proto.foam_min;
      if (!bytes4(b)) return fail(op + " takes four bytes");
    } else if (op == "gizmo") {
      if (at < w.size() && w[at] == "world") {
        ++at;
        if (!num(&proto.gizmoFromWorld)) return fail("gizmo world takes a scale");
      } else {
        // Clears a scale left by an earlier "gizmo world", which would otherwise override these
        // coordinates in Write.
        proto.gizmoFromWorld = 0.0f;
        for (auto& row : proto.gizmoUV)
          for (Vector2& g : row)
            if (!num(&g.x) || !num(&g.y)) return fail("gizmo takes eight numbers or world S");
      }
    } else if (op == "uselayer") {
      LayerRefDesc r;
      if (!whole(0, 1 << 20, &v)) return fail("uselayer takes a layer index");
      r.layer = int(v);
      if (at >= w.size() || w[at++] != "uvia") return fail("uselayer: expected uvia");
      if (at < w.size() && w[at] == "world") {
        ++at;
        float s, i, a;
        if (!num(&s) || !num(&i) || !num(&a)) return fail("uvia world takes a scale, an intensity and an alpha");
        // Write works out the coordinates from each patch's own corners, so a single statement
        // suits every patch of a grid.
        r.uvFromWorld = s;
        for (auto& row : r.uvia)
          for (OndelEngine::UVIA& c : row) c.i = i, c.a = a;
      } else {
        for (auto& row : r.uvia)
          for (OndelEngine::UVIA& c : row)
            if (!num(&c.uv.x) || !num(&c.uv.y) || !num(&c.i) || !num(&c.a))
              return fail("uvia takes sixteen numbers or world S I A");
      }
      // The tex1 part is optional; without it the fields keep the defaults of LayerRefDesc.
      if (at < w.size()) {
        long mmin, k, l;
        if (w[at++] != "tex1" || !whole(0, 7, &mmin) || !whole(0, 4095, &k) || !whole(0, 3, &l))
          return fail("uselayer: expected tex1 MMIN K L");
        r.mmin = uint32_t(mmin), r.k = uint32_t(k), r.l = uint32_t(l);
      }
      // Unlike textures, a layer has to be declared before the statement that uses it.
      if (r.layer >= int(desc->layers.size())) return fail("uselayer names a layer not yet declared");
      // References pile up on the prototype until clearlayers removes them.
      proto.layers.push_back(r);
    } else if (op == "clearlayers") {
      proto.layers.clear();
    } else if (op == "grid") {
      long nu, nv;
      float x0, y0, x1, y1;
      if (!whole(1, 1024, &nu) || !whole(1, 1024, &nv) || !num(&x0) || !num(&y0) || !num(&x1) || !num(&y1))
        return fail("grid takes NU NV X0 Y0 X1 Y1 and a height");
      // Refuses a reversed rectangle as well as one without area.
      if (!(x1 > x0) || !(y1 > y0)) return fail("grid: the rectangle is empty");
      if (at >= w.size()) return fail("grid: expected flat, slope or waves");
      const std::string kind = w[at++];
      float z, a = 0, b = 0;
      std::function<float(float, float)> h;
      // Each branch reads its own numbers as part of its condition. When one is missing, the names
      // in the remaining branches do not match either, and the final else reports the error.
      if (kind == "flat" && num(&z)) {
        h = [z](float, float) { return z; };
      } else if (kind == "slope" && num(&z) && num(&a) && num(&b)) {
        h = [z, a, b](float x, float y) { return z + a * x + b * y; };
      } else if (kind == "waves" && num(&z) && num(&a) && num(&b) && b != 0.0f) {
        // b is the wavelength and must not be 0, as it divides. With a wavelength of 8, both sines
        // are 1 at x = y = 2, so the height there is z + a.
        h = [z, a, b](float x, float y) {
          const float k = 6.2831853f / b;
          return z + a * std::sin(k * x) * std::sin(k * y);
        };
      } else {
        return fail("grid: expected flat Z, slope Z GX GY or waves Z A L (L not 0)");
      }
      AddPatchGrid(*desc, int(nu), int(nv), x0, y0, x1, y1, h, proto);
    } else if (op == "patch") {
      // Takes sixteen points of x, y and z, row by row in net order. The patch starts with the
      // prototype's links, which no statement changes.
      PatchDesc p = proto;
      for (auto& row : p.net.net)
        for (Vector3& c : row)
          if (!num(&c.x) || !num(&c.y) || !num(&c.z)) return fail("patch takes 48 numbers");
      desc->patches.push_back(p);
    } else if (op == "link") {
      long a, b;
      if (!whole(0, 1 << 20, &a) || at >= w.size()) return fail("link takes A SIDE B");
      const std::string side = w[at++];
      if (!whole(0, 1 << 20, &b)) return fail("link takes A SIDE B");
      // Patch A must exist because its record is changed here. B may be a patch made further down;
      // Write checks its range once all are known.
      if (a >= long(desc->patches.size())) return fail("link names patch " + std::to_string(a) + ", not yet made");
      // Sets one side of one patch, replacing what a grid put there. Write adds the opposite
      // direction and reports a clash.
      PatchDesc& p = desc->patches[size_t(a)];
      int* dst = side == "up" ? &p.adjUp : side == "down" ? &p.adjDown : side == "left" ? &p.adjLeft
               : side == "right" ? &p.adjRight : nullptr;
      if (!dst) return fail("link side \"" + side + "\" is not up, down, left or right");
      *dst = int(b);
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
    // Catches surplus words for every kind of statement in one place, which is why the branches
    // that read w[1] directly set at to 2.
    if (at != w.size()) return fail("extra words after " + op);
  }
  return true;
}

}  // namespace H2oWriter
