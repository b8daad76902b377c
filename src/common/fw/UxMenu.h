// The menu manager: a set of views as a vertical menu driven by the D-pad.
// It keeps the current item, skips disabled items, wraps at both ends, lets
// the screen intercept horizontal presses through its hook, and moves the
// views' `selected` flags, which the menu-item views draw.
#pragma once

#include <cstdint>

struct uxview;
struct uxviewmenu;

struct uxviewmenuitem {
  uxview* view;  // the item's view
  int32_t id;    // the screen's own item id
};

// Offered the candidate item with the horizontal and vertical steps; returns
// the item to use.
using UxViewMenuProcessHook = uint16_t (*)(uxviewmenu* menu, uint16_t candidate, int16_t dx, int16_t dy);
using UxViewMenuBeepHook = void (*)();

struct uxviewmenu {
  uxviewmenuitem* items;
  uint16_t curItem;
  uint16_t numItems;
  UxViewMenuProcessHook processHook;
  UxViewMenuBeepHook beepHook;
};

// Binds the menu to its item array (numItems entries, cleared for the screen
// to fill); the current item becomes 0. The 16-bit value is not used.
void UxMenuMgr_InitViewMenu(uxviewmenu* menu, uxviewmenuitem* items, uint16_t unused, uint16_t numItems,
                            UxViewMenuProcessHook processHook, UxViewMenuBeepHook beepHook);
// Sets the items' selection flags from the current item, moving past a
// disabled current item.
void UxMenuMgr_InitViewMenuItems(uxviewmenu* menu);
// Moves the selection by the tapped D-pad bits; returns the current item.
// The search for an enabled item visits each item at most once per press:
// when none is enabled (or the hook keeps offering disabled ones) the
// selection stays where it was.
uint16_t UxMenuMgr_ProcessViewMenu(uxviewmenu* menu, uint32_t pads);
// Selects the item with that id (the last match), or item 0 when none has it.
void UxMenuMgr_SelectItemByID(uxviewmenu* menu, int32_t id);
