// The view-definition manager: the current view-definition table, the
// registry of view types, loading a definition (uploading what its views
// draw) and instantiating its views from a pool.
//
// A table is checked whole when it is selected, so that loading and
// instantiating never step outside it: its definitions and records must lie
// inside the asset, every record's type must be registered (standard types
// other than cViewNOP, or an installed application type), the string ids its
// records name must be inside the current string table, and the assets its
// definitions reference must be at most 64 and present. A table that fails
// is refused with a diagnostic naming the asset, and no table is current.
#pragma once

#include <cstdint>

#include "common/fw/UxView.h"

struct UxMemoryPool;
struct UxRect;

// The room of the referenced-asset list of one definition.
constexpr uint16_t cUxViewDefMaxAssets = 64;

// The standard registry, indexed by type (cViewNOP has no entry: zero sizes
// and no procedures).
extern const uint32_t gViewObjectSizes[cNumStdViewTypes];
extern const uint32_t gViewAttrSizes[cNumStdViewTypes];
extern UxViewConstructor gViewObjectConstructors[cNumStdViewTypes];
extern UxViewDestructor gViewObjectDestructors[cNumStdViewTypes];
extern UxViewAssetHandler gViewObjectAssetHandlers[cNumStdViewTypes];

// The current table's payload (null when none) and the definition last
// loaded (null after a table change or a failed load).
extern const UxViewDefCacheHeader* gViewDefCache;
extern const UxViewDef* gCurViewDef;

// Makes the view-definition table asset of the current database current
// and clears the current definition. False, with no table current, when the
// asset is absent, not a view-definition table, or fails the checks above.
bool UxViewDefMgr_SetTable(int32_t assetID);
// Makes the definition with that id current and uploads the textures its
// views reference; the definition, or null when the table has none of that
// id. The rectangle and the offset are taken and not used (the screens pass
// null and zeros).
const UxViewDef* UxViewDefMgr_LoadViewDef(int32_t id, UxRect* rect = nullptr, int dx = 0, int dy = 0);
// Instantiates the views of the current definition (load it first) from the
// pool: the first view of the chain; null for an empty definition or when
// def is not the current definition (diagnosed). When the pool runs out the
// chain ends with the views made so far (diagnosed).
uxview* UxViewDefMgr_InitViewObjects(const UxViewDef* def, UxMemoryPool* pool);
// The attribute record with that view id in the definition (null: the
// current one); null when absent.
const UxViewAttr* UxViewDefMgr_GetViewDefAttr(const UxViewDef* def, uint16_t viewID);
// Attribute record i of a definition of the current table, null at or
// beyond numViews.
const UxViewAttr* UxViewDefMgr_GetAttr(const UxViewDef* def, uint32_t index);

// The registry by type: standard types below cNumStdViewTypes, application
// types from cViewAppTypesBase (0 / null when not registered).
uint32_t UxViewDefMgr_GetViewObjectSize(uint32_t type);
uint32_t UxViewDefMgr_GetViewAttrSize(uint32_t type);
UxViewConstructor UxViewDefMgr_GetViewObjectConstructor(uint32_t type);
UxViewDestructor UxViewDefMgr_GetViewObjectDestructor(uint32_t type);
UxViewAssetHandler UxViewDefMgr_GetViewObjectAssetHandler(uint32_t type);

// Replaces the procedures of a standard type; types from cNumStdViewTypes on
// are refused (false).
bool UxViewDefMgr_SetViewObjectVTable(uint32_t type, UxViewConstructor constructor, UxViewDestructor destructor,
                                      UxViewAssetHandler assetHandler);
// Installs the application's tables, indexed by type minus 100; the object
// size table ends with a 0 entry, which gives the number of types. Null
// tables remove them.
void UxViewDefMgr_InitAppViewObjectVTables(const uint32_t* objectSizes, const uint32_t* attrSizes,
                                           const UxViewConstructor* constructors,
                                           const UxViewDestructor* destructors,
                                           const UxViewAssetHandler* assetHandlers);
