// The texture store: hands out GS local memory in 256-byte blocks, registers
// textures by name and class name, uploads .kti textures and their CLUTs into
// GS memory, and fills the GS texture registers of packets that draw them.
//
// Memory is only ever added: entries, CLUT records and GS blocks are never
// freed while the store lives. A texture is identified by its index.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/Hw/KyrPixelFormat.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/Swizzle.h"

namespace KyrCore {
class ZLog;
}

namespace KyrEngine {

// Told about each texture that LoadTextureFile uploads.
class TextureUploadNotify {
 public:
  virtual ~TextureUploadNotify() = default;
  virtual void Notify(const KtiHeader* file, int index, const PSTexHeader* header, const char* className,
                      int textureIndex) = 0;
};

class TextureManager {
 public:
  // AllocateGsLocalMemory's answer when the blocks are not there.
  static constexpr unsigned cNoGsMemory = 0xFFFFFFFFu;
  static constexpr unsigned cDefaultHigh8EndAddress = 0x2300;

  struct alignas(16) TextureEntry {
    char name[64];
    char className[64];
    uint32_t maxMip;
    uint32_t dbp[2][cMaxMipLevels];  // block of each level, per buffer (buffer 1: double-buffered sets)
    uint32_t dbw[cMaxMipLevels];     // buffer width of each level, 64-texel units
    uint32_t tw, th;                 // log2 width and height
    KyrPixelFormat psm;
    int32_t clutIndex;               // the store's CLUT index, -1 for none
    int32_t cbp[2];                  // CLUT block per buffer, -1 for none
    KyrPixelFormat cpsm;
    uint32_t pad[3];

    // " [WWWXHHH];m PSM ADDR=0x.... SIZE=n" with " (SLACK!)" when a level's
    // reservation is not exactly the words its texels take.
    void LogStats(KyrCore::ZLog* log) const;
  };
  static_assert(sizeof(TextureEntry) == 256);

  struct alignas(16) ClutEntry {
    uint32_t nEntries;
    KyrPixelFormat psm;
    uint32_t cbp;
    uint32_t pad;
  };

  TextureManager(unsigned maxEntries, unsigned baseAddress, KyrCore::ZAllocator* allocator, unsigned high8BaseAddress);
  ~TextureManager();
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // The first of nBlocks blocks: from the high-8 area with flags bit 1, else
  // from the normal area; flags bit 0 first rounds the start up to a page
  // (the skipped blocks count as used). cNoGsMemory, with a diagnostic and
  // nothing taken, when the blocks would run past the end of GS memory.
  unsigned AllocateGsLocalMemory(unsigned nBlocks, unsigned flags);

  // Index of the first entry with this name and class (case-insensitive, 64
  // characters; null class = empty), -1 when none.
  int LookupTextureByName(const char* textureName, const char* textureClass) const;
  // A new entry with the names set and the rest zero; null (with a
  // diagnostic) when the store is full.
  TextureEntry* AddTextureEntry(const char* name, const char* className);
  void SetTextureName(int txManIndex, const char* textureName);

  // Registers and uploads the textures of a relocated file in memory that
  // are not yet registered under the class. Returns the index of the store's
  // last entry (-1 when empty); a file that fails its checks loads nothing.
  int LoadTextureFile(KtiHeader* textureFileData, const char* textureClass, TextureUploadNotify* textureUploadNotify,
                      bool highEight);
  // Reads the file by its device path into a 64-byte-aligned block from the
  // allocator, relocates it, converts it to high-8 when asked, loads it as
  // above and gives the block back. 1 on success; 0 when the file is missing
  // or empty, the block cannot be had, or the file fails its checks.
  int LoadTextureFile(const char* textureFileName, KyrCore::ZAllocator* allocator, const char* textureClass,
                      TextureUploadNotify* textureUploadNotify, bool highEight);

  // A new entry for one texture of a loaded file, its GS blocks and its
  // upload; its index, or -1 when the store or GS memory is full or the
  // format cannot be placed.
  int UploadTexture(PSTexHeader* ktiTexHdr, KtiHeader* textureFileData, const char* textureClass);
  // Uploads texture ktiIndex of a loaded file into the existing entry (and
  // its CLUT into the entry's CLUT block with uploadClut). Refused when the
  // texture does not fit the entry's blocks.
  void UploadTextureFromKTI(unsigned txManIndex, KtiHeader* textureFileData, unsigned ktiIndex, bool uploadClut);
  // Uploads every level of a texture to the entry's buffer-0 blocks.
  void ReloadTexture(PSTexHeader* ktiTexHdr, TextureEntry* texEntry);
  void ReloadClut(PSClutHeader* clutHdr, int cbp);
  // A new CLUT record with its blocks and upload; its index, or -1.
  int UploadClut(PSClutHeader* clutHdr);
  int LoadSingleTextureFromKTI(KtiHeader* textureFileData, unsigned ktiIndex, const char* textureClass);
  int ReloadTextureFile(KtiHeader* textureFileData, const char* textureClass, bool highEight);
  // A single-level PSMCT32 texture of W x H texels from texData.
  int CreateDynamicTexture(const char* texName, unsigned W, unsigned H, unsigned tw, unsigned th, unsigned int* texData,
                           unsigned actualSizeInBlocks, unsigned TBW);

