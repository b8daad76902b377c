// The audio's test kit: a game double (AudioGame) the tests set up as they
// need, a heap for the engine's pools, a scratch disc holding every bank
// and song file, and the game's audio object started on the scripted sound
// driver, which records every command.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/SndEngine/tests/FakeDriver.h"
#include "common/KyrCore/ZAllocator.h"
#include "game/audio/Audio.h"
#include "platform/cdvd/Cdvd.h"
#include "support/TestPaths.h"

namespace SoundTest {

using KyrMath::Vector3;

class Game : public AudioGame {
 public:
  int Mode() const override { return mode; }
  int RaceType() const override { return raceType; }
  int Track() const override { return track; }
  int Rescue() const override { return rescue; }
  SoundOptions GetSoundOptions() const override { return options; }
  void SetSoundOptions(const SoundOptions& o) override { options = o; }
  int NumHumans() const override { return humans; }
  const OndelEngine::WaterCraft* HumanCraft(int) const override { return nullptr; }
  int HumanLastTrigger(int) const override { return -1; }
  int NumTriggerRegions() const override { return 0; }
  bool TriggerRegion(int, int*, Vector3*, Vector3*) const override { return false; }
  bool SpeechDatabase(int, void**, size_t*) const override { return false; }
  int NumRacers() const override { return static_cast<int>(racers.size()); }
  AudioRacer Racer(int i) const override {
    return i >= 0 && i < NumRacers() ? racers[static_cast<size_t>(i)] : AudioRacer{};
  }
  bool HumanView(int h, Vector3* eye, Vector3* lookAt) const override {
    if (h < 0 || h >= humans) return false;
    *eye = eyes[h];
    *lookAt = eyes[h] + Vector3(0, 1, 0);
    return true;
  }

  int mode = 0, raceType = 0, track = 1, rescue = 0, humans = 0;
  SoundOptions options;
  std::vector<AudioRacer> racers;
  Vector3 eyes[2] = {Vector3(0, 0, 0), Vector3(0, 0, 0)};
};

// The C++ heap behind the allocator interface; frees all at the end.
class Heap : public KyrCore::ZAllocator {
 public:
  ~Heap() {
    for (void* p : blocks_) std::free(p);
  }
  void* zmalloc(unsigned int size) override { return zmallocAligned(size, 4); }
  void* zmallocAligned(unsigned int size, unsigned int alignLog2) override {
    const size_t align = size_t(1) << alignLog2;
    void* p = std::aligned_alloc(align, (size + align - 1) / align * align);
    blocks_.push_back(p);
    return p;
  }
  void zfree(void*) override {}
  void* zrealloc(void*, unsigned int) override { return nullptr; }

 private:
  std::vector<void*> blocks_;
};

// The host path of a disc path ("\RIPTYD\SOUND\X.BNK;1").
inline std::filesystem::path HostPath(const std::filesystem::path& disc, std::string name) {
  if (const size_t v = name.find(';'); v != std::string::npos) name.resize(v);
  std::filesystem::path p = disc;
  size_t start = 1;
  while (start < name.size()) {
    const size_t end = name.find('\\', start);
    p /= name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return p;
}

// The disc sector of a file of the scratch disc (0 when absent).
inline int SectorOf(const char* name) {
  const Host::Disc::Entry* e = Host::Disc::Find(name);
  return e ? static_cast<int>(e->lsn) : 0;
}

class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path disc = TestPaths::ScratchDir("audio_disc");
    for (const SndBankDef& b : sSndBankDef) {
      const std::filesystem::path p = HostPath(disc, b.fname);
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << "bank";
    }
    for (const LevelSongData& s : sLevelSongData)
      for (const SongFileData* f : {&s.intro, &s.song})
        if (f->left_fname[0]) {
          const std::filesystem::path p = HostPath(disc, f->left_fname);
          std::filesystem::create_directories(p.parent_path());
          std::ofstream(p) << "song";
        }
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    sound.game = &game;
    sound.engineHeap = &heap;
    sound.Init();
    Frame();
  }

  // One frame of the sound step; the commands it sent are dropped.
  void Frame() {
    sound.Process();
    driver.Take();
  }

  // The commands since the last Take, by id, in order.
  std::string Ids() {
    std::string s;
    for (const FakeCommand& c : driver.Take()) s += (s.empty() ? "" : " ") + std::to_string(c.command);
    return s;
  }

  // The last volume set per group (percent of 1024, rounded down) among the
  // commands since the last Take.
  std::map<int, int> GroupVolumes() {
    std::map<int, int> v;
    for (const FakeCommand& c : driver.Take())
      if (c.command == SndProtocol::kSetMasterVolume) v[c.args[0]] = c.args[1];
    return v;
  }

  // The (bank handle, sound index) a sound id plays.
  std::pair<int, int> Played(int id) const {
    return {sound.snd_engine.banks[sSndBankMap[id].bank_id].id, sSndBankMap[id].sound_id};
  }

  FakeDriver driver;
  Heap heap;
  Game game;
  Sound sound;
};

}  // namespace SoundTest
