#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/KyrEngine/ZModel.h"
#include "kmic/KmiCompiler.h"
#include "ksibuild/KsiBuilder.h"

using namespace KyrEngine;
using KyrMath::Vector3;

namespace {

const char* kArm = R"(# two bones, one triangle on each and one across the joint
name arm
material skin
bone root -1 0 0 0
bone tip 0 10 0 0
v 0 0 0   255 255 255 255  0 0  0 0 1  0 1
v 10 0 0  255 255 255 255  1 0  0 0 1  0 0.5 1 0.5
v 0 5 0   255 255 255 255  0 1  0 0 1  0 1
v 20 0 0  255 255 255 255  2 0  0 0 1  1 1
v 20 5 0  255 255 255 255  2 1  0 0 1  1 1
t 0 1 2
t 1 3 4
)";

ZModel Header(const std::vector<uint8_t>& image) {
  ZModel h;
  std::memcpy(static_cast<void*>(&h), image.data(), sizeof h);
  return h;
}

TEST(KmiCompiler, TextMeshCompilesToASkinnedImage) {
  Kmic::Mesh mesh;
  std::string error;
  ASSERT_TRUE(Kmic::ParseMesh(kArm, &mesh, &error)) << error;
  EXPECT_EQ(mesh.bones.size(), 2u);
  EXPECT_EQ(mesh.vertices[1].bones[1], 1);
  std::vector<uint8_t> image;
  ASSERT_TRUE(Kmic::Compile(mesh, {}, &image, &error)) << error;
  const ZModel h = Header(image);
  EXPECT_EQ(h.fileSize, image.size());
  EXPECT_EQ(h.fileSize % 16, 0u);
  EXPECT_EQ(h.version, ZModel::cVersion);
  EXPECT_STREQ(h.name, "arm");
  EXPECT_EQ(h.nTextureRefs, 1);
  EXPECT_EQ(h.nFaces, 2u);
  EXPECT_NE(h.bones.addr, 0u);
  EXPECT_EQ(h.boundingBox, KyrMath::Box3(0, 0, 0, 20, 5, 0));
  // The list: scale and offset, bone upload, context, strip(s), offsets
  // reset, RET.
  const auto* list = reinterpret_cast<const ZRefPacket*>(image.data() + h.modelFrame[0].packetRef.addr);
  EXPECT_EQ(list[0].op.IMMEDIATE, cOpInitialContext);
  EXPECT_EQ(list[1].op.IMMEDIATE, cOpUploadBoneMatrixAll);
  EXPECT_EQ(list[2].op.IMMEDIATE, cOpKmiContext);
  EXPECT_EQ(list[h.nPackets - 2].op.IMMEDIATE, cOpResetOffsetRegister);
  EXPECT_EQ(list[h.nPackets - 1].dmaTag.ID, cTagRET);
}

TEST(KmiCompiler, UnusableMeshesAreRefused) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"vertex index", "material -\nv 0 0 0 1 1 1 1 0 0 0 0 1\nt 0 1 2\n"},
      {"material index", "material -\nv 0 0 0 1 1 1 1 0 0 0 0 1\nt 0 0 0 3\n"},
      {"bone order", "material -\nbone a -1 0 0 0\nbone b 0 0 0 0\nbone c 0 0 0 0\nbone d 1 0 0 0\n"
                     "v 0 0 0 1 1 1 1 0 0 0 0 1\nt 0 0 0\n"},
      {"uv range", "material -\nv 0 0 0 1 1 1 1 9 0 0 0 1\nt 0 0 0\n"},
      {"no triangles", "material -\nv 0 0 0 1 1 1 1 0 0 0 0 1\n"},
      {"sorted skin", "material - sorted\nbone a -1 0 0 0\nv 0 0 0 1 1 1 1 0 0 0 0 1 0 1\nt 0 0 0\n"},
  };
  for (const Case& c : cases) {
    Kmic::Mesh mesh;
    std::string error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(Kmic::ParseMesh(c.text, &mesh, &error)) << c.what << ": " << error;
    EXPECT_FALSE(Kmic::Compile(mesh, {}, &image, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  Kmic::Mesh mesh;
  std::string error;
  EXPECT_FALSE(Kmic::ParseMesh("v 1 2\n", &mesh, &error));
  EXPECT_EQ(error.rfind("line 1", 0), 0u) << error;
}

// Moving an image to another base gives what compiling it there gives; the
// scene builder moves each model to where it will lie.
TEST(KmiCompiler, RetargetEqualsCompilingAtTheNewBase) {
  Kmic::Mesh m = Kmic::Buoy("buoy", 2, 6, {255, 0, 0, 255}, {255, 255, 255, 255}, "paint");
  Kmic::Mesh glass = Kmic::Box("glass", Vector3(0, 0, 0), Vector3(1, 1, 1), {}, "");
  glass.materials[0].sorted = true;
  m.Append(glass);
  Kmic::Mesh arm;
  std::string error;
  ASSERT_TRUE(Kmic::ParseMesh(kArm, &arm, &error));
  for (const Kmic::Mesh* mesh : {&m, &arm}) {
    std::vector<uint8_t> at0, atT;
    Kmic::Options o;
    ASSERT_TRUE(Kmic::Compile(*mesh, o, &at0, &error)) << error;
    o.target = 0x08765430;
    ASSERT_TRUE(Kmic::Compile(*mesh, o, &atT, &error)) << error;
    ASSERT_TRUE(Kmic::Retarget(at0, o.target, &error)) << error;
    EXPECT_EQ(at0, atT);
  }
  std::vector<uint8_t> a, b, ksi;
  ASSERT_TRUE(Kmic::Compile(m, {}, &a, &error));
  ASSERT_TRUE(Kmic::Compile(arm, {}, &b, &error));
  ASSERT_TRUE(Ksi::Build({a, b}, 0x100000, &ksi, &error)) << error;
  ASSERT_EQ(ksi.size(), a.size() + b.size());
  EXPECT_EQ(Header(ksi).target, 0x100000u);
  EXPECT_EQ(Header(std::vector<uint8_t>(ksi.begin() + a.size(), ksi.end())).target, 0x100000u + a.size());
  std::vector<uint8_t> odd = a;
  odd.resize(odd.size() + 8);
  EXPECT_FALSE(Ksi::Build({odd}, 0, &ksi, &error));
}

}  // namespace

// Colours are halved for the texture's modulation; an untextured material
// can ask for its colours as they stand (the GS draws 255 at full
// brightness without a texture). A textured one keeps the halving.
TEST(KmiCompiler, UntexturedColoursAtFullScaleWhenAsked) {
  auto has = [](const std::vector<uint8_t>& image, std::vector<uint8_t> rgba) {
    return std::search(image.begin(), image.end(), rgba.begin(), rgba.end()) != image.end();
  };
  const struct {
    const char* texture;
    bool full;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {"", false, {100, 50, 25, 128}},
      {"", true, {200, 100, 50, 128}},
      {"boards", true, {100, 50, 25, 128}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.texture) + (c.full ? " full" : " halved"));
    const Kmic::Mesh box = Kmic::Box("box", Vector3(0, 0, 0), Vector3(1, 1, 1), {200, 100, 50, 255}, c.texture);
    Kmic::Options options;  // unlit: the colours as given
    options.fullUntextured = c.full;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Kmic::Compile(box, options, &image, &error)) << error;
    EXPECT_TRUE(has(image, c.rgba));
  }
}
