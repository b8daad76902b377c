/*
 * Turns racer profiles into computer and human racers and advances them tick by tick. addGuys
 * builds the racers, files them through addAiGuy or addHumanGuy, then hands both lists to
 * trackerMgr. init puts scripts, radar and trick scores back to a starting state, and process
 * steps the racers and reports when all are resolved. Ids come from the running counts, so the add
 * functions and the counters must stay in step.
 */
#include "game/ai/Arena.h"

#include <cstring>
#include <new>

namespace AI {

KyrMath::PseudoRandomNumber Arena::prand;

Arena::Arena(KyrCore::ZStackAllocator& a, Map* map) : ZAI::Unit("Arena"), alloc(a), aiMap(map), trackerMgr(ZAI::Unit::log) {
  for (Tracker& t : trackerMgr.aiTrackers) t.frame.clear();
  for (auto& row : trackerMgr.humanTrackers)
    for (Tracker& t : row) t.frame.clear();
  // prand is static, so the fixed seed restarts the shared number sequence whenever an arena is
  // constructed.
  prand.SetMasterSeed(8);
}

bool Arena::addAiGuy(AIGuy* guy) {
  if (!guy || numberAiGuys >= kMaxAiGuys || numberAiGuys + numberHumanGuys >= kMaxGuys) return false;
  // Taken before the count goes up. Both kinds share one numbering: with one human and two
  // computer racers already in, the next id is 3.
  guy->guyInfo.id = numberAiGuys + numberHumanGuys;
  aiGuys[numberAiGuys++] = guy;
  // A pretender also takes one of the two human places, which it shares with the real humans.
  if (guy->pretendHuman) {
    if (numberHumanOrPretendGuys >= kMaxHumans) return false;
    humanOrPretendGuys[numberHumanOrPretendGuys++] = guy;
  }
  return true;
}

bool Arena::addHumanGuy(HumanGuy* guy) {
  if (!guy || numberHumanGuys >= kMaxHumans || numberAiGuys + numberHumanGuys >= kMaxGuys) return false;
  guy->guyInfo.id = numberAiGuys + numberHumanGuys;
  humanGuys[numberHumanGuys++] = guy;
  if (numberHumanOrPretendGuys >= kMaxHumans) return false;
  humanOrPretendGuys[numberHumanOrPretendGuys++] = guy;
  return true;
}

int Arena::addGuys(GuyInfoDb* db) {
  if (!db) return 0;
  for (int i = 0; i < db->numberGuyInfo && i < GuyInfoDb::kMaxGuys; ++i) {
    GuyInfo& info = db->guyInfo[i];
    Guy* added = nullptr;
    bool ok = false;
    // A human profile without a HumanBoat falls through to the computer branch and is marked
    // pretendHuman there.
    HumanBoat* boat = info.human ? db->getHumanBoat(info.id) : nullptr;
    if (info.human && boat) {
      void* mem = alloc.zmallocAligned(sizeof(HumanGuy), 4);
      if (!mem) return 0;
      HumanGuy* h = new (mem) HumanGuy(info, boat);
      ok = addHumanGuy(h);
      added = h;
    } else {
      // Controllers are numbered without the humans added so far: with a human at profile 0,
      // profile 1 gets controller 0 and profile 2 gets controller 1.
      int k = i - numberHumanGuys;
      BoatController* controller = db->getBoatController(k);
      if (!controller) return 0;  // a computer racer needs a craft to drive
      void* mem = alloc.zmallocAligned(sizeof(AIGuy), 4);
      if (!mem) return 0;
      AIGuy* g = new (mem) AIGuy(alloc, info, controller, db->getTrickController(k));
      g->pretendHuman = info.human != 0;
      ok = addAiGuy(g);
      added = g;
    }
    if (!ok) return 0;
    // The id is valid only once the add function has accepted the guy, so this must follow the ok
    // test.
    guys[added->id()] = added;
    ++numberGuys;
  }
  // The count restarts at 0 so the list is rebuilt from aiGuys, not extended. Both lists are
  // filled before trackerMgr.init runs.
  trackerMgr.numberAiGuys = 0;
  for (int i = 0; i < numberAiGuys; ++i) trackerMgr.aiGuys[trackerMgr.numberAiGuys++] = aiGuys[i];
  trackerMgr.numberHumanGuys = 0;
  for (int i = 0; i < numberHumanGuys; ++i) trackerMgr.humanGuys[trackerMgr.numberHumanGuys++] = humanGuys[i];
  trackerMgr.init();
  trackerMgr.activeAll(true);
  return numberAiGuys + numberHumanGuys;
}

// Computer racers are searched first, so a name shared with a human gives the computer racer.
Guy* Arena::lookupGuy(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < numberAiGuys; ++i)
    if (std::strcmp(aiGuys[i]->guyInfo.name, name) == 0) return aiGuys[i];
  for (int i = 0; i < numberHumanGuys; ++i)
    if (std::strcmp(humanGuys[i]->guyInfo.name, name) == 0) return humanGuys[i];
  return nullptr;
}

