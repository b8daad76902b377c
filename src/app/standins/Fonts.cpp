#include "app/standins/Fonts.h"

#include <new>

#include "common/KyrEngine/ZFont.h"
#include "game/config/Config.h"

KyrEngine::ZFont* Fonts::InitDebugFont(KyrCore::ZFileSystem* zfs, KyrEngine::TextureManager* txMan,
                                       KyrCore::ZStackAllocator* allocator) {
  KyrEngine::ZFontMetrics* metrics = KyrEngine::NewDebugFontMetrics(allocator);
  void* mem = metrics ? allocator->zmallocAligned(sizeof(KyrEngine::ZFont), 4) : nullptr;
  _debug = mem ? new (mem) KyrEngine::ZFont(metrics) : nullptr;
  if (_debug) {
    _debug->SetFontDir(Config::System::binFolder);
    _debug->LoadTexture(zfs, txMan, allocator);
  }
  return _debug;
}
