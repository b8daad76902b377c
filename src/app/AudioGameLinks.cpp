#include "app/AudioGameLinks.h"

#include "app/core/HyApp.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "frontend/FeDB.h"
#include "game/audio/Audio.h"
#include "game/race/HyBaseGame.h"
#include "game/race/HyCamera.h"
#include "game/race/Players.h"
#include "game/world/World.h"
#include "platform/cdvd/Cdvd.h"

namespace {

class ProgramAudio final : public AudioGame {
 public:
  int Mode() const override { return g_HyAppFeDB.mode; }
  int RaceType() const override { return g_HyAppFeDB.raceType; }
  int Track() const override { return g_HyAppFeDB.GetTrack(); }
  int Rescue() const override { return g_HyAppFeDB.rescue; }

  SoundOptions GetSoundOptions() const override {
    const FeDB& fe = g_HyAppFeDB;
    SoundOptions o;
    for (int i = 0; i < 2; ++i) {
      o.preset[i] = fe.soundPreset[i];
      o.music[i] = fe.musicVol[i];
      o.voices[i] = fe.voicesVol[i];
      o.announcer[i] = fe.announcerVol[i];
      o.sfx[i] = fe.soundfxVol[i];
      o.engines[i] = fe.enginesVol[i];
      o.mode[i] = fe.soundMode[i];
    }
    o.musicTrack = fe.musicTrack;
    return o;
  }
  void SetSoundOptions(const SoundOptions& o) override {
    FeDB& fe = g_HyAppFeDB;
    for (int i = 0; i < 2; ++i) {
      fe.soundPreset[i] = static_cast<int8_t>(o.preset[i]);
      fe.musicVol[i] = static_cast<int16_t>(o.music[i]);
      fe.voicesVol[i] = static_cast<int16_t>(o.voices[i]);
      fe.announcerVol[i] = static_cast<int16_t>(o.announcer[i]);
      fe.soundfxVol[i] = static_cast<int16_t>(o.sfx[i]);
      fe.enginesVol[i] = static_cast<int16_t>(o.engines[i]);
      fe.soundMode[i] = static_cast<int8_t>(o.mode[i]);
    }
    fe.musicTrack = static_cast<int8_t>(o.musicTrack);
  }

  int NumHumans() const override {
    const HyWorld* w = World();
    return w ? w->GetNumberHumanPlayers() : 0;
  }
  int NumRacers() const override {
    const HyWorld* w = World();
    return w ? w->GetNumberTotalPlayers() : 0;
  }
  AudioRacer Racer(int i) const override {
    AudioRacer r;
    const HyWorld* w = World();
    if (!w || i < 0 || i >= w->GetNumberTotalPlayers()) return r;
    BasePlayer* p = w->GetPlayer(i);
    if (!p) return r;
    r.craft = p->waterCraft;
    r.craftSound = &p->craftSound;
    r.craftName = p->craftInfo.name;
    r.cpu = p->IsCpuPlayer();
    if (!r.cpu) r.uiSound = &static_cast<HumanPlayer*>(p)->uiSound;
    return r;
  }
  bool HumanView(int h, KyrMath::Vector3* eye, KyrMath::Vector3* lookAt) const override {
    const HyWorld* w = World();
    if (!w || h < 0 || h >= w->GetNumberHumanPlayers()) return false;
    const HumanPlayer* p = w->GetHumanPlayer(h);
    const HyGame::HyCamera* cam = p ? p->GetCameraMan() : nullptr;
    if (!cam || !cam->GetEssentialCamera()) return false;
    *eye = cam->GetPosition();
    *lookAt = cam->GetLookAt();
    return true;
  }
  const OndelEngine::WaterCraft* HumanCraft(int h) const override {
    const HumanPlayer* p = Human(h);
    return p ? p->waterCraft : nullptr;
  }
  int HumanLastTrigger(int h) const override {
    const HumanPlayer* p = Human(h);
    return p ? p->lastTriggerIndex : -1;
  }
  int NumTriggerRegions() const override {
    const HyWorld* w = World();
    return w ? w->GetNumberTriggerRegions() : 0;
  }
  bool TriggerRegion(int i, int* type, KyrMath::Vector3 edges[3], KyrMath::Vector3* corner) const override {
    const HyWorld* w = World();
    if (!w || i < 0 || i >= w->GetNumberTriggerRegions()) return false;
    const CollisionRegion* r = w->GetTriggerRegions(i);
    if (!r || !r->params) return false;
    const KyrMath::Matrix43& tm = r->params->tm;
    *type = r->params->type;
    for (int k = 0; k < 3; ++k) edges[k] = KyrMath::Vector3(tm.m[k][0], tm.m[k][1], tm.m[k][2]);
    *corner = KyrMath::Vector3(tm.m[3][0], tm.m[3][1], tm.m[3][2]);
    return true;
  }
  bool SpeechDatabase(int which, void** data, size_t* bytes) const override {
    static const char* const kFiles[3] = {"\\RIPTYD\\HY\\PP.SDB;1", "\\RIPTYD\\HY\\NAR.SDB;1",
                                          "\\RIPTYD\\HY\\CV.SDB;1"};
    if (!g_HyApp || which < 0 || which > 2) return false;
    const MemStore& m = g_HyApp->memStore;
    void* const blobs[3] = {m.ppSdb, m.narSdb, m.cvSdb};
    sceCdlFILE file{};
    if (!blobs[which] || !sceCdSearchFile(&file, kFiles[which])) return false;
    *data = blobs[which];
    *bytes = file.size;
    return true;
  }

 private:
  // The game's world during a game, else the application's.
  static const HumanPlayer* Human(int h) {
    const HyWorld* w = World();
    return w && h >= 0 && h < w->GetNumberHumanPlayers() ? w->GetHumanPlayer(h) : nullptr;
  }
  static const HyWorld* World() {
    if (!g_HyApp) return nullptr;
    return g_HyApp->game && g_HyApp->game->world ? g_HyApp->game->world : g_HyApp->world;
  }
};

}  // namespace

AudioGame* ProgramAudioGame() {
  static ProgramAudio audio;
  return &audio;
}
