#include "uidemokit/UiDemo.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

namespace DemoKit {

using namespace KyrEngine;

void StartUiDatabase(Demo& demo, const std::vector<uint8_t>& adb, UiScreen* out) {
  KyrCore::ZStackAllocator& alloc = *demo.heap;
  out->textures =
      new (alloc.zmallocAligned(sizeof(TextureManager), 4)) TextureManager(16, demo.rc->GetFreeBlock(), &alloc, 0);
  auto* bytes = static_cast<uint8_t*>(alloc.zmallocAligned(static_cast<unsigned>(adb.size()), 6));
  std::memcpy(bytes, adb.data(), adb.size());
  out->database = reinterpret_cast<UxAssetDef*>(bytes);
  static UxAssetDef* databases[4];
  databases[0] = out->database;
  UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
  gPort->kyrTexMan = out->textures;
  gPort->kyrRc = demo.rc;
  UxAssetMgr_Init(databases);
}

bool StartUiScreen(Demo& demo, const char* name, const std::vector<uint8_t>& adb, UiScreen* out, bool models,
                   uint16_t poolBlocks, int table, int definition) {
  StartUiDatabase(demo, adb, out);
  UxAssetMgr_InitKtis(out->database);
  if (models) UxAssetMgr_InitKmis(out->database);
  if (!UxViewDefMgr_SetTable(table)) {
    std::fprintf(stderr, "%s: the view-definition table was refused\n", name);
    return false;
  }
  UxMemoryPool* pool = UxMemoryMgr_CreatePool(demo.heap->zmallocAligned(0x8000, 6), poolBlocks, 0x8000);
  out->views = UxViewDefMgr_InitViewObjects(UxViewDefMgr_LoadViewDef(definition), pool);
  if (!out->views) {
    std::fprintf(stderr, "%s: the screen has no views\n", name);
    return false;
  }
  return true;
}

void BeginUiFrame(Demo& demo, VifDmaConstructor* data, ZFont* font) {
  UxGraphicsMgr_SyncPort(demo.rc, data, font);
  UxGraphicsMgr_SetScreenRes(c640by448);
  gPort->alpha = 256;
}

void DrawUiScreen(const UiScreen& screen) {
  UxViewMgr_EntryViews(screen.views);
  UxViewMgr_DrawViews(screen.views);
}

}  // namespace DemoKit
