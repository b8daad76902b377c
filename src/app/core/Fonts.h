// The game's fonts: four engine fonts over their generated metrics (HYARL,
// HYARLBNO, HYARLB, HYCOMS) and the engine's debug font, bound to the twenty
// entries of the UI framework's font table:
//
//   entries  engine font   scales (x and y alike)
//   0-7      debug font    1.25, 1.0, 2.0, 1.25, 0.9, 0.9, 0.75, 1.4
//   8-10     HYARL         0.7, 1.0, 2.0
//   11-13    HYARLBNO      0.7, 1.0, 2.0
//   14-16    HYARLB        0.7, 1.0, 2.0
//   17-19    HYCOMS        0.65, 1.0, 1.5
//
// The textures are "<name>.kti" in the disc's "\HY\" folder.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/fw/UxTextMgr.h"

namespace KyrEngine {
class TextureManager;
class ZFont;
}  // namespace KyrEngine

class Fonts {
 public:
  static constexpr uint32_t cNumUxFonts = 20;
  // The scale of each UI font entry.
  static const float uxFontScales[cNumUxFonts];

  // Cold boot: makes uxFonts the framework's font table and builds the four
  // engine fonts on their metrics from the allocator (a font that finds no
  // room stays null and its entries draw nothing).
  void InitFonts(KyrCore::ZAllocator* allocator);
  // Fills entries 0-19 from the current database's font assets with their
  // scales; an entry whose asset is absent keeps what it held.
  void InitFontAssets();
  // Binds entries 0-7 to the debug font and 8-19 to the engine fonts.
  void SyncFonts();
  // Loading a font's texture file stops at the first that is missing or
  // damaged: false, the file named on standard error with what is wrong.
  // The front end's textures: HYARL, HYARLBNO, HYCOMS, and HYARLB, which
  // entries 14-16 draw with.
  bool LoadFrontEndFonts(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan, KyrCore::ZAllocator* allocator);
  // A race's textures: HYCOMS, HYARLBNO, and HYARLB for entries 14-16.
  bool LoadGameFonts(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan, KyrCore::ZAllocator* allocator);
  // An engine font on the debug metrics from the allocator, its folder the
  // disc's "\HY\", its texture loaded into the store. Null when the
  // allocator has no room or the texture did not load (named as above).
  KyrEngine::ZFont* InitDebugFont(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                                  KyrCore::ZStackAllocator* allocator);

  // Fields, in order.
  KyrEngine::ZFont* _HYARL = nullptr;
  KyrEngine::ZFont* _HYARLBNO = nullptr;
  KyrEngine::ZFont* _HYARLB = nullptr;
  KyrEngine::ZFont* _HYCOMS = nullptr;
  KyrEngine::ZFont* _debug = nullptr;

  // The framework's font table.
  static UxFont uxFonts[cNumUxFonts];

 private:
  // The engine font of UI entry id (null outside 0-19).
  KyrEngine::ZFont* EntryFont(uint32_t id) const;
};
