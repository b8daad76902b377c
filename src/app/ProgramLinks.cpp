/*
 * Fills the table of function pointers through which the application makes and loads worlds, games
 * and sound, and puts the current world's presentation camera behind the screens' interface.
 * Worlds, games and sound objects are built in a heap the caller passes in, and come back null
 * when it has no room. The front end's choices are read from g_HyAppFeDB while a game is being
 * made, so they have to be settled before newGame is called. The camera adapter is one shared
 * object, aimed again at each request.
 */
#include "app/ProgramLinks.h"

#include <new>

#include "app/AudioGameLinks.h"
#include "app/SpeechRaceLinks.h"
#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/fw/UxScreenPresentation.h"
#include "frontend/FeDB.h"
#include "frontend/movie/Movie.h"
#include "game/modes/Modes.h"
#include "game/world/RaceLoader.h"
#include "game/world/World.h"

namespace {

// Builds a T in memory taken from the heap by placement new. The memory belongs to that heap, so a
// plain delete must not be used on the result.
template <class T, class... Args>
T* Construct(KyrCore::ZAllocator& heap, Args&&... args) {
  void* mem = heap.zmallocAligned(sizeof(T), 4);
  return mem ? new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}

HyWorld* NewWorld(KyrCore::ZAllocator& heap, bool rescue) {
  return rescue ? Construct<HyRescueWorld>(heap) : Construct<HyWorld>(heap);
}

int LoadWorld(HyWorldLoaderV2& loader, AppSpecifiedData* request) { return loader.Load(request); }

void PostInitWorld(HyWorld* world) {
  world->PostInit();
  world->ResetAllPlayersAndCraft();
  world->ResetWayPoints();
}

void FePostInitWorld(HyWorld* world) { world->FePostInit(); }

// The mode crosses the link as a plain int and is cast back unchecked, so the caller must pass a
// StreamingMode value.
void ResetReplay(HyWorld* world, int mode) {
  world->ResetReplay(static_cast<HyGame::CraftController::StreamingMode>(mode));
}

void StartAnimatingGroup(HyWorld* world, const char* group) {
  if (world && world->animObjs) world->animObjs->StartAnimatingGroup(group);
}

// The race loader hands the race modes their animation database, AI maps
// and AI race; a game that is not a race gets none.
int LoadRace(HyBaseGame* race, HyWorldLoader* loader, const char* levelName, const char* difficulty) {
  // The cast yields null for a game that is not a HyRace, and the slots then stay empty. Otherwise
  // they hold addresses of the race's own members, so the race must stay alive throughout the
  // load.
  auto* r = dynamic_cast<HyRace*>(race);
  const RaceAiSlots slots = r ? RaceAiSlots{&r->animDb, &r->aiMap, &r->aiZoneMap, &r->aiRace} : RaceAiSlots{};
  HyRaceLoader raceLoader(race, slots, loader, levelName, difficulty);
  return raceLoader.Load();
}

// A race mode acts on the front end's choices, copied in as it is built.
template <class Race>
HyBaseGame* NewRace(KyrCore::ZAllocator& heap, HyWorld* world, Sound* sound) {
  // The constructor runs before the choices are filled in, so it cannot depend on them. They are a
  // snapshot: a later change in the front end does not reach this race.
  Race* race = Construct<Race>(heap, world, sound);
  if (race) {
    const FeDB& fe = g_HyAppFeDB;
    race->choices.mode = fe.mode;
    // Clamps the count to one or two: 0 gives 1, and 4 gives 2.
    race->choices.numPlayers = fe.numPlayers >= 2 ? 2 : 1;
    race->choices.track = fe.track;
    race->choices.trick = fe.trick;
    race->choices.difficulty = fe.difficulty;
    race->choices.units = fe.units != 0;
    race->choices.splitScreen = fe.splitScreenType != 0;
  }
  return race;
}

// Null means either an unknown mode or no room in the heap. An unknown race type falls back to the
// plain HyRace.
HyBaseGame* NewGame(KyrCore::ZAllocator& heap, ModeID mode, RaceTypeID raceType, HyWorld* world, Sound* sound) {
  switch (mode) {
    case cModeSingle:
    case cModeSeason:
      switch (raceType) {
        case cRaceTypeTrick: return NewRace<HyTrick>(heap, world, sound);
        case cRaceTypeTime: return NewRace<HyTime>(heap, world, sound);
        default: return NewRace<HyRace>(heap, world, sound);
      }
    case cModeRescue: {
      // The rescue type decides whether the count-down runs.
      HyRescue* rescue = Construct<HyRescue>(heap, world, sound);
      if (rescue) rescue->timeAttack = g_HyAppFeDB.rescueType == cRescueTypeTimeAttack;
      return rescue;
    }
    default: return nullptr;
  }
}

// For a game that is not a race the result is 0 and out is left untouched, so read the list only
// up to the returned count.
int Placement(HyBaseGame* game, bool byScore, BasePlayer** out) {
  auto* race = dynamic_cast<HyRace*>(game);
  if (!race) return 0;
  return byScore ? race->GetScorePlacement(out) : race->GetPlacment(out);
}

Sound* NewSound(KyrCore::ZAllocator& heap) {
  Sound* s = Construct<Sound>(heap);
  if (s) {
    s->engineHeap = &heap;
    s->volumeScale = g_SampVolScale;
    s->game = ProgramAudioGame();
    // Made on the first call that gets here and kept until the program ends, so the pointer stays
    // valid. Every Sound made here shares it, along with the game last set in it.
    static SpeechRaceLinks speechRace;
    s->speech = &speechRace;
  }
  return s;
}

// The presentation camera manager as the screens drive it.
class PresentationCameraAdapter final : public UxPresentationCamera {
 public:
  // Set by CurrentPresentationCamera before it hands the adapter out; the methods use it without a
  // check.
  PresentationCameraMan* man = nullptr;