AIGuy* Arena::lookupGuy(int color) {
  for (int i = 0; i < numberAiGuys; ++i)
    if (aiGuys[i]->guyInfo.color == color) return aiGuys[i];
  return nullptr;
}

void Arena::init() {
  for (int i = 0; i < numberAiGuys; ++i) {
    AIGuy* g = aiGuys[i];
    // isscript guards the downcast: only a script head may take the reinit that has an argument.
    if (g->head) {
      if (g->head->isscript)
        static_cast<ZAI::Script*>(g->head)->reinit(true);
      else
        g->head->reinit();
    }
    g->radar.clear();
    if (g->trickController) {
      g->trickController->trickIndex = -1;
      g->trickController->pointTotal = 0;
      g->trickController->basePoints = 0;
      g->trickController->numTricks = 0;
      g->trickController->doingTrick = false;
    }
  }
  numberAiGuysResolved = numberHumanGuysResolved = 0;
}

// A racer resolved before its turn is skipped, and one that resolves during its run is counted at
// once, so each computer racer is counted a single time between two calls of init.
int Arena::process() {
  globalTick = tick;
  // The interval test comes before the modulo and keeps it from dividing by zero. An interval of
  // 30 logs ticks 0, 30, 60.
  if (AiParams::inLab && timeTracingInterval > 0 && tick % timeTracingInterval == 0) log("[%d]", tick);
  processDeferredEvents();
  if (tick > 0) trackerMgr.update(DT, tick);
  for (int i = 0; i < numberAiGuys; ++i) {
    AIGuy* g = aiGuys[i];
    if (g->resolved()) continue;
    g->run();
    if (g->resolved()) {
      // The hook runs before the count goes up, so for the first computer racer to resolve it
      // still sees 0.
      aiGuyResolved(g);
      ++numberAiGuysResolved;
    }
  }
  for (int i = 0; i < numberHumanGuys; ++i) humanGuys[i]->run();
  return numberAiGuysResolved + numberHumanGuysResolved == numberGuys ? ZAI::_true_ : ZAI::_none_;
}

void Arena::trace() { log("[%d]", tick); }

// Reaches only the racers already added, so it has to be called after addGuys.
void Arena::setGuyTracing(int tracing, int delay) {
  for (int i = 0; i < numberAiGuys; ++i) {
    aiGuys[i]->tracing = tracing;
    aiGuys[i]->tracingDelay = delay;
  }
  for (int i = 0; i < numberHumanGuys; ++i) {
    humanGuys[i]->tracing = tracing;
    humanGuys[i]->tracingDelay = delay;
  }
}

void Arena::setGuyScoping(int scoping, int delay) {
  for (int i = 0; i < numberAiGuys; ++i) {
    aiGuys[i]->scoping = scoping;
    aiGuys[i]->scopingDelay = delay;
  }
  for (int i = 0; i < numberHumanGuys; ++i) {
    humanGuys[i]->scoping = scoping;
    humanGuys[i]->scopingDelay = delay;
  }
}

}  // namespace AI
