/*
 * Starts the sound driver, then the engine, and steps the engine per frame; engineHeap and
 * volumeScale must be set before Init.
 */
#include "app/standins/sound/Sound.h"

#include "common/KyrCore/ZLog.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/sif/Sif.h"

namespace {
constexpr const char* kSoundModule = "cdrom0:\\RIPTYD\\MODULES\\WexlSND.IRX;1";
}  // namespace

void Sound::Init() {
  KyrCore::zprintf("Loading Wexl modules...\n");
  // Mode 0 blocks until the drive is ready, because the module is read from disc next.
  sceCdDiskReady(0);
  if (sceSifLoadModule(kSoundModule, 0, nullptr) < 0) KyrCore::zprintf("Can't load module %s\n", kSoundModule);
  // Returning here also leaves masterVolume as it was, initially 0.
  if (!engineHeap) {
    KyrCore::zprintf("Sound: no heap for the sound engine\n");
    return;
  }
  KyrCore::zprintf("Initializing sound engine...\n");
  snd_engine.InitSoundSystem(150, 4, 2, engineHeap);
  snd_engine.InitStreaming(5, 12);
  masterVolume = volumeScale;
  snd_engine.SetGroupVol(8, masterVolume);  // group 8: the master volume
}

void Sound::Process() { snd_engine.Process(); }
