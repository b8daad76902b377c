// scenedemo: a lit, textured model scene drawn through a moving camera on the
// host console.
//
// The content is generated here with the model compiler and the scene
// builder: a water plane, rows of striped buoys, ramps, crates, a jetty on
// posts, a boat hull and a translucent panel whose material is depth-sorted.
// The models are packed into one .ksi image, loaded with LoadScene and drawn
// each frame through the cull tree and the order table, after the
// application's frame set-up (main VU1 program, input buffers, contexts) and
// the camera's draw context. The camera flies a slow circle around the scene.
//
// Takes the program's host options (--headless, --frames, --screenshot ...)
// and --export DIR, which writes the scene and its textures (scene.ksi,
// <name>.kti) to DIR and ends.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/RenderContext.h"
#include "demokit/DemoKit.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrEngine/ZScene.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "kmic/KmiCompiler.h"
#include "ksibuild/KsiBuilder.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

// ---- content ----

struct Texture {
  std::string name;
  KtiTool::Image image;
  unsigned maxMip = 0;
};

KtiTool::Image Pattern(uint32_t size, auto texel) {
  KtiTool::Image im;
  im.width = im.height = size;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) im.texels.push_back(texel(x, y));
  return im;
}

std::vector<Texture> MakeTextures() {
  std::vector<Texture> t;
  // Water: soft blue ripples.
  t.push_back({"water", Pattern(64, [](uint32_t x, uint32_t y) {
                 const float v = 0.5f + 0.25f * std::sin(float(x) * 0.39f) + 0.25f * std::sin(float(y) * 0.2f + float(x) * 0.1f);
                 return KtiTool::Rgba{uint8_t(40 + 40 * v), uint8_t(110 + 50 * v), uint8_t(170 + 60 * v), 255};
               }), 3});
  // Crates: planks with a frame.
  t.push_back({"crate", Pattern(32, [](uint32_t x, uint32_t y) {
                 const bool frame = x < 3 || y < 3 || x > 28 || y > 28 || x == y || x == 31 - y;
                 const uint8_t g = uint8_t(((y / 8) & 1) ? 150 : 170);
                 return frame ? KtiTool::Rgba{110, 70, 35, 255} : KtiTool::Rgba{uint8_t(g + 40), g, uint8_t(g - 70), 255};
               })});
  // Buoys and the hull: white with a fine grain (the colour comes from the vertices).
  t.push_back({"paint", Pattern(16, [](uint32_t x, uint32_t y) {
                 const uint8_t v = uint8_t(235 + ((x * 7 + y * 13) % 5) * 4);
                 return KtiTool::Rgba{v, v, v, 255};
               })});
  // Ramps: a checker of two yellows.
  t.push_back({"ramp", Pattern(32, [](uint32_t x, uint32_t y) {
                 return ((x / 8 + y / 8) & 1) ? KtiTool::Rgba{240, 200, 40, 255} : KtiTool::Rgba{60, 60, 60, 255};
               })});
  return t;
}

Kmic::Mesh Moved(Kmic::Mesh m, const Vector3& by, float turn = 0.0f) {
  const float c = std::cos(turn), s = std::sin(turn);
  for (auto& v : m.vertices) {
    const Vector3 p = v.pos, n = v.normal;
    v.pos = Vector3(p.x * c - p.y * s, p.x * s + p.y * c, p.z) + by;
    v.normal = Vector3(n.x * c - n.y * s, n.x * s + n.y * c, n.z);
  }
  return m;
}

