#include "common/fw/UxViewDefMgr.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxKmiView.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxMetafile.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextAnimatorView.h"
#include "common/fw/UxViewFader.h"
#include "common/fw/UxViewMover.h"
#include "common/fw/UxViewSizer.h"
#include "common/fw/UxViewTypes.h"

using KyrCore::zprintf;

// ---------------------------------------------------------------------------
// The standard registry.

const uint32_t gViewObjectSizes[cNumStdViewTypes] = {
    sizeof(UxGenericView),         sizeof(UxFlatView),          sizeof(UxGradientView),
    sizeof(UxTextureView),         sizeof(UxGradientTextureView), sizeof(UxLargeTextureView),
    sizeof(UxTiledTextureView),    sizeof(UxBkgndView),         sizeof(UxTextureLabelView),
    sizeof(UxAnimationView),       sizeof(UxTextMenuItemView),  sizeof(UxNumericMenuItemView),
    sizeof(UxStaticTextView),      sizeof(UxDynamicTextView),   sizeof(UxTextView),
    sizeof(UxFormattedTextView),   sizeof(UxListView),          sizeof(UxLineView),
    sizeof(UxGradientLineView),    sizeof(UxEditTextView),      sizeof(UxMetafileView),
    sizeof(UxTranslucencyCmd),     sizeof(UxViewMover),         sizeof(UxCroppedTextureView),
    0,                             sizeof(UxKmiView),           sizeof(UxViewSizer),
    sizeof(UxViewFader),           sizeof(UxTextAnimatorView),  sizeof(UxPathViewMover),
};

const uint32_t gViewAttrSizes[cNumStdViewTypes] = {
    sizeof(UxGenericViewAttr),      sizeof(UxFlatViewAttr),          sizeof(UxGradientViewAttr),
    sizeof(UxTextureViewAttr),      sizeof(UxGradientTextureViewAttr), sizeof(UxLargeTextureViewAttr),
    sizeof(UxTiledTextureViewAttr), sizeof(UxBkgndViewAttr),         sizeof(UxTextureLabelViewAttr),
    sizeof(UxAnimationViewAttr),    sizeof(UxTextMenuItemViewAttr),  sizeof(UxNumericMenuItemViewAttr),
    sizeof(UxStaticTextViewAttr),   sizeof(UxDynamicTextViewAttr),   sizeof(UxTextViewAttr),
    sizeof(UxFormattedTextViewAttr), sizeof(UxListViewAttr),         sizeof(UxLineViewAttr),
    sizeof(UxGradientLineViewAttr), sizeof(UxEditTextViewAttr),      sizeof(UxMetafileViewAttr),
    sizeof(UxTranslucencyCmdAttr),  sizeof(UxMoverViewAttr),         sizeof(UxCroppedTextureViewAttr),
    0,                              sizeof(UxKmiViewAttr),           sizeof(UxSizerViewAttr),
    sizeof(UxFaderViewAttr),        sizeof(UxTextAnimatorViewAttr),  sizeof(UxPathMoverViewAttr),
};

UxViewConstructor gViewObjectConstructors[cNumStdViewTypes] = {
    UxGenericView_Init,      UxFlatView_Init,         UxGradientView_Init,    UxTextureView_Init,
    UxGradientTextureView_Init, UxLargeTextureView_Init, UxTiledTextureView_Init, UxBkgndView_Init,
    UxTextureLabelView_Init, UxAnimationView_Init,    UxTextMenuItemView_Init, UxNumericMenuItemView_Init,
    UxStaticTextView_Init,   UxDynamicTextView_Init,  UxTextView_Init,        UxFormattedTextView_Init,
    UxListView_Init,         UxLineView_Init,         UxGradientLineView_Init, UxEditTextView_Init,
    UxMetafileView_Init,     UxTranslucencyCmd_Init,  UxViewMover_Init,       UxCroppedTextureView_Init,
    nullptr,                 UxKmiView_Init,          UxViewSizer_Init,       UxViewFader_Init,
    UxTextAnimatorView_Init, UxPathViewMover_Init,
};

