#include "common/fw/UxAssetMgr.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxTextMgr.h"
#include "platform/mem/Memory.h"

using KyrCore::zprintf;

UxAssetDef** gAssetDefs = nullptr;
UxAssetDef* gAssetDB = nullptr;
const char gStrNull[] = "";

namespace {

constexpr int kNumAssetDefs = 4;

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool IsTextureType(uint32_t t) { return t >= cAsset4BitTexture && t <= cAssetBkgndTexture; }

// Least data (after the 16-byte header) each kind's record needs, with the
// counted part, when its size is not 0.
bool CheckRecord(const UxAssetDef* db, const UxAssetDefDir& e, const UxAssetHeader* a) {
  const uint8_t* rec = Bytes(a) + sizeof(UxAssetHeader);
  const uint64_t size = a->size;
  auto fail = [&](const char* what) {
    zprintf("<< err: asset database %u: asset %d (type %u): %s\n", db->header.id, e.id, e.type, what);
    return false;
  };
  auto counted = [&](uint64_t head, uint64_t each, const char* what) {
    if (size < head) return fail("its record is shorter than its head");
    const uint64_t n = Get32(rec);
    if (head + n * each > size) return fail(what);
    return true;
  };
  switch (e.type) {
    case cAsset4BitClut:
    case cAsset8BitClut:
      if (size != 0 && size < sizeof(UxPaletteAsset) - sizeof(UxAssetHeader)) return fail("palette record too short");
      return true;
    case cAsset4BitTexture:
    case cAsset8BitTexture:
    case cAsset16BitTexture:
    case cAssetBkgndTexture:
      if (size == 0) return true;  // a texture without data
      if (size < sizeof(UxTextureAsset) - sizeof(UxAssetHeader) + sizeof(KyrEngine::KtiHeader))
        return fail("texture record too short for its texture image");
      return true;
    case cAssetStringList: return counted(4, 4, "more string ids than the asset holds");
    case cAssetFormattedText: return counted(4, sizeof(UxFormattedTextRun), "more runs than the asset holds");
    case cAssetFont:
      if (size < sizeof(UxFontAsset) - sizeof(UxAssetHeader)) return fail("font record too short");
      return true;
    case cAssetStringTable: {
      const auto* st = reinterpret_cast<const UxStringTableAsset*>(a);
      if (size < 16) return fail("string table record too short");
      if (st->numStrings == 0) return true;  // none, or already made current
      const uint64_t tableEnd = 16 + uint64_t(st->numStrings) * 4;
      if (tableEnd > size) return fail("more string offsets than the asset holds");
      const uint64_t textBytes = size - tableEnd;
      const char* text = reinterpret_cast<const char*>(rec + tableEnd);
      for (uint32_t i = 0; i < st->numStrings; ++i) {
        const uint32_t off = Get32(rec + 16 + 4 * i);
        if (off >= textBytes || !std::memchr(text + off, 0, textBytes - off))
          return fail("a string lies outside the asset or has no terminator");
      }
      return true;
    }
    case cAssetColorTable:
      if (size < 16 || 16 + uint64_t(Get32(rec)) * 4 > size) return fail("more colours than the asset holds");
      return true;
    case cAssetViewDefTable:
      if (size < 8) return fail("view-definition table too short");
      return true;
    case cAssetPath: return counted(4, 12, "more vertices than the asset holds");
    default: return true;  // metafiles, blobs and models are checked by their users
  }
}

}  // namespace

