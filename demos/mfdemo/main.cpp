// mfdemo: metafiles on the host console. The screen is written in the UI
// source format (metafiles, a checkerboard texture and a view-definition
// table), compiled into an asset database, and drawn every frame through
// metafile views. Takes the program's host options (--headless, --frames,
// --screenshot ...).
//
// Picture (640 x 448, dark grey background), once the views have arrived:
//   left    metafile 10, designed 300 x 200, shown 400 x 240 at (40, 40), so
//           its stretching parts grow by 100 x 40:
//             gradient rectangle over the whole view (red top-left, green
//             bottom-left, blue bottom-right, white top-right)
//             white line along y 50 from x 50 to x 430
//             cyan triangle (60, 220) (100, 160) (140, 220), fixed
//             textured rectangle (160, 100) 64 x 64: the checkerboard named
//             by the view's parameter 0
//             the same texture at (270, 100) 48 x 48 through a gradient
//             textured rectangle whose corners 1 to 3 have alpha 0: drawn
//             opaque all over, every corner taking the first corner's alpha
//             yellow square anchored at the bottom-right: (390, 230) 40 x 40
//   right   metafile 11 at (480, 40) 120 x 120, deselected: a colour-cycling
//           quad (red, green, blue corners rising, a white top-right).
//           The same metafile selected at (480, 220), 40 pixels taller than
//           designed: only its selected-state record, a magenta square at
//           about half alpha (140 of 255), anchored to the bottom edge at
//           (500, 280) 80 x 80.
//   top     metafile 14 at (40, -20) 100 x 40, half above the screen: an
//           orange band (40, 0)-(140, 20).
// The textured rectangle's texture is uploaded because the asset pass
// resolves the view's parameters.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "uidemokit/UiDemo.h"
#include "platform/host/png/Png.h"
#include "uic/UiCompiler.h"

using namespace KyrEngine;

namespace {

const char* const kSource = R"(
database 1
texture 30 png="checker.png" format=ct32
metafile 10 w=300 h=200
  gradrect hsd=1 vsd=1 x=0 y=0 w=300 h=200 r0=255 g0=0 b0=0 r1=0 g1=255 b1=0 r2=0 g2=0 b2=255 r3=255 g3=255 b3=255 a0=255 a1=255 a2=255 a3=255
  line hsd=1 x0=10 y0=10 x1=290 y1=10 color=255,255,255,255
  tri x0=20 y0=180 x1=60 y1=120 x2=100 y2=180 color=0,255,255,255
  texrect textureID=-1 x=120 y=60 w=64 h=64 color=128,128,128,255
  gradtexrect textureID=-1 x=230 y=60 w=48 h=48 r0=128 g0=128 b0=128 r1=128 g1=128 b1=128 r2=128 g2=128 b2=128 r3=128 g3=128 b3=128 a0=255 a1=0 a2=0 a3=0
  rect hld=1 vld=1 x=250 y=150 w=40 h=40 color=255,255,0,255
end
metafile 11 w=120 h=120
  gradcyclequad mask=4 x0=0 y0=0 x1=0 y1=120 x2=120 y2=120 x3=120 y3=0 a0=255 sr0=0 tr0=250 r0Step=10 sg1=0 tg1=250 g1Step=10 sb2=0 tb2=250 b2Step=10 sr3=250 sg3=250 sb3=250 tr3=251 tg3=251 tb3=251 stepDelay=1 count=-1
  rect mask=2 vld=1 x=20 y=20 w=80 h=80 color=255,0,255,140
end
metafile 14 w=100 h=40
  rect x=0 y=0 w=100 h=40 color=255,128,0,255
end
viewdefs 700
  def 1
    metafile id=1 x=40 y=40 w=400 h=240 metafileID=10 parm0=30
    metafile id=2 x=480 y=40 w=120 h=120 metafileID=11
    metafile id=3 x=480 y=220 w=120 h=160 metafileID=11 selected=1
    metafile id=4 x=40 y=-20 w=100 h=40 metafileID=14
  end
end
)";

// The checkerboard, 32 x 32 in 8-texel cells of yellow and blue.
bool WriteChecker(const std::filesystem::path& path) {
  std::vector<uint8_t> px;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool blue = ((x / 8 + y / 8) & 1) != 0;
      const uint8_t c[4] = {uint8_t(blue ? 32 : 240), uint8_t(blue ? 64 : 224), uint8_t(blue ? 192 : 32), 255};
      px.insert(px.end(), c, c + 4);
    }
  std::string err;
  if (!Host::Png::Write(path.string(), px.data(), 32, 32, &err)) {
    std::fprintf(stderr, "mfdemo: %s\n", err.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"mfdemo", {40, 40, 48, 0}}, &demo); status >= 0) return status;

  // The source and its texture, compiled in a scratch folder.
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("mfdemo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  if (!WriteChecker(dir / "checker.png")) return 1;
  const Uic::Result compiled = Uic::Compile(kSource, "mfdemo.ui", dir.string());
  std::filesystem::remove_all(dir, ec);
  if (!compiled.ok) {
    std::fprintf(stderr, "mfdemo: %s\n", compiled.error.c_str());
    return 1;
  }

  DemoKit::UiScreen screen;
  if (!DemoKit::StartUiScreen(demo, "mfdemo", compiled.adb, &screen, false, 64)) return 1;
  for (;;) {
    DemoKit::BeginUiFrame(demo, DemoKit::BeginFrame(demo));
    DemoKit::DrawUiScreen(screen);
    DemoKit::EndFrame(demo);
  }
}
