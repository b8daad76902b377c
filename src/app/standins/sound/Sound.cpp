#include "app/standins/sound/Sound.h"

#include "app/core/HyApp.h"
#include "common/KyrCore/ZLog.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/sif/Sif.h"

namespace {
constexpr const char* kSoundModule = "cdrom0:\\RIPTYD\\MODULES\\WexlSND.IRX;1";
}  // namespace

void Sound::Init() {
  KyrCore::zprintf("Loading Wexl modules...\n");
  sceCdDiskReady(0);
  if (sceSifLoadModule(kSoundModule, 0, nullptr) < 0) KyrCore::zprintf("Can't load module %s\n", kSoundModule);
  KyrCore::zprintf("Initializing sound engine...\n");
  snd_engine.InitSoundSystem(150, 4, 2, &g_HyApp->memStore.appHeapAllocator);
  snd_engine.InitStreaming(5, 12);
  masterVolume = g_SampVolScale;
  snd_engine.SetGroupVol(8, masterVolume);  // group 8: the master volume
}

void Sound::Process() { snd_engine.Process(); }
