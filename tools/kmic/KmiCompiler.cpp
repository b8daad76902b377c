/*
 * Compiles a mesh into a model image whose pointers are addresses for a chosen load address, and
 * moves finished images to another one. Compile checks the mesh, then cuts each material's
 * triangles into strips and the strips into packets. The packets collect in a Builder as section
 * bytes plus list elements with section-relative offsets; once the sizes are known, the layout
 * turns those offsets into addresses. Packets are assembled in static scratch memory and must be
 * copied out before the next is begun, so two compilations cannot run at once. Retarget walks the
 * same tables and shifts each stored address by one difference.
 */
#include "kmic/KmiCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "common/KyrEngine/BonePackets.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketLayout.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/ZModel.h"
#include "platform/mem/Memory.h"

namespace Kmic {

using namespace KyrEngine;
using KyrMath::Box3;
using KyrMath::Vector3;

// Both counts are taken before the insertions, as they are what the other mesh's indexes move by:
// appended to 100 vertices, its vertex 3 becomes 103. Bones are not merged, and the bone indexes
// in the copied vertices stay as they are.
void Mesh::Append(const Mesh& other) {
  const uint32_t v0 = static_cast<uint32_t>(vertices.size());
  const uint32_t m0 = static_cast<uint32_t>(materials.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  materials.insert(materials.end(), other.materials.begin(), other.materials.end());
  for (Triangle t : other.triangles) {
    for (uint32_t& i : t.v) i += v0;
    t.material += m0;
    triangles.push_back(t);
  }
}

namespace {

// Packets are built by the engine's own writers, which need console
// addresses: a scratch area in the program's static data.
alignas(16) uint8_t gScratch[16384];
// Receives the list entry that PacketLayout::Build writes beside a packet. It is not read back, as
// RigidPackets makes its own Element.
alignas(16) uint8_t gScratchList[64];

constexpr uint32_t kRigidStripMax = 80;   // output 1 + 3n qwords within the 242 behind the input
constexpr uint32_t kSkinStripMax = 48;    // input 1 + 5n qwords within 256
constexpr uint32_t kMaxBones = UploadBoneMatrixAll::cGroupBones;  // one group: VU1 addresses 28 + 4k

// Rounds up to a multiple of a, which must be a power of two: Align(20, 16) is 32 and Align(32,
// 16) stays 32.
uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

// Runs its setup once per process. Compile calls it before building any packet, because the
// context and strip packets are made from these templates.
void InitTemplates() {
  static bool done = false;
  if (done) return;
  Host::Mem::Init();
  TextureContext::SetupTemplate();
  Z3DGTV::SetupTemplate();
  done = true;
}

// The first three values index secOff in Compile, so their order matters there. kNone marks an
// element with no data of its own, such as a RET.
enum Section { kCommon, kFrame0, kFrame1, kNone };

// A list element before the image is laid out.
struct Element {
  uint32_t id = cTagREF;
  Section section = kCommon;
  uint32_t offset = 0;  // in the section
  uint32_t qwc = 0;
  uint32_t type = 0;
  uint32_t flags = cPacketDoubleBuffered;
};

// Collects the output of a compilation before any address is known. The two frame lists share the
// packets in common and differ in their bone upload elements alone, so they have equal length; the
// header's single packet count relies on that. dynList holds the depth-sorted parts one after
// another, each closed by its own RET.
struct Builder {
  std::vector<uint8_t> common, frame[2];
  std::vector<Element> list[2];
  std::vector<Element> dynList;
  std::vector<ZModel_DynamicSortObject> dynObjects;
  std::vector<ZModel_ContextRef> contexts;

  // Appends packet bytes (a multiple of 16) to a section; its offset.
  static uint32_t Put(std::vector<uint8_t>& s, const uint8_t* p, uint32_t n) {
    // The offset is taken before the bytes go in. The zero padding keeps each section's size a
    // multiple of 16, so the next packet, and the section laid out behind this one, begin on a
    // qword.
    const uint32_t at = static_cast<uint32_t>(s.size());
    s.insert(s.end(), p, p + n);
    s.resize(Align(static_cast<uint32_t>(s.size()), 16), 0);
    return at;
  }
  void Both(const Element& e) {
    list[0].push_back(e);
    list[1].push_back(e);
  }
};

// There is one writer and one buffer for all packets: each call points the writer at gScratch
// again, so the previous packet has to be copied with Builder::Put first.
VifDmaConstructor& Scratch() {
  static VifDmaConstructor w;
  w.SetDMA(gScratch, sizeof gScratch);
  return w;
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The draw-context upload of the position scale and offset.
uint32_t ScaleOffsetPacket(Builder& b, const KyrMath::Vector4& scale, const KyrMath::Vector4& offset) {
  VifDmaConstructor& w = Scratch();
  // Every VIF code is one word. Three codes and the UNPACK fill a qword, which puts the vector
  // behind them on a qword boundary; the three NOPs below do the same for the second vector. The
  // total is 64 bytes, the 4 qwords Compile sets for this element.
  w.AddSTCYCL(4, 4);
  w.AddFLUSHE();
  w.AddNOP();
  w.AddUnpack(cVifUNPACK_V4_32, cVu1PositionScale, 1, false, false);
  w.AddVector4(scale);
  w.AddNOP();
  w.AddNOP();
  w.AddNOP();
  w.AddUnpack(cVifUNPACK_V4_32, cVu1PositionOffset, 1, false, false);
  w.AddVector4(offset);
  return Builder::Put(b.common, w.dmaBase, w.GetDmaSize());
}

// A material context: STCYCL, then the KmiPacketFullContext record 4 bytes
// past the qword boundary, padded to 128 bytes.
uint32_t ContextPacket(Builder& b, const Material& m) {
  VifDmaConstructor& w = Scratch();
  w.AddSTCYCL(4, 4);
  // Seven qwords are unpacked: the GIF tag and the six register writes below. Adding or dropping a
  // register means changing this count, the 6 in the tag and the qwc of 8 in Compile.
  w.AddUnpack(cVifUNPACK_V4_32, 0, 7, true, false);
  KyrGifTag tag = PacketLayout::ContextTag(6);
  tag.EOP = 1;
  w.AddGifTag(tag);
  KyrGsMiptbp1 mip1;
  KyrGsMiptbp2 mip2;
  KyrGsTex1 tex1 = TextureContext::tmplt.tex11;
  KyrGsTex0 tex0;
  tex0.TCC = 1;
  KyrGsClamp clamp;
  // In the GS's CLAMP register 1 clamps the coordinate to the texture's edge and 0 repeats the
  // texture.
  clamp.WMS = m.clamp ? 1 : 0;
  clamp.WMT = m.clamp ? 1 : 0;
  w.AddAD(&mip1, GifRegAddr::MIPTBP1_1);
  w.AddAD(&mip2, GifRegAddr::MIPTBP2_1);
  w.AddAD(&TextureContext::tmplt.alpha1, GifRegAddr::ALPHA_1);
  w.AddAD(&tex1, GifRegAddr::TEX1_1);
  w.AddAD(&tex0, GifRegAddr::TEX0_1);
  w.AddAD(&clamp, GifRegAddr::CLAMP_1);
  // STCYCL, UNPACK, the 112 bytes of data and this code make 124 bytes, so one NOP completes the
  // 128.
  w.AddMSCAL(cMpgMaterialUpload);
  while (w.GetDmaSize() % 16) w.AddNOP();
  return Builder::Put(b.common, w.dmaBase, w.GetDmaSize());
}

// A strip vertex: the mesh vertex and whether it starts a strip (ADC).
struct StripVert {
  uint32_t v;
  bool adc;
};

// Triangles as strips: a triangle that shares the last two vertices of the
// strip so far continues it, any other starts a strip of its own.
std::vector<StripVert> Stripify(const std::vector<Triangle>& tris) {
  std::vector<StripVert> out;
  for (const Triangle& t : tris) {
    const size_t n = out.size();
    bool joined = false;
    if (n >= 3) {
      const uint32_t x = out[n - 2].v, y = out[n - 1].v;
      for (int k = 0; k < 3 && !joined; ++k) {
        const uint32_t a = t.v[k], b2 = t.v[(k + 1) % 3], c = t.v[(k + 2) % 3];
        // x and y are the strip's last two vertices. The shared edge may run either way round in
        // the triangle, and c is the corner left over.
        if ((a == x && b2 == y) || (a == y && b2 == x)) {
          out.push_back({c, false});
          joined = true;
        }
      }
    }
    if (!joined) {
      // A vertex with ADC set draws no triangle, so the first two just prime the strip and the
      // third draws.
      out.push_back({t.v[0], true});
      out.push_back({t.v[1], true});
      out.push_back({t.v[2], false});
    }
  }
  return out;
}

// Cuts a strip sequence into packets of at most max vertices; a strip cut in
// two goes on in the next packet behind its last two vertices again.
std::vector<std::vector<StripVert>> Packetize(const std::vector<StripVert>& s, uint32_t max) {
  // max must be above 2, or the repeated pair alone would fill a packet and the size test would
  // not match again.
  std::vector<std::vector<StripVert>> packets;
  std::vector<StripVert> cur;
  for (size_t i = 0; i < s.size(); ++i) {
    if (cur.size() == max) {
      packets.push_back(cur);
      std::vector<StripVert> next;
      // A vertex without ADC draws a triangle with the two before it, so those are needed in the
      // new packet too. They carry ADC there so as not to draw again. With max 80, a packet opened
      // this way has room for 78 new vertices.
      if (!s[i].adc) {
        next.push_back({cur[cur.size() - 2].v, true});
        next.push_back({cur[cur.size() - 1].v, true});
      }
      cur.swap(next);
    }
    cur.push_back(s[i]);
  }
  if (!cur.empty()) packets.push_back(cur);
  return packets;
}

// Stores a position as steps of scale from offset, so that offset + q * scale gives it back. For
// an axis from -1 to 3, Compile sets offset 1 and scale 2/32767: 3 becomes 32767, 1 becomes 0 and
// -1 becomes -32767. No scale may be 0.
struct Quant {
  Vector3 offset, scale;
  KyrMath::SVector3 Q(const Vector3& p) const {
    int16_t c[3];
    for (int i = 0; i < 3; ++i) {
      const float q = std::round((p[i] - offset[i]) / scale[i]);
      c[i] = static_cast<int16_t>(std::clamp(q, -32767.0f, 32767.0f));
    }
    KyrMath::SVector3 r;
    r.x = c[0];
    r.y = c[1];
    r.z = c[2];
    return r;
  }
};

// Fixed point with 12 fraction bits: 1.5 becomes 6144. The largest value is 32767/4096, so exactly
// 8.0 is already counted as clamped while -8.0 fits. Clamping does not stop the build here;
// Compile refuses the mesh once all packets are made.
int16_t Uv(float u, int* clamped) {
  const float q = std::round(u * 4096.0f);
  if (q < -32768.0f || q > 32767.0f) ++*clamped;
  return static_cast<int16_t>(std::clamp(q, -32768.0f, 32767.0f));
}

// The colour lit; halved for a texture's modulation (128 is full
// brightness) unless `full` (an untextured material drawn as it stands).
RGBA8 GsColor(const Color& c, float lit, bool full = false) {
  auto ch = [&](uint8_t v) {
    // At lit 1 a channel of 255 gives 255 when full and 128 otherwise; at lit 0.5 the latter gives
    // 64. Light above 1 may brighten a colour until the clamp at 255.
    const float x = full ? std::floor(static_cast<float>(v) * lit + 0.5f)
                         : std::floor((static_cast<float>(v) + 1.0f) * 0.5f * lit);
    return static_cast<uint8_t>(std::clamp(x, 0.0f, 255.0f));
  };
  RGBA8 r;
  r.r = ch(c.r);
  r.g = ch(c.g);
  r.b = ch(c.b);
  // Alpha is halved whatever full and lit say, as 128 stands for 1.0 in GS blending: 255 becomes
  // 128 and 0 stays 0.
  r.a = static_cast<uint8_t>((c.a + 1) / 2);
  return r;
}

// Sets the bit both ways, so the result does not depend on what the template's tag had.
void SetTextured(uint8_t* tagAt, bool textured) {
  KyrGifTag tag;
  std::memcpy(&tag, tagAt, sizeof tag);
  tag.TME = textured ? 1 : 0;
  std::memcpy(tagAt, &tag, sizeof tag);
}

// Rigid strips: Z3DGTV packets for the main program.
void RigidPackets(Builder& b, const Mesh& mesh, const std::vector<StripVert>& strip, const Quant& quant,
                  const std::vector<float>& lit, bool textured, bool full, bool* first, std::vector<Element>& into,
                  int* uvClamped) {
  // The packet type has a limit of its own, and the smaller of the two applies.
  const uint32_t max = std::min<uint32_t>(kRigidStripMax, Z3DGTV::MaxN());
  for (const auto& p : Packetize(strip, max)) {
    const uint32_t n = static_cast<uint32_t>(p.size());
    VifDmaConstructor& data = Scratch();
    VifDmaConstructor list;
    list.SetDMA(gScratchList, sizeof gScratchList);
    // Build lays the packet out in scratch for n vertices; the loop then fills its position,
    // colour, flag and UV arrays in place. These pointers go stale at the next Scratch call.
    auto* pk = reinterpret_cast<Z3DGTV*>(
        PacketLayout::Build(&data, &list, Z3DGTV::kind, &Z3DGTV::tmplt, zref_Z3DGTV, n));
    KyrMath::SVector3* v = pk->V();
    RGBA8* c = pk->C();
    uint8_t* f = pk->VBit();
    KyrMath::SVector2* uv = pk->UV();
    for (uint32_t i = 0; i < n; ++i) {
      const Vertex& vx = mesh.vertices[p[i].v];
      v[i] = quant.Q(vx.pos);
      // Lighting is looked up by mesh vertex, not by place in the strip, so a vertex repeated
      // across strips or packets keeps its colour.
      c[i] = GsColor(vx.color, lit[p[i].v], full);
      f[i] = p[i].adc ? 0x80 : 0x00;
      uv[i] = KyrMath::SVector2(Uv(vx.uv.x, uvClamped), Uv(vx.uv.y, uvClamped));
    }
    SetTextured(reinterpret_cast<uint8_t*>(pk) + Z3DGTV::kind.tagOffset, textured);
    // The first packet keeps the template's entry point and the later ones get the N entry. The
    // caller owns the flag: the main list carries one through all its materials, while each
    // depth-sorted part has its own.
    if (!*first) pk->MsCal()->IMMEDIATE = cMpgPipe_N_XYZ_RGBA_UV_CULL;
    *first = false;
    const uint32_t size = Z3DGTV::AllocSize(n);
    Element e;
    e.offset = Builder::Put(b.common, reinterpret_cast<uint8_t*>(pk), size);
    e.qwc = size / 16;
    e.type = cOpSoup_RGBAQST;
    into.push_back(e);
  }
}

// A matrix takes four qwords, so bone k lies at cFirstAddress + 4k; with the base of 28 noted at
// kMaxBones, bone 3 is at 40.
uint32_t BoneAddress(int bone) {
  return bone < static_cast<int>(UploadBoneMatrixAll::cGroupBones)
             ? UploadBoneMatrixAll::cFirstAddress + 4u * static_cast<uint32_t>(bone)
             : UploadBoneMatrixAll::cFirstAddress + 4u * UploadBoneMatrixAll::cGroupBones +
                   4u * (static_cast<uint32_t>(bone) - UploadBoneMatrixAll::cGroupBones);
}

// The weights qword of a vertex: up to four weights, each float's low 16
// bits replaced by the VU1 address of its bone's matrix.
void WeightsOf(const Vertex& vx, uint32_t out[4]) {
  // Slots with a negative bone or no positive weight are dropped, and the rest are sorted heaviest
  // first and scaled to sum to 1. A vertex left with none follows bone 0 fully. Weights 3 on bone
  // 2 and 1 on bone 0 become 0.75 and 0.25, stored as 0x3F400024 and 0x3E80001C with matrices from
  // address 28. Losing the low 16 bits changes a weight by less than one part in 128.
  std::vector<std::pair<float, int>> w;
  for (int k = 0; k < 4; ++k)
    if (vx.bones[k] >= 0 && vx.weights[k] > 0.0f) w.push_back({vx.weights[k], vx.bones[k]});
  std::sort(w.begin(), w.end(), [](auto& a, auto& b) { return a.first > b.first; });
  if (w.empty()) w.push_back({1.0f, 0});
  float sum = 0.0f;
  for (auto& e : w) sum += e.first;
  for (int k = 0; k < 4; ++k) {
    if (k < static_cast<int>(w.size()))
      out[k] = (Bits(w[k].first / sum) & 0xFFFF0000u) | BoneAddress(w[k].second);
    else
      out[k] = 0;
  }
}

// Skinned strips for the skinned-model program: positions, colours, flags
// under the UVs, weights, and for the lit entries normals.
void SkinPackets(Builder& b, const Mesh& mesh, const std::vector<StripVert>& strip, const Quant& quant,
                 bool lit, bool textured, bool* first, std::vector<Element>& into, int* uvClamped) {
  // With n vertices the input holds the tag at 0, positions from 1, colours from 1 + n, flags and
  // UVs from 1 + 2n, weights from 1 + 3n and normals from 1 + 4n. For n = 48 these start at 1, 49,
  // 97, 145 and 193, and the last normal is at 240.
  for (const auto& p : Packetize(strip, kSkinStripMax)) {
    const uint32_t n = static_cast<uint32_t>(p.size());
    VifDmaConstructor& w = Scratch();
    w.AddSTCYCL(4, 4);
    w.AddUnpack(cVifUNPACK_V4_32, 0, 1, true, false);
    KyrGifTag tag = PacketLayout::PrimitiveTag(PacketLayout::cPrimTriangleStrip,
                                               PacketLayout::cIIP | (textured ? PacketLayout::cTME : 0u) |
                                                   PacketLayout::cABE,
                                               {PacketLayout::cRegST, PacketLayout::cRegRGBAQ, PacketLayout::cRegXYZF2});
    tag.NLOOP = n;
    w.AddGifTag(tag);
    // The positions come as three shorts, and the mask takes the fourth field from this row, so
    // each gets w = 1.0.
    w.AddSTROW(0, 0, 0, PacketLayout::cFloatOne);
    w.AddSTMASK(PacketLayout::cMaskXYZDataWRow);
    w.AddUnpack(cVifUNPACK_MSK_V3_16, 1, n, true, false);
    // Each position is 6 bytes, so an odd n ends in the middle of a word: 5 vertices take 30 bytes
    // and 2 of padding. The next VIF code must begin on a word.
    for (const StripVert& s : p) w.AddSVector3(quant.Q(mesh.vertices[s.v].pos));
    while (w.GetDmaSize() % 4) w.AddData("\0", 1);
    w.AddUnpack(cVifUNPACK_V4_8, 1 + n, n, true, true);
    for (const StripVert& s : p) w.AddColor(GsColor(mesh.vertices[s.v].color, 1.0f));
    // An S_8 unpack copies its value into all four fields of a qword. The flags therefore go
    // first: the UVs then overwrite x, y and z and leave the flag standing in w. In the other
    // order the flags would wipe out the UVs.
    w.AddUnpack(cVifUNPACK_S_8, 1 + 2 * n, n, true, false);
    for (const StripVert& s : p) w.AddS8(s.adc ? -128 : 0);
    while (w.GetDmaSize() % 4) w.AddData("\0", 1);
    // For the UV unpack, z comes from this row as 1.0 and w is write-protected, which keeps the
    // flag unpacked just before.
    w.AddSTROW(0, 0, PacketLayout::cFloatOne, 0);
    w.AddSTMASK(PacketLayout::cMaskXYDataZRowWProtect);
    w.AddUnpack(cVifUNPACK_MSK_V2_16, 1 + 2 * n, n, true, false);
    for (const StripVert& s : p) {
      const Vertex& vx = mesh.vertices[s.v];
      w.AddSVector2(KyrMath::SVector2(Uv(vx.uv.x, uvClamped), Uv(vx.uv.y, uvClamped)));
    }
    w.AddUnpack(cVifUNPACK_V4_32, 1 + 3 * n, n, true, false);
    for (const StripVert& s : p) {
      uint32_t q[4];
      WeightsOf(mesh.vertices[s.v], q);
      w.AddData(q, 16);
    }
    if (lit) {
      w.AddUnpack(cVifUNPACK_V4_16, 1 + 4 * n, n, true, false);
      for (const StripVert& s : p) {
        // Normals are brought to unit length and scaled so that 1.0 is 4095; a zero normal stays
        // zero. Four shorts per vertex keep the data word-aligned without padding.
        Vector3 nn = mesh.vertices[s.v].normal;
        const float len = std::sqrt(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z);
        if (len > 0.0f) nn = nn * (1.0f / len);
        const int16_t q[4] = {static_cast<int16_t>(std::lround(nn.x * 4095.0f)),
                              static_cast<int16_t>(std::lround(nn.y * 4095.0f)),
                              static_cast<int16_t>(std::lround(nn.z * 4095.0f)), 0};
        w.AddData(q, 8);
      }
    }
    // The lit program has one entry for the first packet of the model and another for those that
    // follow; the unlit one uses a single entry throughout.
    const uint32_t entry = lit ? (*first ? cMpgPipe_1_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE
                                         : cMpgPipe_N_XYZ_RGBA_UV_NOCULL_ALL_DIFFUSE)
                               : cMpgPipe_XYZ_RGBA_UV_NOCULL_ALL;
    w.AddMSCAL(entry);
    while (w.GetDmaSize() % 16) w.AddNOP();
    *first = false;
    Element e;
    e.offset = Builder::Put(b.common, w.dmaBase, w.GetDmaSize());
    e.qwc = w.GetDmaSize() / 16;
    e.type = cOpSoup_RGBAQST;
    into.push_back(e);
  }
}

// Compile runs this first and then indexes vertices, materials and bones without further checks,
// so a new kind of index needs its test here. error must not be null.
bool CheckMesh(const Mesh& mesh, std::string* error) {
  if (mesh.triangles.empty()) return (*error = "the mesh has no triangles"), false;
  if (mesh.materials.empty()) return (*error = "the mesh has no materials"), false;
  for (const Triangle& t : mesh.triangles) {
    if (t.material >= mesh.materials.size()) return (*error = "a triangle names a material that is not there"), false;
    for (uint32_t i : t.v)
      if (i >= mesh.vertices.size()) return (*error = "a triangle names a vertex that is not there"), false;
  }
  for (const Material& m : mesh.materials)
    if (m.texture.size() > 63) return (*error = "texture name longer than 63 characters: " + m.texture), false;
  if (!mesh.bones.empty())
    for (const Material& m : mesh.materials)
      if (m.sorted) return (*error = "a skinned model has no depth-sorted parts (material " + m.texture + ")"), false;
  if (mesh.bones.size() > kMaxBones)
    return (*error = "more than " + std::to_string(kMaxBones) + " bones"), false;
  // Depth-first pre-order: each bone's parent is on the chain of the bone
  // before it.
  std::vector<int> chain;
  // chain holds the path from the root to the previous bone, and popping back to the parent closes
  // the finished branches. Parents -1, 0, 1, 0 pass; a fifth bone with parent 1 fails, because
  // bone 1 was popped when bone 3 went back to the root. A second root empties the chain and fails
  // too. Every parent thus has a lower index than its children.
  for (size_t i = 0; i < mesh.bones.size(); ++i) {
    const int parent = mesh.bones[i].parent;
    if (i == 0) {
      if (parent != -1) return (*error = "bone 0 must be the root"), false;
      chain.push_back(0);
      continue;
    }
    while (!chain.empty() && chain.back() != parent) chain.pop_back();
    if (chain.empty()) return (*error = "bones are not in depth-first order (bone " + std::to_string(i) + ")"), false;
    chain.push_back(static_cast<int>(i));
  }
  // A negative bone index marks an unused slot and is accepted, also in a mesh without bones.
  for (const Vertex& v : mesh.vertices)
    for (int k = 0; k < 4; ++k)
      if (v.bones[k] >= static_cast<int>(mesh.bones.size()) || (v.bones[k] >= 0 && mesh.bones.empty()))
        return (*error = "a vertex names a bone that is not there"), false;
  return true;
}

// Copies the object's bytes without a bounds check: the image must already have its full size, and
// T must be a plain, trivially copyable type of the exact size the file needs.
template <class T>
void PutAt(std::vector<uint8_t>& img, uint32_t off, const T& v) {
  std::memcpy(img.data() + off, &v, sizeof v);
}

}  // namespace

// *image is first touched after the last check, so a failed call leaves it as it was. error must
// not be null.
bool Compile(const Mesh& mesh, const Options& options, std::vector<uint8_t>* image, std::string* error) {
  if (!CheckMesh(mesh, error)) return false;
  InitTemplates();
  const bool skinned = !mesh.bones.empty();

  // Bounds and position compression.
  Box3 box(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
  // The box starts inside out and grows by the corners of triangles alone, so a stray vertex that
  // no triangle uses does not coarsen the quantization. All materials share the one grid, so a
  // position used by two of them is rounded alike.
  for (const Triangle& t : mesh.triangles)
    for (uint32_t i : t.v) box += mesh.vertices[i].pos;
  Quant quant;
  for (int i = 0; i < 3; ++i) {
    // The grid is centred on the box: an axis from 0 to 10 gets offset 5 and scale 5/32767. A flat
    // axis would give scale 0 and a division by zero in Quant::Q, so it gets 1 and its positions
    // become 0.
    quant.offset[i] = (box.mn[i] + box.mx[i]) * 0.5f;
    const float half = (box.mx[i] - box.mn[i]) * 0.5f;
    quant.scale[i] = half > 0.0f ? half / 32767.0f : 1.0f;
  }
  // Baked lighting of the rigid models.
  std::vector<float> lit(mesh.vertices.size(), 1.0f);
  if (options.light && !skinned) {
    // lightDir is the way the light travels; the dot product with a normal needs the direction
    // towards the light.
    Vector3 L = options.lightDir * -1.0f;
    const float len = std::sqrt(L.x * L.x + L.y * L.y + L.z * L.z);
    if (len > 0.0f) L = L * (1.0f / len);
    for (size_t i = 0; i < lit.size(); ++i) {
      Vector3 n = mesh.vertices[i].normal;
      const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      // Faces turned away get ambient light alone, and a vertex without a normal counts as facing
      // the light. With ambient 0.4 and diffuse 0.6, a normal 60 degrees off the light gives 0.7.
      const float d = nl > 0.0f ? std::max(0.0f, (n.x * L.x + n.y * L.y + n.z * L.z) / nl) : 1.0f;
      lit[i] = options.ambient + options.diffuse * d;
    }
  }
  // A single non-zero normal switches all skinned packets to the lit layout.
  bool normals = false;
  for (const Vertex& v : mesh.vertices)
    if (v.normal.x != 0.0f || v.normal.y != 0.0f || v.normal.z != 0.0f) normals = true;

  // Texture references, one per distinct name.
  std::vector<std::string> texNames;
  std::map<std::string, int> texIndex;
  // Indexes follow first use. A named texture gets its reference even if no triangle uses the
  // material, while an empty name gets none and is later given trin -1.
  for (const Material& m : mesh.materials)
    if (!m.texture.empty() && !texIndex.count(m.texture)) {
      texIndex[m.texture] = static_cast<int>(texNames.size());
      texNames.push_back(m.texture);
    }

  Builder b;
  const uint32_t scaleOffset = ScaleOffsetPacket(b, KyrMath::Vector4(quant.scale.x, quant.scale.y, quant.scale.z, 0.0f),
                                                 KyrMath::Vector4(quant.offset.x, quant.offset.y, quant.offset.z, 1.0f));
  Element soElem;
  soElem.offset = scaleOffset;
  soElem.qwc = 4;
  soElem.type = cOpInitialContext;
  // Positions in the packets that follow are decoded with this scale and offset, so it goes to the
  // head of both lists.
  b.Both(soElem);

  // Bone matrices in each frame's packet data.
  std::vector<uint32_t> mtxOffset;
  if (skinned) {
    const unsigned nb = static_cast<unsigned>(mesh.bones.size());
    UploadBoneMatrixAll::SetupTemplate(static_cast<int>(nb));
    const uint32_t size = UploadBoneMatrixAll::Size(nb);
    for (int f = 0; f < 2; ++f) {
      Element e;
      e.section = f ? kFrame1 : kFrame0;
      // This is the sole packet put into a frame section, so it lies at offset 0 of each.
      e.offset = Builder::Put(b.frame[f], UploadBoneMatrixAll::tmplt.bytes, size);
      e.qwc = size / 16;
      e.type = cOpUploadBoneMatrixAll;
      b.list[f].push_back(e);
    }
    // Measures where each bone's matrix lies from the start of the upload packet. The offset holds
    // for both frames and is stored in the image as it is, not as an address.
    for (unsigned k = 0; k < nb; ++k)
      mtxOffset.push_back(static_cast<uint32_t>(reinterpret_cast<uint8_t*>(UploadBoneMatrixAll::tmplt.Bone(nb, k)) -
                                                UploadBoneMatrixAll::tmplt.bytes));
  }

  int uvClamped = 0;
  bool first = true;
  for (size_t mi = 0; mi < mesh.materials.size(); ++mi) {
    const Material& m = mesh.materials[mi];
    std::vector<Triangle> tris;
    for (const Triangle& t : mesh.triangles)
      if (t.material == mi) tris.push_back(t);
    // A material without triangles gets no context, so a context's index can be lower than its
    // material's.
    if (tris.empty()) continue;
    std::vector<Element> elems;
    Element ctx;
    ctx.offset = ContextPacket(b, m);
    ctx.qwc = 8;
    ctx.type = cOpKmiContext;
    elems.push_back(ctx);
    ZModel_ContextRef cref;
    cref.trin = m.texture.empty() ? int16_t{-1} : static_cast<int16_t>(texIndex[m.texture]);
    cref.flags = 0;
    // Skips the STCYCL word, so the reference points at the record itself. It counts from the
    // start of the common data and needs no change when the image moves.
    cref.offset = ctx.offset + 4;
    b.contexts.push_back(cref);
    const bool textured = !m.texture.empty();
    // Without a texture the colour is drawn as it stands: full brightness
    // is the GS's 255, not the textured 128, when the options ask for it.
    const bool full = !textured && options.fullUntextured;
    if (m.sorted) {
      // A part of its own: it sets its own scale and offset and starts with
      // the merging entry, since it is drawn later from the order table.
      bool firstOfPart = true;
      // Remembers where the part begins in dynList, for its tagOffset below.
      const uint32_t start = static_cast<uint32_t>(b.dynList.size());
      b.dynList.push_back(soElem);
      b.dynList.push_back(ctx);
      RigidPackets(b, mesh, Stripify(tris), quant, lit, textured, full, &firstOfPart, b.dynList, &uvClamped);
      Element ret;
      ret.id = cTagRET;
      ret.section = kNone;
      b.dynList.push_back(ret);
      // The sort point is the mean of all triangle corners, so a vertex shared by three triangles
      // weighs three times. The whole part is sorted by this one point.
      Vector3 c(0.0f, 0.0f, 0.0f);
      for (const Triangle& t : tris)
        for (uint32_t i : t.v) c = c + mesh.vertices[i].pos;
      c = c * (1.0f / (3.0f * static_cast<float>(tris.size())));
      ZModel_DynamicSortObject o;
      // A list element takes 16 bytes. A first part with one strip packet has four elements
      // (scale, context, packet, RET), so the second starts at 64.
      o.tagOffset = start * 16;
      o.sortPoint = c;
      b.dynObjects.push_back(o);
      // Keeps the part's packets out of the frame lists; elems, with its copy of the context, is
      // dropped.
      continue;
    }
    if (skinned)
      SkinPackets(b, mesh, Stripify(tris), quant, normals, textured, &first, elems, &uvClamped);
    else
      RigidPackets(b, mesh, Stripify(tris), quant, lit, textured, full, &first, elems, &uvClamped);
    for (const Element& e : elems) b.Both(e);
  }
  if (skinned) {
    VifDmaConstructor& w = Scratch();
    // FLUSHA waits for VU1 and the GIF transfers to finish, so the buffer registers do not change
    // under a running program. Together with BASE, OFFSET and the NOP it makes one qword.
    w.AddFLUSHA();
    w.AddBASE(cVu1InputBase);
    w.AddOFFSET(498);
    w.AddNOP();
    Element e;
    e.offset = Builder::Put(b.common, w.dmaBase, w.GetDmaSize());
    e.qwc = 1;
    e.type = cOpResetOffsetRegister;
    b.Both(e);
  }
  Element ret;
  ret.id = cTagRET;
  ret.section = kNone;
  b.Both(ret);
  // Tested after all packets are built, so the message has the full count. A vertex repeated in
  // the strips counts each time.
  if (uvClamped) {
    *error = std::to_string(uvClamped) + " texture coordinates lie outside -8 to 8";
    return false;
  }

  // Layout.
  const uint32_t nTex = static_cast<uint32_t>(texNames.size());
  const uint32_t nCtx = static_cast<uint32_t>(b.contexts.size());
  const uint32_t nBones = static_cast<uint32_t>(mesh.bones.size());
  // Every offset is fixed here before anything is written; the code below relies on the same order
  // and sizes. A new table needs its space added to off here as well as its own write.
  uint32_t off = Align(ZModel::cHeaderSize, 16);
  const uint32_t texOff = off;
  off += nTex * sizeof(ZTextureRef);
  const uint32_t ctxOff = off;
  off += nCtx * sizeof(ZModel_ContextRef);
  const uint32_t bonesOff = off;
  const uint32_t boneArrayOff = bonesOff + sizeof(ZModel_Bones);
  const uint32_t boneOff = boneArrayOff + 4 * nBones;
  const uint32_t mtxOffsOff = boneOff + nBones * sizeof(ZBone);
  // The bone offsets above are computed for any model but take up space in a skinned one alone.
  if (skinned) off = mtxOffsOff + 4 * nBones;
  const uint32_t dynObjOff = off;
  off += static_cast<uint32_t>(b.dynObjects.size()) * sizeof(ZModel_DynamicSortObject);
  // DMA addresses must be multiples of 16, and the tables above can end anywhere. From here on
  // each section is padded by Put and each list element is 16 bytes, so the rest stays aligned.
  off = Align(off, 16);
  uint32_t secOff[3];
  secOff[kCommon] = off;
  off += static_cast<uint32_t>(b.common.size());
  secOff[kFrame0] = off;
  off += static_cast<uint32_t>(b.frame[0].size());
  secOff[kFrame1] = off;
  off += static_cast<uint32_t>(b.frame[1].size());
  const uint32_t listOff[2] = {off, off + 16 * static_cast<uint32_t>(b.list[0].size())};
  off = listOff[1] + 16 * static_cast<uint32_t>(b.list[1].size());
  const uint32_t dynListOff = off;
  off += 16 * static_cast<uint32_t>(b.dynList.size());
  const uint32_t fileSize = Align(off, 16);

  std::vector<uint8_t>& img = *image;
  img.assign(fileSize, 0);
  const uint32_t T = options.target;
  ZModel h;
  std::memset(static_cast<void*>(&h), 0, sizeof h);
  h.fileSize = fileSize;
  h.version = ZModel::cVersion;
  h.target = T;
  // The memset above supplies the closing zero, and a name that is too long is cut.
  std::strncpy(h.name, mesh.name.c_str(), sizeof h.name - 1);
  h.textureRefList.addr = T + texOff;
  h.nTextureRefs = static_cast<uint16_t>(nTex);
  h.contextRefList.addr = T + ctxOff;
  h.nContextRefs = nCtx;
  // One count serves both frames, as the lists are equally long.
  h.nPackets = static_cast<uint32_t>(b.list[0].size());
  for (int f = 0; f < 2; ++f) {
    h.modelFrame[f].packetRef.addr = T + listOff[f];
    h.modelFrame[f].packetData.addr = T + secOff[f ? kFrame1 : kFrame0];
  }
  h.commonPacketData.addr = T + secOff[kCommon];
  h.boundingBox = box;
  h.nVerts = static_cast<uint32_t>(mesh.vertices.size());
  h.nFaces = static_cast<uint32_t>(mesh.triangles.size());
  // An address of 0 means that the table is absent; Retarget tests for it before shifting.
  h.bones.addr = skinned ? T + bonesOff : 0;
  if (!b.dynObjects.empty()) {
    h.dynamicObjects.addr = T + dynObjOff;
    h.nDynamicObjects = static_cast<uint32_t>(b.dynObjects.size());
    h.dynamicPacketRef.addr = T + dynListOff;
    h.nDynamicPackets = static_cast<uint32_t>(b.dynList.size());
  }
  PutAt(img, 0, h);
  for (uint32_t i = 0; i < nTex; ++i) {
    ZTextureRef r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, texNames[i].c_str(), sizeof r.name - 1);
    r.textureEntryIndex = -1;
    PutAt(img, texOff + i * sizeof r, r);
  }
  // The stride of 8 must equal sizeof(ZModel_ContextRef), by which the layout reserved this table.
  for (uint32_t i = 0; i < nCtx; ++i) PutAt(img, ctxOff + 8 * i, b.contexts[i]);
  if (skinned) {
    ZModel_Bones bones;
    bones.nBones = nBones;
    bones.boneArray.addr = T + boneArrayOff;
    bones.nBonesTillLastUsed = nBones;
    PutAt(img, bonesOff, bones);
    for (uint32_t i = 0; i < nBones; ++i) {
      const Bone& src = mesh.bones[i];
      // The array holds the address of each ZBone, and the records themselves follow it in the
      // same order.
      PutAt(img, boneArrayOff + 4 * i, T + boneOff + i * static_cast<uint32_t>(sizeof(ZBone)));
      ZBone z;
      std::memset(static_cast<void*>(&z), 0, sizeof z);
      const Vector3 parentPivot = src.parent >= 0 ? mesh.bones[static_cast<size_t>(src.parent)].pivot
                                                  : Vector3(0.0f, 0.0f, 0.0f);
      // The offset is relative to the parent's pivot while absOffset is the pivot itself: a parent
      // at (0, 0, 10) and a child at (0, 0, 14) give an offset of (0, 0, 4).
      z.offset = src.pivot - parentPivot;
      z.name = src.name.c_str();
      // Counts the vertices that name this bone in their first slot, which need not be their
      // heaviest, as WeightsOf sorts a copy.
      for (const Vertex& v : mesh.vertices)
        if (v.bones[0] == static_cast<int>(i)) ++z.nVerts;
      for (const Bone& c : mesh.bones)
        if (c.parent == static_cast<int>(i)) ++z.nChildren;
      z.packetMtxOffsets.addr = T + mtxOffsOff + 4 * i;
      z.nMtxOffsets = 1;
      z.absOffset = src.pivot;
      PutAt(img, boneOff + i * static_cast<uint32_t>(sizeof(ZBone)), z);
      PutAt(img, mtxOffsOff + 4 * i, mtxOffset[i]);
    }
  }
  for (size_t i = 0; i < b.dynObjects.size(); ++i) PutAt(img, dynObjOff + 16 * static_cast<uint32_t>(i), b.dynObjects[i]);
  std::memcpy(img.data() + secOff[kCommon], b.common.data(), b.common.size());
  for (int f = 0; f < 2; ++f)
    if (!b.frame[f].empty())
      std::memcpy(img.data() + secOff[f ? kFrame1 : kFrame0], b.frame[f].data(), b.frame[f].size());
  // Turns elements into 16-byte references, resolving section and offset: with the image at
  // 0x100000, a section at 0x200 and a packet at 0x40 in it, the address is 0x100240.
  auto putList = [&](uint32_t at, const std::vector<Element>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      const Element& e = list[i];
      ZRefPacket p{};
      p.dmaTag.ID = e.id;
      p.dmaTag.QWC = e.qwc;
      // A RET's address is not used; it is the image's base, so that it
      // moves with the image like every other address word.
      p.dmaTag.ADDR = e.section == kNone ? T : T + secOff[e.section] + e.offset;
      p.op.IMMEDIATE = e.type;
      p.flags.IMMEDIATE = e.flags;
      PutAt(img, at + 16 * static_cast<uint32_t>(i), p);
    }
  };
  putList(listOff[0], b.list[0]);
  putList(listOff[1], b.list[1]);
  putList(dynListOff, b.dynList);
  return true;
}

// ---------------------------------------------------------------------------

bool Retarget(std::vector<uint8_t>& img, uint32_t newTarget, std::string* error) {
  // The tables are moved inside the image first, found through the header's old addresses, and the
  // header is written last. A false return can leave some words already shifted, so the image
  // should then be discarded.
  if (img.size() < ZModel::cHeaderSize) return (*error = "not a model image"), false;
  ZModel h;
  std::memcpy(static_cast<void*>(&h), img.data(), sizeof h);
  const uint32_t T = h.target;
  // The difference wraps modulo 2^32, so adding it also moves an image down: from 0x200000 to
  // 0x100000 it is 0xFFF00000.
  const uint32_t d = newTarget - T;
  auto at = [&](uint32_t ptr, uint32_t bytes, uint32_t* off) {
    *off = ptr - T;
    // A pointer below the old base wraps to a huge offset and fails this test; the sum is made in
    // 64 bits so that it cannot wrap back into range.
    return uint64_t{*off} + bytes <= img.size();
  };
  auto moveWord = [&](uint32_t off) {
    uint32_t w;
    std::memcpy(&w, img.data() + off, 4);
    w += d;
    std::memcpy(img.data() + off, &w, 4);
  };
  auto moveList = [&](uint32_t ptr, uint32_t n) {
    uint32_t off;
    if (!at(ptr, 16 * n, &off)) return false;
    // The address is the second word of a DMA tag, hence the + 4.
    for (uint32_t i = 0; i < n; ++i) moveWord(off + 16 * i + 4);
    return true;
  };
  for (const auto& f : h.modelFrame)
    if (!moveList(f.packetRef.addr, h.nPackets)) return (*error = "a packet list lies outside the image"), false;
  if (h.dynamicPacketRef.addr && !moveList(h.dynamicPacketRef.addr, h.nDynamicPackets))
    return (*error = "the depth-sorted list lies outside the image"), false;
  if (h.bones.addr) {
    uint32_t bo;
    if (!at(h.bones.addr, sizeof(ZModel_Bones), &bo)) return (*error = "the bone table lies outside the image"), false;
    ZModel_Bones bones;
    std::memcpy(&bones, img.data() + bo, sizeof bones);
    uint32_t arr;
    if (!at(bones.boneArray.addr, 4 * bones.nBones, &arr)) return (*error = "the bone array lies outside"), false;
    for (uint32_t i = 0; i < bones.nBones; ++i) {
      uint32_t p;
      std::memcpy(&p, img.data() + arr + 4 * i, 4);
      uint32_t boneOff;
      // The entry is read and checked as an old address before it is moved. In the bone the
      // pointer to its matrix offsets moves too, but the offsets it leads to count from the packet
      // and stay.
      if (!at(p, sizeof(ZBone), &boneOff)) return (*error = "a bone lies outside the image"), false;
      moveWord(boneOff + offsetof(ZBone, packetMtxOffsets));
      moveWord(arr + 4 * i);
    }
    moveWord(bo + offsetof(ZModel_Bones, boneArray));
  }
  // Context offsets and the tagOffset of depth-sorted parts are relative, so the header's pointers
  // to those tables are all that changes for them.
  h.textureRefList.addr += d;
  h.contextRefList.addr += d;
  h.commonPacketData.addr += d;
  for (auto& f : h.modelFrame) {
    f.packetRef.addr += d;
    f.packetData.addr += d;
  }
  // An absent table keeps its 0; adding d would make it look present.
  if (h.bones.addr) h.bones.addr += d;
  if (h.dynamicObjects.addr) h.dynamicObjects.addr += d;
  if (h.dynamicPacketRef.addr) h.dynamicPacketRef.addr += d;
  if (h.appData.addr) h.appData.addr += d;
  h.target = newTarget;
  std::memcpy(img.data(), &h, sizeof h);
  return true;
}

}  // namespace Kmic
