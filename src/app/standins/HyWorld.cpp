#include "app/standins/HyWorld.h"

#include <new>

#include "common/KyrCore/Allocators.h"

void HyWorld::InitWorld(KyrEngine::RenderContext*, KyrEngine::ZGC*, KyrCore::ZAllocator* alloc,
                        KyrEngine::TextureManager*, KyrCore::ZFileSystem*) {
  allocator = alloc;
}

void* HyWorld::PrepareInGamePres(int, int, KyrCore::ZStackAllocator& alloc, KyrMath::PseudoRandomNumber&) {
  return alloc.zmallocAligned(16, 4);
}

void HyWorld::AddPlayers(const PlayerDef* defs, int count) {
  for (BasePlayer*& p : allPlayers) p = nullptr;
  numberAllPlayers = 0;
  if (!defs || count <= 0) return;
  if (count > cMaxPlayerDefs) count = cMaxPlayerDefs;
  int32_t humans = 0, cpus = 0;
  for (int i = 0; i < count; ++i) {
    const PlayerDef& d = defs[i];
    const size_t size = d.human ? sizeof(HumanPlayer) : sizeof(CpuPlayer);
    void* mem = allocator ? allocator->zmallocAligned(static_cast<unsigned>(size), 4) : nullptr;
    if (!mem) break;
    BasePlayer* p;
    if (d.human) {
      auto* h = new (mem) HumanPlayer();
      h->id_human = humans;
      p = h;
    } else {
      auto* c = new (mem) CpuPlayer();
      c->id_cpu = cpus++;
      p = c;
    }
    p->playerInfo = d.playerInfo;
    p->playerInfo.name[sizeof p->playerInfo.name - 1] = '\0';
    p->playerInfo.id = d.human ? humans++ : i;
    p->craftInfo = d.craftInfo;
    p->craftInfo.name[sizeof p->craftInfo.name - 1] = '\0';
    p->id_player = i;
    p->SetWorld(this);
    allPlayers[numberAllPlayers++] = p;
  }
}
