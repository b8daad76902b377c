#include "app/standins/Sound.h"

#include "app/core/HyApp.h"

void Sound::Init() { masterVolume = g_SampVolScale; }