  // Fill the GS texture registers for an entry; each returns the entry, or
  // null (with a default context) for an index that names none.
  const TextureEntry* WriteSimpleTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1, int txManIndex) const;
  const TextureEntry* WriteFullTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1, KyrGsMiptbp1* miptbp1,
                                              KyrGsMiptbp2* miptbp2, int txManIndex, float k) const;
  const TextureEntry* WriteFullTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1, KyrGsMiptbp1* miptbp1,
                                              KyrGsMiptbp2* miptbp2, int txManIndex, unsigned buffer) const;

  void Dump(KyrCore::ZLog* log, bool dumpCluts) const;

  // Swizzled sets (.swz): the GS image of a group of textures, uploaded whole
  // into an area shared by several sets.
  //
  // Relocates a set in memory (when its target is not its address), points
  // its transfer at startBlockAddress and registers its textures there under
  // the class. The set, or null when it is null, fails its checks (it is
  // then left as it was) or its area does not fit GS memory there.
  SwzHeader* LoadSwizzleFile(void* swzData, unsigned startBlockAddress, const char* textureClass);
  // Reads the set by its device path into a 16-byte-aligned block from the
  // allocator and loads it as above; the block holds the set from then on.
  // Null, with the block given back, when the file is missing, empty or
  // unsound, or the block cannot be had.
  SwzHeader* LoadSwizzleFile(const char* swzFileName, KyrCore::ZAllocator* allocator, unsigned startBlockAddress,
                             const char* textureClass);
  // Points every texture of a set (registered under the class, or a new
  // entry) at its blocks from the start block. False when the set is unsound
  // (nothing registered) or some texture found no room in the store.
  bool AddSwizzleFileEntries(SwzHeader* swizzleFileData, unsigned startBlockAddress, const char* textureClass);
  // Double-buffered sets: buffer 0 and buffer 1 blocks from the two starts.
  bool AddSwizzleFileEntries(SwzHeader* swizzleFileData, unsigned startBlockAddress0, unsigned startBlockAddress1,
                             const char* textureClass);
  // Two areas of `blocks` blocks, page-aligned from the normal area; returns
  // the first start (the second is `blocks` further), or cNoGsMemory for
  // both when GS memory has no room.
  unsigned CreateSwizzleDoubleBuffer(unsigned int blocks, unsigned int& startBlockAddress0,
                                     unsigned int& startBlockAddress1);
  SwzHeader* LoadSwizzleDoubleBufferFile(void* swzData, unsigned startBlockAddress0, unsigned startBlockAddress1,
                                         const char* textureClass);
  // Start the PATH3 upload of a set (safe in an interrupt handler; nothing
  // waits for the GS); the second form first sets its destination block.
  static void SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz);
  static void SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz, unsigned blockAddress);
  // The same, then wait for the GS paths.
  static void SendSwizzledData(SwzHeader* swz);
  static void SendSwizzledData(SwzHeader* swz, unsigned blockAddress);

  // The entry of an index, null when it names none.
  TextureEntry* Entry(int txManIndex) const {
    return txManIndex >= 0 && txManIndex < nTextures ? tex[txManIndex] : nullptr;
  }
  const ClutEntry* Clut(int clutIndex) const {
    return clutIndex >= 0 && clutIndex < nCluts ? clut[clutIndex] : nullptr;
  }

  KyrCore::ZAllocator* a;
  int32_t nTextures;
  int32_t nAlloc;
  uint32_t baseAddress, topAddress;
  uint32_t high8BaseAddress, high8TopAddress, high8EndAddress;
  TextureEntry** tex;
  int32_t nCluts;
  ClutEntry** clut;

 private:
  // UploadTexture for a file already checked (or none).
  int UploadFileTexture(PSTexHeader* t, KtiHeader* file, const char* textureClass);
  // Blocks the levels of a texture need in all; 0 when it cannot be placed.
  static uint32_t LevelBlocks(const PSTexHeader* t);
  bool UploadImage(const PS2TextureStats& s, uint32_t dbp, uint32_t dbw, const void* data) const;
  // Whether a file texture (and its CLUT) fits an entry's blocks.
  bool FitsEntry(const PSTexHeader* t, const TextureEntry* e) const;
  void ReloadIntoEntry(KtiHeader* file, PSTexHeader* t, TextureEntry* e, bool uploadClut);
  SwzHeader* LoadSwizzleSet(SwzHeader* swz, uint32_t bufferBytes, unsigned start0, unsigned start1,
                            const char* textureClass);
  bool AddSwizzleEntries(SwzHeader* swz, unsigned start0, unsigned start1, bool doubleBuffered,
                         const char* textureClass);
};

}  // namespace KyrEngine
