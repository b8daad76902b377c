#include "app/standins/Sound.h"

#include "app/HyApp.h"

void Sound::Init() {
  masterVolume = g_SampVolScale;
  snd_engine.running = true;
}
