// fontdemo: the game's fonts on the host console. Builds the four engine
// fonts and the debug font as the application does (Fonts), binds them to
// the UI font table through an asset database made here with the twenty
// font assets, loads the textures from the disc's "\HY\" folder and draws,
// through the UI text manager, a line in every UI font entry of the game
// fonts at its scale. Takes the program's host options (--headless,
// --frames, --screenshot, --disc ...).
//
// Text colours are the graphics chip's (128 full intensity). Picture
// (640 x 448, dark blue background), one block per font, each with its
// entries at scales small, 1.0 and large:
//   y  10- 34   "GAME FONTS" in the debug font (entry 1), white
//   y  40-130   HYARL    (entries 8-10),  white
//   y 135-225   HYARLBNO (entries 11-13), yellow (255, 220, 40)
//   y 230-320   HYARLB   (entries 14-16), cyan (60, 220, 240)
//   y 325-430   HYCOMS   (entries 17-19), orange (255, 140, 30)
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/core/Fonts.h"
#include "uidemokit/UiDemo.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZFont.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxTextMgr.h"
#include "dbwriter/AdbWriter.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/Console.h"
#include "platform/host/options/Options.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;

namespace {

// The font assets 0-19 (the UI database's part of a font: first character,
// blank width and spacing).
std::vector<uint8_t> Database() {
  std::vector<AdbWriter::Asset> assets;
  for (int32_t id = 0; id < static_cast<int32_t>(Fonts::cNumUxFonts); ++id) {
    AdbWriter::FontRecord f;
    f.firstChar = 33;
    f.spaceWidth = 5;
    assets.push_back(AdbWriter::Font(id, f));
  }
  return AdbWriter::Write(0, assets);
}

struct Block {
  const char* name;
  UxID firstEntry;
  UxColor color;
  int16_t top;
};

const Block kBlocks[4] = {
    {"HYARL", 8, {128, 128, 128, 255}, 40},
    {"HYARLBNO", 11, {128, 110, 20, 255}, 135},
    {"HYARLB", 14, {30, 110, 120, 255}, 230},
    {"HYCOMS", 17, {128, 70, 15, 255}, 325},
};

void Line(UxID font, UxColor color, int16_t x, int16_t baseline, const char* text) {
  gPort->font = font;
  gPort->textColorRGBA = color;
  UxGraphicsMgr_MoveTo(x, baseline);
  UxTextMgr_DrawString(text, -1, cTextPortColor);
}

void DrawPage() {
  Line(1, {128, 128, 128, 255}, 20, 28, "GAME FONTS");
  char text[96];
  for (const Block& b : kBlocks) {
    const float* s = &Fonts::uxFontScales[b.firstEntry];
    const int16_t cell = b.firstEntry == 17 ? 23 : 20;
    int16_t y = static_cast<int16_t>(b.top + cell * s[0]);
    std::snprintf(text, sizeof text, "%s x%.2f  ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789",
                  b.name, static_cast<double>(s[0]));
    Line(b.firstEntry, b.color, 20, y, text);
    y = static_cast<int16_t>(y + cell * s[1]);
    std::snprintf(text, sizeof text, "%s x%.2f  LAP 2/3  1ST  00:41.27  !\"#$%%&'()*+,-./:;<=>?@[\\]^_`{|}~",
                  b.name, static_cast<double>(s[1]));
    Line(b.firstEntry + 1, b.color, 20, y, text);
    y = static_cast<int16_t>(y + cell * s[2]);
    std::snprintf(text, sizeof text, "%s x%.1f  Race 123", b.name, static_cast<double>(s[2]));
    Line(b.firstEntry + 2, b.color, 20, y, text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"fontdemo", {16, 24, 64, 0}, 600, nullptr, true}, &demo); status >= 0)
    return status;
  RenderContext* rc = demo.rc;
  KyrCore::ZStackAllocator& alloc = *demo.heap;
  DemoKit::UiScreen screen;
  DemoKit::StartUiDatabase(demo, Database(), &screen);
  TextureManager* tm = screen.textures;

  static KyrCore::ZFileSystem zfs;
  zfs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
  zfs.SetDeviceAndRoot_CD_Files("\\RIPTYD");

  UxFontMgr_Init();
  static Fonts fonts;
  fonts.InitFonts(&alloc);
  ZFont* debugFont = fonts.InitDebugFont(&zfs, tm, &alloc);
  fonts.InitFontAssets();
  fonts.SyncFonts();
  fonts.LoadFrontEndFonts(&zfs, tm, &alloc);
  for (ZFont* f : {fonts._HYARL, fonts._HYARLBNO, fonts._HYARLB, fonts._HYCOMS})
    if (!f || !f->Loaded()) std::fprintf(stderr, "fontdemo: a game font did not load\n");

  for (;;) {
    DemoKit::BeginUiFrame(demo, DemoKit::BeginFrame(demo), debugFont);
    VifDmaConstructor* list = rc->GetConstructionVDC();
    Packets::Add_NormalAlpha(list);
    Packets::Add_ZWrite_OFF(list);
    Packets::Add_ZTE_OFF(list);
    DrawPage();
    DemoKit::EndFrame(demo);
  }
}
