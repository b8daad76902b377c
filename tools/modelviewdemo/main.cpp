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
#include "platform/host/Options.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;

namespace {

template <class T>
std::vector<uint8_t> Bytes(const T& rec) {
  std::vector<uint8_t> b(sizeof rec);
  std::memcpy(b.data(), &rec, sizeof rec);
  return b;
}

UxViewAttr Head(uint16_t type, uint16_t id, int16_t x, int16_t y, uint16_t w, uint16_t h) {
  UxViewAttr a{};
  a.type = type;
  a.id = id;
  a.width = w;
  a.height = h;
  a.startX = a.targetX = x;
  a.startY = a.targetY = y;
  a.enabled = a.visible = 1;
  return a;
}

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
  Host::Mem::Init();
  Host::Options opt;
  std::string error;
  if (!Host::ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "modelviewdemo: %s\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(Host::OptionsHelp("modelviewdemo").c_str(), stdout);
    return 0;
  }
  if (opt.frames < 0) opt.frames = 600;
  if (!Host::Console::Start(opt, &error)) {
    std::fprintf(stderr, "modelviewdemo: %s\n", error.c_str());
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
  rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, {40, 40, 48, 0});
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
  UxMemoryPool* pool = UxMemoryMgr_CreatePool(mem + 0x400000, 32, 0x8000);

  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
  gPort->kyrTexMan = tm;
  gPort->kyrRc = rc;
  UxAssetMgr_Init(dbs);
  UxAssetMgr_InitKmis(dbs[0]);
  if (!UxViewDefMgr_SetTable(700)) {
    std::fprintf(stderr, "modelviewdemo: the view-definition table was refused\n");
    return 1;
  }
  uxview* views = UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(1), pool);
  if (!views) {
    std::fprintf(stderr, "modelviewdemo: the screen has no views\n");
    return 1;
  }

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
    UxGraphicsMgr_SyncPort(rc, d, nullptr);
    UxGraphicsMgr_SetScreenRes(c640by448);
    gPort->alpha = 256;
    UxViewMgr_EntryViews(views);
    UxViewMgr_DrawViews(views);
    rc->SyncVIF1();
    rc->Flip(true);
    data[rc->iFrame & 1].Reset();
  }
}