UxViewDestructor gViewObjectDestructors[cNumStdViewTypes] = {
    UxGenericView_Destroy,      UxFlatView_Destroy,         UxGradientView_Destroy,
    UxTextureView_Destroy,      UxGradientTextureView_Destroy, UxLargeTextureView_Destroy,
    UxTiledTextureView_Destroy, UxBkgndView_Destroy,        UxTextureLabelView_Destroy,
    UxAnimationView_Destroy,    UxTextMenuItemView_Destroy, UxNumericMenuItemView_Destroy,
    UxStaticTextView_Destroy,   UxDynamicTextView_Destroy,  UxTextView_Destroy,
    UxFormattedTextView_Destroy, UxListView_Destroy,        UxLineView_Destroy,
    UxGradientLineView_Destroy, UxEditTextView_Destroy,     UxMetafileView_Destroy,
    UxTranslucencyCmd_Destroy,  UxViewMover_Destroy,        UxCroppedTextureView_Destroy,
    nullptr,                    UxKmiView_Destroy,          UxViewSizer_Destroy,
    UxViewFader_Destroy,        UxTextAnimatorView_Destroy, UxPathViewMover_Destroy,
};

UxViewAssetHandler gViewObjectAssetHandlers[cNumStdViewTypes] = {
    nullptr, nullptr, nullptr, UxTextureView_AssetHandler, UxTextureView_AssetHandler, UxTextureView_AssetHandler,
    UxTextureView_AssetHandler, UxTextureView_AssetHandler, UxTextureLabelView_AssetHandler,
    UxAnimationView_AssetHandler, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, UxMetafileView_AssetHandler, nullptr, nullptr, UxTextureView_AssetHandler, nullptr,
    UxKmiView_AssetHandler, nullptr,
    nullptr, nullptr, nullptr,
};

namespace {

// The application's tables, indexed by type minus 100.
const uint32_t* gAppObjectSizes = nullptr;
const uint32_t* gAppAttrSizes = nullptr;
const UxViewConstructor* gAppConstructors = nullptr;
const UxViewDestructor* gAppDestructors = nullptr;
const UxViewAssetHandler* gAppAssetHandlers = nullptr;
uint32_t gNumAppTypes = 0;

int32_t gTableAssetID = 0;

bool IsStd(uint32_t type) { return type < cNumStdViewTypes; }
bool IsApp(uint32_t type) { return type >= cViewAppTypesBase && type - cViewAppTypesBase < gNumAppTypes; }

// Records are read from the table by copying, so a table of any alignment
// reads correctly.
template <class T>
T Read(const void* p, uint32_t off) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + off, sizeof v);
  return v;
}

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

}  // namespace

const UxViewDefCacheHeader* gViewDefCache = nullptr;
const UxViewDef* gCurViewDef = nullptr;

uint32_t UxViewDefMgr_GetViewObjectSize(uint32_t type) {
  if (IsStd(type)) return gViewObjectSizes[type];
  return IsApp(type) ? gAppObjectSizes[type - cViewAppTypesBase] : 0;
}

uint32_t UxViewDefMgr_GetViewAttrSize(uint32_t type) {
  if (IsStd(type)) return gViewAttrSizes[type];
  return IsApp(type) && gAppAttrSizes ? gAppAttrSizes[type - cViewAppTypesBase] : 0;
}

UxViewConstructor UxViewDefMgr_GetViewObjectConstructor(uint32_t type) {
  if (IsStd(type)) return gViewObjectConstructors[type];
  return IsApp(type) && gAppConstructors ? gAppConstructors[type - cViewAppTypesBase] : nullptr;
}

UxViewDestructor UxViewDefMgr_GetViewObjectDestructor(uint32_t type) {
  if (IsStd(type)) return gViewObjectDestructors[type];
  return IsApp(type) && gAppDestructors ? gAppDestructors[type - cViewAppTypesBase] : nullptr;
}

UxViewAssetHandler UxViewDefMgr_GetViewObjectAssetHandler(uint32_t type) {
  if (IsStd(type)) return gViewObjectAssetHandlers[type];
  return IsApp(type) && gAppAssetHandlers ? gAppAssetHandlers[type - cViewAppTypesBase] : nullptr;
}

