#include "app/core/Fonts.h"

#include <new>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/ZFont.h"
#include "game/config/Config.h"
#include "generated/FontMetrics_HYARL.h"
#include "generated/FontMetrics_HYARLB.h"
#include "generated/FontMetrics_HYARLBNO.h"
#include "generated/FontMetrics_HYCOMS.h"

UxFont Fonts::uxFonts[Fonts::cNumUxFonts];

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
  void* metricsMem = fontMem ? allocator->zmallocAligned(sizeof(M), 4) : nullptr;
  if (!metricsMem) {
    KyrCore::zprintf("<< err: no room for a game font\n");
    return nullptr;
  }
  return new (fontMem) KyrEngine::ZFont(new (metricsMem) M());
}

void LoadFont(KyrEngine::ZFont* font, KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
              KyrCore::ZAllocator* allocator) {
  if (!font) return;
  font->SetFontDir(Config::System::binFolder);
  font->LoadTexture(zfs, txMan, allocator);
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

void Fonts::LoadFrontEndFonts(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                              KyrCore::ZAllocator* allocator) {
  LoadFont(_HYARL, zfs, txMan, allocator);
  LoadFont(_HYARLBNO, zfs, txMan, allocator);
  LoadFont(_HYCOMS, zfs, txMan, allocator);
  LoadFont(_HYARLB, zfs, txMan, allocator);
}

void Fonts::LoadGameFonts(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                          KyrCore::ZAllocator* allocator) {
  LoadFont(_HYCOMS, zfs, txMan, allocator);
  LoadFont(_HYARLBNO, zfs, txMan, allocator);
  LoadFont(_HYARLB, zfs, txMan, allocator);
}

KyrEngine::ZFont* Fonts::InitDebugFont(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                                       KyrCore::ZStackAllocator* allocator) {
  KyrEngine::ZFontMetrics* metrics = KyrEngine::NewDebugFontMetrics(allocator);
  void* mem = metrics ? allocator->zmallocAligned(sizeof(KyrEngine::ZFont), 4) : nullptr;
  _debug = mem ? new (mem) KyrEngine::ZFont(metrics) : nullptr;
  LoadFont(_debug, zfs, txMan, allocator);
  return _debug;
}
