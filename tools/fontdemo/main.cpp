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

#include "app/Fonts.h"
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
#include "platform/host/Options.h"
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
  Host::Mem::Init();
  Host::Options opt;
  std::string error;
  if (!Host::ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "fontdemo: %s\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(Host::OptionsHelp("fontdemo").c_str(), stdout);
    return 0;
  }
  if (opt.frames < 0) opt.frames = 600;
  if (opt.disc.empty()) opt.disc = KYR_DEFAULT_DISC;
  if (!Host::Disc::Mount(opt.disc)) {
    std::fprintf(stderr, "fontdemo: the disc folder %s does not exist (see --disc)\n", opt.disc.c_str());
    return 2;
  }
  Host::FileIo::SetDataRoot(opt.disc);
  if (!Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "fontdemo: %s\n", error.c_str());
    return 2;
  }
  uint8_t* mem = Host::Mem::MainMemory();
  auto* rc = new (mem) RenderContext();
  rc->SetDisplayListPool(mem + 0x40000, 0x2D000);
  auto* data = new (mem + 0x80000) VifDmaConstructor[2];
  data[0].SetDMA(mem + 0x100000, 0x40000);
  data[1].SetDMA(mem + 0x140000, 0x40000);
  rc->InitEngine(RenderContext::c640x224, true, true, false, false);
  rc->SkipFirstFrame();
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, {16, 24, 64, 0});
  rc->SetMaxFrameRate(30, 1.0f);

  static KyrCore::StackHeap heap;
  static KyrCore::ZStackAllocator alloc;
  heap.SetHeap(mem + 0x200000, 0x100000);
  alloc.Init(&heap);
  auto* tm = new (alloc.zmallocAligned(sizeof(TextureManager), 4)) TextureManager(16, rc->GetFreeBlock(), &alloc, 0);
  const std::vector<uint8_t> db = Database();
  uint8_t* dbMem = mem + 0x300000;
  std::memcpy(dbMem, db.data(), db.size());
  static UxAssetDef* dbs[4] = {reinterpret_cast<UxAssetDef*>(dbMem)};

  static KyrCore::ZFileSystem zfs;
  zfs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
  zfs.SetDeviceAndRoot_CD_Files("\\RIPTYD");

  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
  UxAssetMgr_Init(dbs);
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
    VifDmaConstructor* d = &data[rc->iFrame & 1];
    ZRefPacket head;
    std::memcpy(&head, GetKyrVu1MicroCode(), sizeof head);
    head.dmaTag.ID = cTagREF;
    head.dmaTag.ADDR = (Host::Mem::ToAddr(GetKyrVu1MicroCode()) & 0x0FFFFFFFu) + 16;
    head.op.CMD = cVifFLUSHE;
    rc->AddTag(head);
    rc->AddDoubleBufferedVIFSetup(28);
    rc->AddInitialContext(d);
    UxGraphicsMgr_SyncPort(rc, d, debugFont);
    VifDmaConstructor* list = rc->GetConstructionVDC();
    Packets::Add_NormalAlpha(list);
    Packets::Add_ZWrite_OFF(list);
    Packets::Add_ZTE_OFF(list);
    UxGraphicsMgr_SetScreenRes(c640by448);
    gPort->alpha = 256;
    DrawPage();
    rc->SyncVIF1();
    rc->Flip(true);
    data[rc->iFrame & 1].Reset();
  }
}
