#include "game/audio/AnimatedObjectSound.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "game/audio/Sound.h"

namespace {

struct ProcRow {
  const char* prefix;
  AnimatedObjectSound::Proc play, process, stop;
  int emitter;  // 1: the object needs a bank emitter
};

// Searched in order: the first row whose prefix begins the group name, else
// the object name. Rows 11-18 share the prefix of row 10 and are never
// reached; they stay for the names they list.
const ProcRow kProcMap[] = {
    {"AnimKicker", AOS_PlayKicker, nullptr, AOS_StopKicker, 1},
    {"AnimLockDoorLeft", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIMTriggerGate", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"AnimDoor01Left", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"AnimDoor02Left", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},  // a door like its neighbours
    {"AnimDoor03Left", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"AnimDoor04Left", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"AnimDoor05ALeft", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"AnimDoor05BLeft", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_DoorLeft", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left01", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left02", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left03", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left04", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left05", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left06", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left07", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
    {"ANIM_Zone3_Door01Left08", AOS_PlayDoor, nullptr, AOS_StopDoor, 1},
};

bool Begins(const char* name, const char* prefix) {
  return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The running game's audio with its world, or null outside game play.
Sound* GameAudio() {
  Sound* s = Sound::Current();
  return s && s->world && s->game ? s : nullptr;
}

// Plays sound id on the object's emitter at pos, heard by the human
// listener nearest to it, unless that emitter is still sounding.
void PlayAt(AnimatedObjectSound& aos, const KyrMath::Vector3& pos, int id, float minDist, float maxDist) {
  Sound* s = GameAudio();
  if (!s || !aos.sound || !aos.sound->em) return;
  SndBankEmitter* em = aos.sound->em;
  if (em->Active()) return;
  em->SetListener(s->snd_engine.GetClosestListener(pos, s->game->NumHumans()));
  em->SetPosition(pos);
  em->SetMinMaxDist(minDist, maxDist);
  em->SetSound(id);  // with its loop flag
  em->Play(1.0f, 0);
}

}  // namespace

void AnimatedObjectSound::Init(const char* groupName, const char* objName) {
  playProc = processProc = stopProc = nullptr;
  sound = nullptr;
  const ProcRow* row = nullptr;
  for (const ProcRow& r : kProcMap)
    if (Begins(groupName, r.prefix) || Begins(objName, r.prefix)) {
      row = &r;
      break;
    }
  if (!row) {
    KyrCore::zprintf("AnimatedObjectSound: \"%s\" & \"%s\" don't map to any sounds\n", groupName ? groupName : "",
                     objName ? objName : "");
    return;
  }
  if (row->emitter) {
    Sound* s = Sound::Current();
    sound = s ? s->snd_engine.AllocBankEmitter() : nullptr;
    if (sound) {
      sound->em->SetType(SndBankEmitter::c3DPoint);
      sound->em->SetLabel(row->prefix);
    }
  }
  playProc = row->play;
  processProc = row->process;
  stopProc = row->stop;
}

void AOS_PlayKicker(AnimatedObjectSound& aos, const KyrMath::Vector3& pos) {
  PlayAt(aos, pos, cSndRamp, 75.0f, 250.0f);
}

void AOS_PlayDoor(AnimatedObjectSound& aos, const KyrMath::Vector3& pos) {
  Sound* s = GameAudio();
  if (!s) return;
  int id;
  switch (s->game->Track()) {
    case 7: id = cSndLvAtlantisSteelDoors; break;
    case 4: id = cSndLvJungleStoneDoorL; break;
    case 8: id = cSndLvCitySteelDoors; break;
    default: return;  // no door sound on this track
  }
  PlayAt(aos, pos, id, 100.0f, 200.0f);
}

void AOS_StopKicker(AnimatedObjectSound& aos, const KyrMath::Vector3&) {
  if (aos.sound && aos.sound->em) aos.sound->em->Stop();
}

void AOS_StopDoor(AnimatedObjectSound& aos, const KyrMath::Vector3&) {
  if (aos.sound && aos.sound->em) aos.sound->em->Stop();
}