bool UxAssetMgr_ValidateAssetDef(const UxAssetDef* db, uint32_t bufferBytes) {
  if (!db) return false;
  if ((reinterpret_cast<uintptr_t>(db) & 3) != 0) {
    zprintf("<< err: asset database at %p is not 4-byte aligned\n", static_cast<const void*>(db));
    return false;
  }
  const UxAssetDefHeader& h = db->header;
  const uint64_t limit = bufferBytes ? bufferBytes : h.size;
  if (h.size > limit || h.size < sizeof(UxAssetDefHeader)) {
    zprintf("<< err: asset database %u: size %u does not fit its %llu bytes\n", h.id, h.size,
            static_cast<unsigned long long>(limit));
    return false;
  }
  if (sizeof(UxAssetDefHeader) + uint64_t(h.numAssets) * sizeof(UxAssetDefDir) > h.size) {
    zprintf("<< err: asset database %u: a directory of %u entries runs past its %u bytes\n", h.id, h.numAssets,
            h.size);
    return false;
  }
  const UxAssetDefDir* dir = db->Directory();
  for (uint32_t i = 0; i < h.numAssets; ++i) {
    const UxAssetDefDir& e = dir[i];
    if (e.type >= cNumStdAssetTypes) {
      zprintf("<< err: asset database %u: asset %d has unknown type %u\n", h.id, e.id, e.type);
      return false;
    }
    // Texture records are written in place even when they hold no image.
    const uint64_t least = IsTextureType(e.type) ? sizeof(UxTextureAsset) : sizeof(UxAssetHeader);
    if ((e.offset & 3) != 0 || e.offset < sizeof(UxAssetDefHeader) || e.offset + least > h.size) {
      zprintf("<< err: asset database %u: asset %d lies outside the database (offset %u)\n", h.id, e.id, e.offset);
      return false;
    }
    const auto* a = reinterpret_cast<const UxAssetHeader*>(Bytes(db) + e.offset);
    if (a->id != e.id || a->type != e.type) {
      zprintf("<< err: asset database %u: asset %d: its header (id %d, type %u) disagrees with the directory\n", h.id,
              e.id, a->id, a->type);
      return false;
    }
    if (e.offset + sizeof(UxAssetHeader) + uint64_t(a->size) > h.size) {
      zprintf("<< err: asset database %u: asset %d: %u bytes of data run past the database\n", h.id, e.id, a->size);
      return false;
    }
    if (!CheckRecord(db, e, a)) return false;
  }
  return true;
}

void UxAssetMgr_Init(UxAssetDef** table) {
  gAssetDefs = table;
  UxAssetMgr_SetAssetDef(0);
}

void UxAssetMgr_SetAssetDef(int index) {
  gAssetDB = nullptr;
  UxAssetDef* db = UxAssetMgr_GetAssetDef(index);
  if (!db) return;
  if (!UxAssetMgr_ValidateAssetDef(db, 0)) {
    zprintf("<< err: asset database %d refused\n", index);
    return;
  }
  gAssetDB = db;
}

UxAssetDef* UxAssetMgr_GetAssetDef(int index) {
  if (!gAssetDefs || index < 0 || index >= kNumAssetDefs) return nullptr;
  return gAssetDefs[index];
}

UxAssetHeader* UxAssetMgr_GetAsset(UxID id) {
  UxAssetDef* db = gAssetDB;
  if (!db) return nullptr;
  const UxAssetDefDir* dir = db->Directory();
  for (uint32_t i = 0; i < db->header.numAssets; ++i)
    if (dir[i].id == id) return reinterpret_cast<UxAssetHeader*>(reinterpret_cast<uint8_t*>(db) + dir[i].offset);
  return nullptr;
}

void* UxAssetMgr_GetKmi(UxID id) {
  UxAssetHeader* a = UxAssetMgr_GetAsset(id);
  return a ? a + 1 : nullptr;
}

void* UxAssetMgr_GetBlob(UxID id) {
  UxAssetHeader* a = UxAssetMgr_GetAsset(id);
  return a ? a + 1 : nullptr;
}

UxAssetHeader* UxAssetMgr_LoadAsset(UxID id, int16_t, int16_t) { return UxAssetMgr_GetAsset(id); }

UxAssetHeader* UxAssetMgr_LoadAsset2(UxID) { return nullptr; }

void UxAssetMgr_InitKtis(UxAssetDef* db) {
  if (!db || !UxAssetMgr_ValidateAssetDef(db, 0)) return;
  const UxAssetDefDir* dir = db->Directory();
  for (uint32_t i = 0; i < db->header.numAssets; ++i) {
    const uint32_t t = dir[i].type;
    if (t != cAsset4BitTexture && t != cAsset8BitTexture && t != cAsset16BitTexture) continue;
    reinterpret_cast<UxTextureAsset*>(reinterpret_cast<uint8_t*>(db) + dir[i].offset)->texture = -1;
  }
}

