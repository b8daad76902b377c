/*
 * Clears the three procedures and the emitter pointer, then logs the name pair, printing a null
 * name as empty text.
 */
#include "app/standins/sound/AnimatedObjectSound.h"

#include "common/KyrCore/ZLog.h"

void AnimatedObjectSound::Init(const char* groupName, const char* objName) {
  playProc = processProc = stopProc = nullptr;
  sound = nullptr;
  KyrCore::zprintf("AnimatedObjectSound: \"%s\" & \"%s\" don't map to any sounds\n", groupName ? groupName : "",
                   objName ? objName : "");
}