bool UxViewDefMgr_SetViewObjectVTable(uint32_t type, UxViewConstructor constructor, UxViewDestructor destructor,
                                      UxViewAssetHandler assetHandler) {
  if (!IsStd(type) || type == cViewNOP) return false;
  gViewObjectConstructors[type] = constructor;
  gViewObjectDestructors[type] = destructor;
  gViewObjectAssetHandlers[type] = assetHandler;
  return true;
}

void UxViewDefMgr_InitAppViewObjectVTables(const uint32_t* objectSizes, const uint32_t* attrSizes,
                                           const UxViewConstructor* constructors,
                                           const UxViewDestructor* destructors,
                                           const UxViewAssetHandler* assetHandlers) {
  gAppObjectSizes = objectSizes;
  gAppAttrSizes = attrSizes;
  gAppConstructors = constructors;
  gAppDestructors = destructors;
  gAppAssetHandlers = assetHandlers;
  gNumAppTypes = 0;
  if (objectSizes && attrSizes)
    while (objectSizes[gNumAppTypes] != 0) ++gNumAppTypes;
}

// ---------------------------------------------------------------------------
// Checking a table.

namespace {

struct TableCheck {
  int32_t assetID;
  bool Fail(int32_t def, int32_t view, const char* what, long value) const {
    if (def < 0)
      zprintf("<< err: view-definition table asset %d: %s (%ld); table refused\n", assetID, what, value);
    else if (view < 0)
      zprintf("<< err: view-definition table asset %d, definition %d: %s (%ld); table refused\n", assetID, def, what,
              value);
    else
      zprintf("<< err: view-definition table asset %d, definition %d, view %d: %s (%ld); table refused\n", assetID,
              def, view, what, value);
    return false;
  }
};

bool StringInTable(int32_t id) {
  // Without a table (or with an empty one) every id gives the empty string.
  const uint32_t n = UxStringMgr_GetCount();
  return n == 0 || (id >= 0 && static_cast<uint32_t>(id) < n);
}

// The string ids a record names, and the string list of a text menu item.
bool CheckRecordStrings(const TableCheck& c, int32_t def, int32_t view, const uint8_t* rec, uint32_t type) {
  int32_t id;
  switch (type) {
    case cViewTextureLabel: id = Read<int32_t>(rec, offsetof(UxTextureLabelViewAttr, labelID)); break;
    case cViewTextMenuItem: id = Read<int32_t>(rec, offsetof(UxTextMenuItemViewAttr, labelID)); break;
    case cViewNumericMenuItem: id = Read<int32_t>(rec, offsetof(UxNumericMenuItemViewAttr, labelID)); break;
    case cViewStaticText: id = Read<int32_t>(rec, offsetof(UxStaticTextViewAttr, textID)); break;
    case cViewTextAnimator: id = Read<int32_t>(rec, offsetof(UxTextAnimatorViewAttr, textID)); break;
    default: return true;
  }
  if (!StringInTable(id)) return c.Fail(def, view, "string id outside the string table", id);
  if (type != cViewTextMenuItem) return true;

  const uint32_t numItems = Read<uint8_t>(rec, offsetof(UxTextMenuItemViewAttr, numItems));
  const uint32_t defaultItem = Read<uint8_t>(rec, offsetof(UxTextMenuItemViewAttr, defaultItem));
  const int32_t listID = Read<int32_t>(rec, offsetof(UxTextMenuItemViewAttr, stringListID));
  if (numItems && defaultItem >= numItems) return c.Fail(def, view, "default item beyond the item count", defaultItem);
  if (listID <= 0) return true;
  const UxAssetHeader* a = UxAssetMgr_GetAsset(listID);
  if (!a || a->type != cAssetStringList) return c.Fail(def, view, "string list absent", listID);
  const auto* list = reinterpret_cast<const UxStringListAsset*>(a);
  if (list->numStrings < numItems) return c.Fail(def, view, "string list shorter than the item count", listID);
  for (uint32_t i = 0; i < numItems; ++i)
    if (!StringInTable(list->Ids()[i])) return c.Fail(def, view, "string list names a string outside the table", listID);
  return true;
}

bool CheckTable(int32_t assetID, const UxAssetHeader* asset) {
  const TableCheck c{assetID};
  if (!asset) return c.Fail(-1, -1, "asset absent", assetID);
  if (asset->type != cAssetViewDefTable) return c.Fail(-1, -1, "asset is not a view-definition table", asset->type);
  const uint8_t* t = Bytes(asset + 1);
  const uint32_t bytes = asset->size;
  if (reinterpret_cast<uintptr_t>(t) % 4 != 0) return c.Fail(-1, -1, "table not 4-byte aligned", 0);
  if (bytes < sizeof(UxViewDefCacheHeader)) return c.Fail(-1, -1, "table shorter than its head", bytes);
  const uint32_t numDefs = Read<uint32_t>(t, offsetof(UxViewDefCacheHeader, numDefs));
  uint32_t off = sizeof(UxViewDefCacheHeader);
  for (uint32_t d = 0; d < numDefs; ++d) {
    if (bytes - off < sizeof(UxViewDefHeader))
      return c.Fail(-1, -1, "definition count runs past the table", numDefs);
    const int32_t defID = Read<int32_t>(t + off, offsetof(UxViewDefHeader, id));
    const uint32_t numViews = Read<uint32_t>(t + off, offsetof(UxViewDefHeader, numViews));
    const uint32_t size = Read<uint32_t>(t + off, offsetof(UxViewDefHeader, size));
    if (size < sizeof(UxViewDefHeader) || size > bytes - off || size % 4 != 0)
      return c.Fail(defID, -1, "definition size outside the table", size);
    const uint8_t* def = t + off;

    uint32_t rec = sizeof(UxViewDefHeader);
    for (uint32_t v = 0; v < numViews; ++v) {
      if (size - rec < sizeof(UxViewAttr)) return c.Fail(defID, -1, "view count runs past the definition", numViews);
      const uint32_t type = Read<uint16_t>(def + rec, offsetof(UxViewAttr, type));
      const int32_t viewID = Read<uint16_t>(def + rec, offsetof(UxViewAttr, id));
      if (type == cViewNOP) return c.Fail(defID, viewID, "view of type 24 (no-op) in a definition", type);
      if (!IsStd(type) && !IsApp(type)) return c.Fail(defID, viewID, "unregistered view type", type);
      const uint32_t attrSize = UxViewDefMgr_GetViewAttrSize(type);
      const uint32_t objSize = UxViewDefMgr_GetViewObjectSize(type);
      if (attrSize < sizeof(UxViewAttr) || attrSize % 4 != 0)
        return c.Fail(defID, viewID, "record size of its type unusable", attrSize);
      if (objSize < sizeof(uxview) + attrSize) return c.Fail(defID, viewID, "object size of its type too small", objSize);
      if (size - rec < attrSize) return c.Fail(defID, viewID, "record runs past the definition", attrSize);
      if (!CheckRecordStrings(c, defID, viewID, def + rec, type)) return false;
      rec += attrSize;
    }

    // What loading the definition would upload: at most the list's room,
    // and every listed asset present.
    UxAssetNode nodes[cUxViewDefMaxAssets + 1];
    UxReferencedAssetType list{cUxViewDefMaxAssets + 1, 0, nodes};
    rec = sizeof(UxViewDefHeader);
    for (uint32_t v = 0; v < numViews; ++v) {
      const auto* attr = reinterpret_cast<const UxViewAttr*>(def + rec);
      if (UxViewAssetHandler h = UxViewDefMgr_GetViewObjectAssetHandler(attr->type)) {
        if (list.numAssets > cUxViewDefMaxAssets) break;
        h(attr, &list);
      }
      rec += UxViewDefMgr_GetViewAttrSize(attr->type);
    }
    if (list.numAssets > cUxViewDefMaxAssets)
      return c.Fail(defID, -1, "more referenced assets than a definition may have", list.numAssets);
    for (uint32_t i = 0; i < list.numAssets; ++i)
      if (!UxAssetMgr_GetAsset(nodes[i].id)) return c.Fail(defID, -1, "referenced asset absent", nodes[i].id);
    off += size;
  }
  return true;
}

}  // namespace

