#include "app/standins/HyWorld.h"

void HyWorld::InitWorld(KyrEngine::RenderContext* context, KyrEngine::ZGC*, KyrCore::ZAllocator* alloc,
                        KyrEngine::TextureManager*, KyrCore::ZFileSystem*) {
  rc = context;
  allocator = alloc;
}
