#include "game/world/WorldApp.h"

#include "game/config/Config.h"

namespace WorldApp {

namespace {
Services g_services{};
ViewOptions (*g_viewOptions)() = nullptr;
KyrEngine::VifDmaConstructor* const* g_displayListSlots = nullptr;

const Config& Defaults() {
  static const Config defaults = [] {
    Config c;
    c.Init();
    return c;
  }();
  return defaults;
}
}  // namespace

void Use(const Services* services) {
  g_services = services ? *services : Services{};
  g_displayListSlots = nullptr;
}

const Config& Configuration() { return g_services.config ? *g_services.config : Defaults(); }

KyrEngine::VifDmaConstructor* DisplayList(int i) {
  if (i != 0 && i != 1) return nullptr;
  return g_displayListSlots ? g_displayListSlots[i] : g_services.displayLists[i];
}

void UseDisplayListSlots(KyrEngine::VifDmaConstructor* const* slots) { g_displayListSlots = slots; }

void SetApplicationWorld(HyWorld* w) {
  if (g_services.applicationWorld) *g_services.applicationWorld = w;
}

int Track() { return g_services.track ? g_services.track() : 0; }

int VibrationSetting(int human) { return g_services.vibration ? g_services.vibration(human) : 0; }

int PreRaceState() { return g_services.preRaceState ? g_services.preRaceState() : 0; }

void UseViewOptions(ViewOptions (*options)()) { g_viewOptions = options; }

ViewOptions GetViewOptions() { return g_viewOptions ? g_viewOptions() : ViewOptions{false, 0}; }

}  // namespace WorldApp
