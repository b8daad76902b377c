// The UI framework's asset manager: asset databases (.adb) hold numbered
// assets of sixteen kinds; four are registered (0 front end, 1 in game,
// 2 credits, 3 intro) and one is current, and every lookup by asset id goes
// to the current one. The manager finds assets, prepares the textures and
// models a database holds, and uploads the textures a screen's views list.
//
// A database is checked when it is made current: a directory or asset that
// lies outside the database, an asset whose header disagrees with its entry,
// an unknown type or a record that does not fit its asset's size makes the
// database refused (reported, naming the asset): no database is then current
// and every lookup finds nothing.
//
// All fields are little-endian.
#pragma once

#include <cstdint>

#include "common/fw/UxGraphicsMgr.h"

namespace KyrEngine {
class TextureManager;
struct KtiHeader;
}  // namespace KyrEngine

enum UxAssetTypes : uint32_t {
  cAsset4BitClut = 0,
  cAsset8BitClut = 1,
  cAsset4BitTexture = 2,
  cAsset8BitTexture = 3,
  cAsset16BitTexture = 4,
  cAssetBkgndTexture = 5,
  cAssetStringList = 6,
  cAssetFormattedText = 7,
  cAssetMetafile = 8,
  cAssetFont = 9,
  cAssetStringTable = 10,
  cAssetColorTable = 11,
  cAssetViewDefTable = 12,
  cAssetBlob = 13,
  cAssetKmi = 14,
  cAssetPath = 15,
  cNumStdVRAMAssetTypes = 6,
  cNumStdAssetTypes = 16,
};

struct UxAssetDefHeader {
  uint32_t id;         // database id
  uint32_t numAssets;  // directory entries
  uint32_t size;       // byte size of the database
  uint32_t pad;
};
static_assert(sizeof(UxAssetDefHeader) == 16);

struct UxAssetDefDir {
  int32_t id;
  uint32_t type;    // UxAssetTypes
  uint32_t offset;  // from the database's start to the asset
  uint32_t pad;
};
static_assert(sizeof(UxAssetDefDir) == 16);

struct UxAssetDef {
  UxAssetDefHeader header;
  const UxAssetDefDir* Directory() const { return reinterpret_cast<const UxAssetDefDir*>(this + 1); }
};

struct UxAssetHeader {
  int32_t id;
  uint32_t type;
  uint32_t size;  // bytes of the asset's data after this header; 0: a texture without data
  uint32_t pad;
};
static_assert(sizeof(UxAssetHeader) == 16);

struct UxPaletteAsset {
  UxAssetHeader header;
  uint16_t vx, vy;
  uint32_t numColors;
  uint32_t pad[2];
  // palette data at 32
};
static_assert(sizeof(UxPaletteAsset) == 32);

struct UxTextureAsset {
  UxAssetHeader header;
  int32_t texture;     // texture index after upload, -1 when not uploaded
  uint32_t depth;      // 4, 8 or 16 bits per texel
  uint32_t width, height;
  int32_t paletteID;
  uint32_t texMan;     // the texture manager it was uploaded to (a console address)
  uint32_t pad[2];
  // a KTI file image at 48

  KyrEngine::KtiHeader* Kti() { return reinterpret_cast<KyrEngine::KtiHeader*>(this + 1); }
};
static_assert(sizeof(UxTextureAsset) == 48);

struct UxStringListAsset {
  UxAssetHeader header;
  uint32_t numStrings;
  // numStrings string ids (s32) at 20
  const int32_t* Ids() const { return reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(this) + 20); }
};

struct UxFormattedTextRun {
  UxID fontID;
  UxID textColorID;
  UxID textID;  // string id
};
static_assert(sizeof(UxFormattedTextRun) == 12);

struct UxFormattedTextAsset {
  UxAssetHeader header;
  uint32_t numRuns;
  // runs at 20
  const UxFormattedTextRun* Runs() const {
    return reinterpret_cast<const UxFormattedTextRun*>(reinterpret_cast<const uint8_t*>(this) + 20);
  }
};

