// The water domain's set-up from a relocated water file.
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/WaterDomain.h"

namespace OndelEngine {

void WaterDomain::SetupWaterDomain(WaterFile* waterFile_, KyrCore::ZAllocator* alloc, KyrEngine::RenderContext* rc_,
                                   KyrEngine::TextureManager* txMan_, KyrGame::ZGameTimeManager* gameTimeMan_,
                                   KyrEngine::VifDmaConstructor* vdc0, KyrEngine::VifDmaConstructor* vdc1,
                                   KyrEngine::SwzHeader** foamFrames, int nFoamFrames, unsigned flags) {
  waterFile = waterFile_;
  rc = rc_;
  gameTimeMan = gameTimeMan_;
  txMan = txMan_;
  db_frame_vdc[0] = vdc0;
  db_frame_vdc[1] = vdc1;

  // Simulation radius and prefetch, both pools, the gridlet lists and the
  // rebuild's candidate list.
  SetupGridletPools(alloc, flags);

  // The foam layers draw the animation's first frame under its own name;
  // the frames then replace that texture in GS memory frame by frame.
  if (foamFrames != nullptr && nFoamFrames > 0) {
    foamAnimSwzFrames = foamFrames;
    numFoamAnimSwzFrames = nFoamFrames;
    const KyrEngine::SwzHeader* first = foamFrames[0];
    if (first != nullptr && first->nTextures > 0) {
      const char* name = first->Texture(0)->name;
      for (int i = 0; i < waterFile->nLayers; ++i) {
        const WaterSurfaceLayer& layer = *waterFile->Layer(i);
        if (layer.type != cTypeFoam || layer.trin < 0 || layer.trin >= waterFile->nTextureRefs) continue;
        KyrEngine::ZTextureRef& ref = *waterFile->TextureRef(layer.trin);
        std::strncpy(ref.name, name, sizeof ref.name - 1);
        ref.name[sizeof ref.name - 1] = '\0';
      }
    }
  } else {
    foamAnimSwzFrames = nullptr;
    numFoamAnimSwzFrames = 0;
  }

  for (int i = 0; i < waterFile->nTextureRefs; ++i) {
    waterFile->TextureRef(i)->ResolveAndCacheTextureReference(txMan, nullptr);
  }
  for (int i = 0; i < waterFile->nLayers; ++i) CacheMaterialData(waterFile->Layer(i), alloc);
  KyrCore::zprintf("Loaded %d patches...\n", waterFile->waterTree->CountPatches());

  nVisibleGridlets = 0;
  nGridlets = 0;
  nEmitters = 0;
  nWaterCraft = 0;
  nWakeSources = 0;
  nDynamicCollisionRegions = 0;
  collisionRegionTree = nullptr;

  ResetWater();
  nWaterSimulationRegions = 0;
  nDynamicWaterSimulationRegions = 0;
}

}  // namespace OndelEngine