  bool CutToCam(int shot, bool flag) override { return man->CutToCam(shot, flag); }
  void PlayToFrameAndPause(int frame, bool flag) override { man->PlayToFrameAndPause(frame, flag); }
  void CutToFrameAndPause(int frame, bool flag) override { man->CutToFrameAndPause(frame, flag); }
  void CutToFramePlayToFrameAndPause(int from, int to, bool flag) override {
    man->CutToFramePlayToFrameAndPause(from, to, flag);
  }
  int ActiveState() const override { return man->activeState; }
  void SetActiveShotFOV(float fov) override {
    // The field of view goes to the camera animation of the shot in slot 0; without shot
    // definitions or an animation the call does nothing.
    PresCamDef* shot = man->camDefs ? man->camDefs[man->activeCamera[0]] : nullptr;
    if (shot && shot->camAnim) shot->camAnim->fov = fov;
  }
  // Without a valid shot playing (none asked for, no shots, the shot has
  // ended) nothing is moving.
  bool HasPaused() const override {
    return man->CamIsPaused() || !man->RequestedCamIsValid() || man->activeState != PresentationCameraMan::cPlaying;
  }
};

}  // namespace

GameLinks ProgramLinks() {
  GameLinks links{};
  links.newWorld = NewWorld;
  links.loadWorld = LoadWorld;
  links.postInitWorld = PostInitWorld;
  links.fePostInitWorld = FePostInitWorld;
  links.resetReplay = ResetReplay;
  links.startAnimatingGroup = StartAnimatingGroup;
  links.loadRace = LoadRace;
  links.newGame = NewGame;
  links.placement = Placement;
  links.newSound = NewSound;
  links.playMovie = PlayMovie;
  return links;
}

// Ask again for each use rather than keeping the pointer: every call aims the one adapter at the
// world current at that moment, and clears its manager when there is none.
UxPresentationCamera* CurrentPresentationCamera() {
  static PresentationCameraAdapter adapter;
  if (!g_HyApp) return nullptr;
  // A game that has no world yet also falls back to the application's world.
  HyWorld* world = g_HyApp->game && g_HyApp->game->world ? g_HyApp->game->world : g_HyApp->world;
  adapter.man = world ? world->presentation.presCamMan : nullptr;
  return adapter.man ? &adapter : nullptr;
}
