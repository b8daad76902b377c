/*
 * Keeps a table of textures and a table of CLUT records, gives them GS blocks from two advancing
 * tops and uploads image data there. Loading a file runs in passes: mark the unregistered textures
 * and the CLUTs they name, upload those CLUTs, then add and upload the textures, so that each
 * entry can copy the block of its CLUT. The loadingFlags of the file's own records carry results
 * from pass to pass. Reloads reuse the blocks an entry already has, after a fit check. The
 * register writers turn an entry into GS texture state, or write a default when the index names
 * none.
 */
#include "common/KyrEngine/Texture/TextureManager.h"

#include <strings.h>

#include <cstring>

#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "platform/gs/libgraph.h"
#include "platform/kernel/Kernel.h"

namespace KyrEngine {

using KyrCore::zprintf;

namespace {

// A file CLUT whose record could not be made: its textures are refused.
constexpr uint32_t kClutNotLoaded = 0xFFFFFFFFu;
// The pointer tables are indexed by int and sized in unsigned bytes.
constexpr unsigned kMaxEntries = 0x00100000u;

// Copies at most 63 characters over a cleared array, so the result is terminated; a null source
// gives an empty name.
void CopyName(char (&dst)[64], const char* src) {
  std::memset(dst, 0, sizeof dst);
  if (src) std::strncpy(dst, src, sizeof dst - 1);
}

bool ClutFormatOk(const PSClutHeader* c) {
  return (c->nEntries == 16 || c->nEntries == 256) && (c->psm == cTexPSMCT32 || c->psm == cTexPSMCT16);
}

const char* FormatName(uint32_t psm) {
  switch (psm) {
    case cTexPSMCT32: return "PSMCT32  ";
    case cTexPSMCT24: return "PSMCT24  ";
    case cTexPSMCT16: return "PSMCT16  ";
    case cTexPSMCT16S: return "PSMCT16S ";
    case cTexPSMT8: return "PSMT8    ";
    case cTexPSMT4: return "PSMT4    ";
    case cTexPSMT8H: return "PSMT8H   ";
    case cTexPSMT4HL: return "PSMT4HL  ";
    case cTexPSMT4HH: return "PSMT4HH  ";
    case cTexPSMZ32: return "PSMZ32   ";
    case cTexPSMZ24: return "PSMZ24   ";
    case cTexPSMZ16: return "PSMZ16   ";
    case cTexPSMZ16S: return "PSMZ16S  ";
    default: return "";
  }
}

// Highest level index that stays inside the per-level arrays; loops over j <= LastLevel(maxMip)
// cannot run past them even when maxMip is too large.
uint32_t LastLevel(uint32_t maxMip) { return maxMip < cMaxMipLevels ? maxMip : cMaxMipLevels - 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and GS memory.

TextureManager::TextureManager(unsigned maxEntries, unsigned base, KyrCore::ZAllocator* allocator, unsigned high8Base)
    : a(allocator),
      nTextures(0),
      nAlloc(0),
      baseAddress(base),
      topAddress(base),
      high8BaseAddress(high8Base),
      high8TopAddress(high8Base),
      high8EndAddress(cDefaultHigh8EndAddress),
      tex(nullptr),
      nCluts(0),
      clut(nullptr) {
  // nAlloc is still 0 on this return and after a failed allocation below, so later adds see a full
  // store and the null tables are not indexed.
  if (maxEntries > kMaxEntries) {
    zprintf("<< err: TextureManager: %u entries asked for, at most %u; the store holds none\n", maxEntries, kMaxEntries);
    return;
  }
  tex = static_cast<TextureEntry**>(a->zmalloc(maxEntries * sizeof(TextureEntry*)));
  clut = static_cast<ClutEntry**>(a->zmalloc(maxEntries * sizeof(ClutEntry*)));
  if (tex && clut)
    nAlloc = static_cast<int32_t>(maxEntries);
  else
    zprintf("<< err: TextureManager: no memory for %u entries; the store holds none\n", maxEntries);
}

TextureManager::~TextureManager() {
  // Entries and CLUT records are separate allocations, so they go back before the tables that
  // point to them.
  for (int i = 0; i < nTextures; ++i) a->zfree(tex[i]);
  if (tex) a->zfree(tex);
  for (int i = 0; i < nCluts; ++i) a->zfree(clut[i]);
  if (clut) a->zfree(clut);
}

unsigned TextureManager::AllocateGsLocalMemory(unsigned nBlocks, unsigned flags) {
  uint32_t& top = (flags & 2) ? high8TopAddress : topAddress;
  uint64_t start = top;
  // Rounds up to a page by masking, which needs a power of two: with 32 blocks to a page, a start
  // of 33 becomes 64, and 64 stays 64.
  if (flags & 1) start = (start + cGsBlocksPerPage - 1) & ~uint64_t{cGsBlocksPerPage - 1};
  // The sum is 64-bit, so a huge nBlocks cannot wrap round and pass. The top moves only after this
  // test.
  if (start + nBlocks > cGsEndOfMemoryBlock) {
    zprintf("<< err: TextureManager: %u GS blocks from 0x%04x run past the end of GS memory (0x%04x)\n", nBlocks,
            static_cast<unsigned>(start), cGsEndOfMemoryBlock);
    return cNoGsMemory;
  }
  top = static_cast<uint32_t>(start + nBlocks);
  return static_cast<unsigned>(start);
}

// ---------------------------------------------------------------------------
// Entries.

int TextureManager::LookupTextureByName(const char* textureName, const char* textureClass) const {
  if (!textureName) return -1;
  if (!textureClass) textureClass = "";
  for (int i = 0; i < nTextures; ++i)
    if (strncasecmp(tex[i]->name, textureName, 64) == 0 && strncasecmp(tex[i]->className, textureClass, 64) == 0)
      return i;
  return -1;
}

TextureManager::TextureEntry* TextureManager::AddTextureEntry(const char* name, const char* className) {
  if (nTextures >= nAlloc) {
    zprintf("<< err: TextureManager: store full (%d textures), \"%.64s\" not added\n", nAlloc, name ? name : "");
    return nullptr;
  }
  // The second argument is a power-of-two exponent: 4 asks for the 16-byte alignment that
  // TextureEntry declares.
  auto* e = static_cast<TextureEntry*>(a->zmallocAligned(sizeof(TextureEntry), 4));
  if (!e) {
    zprintf("<< err: TextureManager: no memory for texture \"%.64s\"\n", name ? name : "");
    return nullptr;
  }
  // Levels that the caller does not fill stay at block 0 and width 0, which is what MipRegisters
  // writes for them. A buffer-1 block of 0 also tells LogStats that there is no second address to
  // print.
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  CopyName(e->name, name);
  CopyName(e->className, className);
  tex[nTextures++] = e;
  return e;
}

void TextureManager::SetTextureName(int txManIndex, const char* textureName) {
  if (TextureEntry* e = Entry(txManIndex))
    CopyName(e->name, textureName);
  else
    zprintf("<< err: TextureManager::SetTextureName: no texture %d\n", txManIndex);
}

// ---------------------------------------------------------------------------
// Uploads.

bool TextureManager::UploadImage(const PS2TextureStats& s, uint32_t dbp, uint32_t dbw, const void* data) const {
  alignas(16) sceGsLoadImage li;
  sceGsSetDefLoadImage(&li, static_cast<short>(dbp), static_cast<short>(dbw), static_cast<short>(s.psm), 0, 0,
                       static_cast<short>(s.W), static_cast<short>(s.H));
  // The transfer reads main memory by DMA, so texels still in the data cache must be written back
  // first or old contents would be uploaded.
  FlushCache(0);
  const int r = sceGsExecLoadImage(&li, static_cast<const u_long128*>(data));
  // Waits for the transfer to finish. Callers rely on this: the file loader frees the block
  // holding the image once its uploads return.
  sceGsSyncPath(0, 0);
  return r == 0;
}

uint32_t TextureManager::LevelBlocks(const PSTexHeader* t) {
  uint32_t sum = 0;
  for (uint32_t j = 0; j <= LastLevel(t->maxMip); ++j) {
    PS2TextureStats s;
    t->GetStats(j, s);
    // One level that cannot be sized rejects the whole texture, and UploadFileTexture reads the 0
    // as a refusal.
    if (s.actualSizeInBlocks == 0) return 0;
    sum += s.actualSizeInBlocks;
  }
  return sum;
}

int TextureManager::UploadClut(PSClutHeader* clutHdr) {
  if (!clutHdr || !ClutFormatOk(clutHdr)) {
    zprintf("<< err: TextureManager: a CLUT of %u entries in format %u cannot be loaded\n", clutHdr ? clutHdr->nEntries : 0u,
            clutHdr ? static_cast<unsigned>(clutHdr->psm) : 0u);
    return -1;
  }
  if (nCluts >= nAlloc) {
    zprintf("<< err: TextureManager: store full (%d CLUTs), CLUT not added\n", nAlloc);
    return -1;
  }
  PS2TextureStats s;
  clutHdr->GetStats(s);
  // Tested before the record is allocated, so the AllocateGsLocalMemory call below finds its room
  // and nothing has to be undone. The two agree because CLUTs come from the normal area with no
  // page rounding.
  if (uint64_t{topAddress} + s.actualSizeInBlocks > cGsEndOfMemoryBlock) {
    zprintf("<< err: TextureManager: no GS memory for a CLUT of %u blocks at 0x%04x\n", s.actualSizeInBlocks, topAddress);
    return -1;
  }
  auto* rec = static_cast<ClutEntry*>(a->zmallocAligned(sizeof(ClutEntry), 4));
  if (!rec) {
    zprintf("<< err: TextureManager: no memory for a CLUT record\n");
    return -1;
  }
  std::memset(static_cast<void*>(rec), 0, sizeof *rec);
  rec->nEntries = clutHdr->nEntries;
  rec->psm = clutHdr->psm;
  rec->cbp = AllocateGsLocalMemory(s.actualSizeInBlocks, 0);
  clut[nCluts] = rec;
  ReloadClut(clutHdr, static_cast<int>(rec->cbp));
  // The record is counted only here, after it is filled; the value returned is the slot it was
  // stored in.
  return nCluts++;
}

void TextureManager::ReloadClut(PSClutHeader* clutHdr, int cbp) {
  if (!clutHdr || cbp < 0) return;
  if (!ClutFormatOk(clutHdr)) {
    zprintf("<< err: TextureManager: a CLUT of %u entries in format %u cannot be loaded\n", clutHdr->nEntries,
            static_cast<unsigned>(clutHdr->psm));
    return;
  }
  PS2TextureStats s;
  clutHdr->GetStats(s);
  // cbp is already known not to be negative, so widening it keeps its value and the sum cannot
  // overflow.
  if (static_cast<uint64_t>(cbp) + s.actualSizeInBlocks > cGsEndOfMemoryBlock) {
    zprintf("<< err: TextureManager: CLUT block 0x%04x lies past the end of GS memory\n", cbp);
    return;
  }
  UploadImage(s, static_cast<uint32_t>(cbp), s.TBW, clutHdr->Data());
}

bool TextureManager::FitsEntry(const PSTexHeader* t, const TextureEntry* e) const {
  // PSMT8H texels sit in the top byte of 32-bit words, and their entries take blocks from the
  // high-8 area. Letting one kind replace the other would write bytes that the entry does not own.
  if ((t->psm == cTexPSMT8H) != (e->psm == cTexPSMT8H)) return false;
  // Also bounds the loop below, and the dbp index in ReloadTexture, to the levels the entry has.
  if (t->maxMip > LastLevel(e->maxMip)) return false;
  for (uint32_t j = 0; j <= t->maxMip; ++j) {
    PS2TextureStats ts, es;
    t->GetStats(j, ts);
    // Rebuilds the size of the entry's level from its log2 dimensions, one less per level: with tw
    // 7, level 2 is built from 5, or 32 texels. Levels are compared one by one because each has
    // its own blocks, so spare room in one cannot serve another.
    es.BuildStats(static_cast<int>(e->tw) - static_cast<int>(j), static_cast<int>(e->th) - static_cast<int>(j), e->psm);
    if (ts.actualSizeInBlocks == 0 || ts.actualSizeInBlocks > es.actualSizeInBlocks) return false;
  }
  return true;
}

void TextureManager::ReloadTexture(PSTexHeader* ktiTexHdr, TextureEntry* texEntry) {
  if (!ktiTexHdr || !texEntry) return;
  if (!FitsEntry(ktiTexHdr, texEntry)) {
    zprintf("<< err: TextureManager: texture \"%.64s\" does not fit the blocks of entry \"%.64s\"\n", ktiTexHdr->name,
            texEntry->name);
    return;
  }
  for (uint32_t j = 0; j <= ktiTexHdr->maxMip; ++j) {
    PS2TextureStats s;
    ktiTexHdr->GetStats(j, s);
    UploadImage(s, texEntry->dbp[0][j], s.TBW, ktiTexHdr->LevelData(j));
  }
}

// Checks the file for outside callers; LoadTextureFile and LoadSingleTextureFromKTI have already
// done so and call UploadFileTexture directly. A null file passes here, but is then accepted only
// for a texture that names no CLUT.
int TextureManager::UploadTexture(PSTexHeader* ktiTexHdr, KtiHeader* textureFileData, const char* textureClass) {
  if (textureFileData && !textureFileData->Validate()) return -1;
  return UploadFileTexture(ktiTexHdr, textureFileData, textureClass);
}

// Makes every refusal before AddTextureEntry, since the store has no way to remove an entry and a
// later failure would leave a registered texture without blocks. CLUTs must be uploaded first,
// because the entry copies block and format from their records.
int TextureManager::UploadFileTexture(PSTexHeader* t, KtiHeader* file, const char* textureClass) {
  if (!t) return -1;
  if (nTextures >= nAlloc) {
    zprintf("<< err: TextureManager: store full (%d textures), \"%.64s\" not added\n", nAlloc, t->name);
    return -1;
  }
  const uint32_t blocks = LevelBlocks(t);
  if (blocks == 0) {
    zprintf("<< err: TextureManager: texture \"%.64s\" (format %u, %ux%u) cannot be placed in GS memory\n", t->name,
            static_cast<unsigned>(t->psm), 1u << (t->tw & 31), 1u << (t->th & 31));
    return -1;
  }
  const ClutEntry* rec = nullptr;
  int clutIndex = -1;
  if (t->clutIndex >= 0) {
    if (!file || static_cast<uint32_t>(t->clutIndex) >= file->nCluts) {
      zprintf("<< err: TextureManager: texture \"%.64s\" names CLUT %d, which its file lacks\n", t->name, t->clutIndex);
      return -1;
    }
    // By now the flag holds the store's CLUT index, not a mark: if file CLUT 2 became record 5,
    // the entry gets clutIndex 5. Clut() returns null for an index outside the store.
    const uint32_t loaded = file->Clut(static_cast<unsigned>(t->clutIndex))->loadingFlags;
    rec = loaded == kClutNotLoaded ? nullptr : Clut(static_cast<int>(loaded));
    if (!rec) {
      zprintf("<< err: TextureManager: the CLUT of texture \"%.64s\" is not loaded\n", t->name);
      return -1;
    }
    clutIndex = static_cast<int>(loaded);
  }
  const bool high8 = t->psm == cTexPSMT8H;
  const uint32_t top = high8 ? high8TopAddress : topAddress;
  // Covers all levels together, so the allocations in the loop below cannot run out halfway. With
  // an end of 0x4000, 16 blocks at 0x3FF0 just fit and 17 are refused.
  if (uint64_t{top} + blocks > cGsEndOfMemoryBlock) {
    zprintf("<< err: TextureManager: no GS memory for texture \"%.64s\" (%u blocks at 0x%04x)\n", t->name, blocks, top);
    return -1;
  }
  TextureEntry* e = AddTextureEntry(t->name, textureClass);
  if (!e) return -1;
  e->maxMip = t->maxMip;
  e->psm = t->psm;
  e->tw = t->tw;
  e->th = t->th;
  e->clutIndex = clutIndex;
  e->cbp[0] = rec ? static_cast<int32_t>(rec->cbp) : -1;
  e->cpsm = rec ? rec->psm : cTexPSMCT32;
  for (uint32_t j = 0; j <= t->maxMip; ++j) {
    PS2TextureStats s;
    t->GetStats(j, s);
    // Flag 2 takes the blocks from the high-8 area, matching the top tested above.
    e->dbp[0][j] = AllocateGsLocalMemory(s.actualSizeInBlocks, high8 ? 2 : 0);
    e->dbw[j] = s.TBW;
  }
  ReloadTexture(t, e);
  return nTextures - 1;
}

// ---------------------------------------------------------------------------
// Files.

int TextureManager::LoadTextureFile(KtiHeader* file, const char* textureClass, TextureUploadNotify* notify,
                                    bool highEight) {
  if (!file || !file->Validate()) return -1;
  if (highEight) file->ConvertToHigh8();
  // loadingFlags first serves as a mark. A CLUT named only by textures that are already registered
  // stays at 0 and takes no GS memory.
  for (uint32_t i = 0; i < file->nCluts; ++i) file->Clut(i)->loadingFlags = 0;
  for (uint32_t i = 0; i < file->nTextures; ++i) {
    PSTexHeader* t = file->Texture(i);
    if (LookupTextureByName(t->name, textureClass) >= 0) {
      t->loadingFlags = 0;
    } else {
      t->loadingFlags = 1;
      if (t->clutIndex >= 0) file->Clut(static_cast<unsigned>(t->clutIndex))->loadingFlags = 1;
    }
  }
  for (uint32_t i = 0; i < file->nCluts; ++i) {
    PSClutHeader* c = file->Clut(i);
    if (c->loadingFlags == 0) continue;
    const int index = UploadClut(c);
    // The mark is replaced by the store index, or by kClutNotLoaded. Each record is tested for 0
    // just before its own change, so store index 0 is not mistaken for an unmarked CLUT.
    c->loadingFlags = index >= 0 ? static_cast<uint32_t>(index) : kClutNotLoaded;
  }
  for (uint32_t i = 0; i < file->nTextures; ++i) {
    PSTexHeader* t = file->Texture(i);
    if (t->loadingFlags != 1) continue;
    const int index = UploadFileTexture(t, file, textureClass);
    // Only textures that got an entry are announced; i is the index in the file, index the one in
    // the store.
    if (index >= 0 && notify) notify->Notify(file, static_cast<int>(i), t, textureClass, index);
  }
  return nTextures - 1;
}

int TextureManager::LoadTextureFile(const char* textureFileName, KyrCore::ZAllocator* allocator,
                                    const char* textureClass, TextureUploadNotify* notify, bool highEight) {
  if (!textureFileName || !allocator) return 0;
  // With a null buffer the call serves to get the size; the second call below reads the data.
  const uintptr_t size = KyrCore::ReadBlobFile(textureFileName, nullptr, 0, 0);
  // The upper limit keeps the size within the int that the second read takes.
  if (size == 0 || size > 0x7FFFFFFF) {
    zprintf("<< err: texture file \"%s\" is missing or empty\n", textureFileName);
    return 0;
  }
  auto* block = static_cast<unsigned char*>(allocator->zmallocAligned(static_cast<unsigned>(size), 6));
  if (!block) {
    zprintf("<< err: no memory for texture file \"%s\" (%u bytes)\n", textureFileName, static_cast<unsigned>(size));
    return 0;
  }
  int ok = 0;
  if (KyrCore::ReadBlobFile(textureFileName, block, static_cast<int>(size), 0) == 0) {
    zprintf("<< err: texture file \"%s\" could not be read\n", textureFileName);
  } else {
    auto* file = reinterpret_cast<KtiHeader*>(block);
    if (file->Relocate(static_cast<uint32_t>(size))) {
      if (highEight) file->ConvertToHigh8();
      LoadTextureFile(file, textureClass, notify, highEight);
      // Reports that the file was read and relocated. A texture refused for lack of room does not
      // change the result.
      ok = 1;
    } else {
      zprintf("<< err: texture file \"%s\" is damaged (the check above says how)\n", textureFileName);
    }
  }
  // Reached whether the read, the relocation or the load succeeded or not. Entries keep copied
  // names and GS block numbers, not pointers into the block, but a notify object must not hold on
  // to the file or header pointers it was given.
  allocator->zfree(block);
  return ok;
}

int TextureManager::LoadSingleTextureFromKTI(KtiHeader* file, unsigned ktiIndex, const char* textureClass) {
  if (!file || !file->Validate()) return -1;
  if (ktiIndex >= file->nTextures) {
    zprintf("<< err: TextureManager: texture %u asked of a file of %u\n", ktiIndex, file->nTextures);
    return -1;
  }
  PSTexHeader* t = file->Texture(ktiIndex);
  const int found = LookupTextureByName(t->name, textureClass);
  // An entry with this name and class is returned as it is, with nothing uploaded.
  if (found >= 0) return found;
  if (t->clutIndex >= 0) {
    PSClutHeader* c = file->Clut(static_cast<unsigned>(t->clutIndex));
    const int index = UploadClut(c);
    // UploadFileTexture finds the CLUT through this flag. Each call uploads a new CLUT record, so
    // textures that share a CLUT and are loaded one by one get a record each.
    c->loadingFlags = index >= 0 ? static_cast<uint32_t>(index) : kClutNotLoaded;
    if (index < 0) return -1;
  }
  return UploadFileTexture(t, file, textureClass);
}

// Replaces an entry's image, and on request its CLUT, in the blocks it already has. The fit test
// comes first so that a refused image does not leave the old one with new colours. A CLUT record
// may be shared, so reloading it recolours every entry that uses the same block.
void TextureManager::ReloadIntoEntry(KtiHeader* file, PSTexHeader* t, TextureEntry* e, bool uploadClut) {
  if (!FitsEntry(t, e)) {
    zprintf("<< err: TextureManager: texture \"%.64s\" does not fit the blocks of entry \"%.64s\"\n", t->name, e->name);
    return;
  }
  if (uploadClut && t->clutIndex >= 0) {
    PSClutHeader* c = file->Clut(static_cast<unsigned>(t->clutIndex));
    const ClutEntry* rec = Clut(e->clutIndex);
    PS2TextureStats cs, rs;
    c->GetStats(cs);
    if (rec) {
      // A temporary header with the record's entry count and format gives the number of blocks
      // reserved for it. rs is filled only when rec exists, and the test below reads it only then.
      PSClutHeader recHdr{rec->nEntries, rec->psm, 0, 0};
      recHdr.GetStats(rs);
    }
    if (!rec || cs.actualSizeInBlocks > rs.actualSizeInBlocks)
      zprintf("<< err: TextureManager: the CLUT of \"%.64s\" does not fit the CLUT block of its entry\n", t->name);
    else
      ReloadClut(c, static_cast<int>(rec->cbp));
  }
  // The image is uploaded even when the CLUT was refused above; the entry then keeps its old
  // colours.
  ReloadTexture(t, e);
}

void TextureManager::UploadTextureFromKTI(unsigned txManIndex, KtiHeader* file, unsigned ktiIndex, bool uploadClut) {
  TextureEntry* e = Entry(static_cast<int>(txManIndex));
  if (!e) {
    zprintf("<< err: TextureManager::UploadTextureFromKTI: no texture %u\n", txManIndex);
    return;
  }
  if (!file || !file->Validate()) return;
  if (ktiIndex >= file->nTextures) {
    zprintf("<< err: TextureManager: texture %u asked of a file of %u\n", ktiIndex, file->nTextures);
    return;
  }
  ReloadIntoEntry(file, file->Texture(ktiIndex), e, uploadClut);
}

int TextureManager::ReloadTextureFile(KtiHeader* file, const char* textureClass, bool highEight) {
  if (!file || !file->Validate()) return nTextures - 1;
  if (highEight) file->ConvertToHigh8();
  for (uint32_t i = 0; i < file->nTextures; ++i) {
    PSTexHeader* t = file->Texture(i);
    const int index = LookupTextureByName(t->name, textureClass);
    // Textures that are not registered are skipped, so this adds no entries and the index returned
    // is the same as before the call.
    if (index >= 0) ReloadIntoEntry(file, t, tex[index], true);
  }
  return nTextures - 1;
}

// W and H are the texels uploaded, while tw and th are the log2 sizes given to the GS: a 640 x 448
// image can use 10 and 9, for 1024 x 512. The block count and TBW are taken as given, so the
// caller must make them cover the image; 64 x 64 texels of 4 bytes need 64 blocks.
int TextureManager::CreateDynamicTexture(const char* texName, unsigned W, unsigned H, unsigned tw, unsigned th,
                                         unsigned int* texData, unsigned actualSizeInBlocks, unsigned TBW) {
  if (nTextures >= nAlloc) {
    zprintf("<< err: TextureManager: store full (%d textures), \"%.64s\" not added\n", nAlloc, texName ? texName : "");
    return -1;
  }
  if (uint64_t{topAddress} + actualSizeInBlocks > cGsEndOfMemoryBlock) {
    zprintf("<< err: TextureManager: no GS memory for texture \"%.64s\" (%u blocks at 0x%04x)\n", texName ? texName : "",
            actualSizeInBlocks, topAddress);
    return -1;
  }
  TextureEntry* e = AddTextureEntry(texName, nullptr);
  if (!e) return -1;
  e->tw = tw;
  e->th = th;
  e->maxMip = 0;
  e->psm = cTexPSMCT32;
  e->clutIndex = -1;
  e->cbp[0] = -1;
  e->cpsm = cTexPSMCT32;
  e->dbp[0][0] = AllocateGsLocalMemory(actualSizeInBlocks, 0);
  e->dbw[0] = TBW;
  // Without data the blocks are only reserved and keep whatever GS memory held.
  if (texData) {
    // UploadImage reads just the format and size from the stats, so the other fields can stay
    // zero.
    PS2TextureStats s{};
    s.psm = cTexPSMCT32;
    s.W = W;
    s.H = H;
    UploadImage(s, e->dbp[0][0], TBW, texData);
  }
  return nTextures - 1;
}

// ---------------------------------------------------------------------------
// Texture registers.

namespace {

// Describes a 64 x 32 PSMCT32 texture at block 0, one GS page, with the buffer width of 1 standing
// for 64 texels. The fields not set here keep what the packet held.
void DefaultTex0Low(KyrGsTex0* tex0) {
  tex0->TBP0 = 0;
  tex0->TBW = 1;
  tex0->PSM = cTexPSMCT32;
  tex0->TW = 6;
  tex0->TH = 5;
}

// Each value is masked to the width of its register field. TCC is left alone, so the full-context
// writers set it themselves.
void EntryTex0(KyrGsTex0* tex0, const TextureManager::TextureEntry* e, unsigned buffer) {
  tex0->TBP0 = e->dbp[buffer][0] & 0x3FFF;
  tex0->TBW = e->dbw[0] & 0x3F;
  tex0->PSM = e->psm & 0x3F;
  tex0->TW = e->tw & 0xF;
  tex0->TH = e->th & 0xF;
  tex0->CBP = static_cast<uint32_t>(e->cbp[buffer]) & 0x3FFF;
  tex0->CPSM = e->cpsm & 0xF;
  tex0->CSM = 0;
  tex0->CSA = 0;
  // Makes the GS load its CLUT buffer from CBP when this TEX0 is written, so a texture does not
  // draw with the colours of the one before it.
  tex0->CLD = 1;
}

void DefaultFullContext(KyrGsTex0* tex0, KyrGsTex1* tex1) {
  tex1->MXL = 0;
  DefaultTex0Low(tex0);
  tex0->TCC = 1;
  tex0->CBP = 0;
  tex0->CPSM = 0;
  tex0->CSM = 0;
  tex0->CSA = 0;
  tex0->CLD = 0;
}

// Level 0 is missing here because its block and width go into TEX0; levels 1 to 3 fill the first
// register and 4 to 6 the second.
void MipRegisters(KyrGsMiptbp1* m1, KyrGsMiptbp2* m2, const TextureManager::TextureEntry* e, unsigned b) {
  m1->TBP1 = e->dbp[b][1] & 0x3FFF;
  m1->TBW1 = e->dbw[1] & 0x3F;
  m1->TBP2 = e->dbp[b][2] & 0x3FFF;
  m1->TBW2 = e->dbw[2] & 0x3F;
  m1->TBP3 = e->dbp[b][3] & 0x3FFF;
  m1->TBW3 = e->dbw[3] & 0x3F;
  m2->TBP4 = e->dbp[b][4] & 0x3FFF;
  m2->TBW4 = e->dbw[4] & 0x3F;
  m2->TBP5 = e->dbp[b][5] & 0x3FFF;
  m2->TBW5 = e->dbw[5] & 0x3F;
  m2->TBP6 = e->dbp[b][6] & 0x3FFF;
  m2->TBW6 = e->dbw[6] & 0x3F;
}

}  // namespace

const TextureManager::TextureEntry* TextureManager::WriteSimpleTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1,
                                                                              int txManIndex) const {
  // A maximum level of 0 keeps the GS on the base image, so this form needs no mip registers.
  tex1->MXL = 0;
  const TextureEntry* e = Entry(txManIndex);
  if (!e) {
    DefaultTex0Low(tex0);
    return nullptr;
  }
  EntryTex0(tex0, e, 0);
  return e;
}

const TextureManager::TextureEntry* TextureManager::WriteFullTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1,
                                                                            KyrGsMiptbp1* miptbp1,
                                                                            KyrGsMiptbp2* miptbp2, int txManIndex,
                                                                            float k) const {
  // K is signed fixed point with four fraction bits in a 12-bit field: -2.5 becomes -40, stored as
  // 0xFD8.
  const uint32_t K = static_cast<uint32_t>(static_cast<int>(k * 16.0f)) & 0xFFF;
  const TextureEntry* e = Entry(txManIndex);
  // A k of 0 leaves the K already in the packet; any other value is written even when the index
  // names no entry.
  if (k != 0.0f) tex1->K = K;
  if (!e) {
    DefaultFullContext(tex0, tex1);
    return nullptr;
  }
  MipRegisters(miptbp1, miptbp2, e, 0);
  tex1->MXL = LastLevel(e->maxMip);
  EntryTex0(tex0, e, 0);
  tex0->TCC = 1;
  return e;
}

// Differs from the overload above only in the type of the last argument, so a plain int there is
// ambiguous; pass 0u or 1u for a buffer. K is not touched.
const TextureManager::TextureEntry* TextureManager::WriteFullTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1,
                                                                            KyrGsMiptbp1* miptbp1,
                                                                            KyrGsMiptbp2* miptbp2, int txManIndex,
                                                                            unsigned buffer) const {
  // A buffer above 1 is handled like a missing entry, which keeps the dbp and cbp indexes in
  // range.
  const TextureEntry* e = buffer < 2 ? Entry(txManIndex) : nullptr;
  if (!e) {
    DefaultFullContext(tex0, tex1);
    return nullptr;
  }
  MipRegisters(miptbp1, miptbp2, e, buffer);
  tex1->MXL = LastLevel(e->maxMip);
  EntryTex0(tex0, e, buffer);
  tex0->TCC = 1;
  return e;
}

