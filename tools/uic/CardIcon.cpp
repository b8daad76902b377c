#include "uic/CardIcon.h"

#include <cmath>
#include <cstring>

namespace Uic {
namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>* out, int32_t v) {
  const auto u = static_cast<uint16_t>(v);
  out->push_back(static_cast<uint8_t>(u));
  out->push_back(static_cast<uint8_t>(u >> 8));
}
void PutF(std::vector<uint8_t>* out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(out, u);
}

constexpr int kTexSize = 128;
constexpr int kFixedOne = 4096;  // 1.0 in the vertex coordinates

// 5 bits a channel and the top bit opaque.
uint16_t Rgb5(int r, int g, int b) {
  return static_cast<uint16_t>(0x8000 | ((b >> 3) << 10) | ((g >> 3) << 5) | (r >> 3));
}

uint16_t Texel(int x, int y) {
  if (x < 6 || y < 6 || x >= kTexSize - 6 || y >= kTexSize - 6) return Rgb5(232, 176, 40);  // frame
  const float fx = static_cast<float>(x) / kTexSize, fy = static_cast<float>(y) / kTexSize;
  const float crest = 0.55f + 0.08f * std::sin(fx * 12.566f);
  if (std::fabs(fy - crest) < 0.035f) return Rgb5(240, 248, 255);  // the wave's crest
  if (fy < crest) return Rgb5(24 + static_cast<int>(80 * fy), 64 + static_cast<int>(100 * fy), 160);  // sky
  return Rgb5(0, 60 + static_cast<int>(60 * (1 - fy)), 120 + static_cast<int>(60 * (1 - fy)));  // sea
}

struct Vertex {
  int x, y, z;
  int u, v;
};

}  // namespace

std::vector<uint8_t> CardIcon() {
  // A tile facing the viewer, front and back: four triangles.
  const int h = kFixedOne;
  const Vertex quad[6] = {{-h, -2 * h, 0, 0, 0},         {h, -2 * h, 0, kFixedOne, 0},
                          {h, 0, 0, kFixedOne, kFixedOne}, {-h, -2 * h, 0, 0, 0},
                          {h, 0, 0, kFixedOne, kFixedOne}, {-h, 0, 0, 0, kFixedOne}};
  std::vector<Vertex> verts(quad, quad + 6);
  for (int i = 5; i >= 0; --i) verts.push_back(quad[i]);  // the back, wound the other way

  std::vector<uint8_t> out;
  Put32(&out, 0x00010000);  // magic
  Put32(&out, 1);           // shapes
  Put32(&out, 0x07);        // texture: uncompressed
  PutF(&out, 1.0f);
  Put32(&out, static_cast<uint32_t>(verts.size()));
  for (size_t i = 0; i < verts.size(); ++i) {
    const Vertex& v = verts[i];
    Put16(&out, v.x), Put16(&out, v.y), Put16(&out, v.z), Put16(&out, 0);
    Put16(&out, 0), Put16(&out, 0), Put16(&out, i < 6 ? -kFixedOne : kFixedOne), Put16(&out, 0);  // normal
    Put16(&out, v.u), Put16(&out, v.v);
    for (int c = 0; c < 4; ++c) out.push_back(0x80);  // vertex colour
  }
  // One still frame.
  Put32(&out, 1);     // animation header id
  Put32(&out, 1);     // frame length
  PutF(&out, 1.0f);   // speed
  Put32(&out, 0);     // play offset
  Put32(&out, 1);     // frames
  Put32(&out, 0), Put32(&out, 1), Put32(&out, 1), Put32(&out, 1);  // shape 0, one key
  PutF(&out, 1.0f), PutF(&out, 1.0f);
  for (int y = 0; y < kTexSize; ++y)
    for (int x = 0; x < kTexSize; ++x) Put16(&out, Texel(x, y));
  return out;
}

}  // namespace Uic
