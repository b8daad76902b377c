// The two short screens at the ends of a race: the loading screen (node 25),
// the front end's last, which shows the picture of the course about to load
// from behind its fade quad and then leaves the front end with the game
// node; and the craft attributes (node 39), where a season's attribute
// points are spent on the four attributes of the season craft.
//
// Callers: the screen tables; the application's loading view asks for the
// picture. The loading quad's alpha is clamped to 0..253, so the screen
// always ends (at most 12 frames). The craft attributes write straight into
// the temporary player file; Cross leaves once no point is left or none of
// the four can rise any more (the points stay). Missing views are skipped.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

// The asset id of the loading picture: 4053 in the attract demo or in rescue
// mode, otherwise 4054 to 4061 for courses 1 to 8 (4053 for any other).
int DetermineLoadingScreenAsset();

struct LoadingScreen {
  uxscreen head;
  uxviewmenuitem menuItems[1];  // the fade quad
  int32_t fadeOutFlag;
};

void LoadingScreenInit(uxscreen* screen);
// -2 while the quad clears by 23 a frame; 65535 (leave with the game) once
// it is clear.
UxNodeID LoadingScreenProcess(uxscreen* screen);

struct CraftAttribScreen {
  uxscreen head;
  uxviewmenu menu;              // items from menuItems[2]
  uxviewmenuitem menuItems[6];  // 0 the name, 1 the points left, 2-5 the attributes
  uxview* meterV[4];
};

// Attributes rise to at most 125; a meter is value + 20 pixels wide.
constexpr int kCraftAttribMax = 125;

void CraftAttribInit(uxscreen* screen);
UxNodeID CraftAttribProcess(uxscreen* screen);
uint16_t CraftAttribHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t v);
void InitStatMeters(CraftAttribScreen* s);
void SyncStatMeters(CraftAttribScreen* s);
void SyncPointsAvailable(CraftAttribScreen* s);