// ---------------------------------------------------------------------------
// Reports.

void TextureManager::TextureEntry::LogStats(KyrCore::ZLog* log) const {
  log->Printf(" [%03dX%03d];%d ", 1 << (tw & 31), 1 << (th & 31), static_cast<int>(maxMip));
  log->Printf("%s", FormatName(psm));
  log->Printf("ADDR=0x%04x", dbp[0][0]);
  if (dbp[1][0] != 0) log->Printf("ADDR=0x%04x", dbp[1][0]);
  uint32_t size = 0;
  bool slack = false;
  for (uint32_t j = 0; j <= LastLevel(maxMip); ++j) {
    PS2TextureStats s;
    s.BuildStats(static_cast<int>(tw) - static_cast<int>(j), static_cast<int>(th) - static_cast<int>(j), psm);
    size += s.actualSizeInBlocks;
    // A block is 256 bytes, or 64 words. A level whose texels take 32 words but which holds one
    // block counts as slack.
    if (s.perfectSizeInWords != 64 * s.actualSizeInBlocks) slack = true;
  }
  log->Printf(" SIZE=%-4d", static_cast<int>(size));
  if (slack) log->Printf(" (SLACK!)");
}

void TextureManager::Dump(KyrCore::ZLog* log, bool dumpCluts) const {
  (void)dumpCluts;
  log->Printf("\r\n\r\n############  B E G I N   T E X T U R E   M A N A G E R   D U M P  ############\r\n\r\n");
  log->Printf("# Uploaded Textures            = %d\r\n", nTextures);
  log->Printf("# Uploaded Cluts               = %d\r\n", nCluts);
  log->Printf("GS Base Block Address          = 0x%04x\r\n", baseAddress);
  log->Printf("GS Free Block Address          = 0x%04x\r\n", topAddress);
  log->Printf("GS Base High-8 Block Address   = 0x%04x\r\n", high8BaseAddress);
  log->Printf("GS Free High-8 Block Address   = 0x%04x\r\n", high8TopAddress);
  log->Printf("GS End-of-High-8 Block Address = 0x%04x\r\n", high8EndAddress);
  log->Printf("GS End-of-Memory Block Address = 0x%04x\r\n", cGsEndOfMemoryBlock);
  // Counts every block the normal top has passed, including those skipped by page rounding: a base
  // of 0x2000 and a top of 0x2100 give 256 blocks, 65536 bytes.
  const int used = static_cast<int>(topAddress - baseAddress);
  log->Printf("GS Memory Used                 = %d blocks, %d bytes\r\n", used, used * 256);
  // Both sides are made signed so that a top beyond the end gives a negative count and triggers
  // the warning, instead of wrapping to a huge number.
  const int avail = static_cast<int>(cGsEndOfMemoryBlock) - static_cast<int>(topAddress);
  log->Printf("GS Memory Available            = %d blocks, %d bytes", avail, avail * 256);
  if (avail < 0) log->Printf("  (WARNING: GS Memory Exceeded!)");
  log->Printf("\r\n\r\n");
  log->Printf("Uploaded Texures:\r\n");
  for (int i = 0; i < nTextures; ++i) {
    log->Printf("#%03d ", i);
    tex[i]->LogStats(log);
    log->Printf("  %-30.64s", tex[i]->name);
    if (tex[i]->className[0]) log->Printf("  %-24.64s", tex[i]->className);
    log->Printf("\r\n");
  }
  log->Printf("\r\n\r\n##############  E N D   T E X T U R E   M A N A G E R   D U M P  ##############\r\n\r\n");
}

}  // namespace KyrEngine
