// What the UI demos share on top of the demo kit: a UI database in console
// memory with the UI managers started on it, a screen's views built from its
// view table, and the per-frame port set-up.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxView.h"
#include "demokit/DemoKit.h"

namespace KyrEngine {
class TextureManager;
class ZFont;
}

namespace DemoKit {

struct UiScreen {
  KyrEngine::TextureManager* textures = nullptr;
  UxAssetDef* database = nullptr;
  uxview* views = nullptr;
};

// The bytes of an attribute record, as a view table stores it.
template <class T>
std::vector<uint8_t> Bytes(const T& rec) {
  std::vector<uint8_t> b(sizeof rec);
  std::memcpy(b.data(), &rec, sizeof rec);
  return b;
}

// An attribute head: a view of a type and id at rest at (x, y), w x h,
// enabled and visible.
inline UxViewAttr Head(uint16_t type, uint16_t id, int16_t x, int16_t y, uint16_t w, uint16_t h) {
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

// Copies the database to console memory, makes it the UI's current database
// with a texture manager of its own, and starts the graphics and asset
// managers on it.
void StartUiDatabase(Demo& demo, const std::vector<uint8_t>& adb, UiScreen* out);
// StartUiDatabase, then the database's textures (and models, when asked),
// view table `table` and the views of definition `definition` in a pool of
// `poolBlocks` blocks. False, with a message naming the demo, when the table
// is refused or the screen has no views.
bool StartUiScreen(Demo& demo, const char* name, const std::vector<uint8_t>& adb, UiScreen* out,
                   bool models = false, uint16_t poolBlocks = 32, int table = 700, int definition = 1);
// The port for this frame's drawing: synced to the frame, 640 x 448, opaque.
void BeginUiFrame(Demo& demo, KyrEngine::VifDmaConstructor* data, KyrEngine::ZFont* font = nullptr);
// Enters and draws the screen's views (one frame).
void DrawUiScreen(const UiScreen& screen);

}  // namespace DemoKit
