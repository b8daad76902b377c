// The world's source of the front end's rider outfits and craft decals: the
// variety manager of the presentation layer asks it for a variation it does
// not hold.
//
// Who calls it: PresPlayerVarietyMgr (through PresVariationSource), after
// the world's presentation set-up attached it to the world (Attach) and
// gave it to the manager.
//
// What it does: a variation lives in its own team archive
// ("\Gobs\Teams\<Team>\<Tt>Ch0<v>Pr" for a rider outfit, "...Cr0<v>Pr" for a
// craft decal; teams numbered as the manager numbers them, Usa, France,
// Sweden, Spain, Russia, Italy, Brazil, Japan, Generic1, Generic2, and
// turned into archive names through the loading index's team flag). Load
// reads the archive into the variation heap through the world loader's
// item loading (a two-category catalogue, the gob loader, LoadItemFromGob),
// adds the texture to the world, uploads it at the presentation riders'
// swizzle area and registers the model. It owns nothing: the catalogue, the
// archive and the records live in the variation heap, the texture slots in
// the world.
//
// How it fails: a missing archive gives -1 from ArchiveBytes; Load refuses,
// with a message and before reading anything, an archive that would not
// fit the heap's free bytes with the catalogue it needs, and refuses (with
// a message, handing the heap's bytes back) an archive that is damaged,
// lacks the model or texture node, or whose texture cannot be uploaded.
#pragma once

#include "game/presentation/Presentation.h"

class HyWorld;

class WorldPresVariations : public PresVariationSource {
 public:
  void Attach(HyWorld* w) { world = w; }

  // The archive's bytes on the disc; -1 when it is absent or the team or
  // variation lies outside the tables (rider teams 0-7, craft 0-9, 0-4).
  int ArchiveBytes(bool craft, int team, int variation) override;
  bool Load(bool craft, int team, int variation, KyrCore::ZStackAllocator& heap, Loaded* out) override;
  void RemoveSwz(int swzIndex, KyrEngine::SwzHeader* swz) override;

  // The archive's name without extension (false outside the tables).
  static bool ArchiveName(bool craft, int team, int variation, char* path, unsigned bytes);
  // The gob flags of the variation's model and texture items.
  static int32_t VariationFlags(bool craft, int team, int variation);

 private:
  HyWorld* world = nullptr;
};