bool UxViewDefMgr_SetTable(int32_t assetID) {
  gCurViewDef = nullptr;
  gViewDefCache = nullptr;
  gTableAssetID = assetID;
  const UxAssetHeader* asset = UxAssetMgr_GetAsset(assetID);
  if (!CheckTable(assetID, asset)) return false;
  gViewDefCache = reinterpret_cast<const UxViewDefCacheHeader*>(asset + 1);
  return true;
}

const UxViewAttr* UxViewDefMgr_GetAttr(const UxViewDef* def, uint32_t index) {
  if (!def || index >= def->numViews) return nullptr;
  const uint8_t* rec = Bytes(def) + sizeof(UxViewDefHeader);
  for (uint32_t i = 0; i < index; ++i) rec += UxViewDefMgr_GetViewAttrSize(reinterpret_cast<const UxViewAttr*>(rec)->type);
  return reinterpret_cast<const UxViewAttr*>(rec);
}

const UxViewDef* UxViewDefMgr_LoadViewDef(int32_t id, UxRect*, int, int) {
  gCurViewDef = nullptr;
  if (!gViewDefCache) return nullptr;
  const uint8_t* p = Bytes(gViewDefCache) + sizeof(UxViewDefCacheHeader);
  const UxViewDef* found = nullptr;
  for (uint32_t d = 0; d < gViewDefCache->numDefs; ++d) {
    const auto* def = reinterpret_cast<const UxViewDef*>(p);
    if (def->id == id) {
      found = def;
      break;
    }
    p += def->size;
  }
  if (!found) return nullptr;
  gCurViewDef = found;

  UxAssetNode nodes[cUxViewDefMaxAssets];
  UxReferencedAssetType list{cUxViewDefMaxAssets, 0, nodes};
  for (uint32_t i = 0; i < found->numViews; ++i) {
    const UxViewAttr* attr = UxViewDefMgr_GetAttr(found, i);
    if (UxViewAssetHandler h = UxViewDefMgr_GetViewObjectAssetHandler(attr->type)) h(attr, &list);
  }
  UxAssetMgr_InitAssets(&list);
  return found;
}

