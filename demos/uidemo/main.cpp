// uidemo: a test screen of the UI framework on the host console. An asset
// database made here holds a checkerboard texture and a view-definition
// table; the screen's definition is loaded (uploading the texture through
// the graphics port's texture manager), its views are made in a pool, slide
// in, and are drawn every frame through the graphics port.
// Takes the program's host options (--headless, --frames, --screenshot ...).
//
// Picture (640 x 448, dark grey background), once the views have arrived:
//   top left      flat red box (40, 40) 200 x 120
//   top right     gradient box (300, 40) 200 x 120: red, green, blue, white corners
//   bottom left   textured box (40, 220) 200 x 160: yellow and blue 8-texel cells
//   bottom right  flat box at half alpha behind a translucency command (300, 220)
//   a white line  from (40, 400) to (600, 400)
// The gradient box slides in from the right at 40 pixels a frame.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "uidemokit/UiDemo.h"
#include "dbwriter/AdbWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;

namespace {

using DemoKit::Bytes;
using DemoKit::Head;

std::vector<uint8_t> Checkerboard() {
  KtiTool::KtiWriter w;
  KtiTool::Image img;
  img.width = img.height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      img.texels.push_back(((x / 8 + y / 8) & 1) ? KtiTool::Rgba{32, 64, 192, 255} : KtiTool::Rgba{240, 224, 32, 255});
  std::string err;
  if (!w.AddTexture("checker", cTexPSMCT32, img, {}, &err)) std::fprintf(stderr, "uidemo: %s\n", err.c_str());
  return w.Build(0);
}

std::vector<uint8_t> Database() {
  using namespace AdbWriter;
  UxFlatViewAttr flat{};
  flat.view = Head(cViewFlat, 1, 40, 40, 200, 120);
  flat.r = 230, flat.g = 40, flat.b = 40, flat.translucent = 255;

  UxGradientViewAttr grad{};
  grad.view = Head(cViewGradient, 2, 300, 40, 200, 120);
  grad.view.startX = 700;
  grad.view.accelX = 40;
  const UxColor corners[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  std::memcpy(grad.colors, corners, sizeof corners);

  UxTextureViewAttr tex{};
  tex.view = Head(cViewTexture, 3, 40, 220, 200, 160);
  tex.r = tex.g = tex.b = 128;
  tex.translucent = 255;
  tex.textureID = 30;
  tex.clutID = -1;

  UxLineViewAttr line{};
  line.view = Head(cViewLine, 4, 40, 400, 560, 0);
  line.r = line.g = line.b = 255;
  line.translucent = 255;

  UxTranslucencyCmdAttr half{};
  half.view = Head(cCmdTranslucencyMode, 5, 0, 0, 0, 0);
  half.transMode = 128;

  UxFlatViewAttr faded{};
  faded.view = Head(cViewFlat, 6, 300, 220, 200, 160);
  faded.r = 40, faded.g = 200, faded.b = 60, faded.translucent = 255;

  return Write(1, {Texture(30, c16BitTexture, 16, 32, 32, -1, Checkerboard()),
                   ViewDefTable(700, 1, {{1, {Bytes(flat), Bytes(grad), Bytes(tex), Bytes(line), Bytes(half),
                                              Bytes(faded)}}})});
}

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"uidemo", {40, 40, 48, 0}}, &demo); status >= 0) return status;

  DemoKit::UiScreen screen;
  if (!DemoKit::StartUiScreen(demo, "uidemo", Database(), &screen)) return 1;
  for (;;) {
    DemoKit::BeginUiFrame(demo, DemoKit::BeginFrame(demo));
    DemoKit::DrawUiScreen(screen);
    DemoKit::EndFrame(demo);
  }
}
