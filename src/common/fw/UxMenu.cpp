#include "common/fw/UxMenu.h"

#include <cstring>

#include "common/fw/PadMgr.h"
#include "common/fw/UxStdBeep.h"
#include "common/fw/UxView.h"

namespace {

UxViewAttr* ItemAttr(const uxviewmenu* menu, uint32_t i) {
  uxview* v = menu->items[i].view;
  return v ? UxView_Attr(v) : nullptr;
}

bool Enabled(const uxviewmenu* menu, uint32_t i) {
  if (i >= menu->numItems) return false;
  const UxViewAttr* a = ItemAttr(menu, i);
  return a && a->enabled;
}

void SetSelected(const uxviewmenu* menu, uint32_t i, uint8_t on) {
  if (i >= menu->numItems) return;
  if (UxViewAttr* a = ItemAttr(menu, i)) a->selected = on;
}

}  // namespace

void UxMenuMgr_InitViewMenu(uxviewmenu* menu, uxviewmenuitem* items, uint16_t /*unused*/, uint16_t numItems,
                            UxViewMenuProcessHook processHook, UxViewMenuBeepHook beepHook) {
  menu->items = items;
  menu->curItem = 0;
  menu->numItems = numItems;
  menu->processHook = processHook;
  menu->beepHook = beepHook;
  if (items && numItems) std::memset(items, 0, sizeof(uxviewmenuitem) * numItems);
}

void UxMenuMgr_InitViewMenuItems(uxviewmenu* menu) {
  for (uint32_t i = 0; i < menu->numItems; ++i) {
    UxViewAttr* a = ItemAttr(menu, i);
    if (!a) continue;
    if (i != menu->curItem) {
      a->selected = 0;
    } else if (a->enabled) {
      a->selected = 1;
    } else {
      a->selected = 0;
      ++menu->curItem;  // the next item is considered in its turn
    }
  }
  if (menu->curItem >= menu->numItems) menu->curItem = 0;
}

uint16_t UxMenuMgr_ProcessViewMenu(uxviewmenu* menu, uint32_t pads) {
  int16_t dy = 0, dx = 0;
  if (pads & PAD_UP)
    dy = -1;
  else if (pads & PAD_DOWN)
    dy = 1;
  else if (pads & PAD_LEFT)
    dx = -1;
  else if (pads & PAD_RIGHT)
    dx = 1;
  if ((dx == 0 && dy == 0) || menu->numItems == 0) return menu->curItem;

  const int32_t n = menu->numItems;
  int32_t candidate = menu->curItem;
  bool found = false;
  // Every item is visited at most once: a menu with no enabled item (or a
  // hook that keeps offering disabled ones) leaves the selection alone.
  for (int32_t tries = 0; tries < n; ++tries) {
    candidate += dy;
    if (candidate >= n) candidate = 0;
    if (candidate < 0) candidate = n - 1;
    if (menu->processHook) candidate = menu->processHook(menu, static_cast<uint16_t>(candidate), dx, dy);
    if (Enabled(menu, static_cast<uint32_t>(candidate))) {
      found = true;
      break;
    }
    if (candidate >= n) candidate = menu->curItem;  // an item the menu does not have
  }
  if (!found) return menu->curItem;

  if (candidate != menu->curItem) {
    if (menu->beepHook)
      menu->beepHook();
    else
      UxStdBeep(cUxBeepMove);
  }
  SetSelected(menu, menu->curItem, 0);
  menu->curItem = static_cast<uint16_t>(candidate);
  SetSelected(menu, menu->curItem, 1);
  return menu->curItem;
}

void UxMenuMgr_SelectItemByID(uxviewmenu* menu, int32_t id) {
  bool matched = false;
  for (uint32_t i = 0; i < menu->numItems; ++i) SetSelected(menu, i, 0);
  for (uint32_t i = 0; i < menu->numItems; ++i) {
    if (menu->items[i].id != id) continue;
    SetSelected(menu, i, 1);
    menu->curItem = static_cast<uint16_t>(i);
    matched = true;
  }
  if (!matched && menu->numItems) {
    menu->curItem = 0;
    SetSelected(menu, 0, 1);
  }
}