uxview* UxViewDefMgr_InitViewObjects(const UxViewDef* def, UxMemoryPool* pool) {
  if (!def || def != gCurViewDef) {
    if (def) zprintf("<< err: view definition %d is not the one last loaded; no views made\n", def->id);
    return nullptr;
  }
  uxview* head = nullptr;
  uxview* last = nullptr;
  const uint8_t* rec = Bytes(def) + sizeof(UxViewDefHeader);
  for (uint32_t i = 0; i < def->numViews; ++i) {
    const auto* attr = reinterpret_cast<const UxViewAttr*>(rec);
    const uint32_t type = attr->type;
    const uint32_t objSize = UxViewDefMgr_GetViewObjectSize(type);
    rec += UxViewDefMgr_GetViewAttrSize(type);
    auto* v = static_cast<uxview*>(UxMemoryMgr_AllocatePtr(pool, objSize));
    if (!v) {
      zprintf("<< err: view definition %d: the pool has no room for view %u of %u\n", def->id, i, def->numViews);
      break;
    }
    std::memset(v, 0, objSize);
    if (!head) head = v;
    if (last) {
      last->viewList = head;
      last->nextView = v;
    }
    v->pool = pool;
    last = v;
    if (UxViewConstructor ctor = UxViewDefMgr_GetViewObjectConstructor(type)) ctor(v, attr);
  }
  if (last) {
    last->viewList = head;
    last->nextView = nullptr;
  }
  return head;
}

const UxViewAttr* UxViewDefMgr_GetViewDefAttr(const UxViewDef* def, uint16_t viewID) {
  if (!def) def = gCurViewDef;
  if (!def) return nullptr;
  for (uint32_t i = 0; i < def->numViews; ++i) {
    const UxViewAttr* a = UxViewDefMgr_GetAttr(def, i);
    if (a->id == viewID) return a;
  }
  return nullptr;
}