std::vector<Kmic::Mesh> MakeMeshes() {
  std::vector<Kmic::Mesh> out;
  // The water in tiles, so the cull tree has something to cut.
  for (int j = -2; j < 2; ++j)
    for (int i = -2; i < 2; ++i) {
      Kmic::Mesh w = Kmic::Plane("water", 200, 4, 8, {255, 255, 255, 255}, "water");
      out.push_back(Moved(w, Vector3(100.0f + 200.0f * float(i), 100.0f + 200.0f * float(j), 0.0f)));
    }
  // Two rows of buoys marking a course.
  for (int k = 0; k < 8; ++k) {
    const float y = -210.0f + 60.0f * float(k);
    out.push_back(Moved(Kmic::Buoy("buoy", 4, 14, {230, 60, 30, 255}, {245, 245, 245, 255}, "paint"),
                        Vector3(-45.0f, y, -2.0f)));
    out.push_back(Moved(Kmic::Buoy("buoy", 4, 14, {240, 200, 30, 255}, {245, 245, 245, 255}, "paint"),
                        Vector3(45.0f, y + 30.0f, -2.0f)));
  }
  // Ramps in the lane.
  out.push_back(Moved(Kmic::Ramp("ramp", 24, 36, 9, {255, 255, 255, 255}, "ramp"), Vector3(0, -60, 0)));
  out.push_back(Moved(Kmic::Ramp("ramp", 24, 36, 9, {255, 255, 255, 255}, "ramp"), Vector3(0, 110, 0), kPi));
  // Crates stacked on a jetty.
  out.push_back(Kmic::Box("jetty", Vector3(90, -120, 2), Vector3(130, 80, 5), {170, 130, 90, 255}, "crate", 4));
  for (int k = 0; k < 6; ++k) {
    const float y = -110.0f + 36.0f * float(k);
    out.push_back(Kmic::Cylinder("post", 2.0f, 9.0f, 8, {120, 90, 60, 255}, "crate"));
    out.back() = Moved(out.back(), Vector3(92, y, -4));
    out.push_back(Kmic::Box("crate", Vector3(100, y - 6, 5), Vector3(112, y + 6, 17), {255, 255, 255, 255}, "crate"));
  }
  out.push_back(Kmic::Box("crate", Vector3(102, -40, 17), Vector3(110, -32, 25), {255, 255, 255, 255}, "crate"));
  // A boat at the jetty and one out on the water.
  out.push_back(Moved(Kmic::Hull("hull", 40, 14, 5, {40, 80, 200, 255}, "paint"), Vector3(75, -30, 3.5f)));
  out.push_back(Moved(Kmic::Hull("hull", 30, 11, 4, {210, 40, 40, 255}, "paint"), Vector3(-110, 60, 3.0f), 0.7f));
  // A translucent panel: its material is drawn depth-sorted.
  Kmic::Mesh glass = Kmic::Box("glass", Vector3(-20, 160, 1), Vector3(20, 161.5f, 26), {210, 240, 255, 110}, "");
  glass.materials[0].sorted = true;
  out.push_back(glass);
  return out;
}

