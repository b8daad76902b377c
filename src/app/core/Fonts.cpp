/*
 * Makes the game's engine fonts, loads their textures and ties them to the interface's font table,
 * where several entries share one engine font at different scales. InitFonts installs the table
 * and creates the fonts, so it comes before the loading and the other table calls. SyncFonts gives
 * each entry the engine font that exists at that moment, so the fonts, including the debug font,
 * which is made separately, must be there first. A texture that fails to load is explained on
 * standard error.
 */
#include "app/core/Fonts.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/core/MemStore.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/ZFont.h"
#include "game/config/Config.h"
#include "generated/FontMetrics_HYARL.h"
#include "generated/FontMetrics_HYARLB.h"
#include "generated/FontMetrics_HYARLBNO.h"
#include "generated/FontMetrics_HYCOMS.h"

UxFont Fonts::uxFonts[Fonts::cNumUxFonts];

// Indexed by interface font id and grouped just as EntryFont divides the ids, so the two must
// change together.
const float Fonts::uxFontScales[Fonts::cNumUxFonts] = {
    1.25f, 1.0f, 2.0f, 1.25f, 0.9f, 0.9f, 0.75f, 1.4f,  // debug font
    0.7f,  1.0f, 2.0f,                                  // HYARL
    0.7f,  1.0f, 2.0f,                                  // HYARLBNO
    0.7f,  1.0f, 2.0f,                                  // HYARLB
    0.65f, 1.0f, 1.5f,                                  // HYCOMS
};

namespace {

// An engine font on a metrics object of type M, both from the allocator.
template <class M>
KyrEngine::ZFont* NewFont(KyrCore::ZAllocator* allocator) {
  if (!allocator) return nullptr;
  void* fontMem = allocator->zmallocAligned(sizeof(KyrEngine::ZFont), 4);
  // The metrics are asked for only once the font has its memory, so one test covers both failures.
  void* metricsMem = fontMem ? allocator->zmallocAligned(sizeof(M), 4) : nullptr;
  if (!metricsMem) {
    KyrCore::zprintf("<< err: no room for a game font\n");
    return nullptr;
  }
  // The font keeps using the metrics object, for its file name among other things, so both must
  // live equally long.
  return new (fontMem) KyrEngine::ZFont(new (metricsMem) M());
}

// Loads a font's texture file; a font the program needs must load, so a file
// that is missing or damaged is named on standard error with what is wrong.
bool LoadFont(KyrEngine::ZFont* font, KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
              KyrCore::ZAllocator* allocator) {
  if (!font) return true;  // no room for it: reported when it was made
  font->SetFontDir(Config::System::binFolder);
  // Everything after this line only finds the reason for the message; the font stays unloaded even
  // if the second read succeeds.
  if (font->LoadTexture(zfs, txMan, allocator)) return true;
  const char* folder = Config::System::binFolder;
  const char* name = font->metrics->KtiFileName();
  char path[KyrCore::ZFileSystem::kMaxPath];
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  const auto device = KyrCore::ZFileSystem::cLogDev_AUTO_FilesRoot;
  unsigned size = 0, allocSize = 0;
  // Stands when the file is there, can be read and passes the check, yet the load still failed.
  std::string fault = "its texture is not in the file";
  if (!zfs || !zfs->GetSizes(device, path, &size, &allocSize) || size == 0) {
    fault = "is missing";
  } else if (unsigned char* block = zfs->ReadFile(device, path, allocator)) {
    char why[256];
    // The reason is copied into the string because its buffer ends with this block. The file image
    // is freed whether or not the check passes.
    if (!KyrEngine::CheckKtiFileImage(block, size, why, sizeof why)) fault = std::string("is damaged: ") + why;
    allocator->zfree(block);
  } else {
    fault = "cannot be read";
  }
  std::fprintf(stderr, "riptyd: the font texture %s %s\n", MemStore::Where(folder, name).c_str(), fault.c_str());
  // Flushed so that the message is out even if the program stops right after the failure.
  std::fflush(stderr);
  return false;
}

}  // namespace

void Fonts::InitFonts(KyrCore::ZAllocator* allocator) {
  UxFontMgr_SetFontTable(uxFonts, cNumUxFonts);
  _HYARL = NewFont<KyrEngine::FontMetrics_HYARL>(allocator);
  _HYARLBNO = NewFont<KyrEngine::FontMetrics_HYARLBNO>(allocator);
  _HYARLB = NewFont<KyrEngine::FontMetrics_HYARLB>(allocator);
  _HYCOMS = NewFont<KyrEngine::FontMetrics_HYCOMS>(allocator);
}

void Fonts::InitFontAssets() {
  for (uint32_t id = 0; id < cNumUxFonts; ++id)
    UxFontMgr_InitFontAsset(static_cast<UxID>(id), uxFontScales[id], uxFontScales[id]);
}

// Ids 0 to 7 share the debug font, and the next groups take three each: 9 gives _HYARL and 12
// gives _HYARLBNO. An id beyond the table gives null.
KyrEngine::ZFont* Fonts::EntryFont(uint32_t id) const {
  if (id < 8) return _debug;
  if (id < 11) return _HYARL;
  if (id < 14) return _HYARLBNO;
  if (id < 17) return _HYARLB;
  if (id < cNumUxFonts) return _HYCOMS;
  return nullptr;
}

void Fonts::SyncFonts() {
  for (uint32_t id = 0; id < cNumUxFonts; ++id) UxFontMgr_SyncFontAsset(static_cast<UxID>(id), EntryFont(id));
}

// Stops at the first font that fails, leaving the later ones unloaded. A font that was never made
// counts as loaded, so true does not prove that all four exist.
bool Fonts::LoadFrontEndFonts(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                              KyrCore::ZAllocator* allocator) {
  return LoadFont(_HYARL, zfs, txMan, allocator) && LoadFont(_HYARLBNO, zfs, txMan, allocator) &&
         LoadFont(_HYCOMS, zfs, txMan, allocator) && LoadFont(_HYARLB, zfs, txMan, allocator);
}

// Leaves out _HYARL, so entries 8 to 10 have no texture from this call.
bool Fonts::LoadGameFonts(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                          KyrCore::ZAllocator* allocator) {
  return LoadFont(_HYCOMS, zfs, txMan, allocator) && LoadFont(_HYARLBNO, zfs, txMan, allocator) &&
         LoadFont(_HYARLB, zfs, txMan, allocator);
}

// Null comes back both when there is no room and when the texture fails to load. With no room,
// LoadFont accepts the null font, and the last line returns that null.
KyrEngine::ZFont* Fonts::InitDebugFont(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                                       KyrCore::ZStackAllocator* allocator) {
  KyrEngine::ZFontMetrics* metrics = KyrEngine::NewDebugFontMetrics(allocator);
  void* mem = metrics ? allocator->zmallocAligned(sizeof(KyrEngine::ZFont), 4) : nullptr;
  _debug = mem ? new (mem) KyrEngine::ZFont(metrics) : nullptr;
  if (!LoadFont(_debug, zfs, txMan, allocator)) return nullptr;
  return _debug;
}
