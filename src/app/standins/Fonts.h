// Stand-in of the game's fonts: the engine's debug font is real; the four
// game fonts and the UI's font entries are not built yet.
#pragma once

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"

namespace KyrEngine {
class TextureManager;
class ZFont;
}  // namespace KyrEngine

class Fonts {
 public:
  // An engine font on the debug metrics from the allocator, its folder the
  // disc's "\HY\", its texture loaded into the store. Null when the
  // allocator has no room; a font whose texture did not load draws nothing.
  KyrEngine::ZFont* InitDebugFont(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                                  KyrCore::ZStackAllocator* allocator);

  KyrEngine::ZFont* _debug = nullptr;
};