bool BuildScene(std::vector<uint8_t>* ksi, std::string* error) {
  Kmic::Options o;
  o.light = true;
  o.lightDir = Vector3(-0.4f, 0.3f, -0.85f);
  std::vector<std::vector<uint8_t>> images;
  for (const Kmic::Mesh& m : MakeMeshes()) {
    images.emplace_back();
    if (!Kmic::Compile(m, o, &images.back(), error)) return false;
  }
  return Ksi::Build(images, 0, ksi, error);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  Host::Mem::Init();
  // --export DIR is ours; the rest are the host's.
  std::string exportDir;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--export") == 0 && i + 1 < argc) {
      exportDir = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  std::vector<uint8_t> ksi;
  std::string error;
  if (!BuildScene(&ksi, &error)) {
    std::fprintf(stderr, "scenedemo: %s\n", error.c_str());
    return 1;
  }
  const std::vector<Texture> textures = MakeTextures();
  std::vector<std::vector<uint8_t>> ktis;
  for (const Texture& t : textures) {
    KtiTool::KtiWriter w;
    KtiTool::TextureOptions to;
    to.maxMip = t.maxMip;
    if (!w.AddTexture(t.name, cTexPSMCT32, t.image, to, &error)) {
      std::fprintf(stderr, "scenedemo: %s\n", error.c_str());
      return 1;
    }
    ktis.push_back(w.Build());
  }
  if (!exportDir.empty()) {
    bool ok = WriteFile(exportDir + "/scene.ksi", ksi);
    for (size_t i = 0; i < textures.size(); ++i) ok = ok && WriteFile(exportDir + "/" + textures[i].name + ".kti", ktis[i]);
    if (!ok) std::fprintf(stderr, "scenedemo: cannot write to %s\n", exportDir.c_str());
    return ok ? 0 : 1;
  }

  DemoKit::Demo demo;
  const DemoKit::Setup setup{"scenedemo", {150, 190, 225, 0}, 900,
                             "  --export DIR          write scene.ksi and its textures to DIR and end\n"};
  if (int status = DemoKit::Start(int(args.size()), args.data(), setup, &demo); status >= 0) return status;
  RenderContext* rc = demo.rc;
  VifDmaConstructor* data = demo.data;
  KyrCore::ZStackAllocator* heap = demo.heap;

  // The box tests run on VU0 through the water library's program.
  OndelEngine::RegisterOndelVu0MicroCode();
  VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

  auto* txMan = new (heap->zmallocAligned(sizeof(TextureManager), 4))
      TextureManager(64, rc->GetFreeBlock(), heap, TextureManager::cDefaultHigh8EndAddress);
  for (const auto& bytes : ktis) {
    auto* file = static_cast<KtiHeader*>(heap->zmallocAligned(unsigned(bytes.size()), 6));
    std::memcpy(file, bytes.data(), bytes.size());
    if (!file->Relocate(uint32_t(bytes.size())) || txMan->LoadTextureFile(file, nullptr, nullptr, false) < 0) {
      std::fprintf(stderr, "scenedemo: a texture did not load\n");
      return 1;
    }
  }
  auto* sceneData = static_cast<unsigned char*>(heap->zmallocAligned(unsigned(ksi.size()), 6));
  std::memcpy(sceneData, ksi.data(), ksi.size());
  auto* scene = new (heap->zmallocAligned(sizeof(ZScene), 4)) ZScene();
  std::strcpy(scene->name, "harbour");
  if (!rc->LoadScene(scene, sceneData, int(ksi.size()), txMan, heap, nullptr, 0.0f, true)) {
    std::fprintf(stderr, "scenedemo: the scene was refused\n");
    return 1;
  }

  auto* cam = new (heap->zmallocAligned(sizeof(EssentialCamera), 4))
      EssentialCamera(640.0f, float(rc->GetMaxZBuffer()), 1.0f, 2048.0f, 2048.0f);
  cam->SetRenderDimension(640.0f, 448.0f);
  cam->SetHither(2.0f);
  cam->SetYon(1500.0f);
  OrderTable ot[2];
  ot[0].Initialize(heap, 64, &data[0]);
  ot[1].Initialize(heap, 64, &data[1]);

  for (uint32_t n = 0;; ++n) {
    const uint32_t parity = rc->iFrame & 1;
    // A slow circle around the harbour, looking at its middle.
    const float a = 0.6f + 0.012f * float(n);
    const Vector3 eye(240.0f * std::cos(a), 240.0f * std::sin(a) - 20.0f, 55.0f + 15.0f * std::sin(a * 0.7f));
    cam->SetShot(eye, Vector3(20.0f, -10.0f, 4.0f), Vector3(0.0f, 0.0f, 1.0f));
    cam->Update();

    // The application's frame set-up with the camera's draw context; scenery
    // is drawn with the identity model matrix.
    DemoKit::BeginCameraFrame(demo, cam);

    // The scene, then its depth-sorted parts from far to near.
    ot[parity].SetupTableForFrame(cam);
    scene->UpdateRegionVisibility(cam);
    scene->AddScenePackets(rc, &ot[parity]);
    rc->AddOT(&ot[parity]);

    DemoKit::EndFrame(demo);
  }
}