struct UxFontAsset {
  UxAssetHeader header;
  uint8_t firstChar, spaceWidth, spaceAfter, monoWidth, dropWidth;
  int8_t baseLineSpace;
  uint8_t pad0[2];
  uint8_t pad1[12];
  // font data at 36
};
static_assert(sizeof(UxFontAsset) == 36);

struct UxStringTableAsset {
  UxAssetHeader header;
  uint32_t numStrings;  // 0 once the table has been made current
  uint32_t pad[3];      // the string manager keeps the count here once it has relocated the table
  // numStrings u32 offsets at 32 (then, once made current, string addresses)
};
static_assert(sizeof(UxStringTableAsset) == 32);

struct UxColorTableAsset {
  UxAssetHeader header;
  uint32_t numColors;
  uint32_t pad[3];
  // colours at 32
  UxColor* Colors() { return reinterpret_cast<UxColor*>(this + 1); }
};
static_assert(sizeof(UxColorTableAsset) == 32);

struct UxPathAsset {
  UxAssetHeader header;
  uint32_t numVerts;
  // numVerts vertices of three f32 at 20
};

struct UxAssetNode {
  int32_t id;
  uint32_t type;
};

// The graphics-memory assets a view definition references.
struct UxReferencedAssetType {
  uint16_t maxAssets;
  uint16_t numAssets;
  UxAssetNode* assets;
};

extern UxAssetDef** gAssetDefs;
extern UxAssetDef* gAssetDB;
extern const char gStrNull[];

// Registers the table of four databases and makes database 0 current.
void UxAssetMgr_Init(UxAssetDef** table);
// Makes the database of an index current (index 0 to 3); a database that
// fails its checks is refused and none is current.
void UxAssetMgr_SetAssetDef(int index);
UxAssetDef* UxAssetMgr_GetAssetDef(int index);
// Checks a database: true when its directory and every asset's record lie
// inside it (bufferBytes bounds it further when the caller knows how many
// bytes were read; 0 trusts the database's own size). Reports the first
// fault, naming the asset.
bool UxAssetMgr_ValidateAssetDef(const UxAssetDef* db, uint32_t bufferBytes);

// The asset with that id in the current database (the first match), null when
// there is no current database, it is empty or no entry has the id.
UxAssetHeader* UxAssetMgr_GetAsset(UxID id);
// The same, returning the payload behind the 16-byte header.
void* UxAssetMgr_GetKmi(UxID id);
void* UxAssetMgr_GetBlob(UxID id);
UxAssetHeader* UxAssetMgr_LoadAsset(UxID id, int16_t, int16_t);
UxAssetHeader* UxAssetMgr_LoadAsset2(UxID id);

// Every texture asset of types 2 to 4 not uploaded (texture index -1).
void UxAssetMgr_InitKtis(UxAssetDef* db);
// Prepares every model asset for drawing on the port's render context.
void UxAssetMgr_InitKmis(UxAssetDef* db);
// Appends (id, type) when type is below 6, the id is not listed yet and the
// list has room (a full list is reported).
void UxAssetMgr_AddVRAMAssetToList(UxReferencedAssetType* list, uint32_t type, UxID id);
// Uploads the listed textures (types 2 to 4) into the port's texture manager.
void UxAssetMgr_InitAssets(UxReferencedAssetType* list);
void UxAssetMgr_ReplacePalette(UxPaletteAsset*, UxPaletteAsset*);
void UxAssetMgr_ReplaceTexture(UxTextureAsset*, UxTextureAsset*);

// File and overlay managers: placeholders the start-up calls.
int UxFileMgr_Init(void* buffer, uint32_t size, int count);
int UxFileMgr_Load(const char* name, void* buffer, void (*callback)(), int count);
int UxOverlayMgr_Load(const char* name);
