/*
 * Builds the screens' texture manager in place in the game heap, where it lasts until that heap is
 * next reset, and hands the same pointer to the graphics port.
 */
#include "app/core/FrontEndTextures.h"

#include <new>

#include "app/core/HyApp.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/UxGraphicsMgr.h"

KyrEngine::TextureManager* gFeTextureManager = nullptr;

void CreateFrontEndTextureManager(int) {
  HyApp& a = *g_HyApp;
  // Both pointers are cleared first, so each early return leaves null instead of the previous
  // phase's manager.
  gFeTextureManager = nullptr;
  gPort->kyrTexMan = nullptr;
  if (!a.txManStatic) return;
  void* mem = a.memStore.gameHeapAllocator.zmallocAligned(sizeof(KyrEngine::TextureManager), 4);
  if (!mem) return;
  gFeTextureManager = new (mem) KyrEngine::TextureManager(50, a.txManStatic->topAddress,
                                                          &a.memStore.gameHeapAllocator,
                                                          a.txManStatic->high8TopAddress);
  gPort->kyrTexMan = gFeTextureManager;
}
