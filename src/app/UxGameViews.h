// The procedures of the game's own view types (app/core/UxGameViewTypes.h)
// and the tables that register them (indexed by type - 100, each closed by a
// zero entry): the text wipe, the count-down, which plays the count-down
// sounds and draws the race's display, and the loading picture, which shows
// the front end's picture of the course being loaded.
#pragma once

#include <cstdint>

#include "app/core/UxGameViewTypes.h"

extern const uint32_t gGameViewObjectSizes[];
extern const uint32_t gGameViewAttrSizes[];
extern const UxViewConstructor gGameViewObjectConstructors[];
extern const UxViewDestructor gGameViewObjectDestructors[];
extern const UxViewAssetHandler gGameViewObjectAssetHandlers[];

void UxTextWipeView_Init(uxview* view, const UxViewAttr* attr);
void UxTextWipeView_DrawProc(uxview* view);
void UxCountdownView_Init(uxview* view, const UxViewAttr* attr);
void UxCountdownView_DrawProc(uxview* view);
// The loading picture: a texture view showing DetermineLoadingScreenAsset().
void VlLoadingView_Init(uxview* view, const UxViewAttr* attr);
void VlLoadingView_AssetHandler(const UxViewAttr* attr, UxReferencedAssetType* list);