void UxAssetMgr_InitKmis(UxAssetDef* db) {
  if (!db || !gPort->kyrRc || !UxAssetMgr_ValidateAssetDef(db, 0)) return;
  const UxAssetDefDir* dir = db->Directory();
  for (uint32_t i = 0; i < db->header.numAssets; ++i) {
    if (dir[i].type != cAssetKmi) continue;
    auto* a = reinterpret_cast<UxAssetHeader*>(reinterpret_cast<uint8_t*>(db) + dir[i].offset);
    if (!gPort->kyrRc->LoadModel(a + 1, a->size, gPort->kyrTexMan, nullptr, 0.0f, true))
      zprintf("<< err: asset database %u: model asset %d refused\n", db->header.id, a->id);
  }
}

void UxAssetMgr_AddVRAMAssetToList(UxReferencedAssetType* list, uint32_t type, UxID id) {
  if (!list || type >= cNumStdVRAMAssetTypes) return;
  for (uint16_t i = 0; i < list->numAssets; ++i)
    if (list->assets[i].id == id) return;
  if (list->numAssets >= list->maxAssets) {
    zprintf("<< err: more than %u graphics assets referenced: asset %d not listed\n", unsigned(list->maxAssets), id);
    return;
  }
  list->assets[list->numAssets].id = id;
  list->assets[list->numAssets].type = type;
  ++list->numAssets;
}

void UxAssetMgr_InitAssets(UxReferencedAssetType* list) {
  if (!list) return;
  for (uint16_t i = 0; i < list->numAssets; ++i) {
    const UxAssetNode& n = list->assets[i];
    if (n.type != cAsset4BitTexture && n.type != cAsset8BitTexture && n.type != cAsset16BitTexture) continue;
    UxAssetHeader* h = UxAssetMgr_GetAsset(n.id);
    if (!h) {
      zprintf("<< err: texture asset %d is listed but not in the current database\n", n.id);
      continue;
    }
    if (!IsTextureType(h->type)) {
      zprintf("<< err: asset %d is listed as a texture but has type %u\n", n.id, h->type);
      continue;
    }
    auto* tex = reinterpret_cast<UxTextureAsset*>(h);
    if (h->size == 0) {
      tex->texture = -1;
      continue;
    }
    KyrEngine::KtiHeader* kti = tex->Kti();
    if (tex->texture == -1) {
      // Relocation is checked and repeat-safe: an image that failed to load
      // on an earlier screen is not moved a second time.
      const uint32_t bytes = h->size - static_cast<uint32_t>(sizeof(UxTextureAsset) - sizeof(UxAssetHeader));
      if (!kti->Relocate(bytes)) {
        zprintf("<< err: texture asset %d: its texture image is unsound\n", n.id);
        continue;
      }
      if (h->type == cAsset16BitTexture && kti->nTextures > 0)
        UxTextMgr_FormatNumber(kti->Texture(0)->name, n.id);
    }
    KyrEngine::TextureManager* tm = gPort->kyrTexMan;
    if (!tm) {
      zprintf("<< err: texture asset %d: the graphics port has no texture manager\n", n.id);
      continue;
    }
    tex->texture = tm->LoadTextureFile(kti, nullptr, nullptr, false);
    tex->texMan = Host::Mem::HasConsoleAddress(tm) ? Host::Mem::ToAddr(tm) : 0u;
  }
}

void UxAssetMgr_ReplacePalette(UxPaletteAsset*, UxPaletteAsset*) {}
void UxAssetMgr_ReplaceTexture(UxTextureAsset*, UxTextureAsset*) {}

int UxFileMgr_Init(void*, uint32_t, int) { return 1; }
int UxFileMgr_Load(const char*, void*, void (*)(), int) { return 0; }
int UxOverlayMgr_Load(const char*) { return 0; }
