// modelviewdemo: the model view on the host console. An asset database made
// here holds two generated models and a view-definition table; the screen's
// views are made in a pool and drawn every frame through the graphics port.
// Takes the program's host options (--headless, --frames, --screenshot ...).
//
// Picture (640 x 448, dark grey background):
//   a dark blue panel (140, 70) 360 x 300 behind
//   a boat hull fitted to (160, 90) 320 x 260, turning about y 3 degrees a
//     frame (about x 1 degree) from its lengthwise view
//   a red and white buoy fitted to (520, 300) 80 x 100, disabled: not turning
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "uidemokit/UiDemo.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "dbwriter/AdbWriter.h"
#include "kmic/KmiCompiler.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;

namespace {

using DemoKit::Bytes;
using DemoKit::Head;

std::vector<uint8_t> Model(const Kmic::Mesh& mesh) {
  Kmic::Options o;
  o.light = true;
  o.lightDir = KyrMath::Vector3(-0.4f, 0.5f, 0.75f);
  std::vector<uint8_t> image;
  std::string err;
  if (!Kmic::Compile(mesh, o, &image, &err)) std::fprintf(stderr, "modelviewdemo: %s\n", err.c_str());
  return image;
}

std::vector<uint8_t> Database() {
  using namespace AdbWriter;
  UxFlatViewAttr panel{};
  panel.view = Head(cViewFlat, 1, 140, 70, 360, 300);
  panel.r = 30, panel.g = 50, panel.b = 110, panel.translucent = 255;

  UxKmiViewAttr hull{};
  hull.view = Head(cViewKmi, 2, 160, 90, 320, 260);
  hull.z = 2000;
  hull.kmiID = 40;
  hull.rotStepX = 1000;
  hull.rotStepY = 3000;

  UxKmiViewAttr buoy{};
  buoy.view = Head(cViewKmi, 3, 520, 300, 80, 100);
  buoy.view.enabled = 0;
  buoy.z = 2000;
  buoy.kmiID = 41;
  buoy.rotUnitsPerDegree = 10;
  buoy.rotStepY = 45;

  return Write(1, {Raw(40, cKmi, Model(Kmic::Hull("hull", 30, 12, 6, {230, 200, 40, 255}, ""))),
                   Raw(41, cKmi, Model(Kmic::Buoy("buoy", 4, 10, {220, 40, 40, 255}, {240, 240, 240, 255}, ""))),
                   ViewDefTable(700, 1, {{1, {Bytes(panel), Bytes(hull), Bytes(buoy)}}})});
}

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"modelviewdemo", {40, 40, 48, 0}}, &demo); status >= 0) return status;
  DemoKit::UiScreen screen;
  if (!DemoKit::StartUiScreen(demo, "modelviewdemo", Database(), &screen, true)) return 1;
  for (;;) {
    DemoKit::BeginUiFrame(demo, DemoKit::BeginFrame(demo));
    DemoKit::DrawUiScreen(screen);
    DemoKit::EndFrame(demo);
  }
}
