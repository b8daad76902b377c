// Every file the game names is on the sample disc and loads through the
// reader the game reads it with, found from the game's own tables: the
// sound banks of the bank table (each sound the sound map gives them, a
// loop where the map says it loops), the songs of the song table, every
// level's environment file, the three speech databases with a spoken phrase
// for every plain phrase of every sentence, the movies the intro and the
// front end play, and the front end's pictures (track and rescue previews,
// team pictures, loading pictures). The rider and craft choices: every
// wetsuit and decal archive the selects can show is a model of its own (that
// each loads through the variety manager is game/world's PresVariations
// test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/FrontEnd.h"
#include "common/SndDB/SndDb.h"
#include "common/SndEngine/SndEngine.h"
#include "common/fw/UxAssetMgr.h"
#include "common/gob/Gob.h"
#include "frontend/movie/Movie.h"
#include "frontend/screens/IntroScreens.h"
#include "frontend/screens/LoadingScreen.h"
#include "frontend/screens/PictureAsset.h"
#include "frontend/screens/RiderSelect.h"
#include "frontend/screens/TrackSelect.h"
#include "game/audio/EnvSound.h"
#include "game/audio/Sound.h"
#include "game/world/PresVariations.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"
#include "platform/snddriver/SndFormat.h"

namespace {

// The file of the sample disc by the name the game gives it ("cdrom0:" and
// ";1" or not, either separator); null when the disc has no such file.
const Host::Disc::Entry* DiscEntry(std::string name) {
  if (name.rfind("cdrom0:", 0) == 0) name.erase(0, 7);
  return Host::Disc::Find(name);
}
// Its first `most` bytes (all of it by default); empty when it is absent.
std::vector<uint8_t> DiscBytes(const std::string& name, size_t most = SIZE_MAX) {
  const Host::Disc::Entry* e = DiscEntry(name);
  if (!e) return {};
  std::vector<uint8_t> bytes(std::min<size_t>(e->size, most));
  std::ifstream f(e->hostPath, std::ios::binary);
  f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (size_t(f.gcount()) != bytes.size()) return {};
  return bytes;
}

class SampleDisc : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(Host::Disc::Mount(KYR_SAMPLE_DISC));
    Host::FileIo::SetDataRoot(KYR_SAMPLE_DISC);
  }
  // The program started on the sample disc (databases, sound, speech).
  void Start() {
    g_HyApp->Init();
    ASSERT_TRUE(g_HyApp->rc);
    DoInit(0);
  }
};

TEST_F(SampleDisc, EveryBankOfTheBankTableHoldsTheSoundsTheMapGivesIt) {
  std::vector<std::vector<uint8_t>> banks(cNumBanks);
  for (int b = 0; b < cNumBanks; ++b) {
    SCOPED_TRACE(sSndBankDef[b].fname);
    banks[b] = DiscBytes(sSndBankDef[b].fname);
    ASSERT_FALSE(banks[b].empty()) << "not on the disc";
    std::string why;
    ASSERT_TRUE(SndFormat::ValidateBank(banks[b].data(), banks[b].size(), &why)) << why;
  }
  for (int id = 0; id < cSndNumSounds; ++id) {
    const SndBankMap& row = sSndBankMap[id];
    SCOPED_TRACE(testing::Message() << "sound " << id << " in " << sSndBankDef[row.bank_id].fname);
    ASSERT_GE(row.bank_id, 0);
    ASSERT_LT(row.bank_id, cNumBanks);
    const std::vector<uint8_t>& bank = banks[row.bank_id];
    SndFormat::SndBankHeader h;
    std::memcpy(&h, bank.data(), sizeof h);
    ASSERT_LT(uint32_t(row.sound_id), h.soundCount);
    SndFormat::SndBankSound s;
    std::memcpy(&s, bank.data() + sizeof h + size_t(row.sound_id) * sizeof s, sizeof s);
    EXPECT_EQ(s.loopStart >= 0, row.looper == 1);
  }
}

TEST_F(SampleDisc, EverySongOfTheSongTableIsAStream) {
  std::set<std::string> songs;
  for (int s = 0; s < cNumSongs; ++s)
    for (const SongFileData* piece : {&sLevelSongData[s].intro, &sLevelSongData[s].song}) {
      EXPECT_STREQ(piece->right_fname, "");
      if (!piece->left_fname[0]) continue;
      SCOPED_TRACE(piece->left_fname);
      const Host::Disc::Entry* file = DiscEntry(piece->left_fname);
      ASSERT_NE(file, nullptr) << "not on the disc";
      ASSERT_GE(file->size, 2 * SndFormat::kSectorSize);
      const std::vector<uint8_t> header = DiscBytes(piece->left_fname, SndFormat::kSectorSize);
      std::string why;
      const uint32_t after = file->size / SndFormat::kSectorSize - 1;
      EXPECT_TRUE(SndFormat::ValidateStreamHeader(header.data(), after, &why)) << why;
      songs.insert(piece->left_fname);
    }
  // Eight levels with an intro and a song, the four others.
  EXPECT_EQ(songs.size(), 20u);
}

TEST_F(SampleDisc, EveryLevelsEnvironmentFileLoads) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Level {
    int mode, track, rescue;
  };
  std::vector<Level> levels;
  for (int track = 1; track <= 8; ++track) levels.push_back({cModeSingle, track, 0});
  for (int rescue = 0; rescue < 3; ++rescue) levels.push_back({cModeRescue, 0, rescue});
  int files = 0;
  for (const Level& l : levels) {
    const LevelAudio audio = LevelAudioFor(l.mode, l.track, l.rescue);
    if (!audio.envFile[0]) continue;
    SCOPED_TRACE(audio.envFile);
    EnvSound env;
    env.Init(nullptr);
    ASSERT_TRUE(env.LoadEnvSounds(audio.envFile, nullptr));
    EXPECT_GT(env.nSounds, 0);
    for (int i = 0; i < env.nSounds; ++i) EXPECT_NE(env.sndList[i].sound_id, cSndNone) << i;
    ++files;
  }
  EXPECT_EQ(files, 9);  // the eight courses and the first rescue world
}

// The phrase-file addresses of every plain phrase of every sentence below
// a table; the sentences are counted, those without one in *silent.
void Phrases(const BlobTable::Header* table, std::vector<uint32_t>* addresses, int* sentences, int* silent) {
  for (uint32_t i = 0; i < table->numberRecords; ++i) {
    uint32_t len = 0;
    uint8_t* record = BlobTable::GetRecord(table, i, &len);
    if (!record) continue;
    if (table->tableType != 1) {
      Phrases(reinterpret_cast<const BlobTable::Header*>(record), addresses, sentences, silent);
      continue;
    }
    ++*sentences;
    bool spoken = false;
    for (uint32_t k = 0; k < len / sizeof(SndDbLoc); ++k) {
      SndDbLoc loc;
      std::memcpy(&loc, record + k * sizeof loc, sizeof loc);
      if (loc.type() != 0) continue;  // the sentence's attributes, or a subject
      addresses->push_back(loc.address());
      spoken = true;
    }
    if (!spoken) ++*silent;
  }
}

TEST_F(SampleDisc, EverySentenceOfTheSpeechDatabasesIsSpoken) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Dialog& d = g_HyApp->sound->dialog;
  const struct {
    const char* who;
    const Dialog::Speaker* speaker;
  } speakers[] = {{"announcer", &d.announcer}, {"narrator", &d.narrator}, {"rider voices", &d.voice[0]}};
  for (const auto& s : speakers) {
    SCOPED_TRACE(s.who);
    ASSERT_TRUE(s.speaker->sndDb.Loaded()) << "no speech database";
    ASSERT_GT(s.speaker->file_loc, 0) << "no phrase file";
    // The phrase file the speaker streams from.
    const Host::Disc::Entry* file = nullptr;
    for (const Host::Disc::Entry& e : Host::Disc::Entries())
      if (e.lsn == uint32_t(s.speaker->file_loc)) file = &e;
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> sdf = DiscBytes(file->discPath);
    const uint32_t sectors = uint32_t(sdf.size() / SndFormat::kSectorSize);
    ASSERT_EQ(int(sectors), s.speaker->file_sectors);

    std::vector<uint32_t> addresses;
    int sentences = 0, silent = 0;
    Phrases(s.speaker->sndDb._blobDB._header, &addresses, &sentences, &silent);
    EXPECT_GT(sentences, 0);
    EXPECT_EQ(silent, 0) << "sentences without a phrase to say";
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    for (const uint32_t a : addresses) {
      SCOPED_TRACE(testing::Message() << file->discPath << " phrase at " << a);
      ASSERT_LT(a + 1, sectors);
      const uint8_t* header = sdf.data() + size_t(a + 1) * SndFormat::kSectorSize;
      std::string why;
      ASSERT_TRUE(SndFormat::ValidateStreamHeader(header, sectors - a - 2, &why)) << why;
      SndFormat::SndStreamHeader h;
      std::memcpy(&h, header, sizeof h);
      const auto* pcm = reinterpret_cast<const int16_t*>(header + SndFormat::kSectorSize);
      int peak = 0;
      for (size_t i = 0; i < size_t(h.frames) * h.channels; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
      EXPECT_GT(peak, 2000) << "silent: " << reinterpret_cast<const char*>(header + sizeof h);
    }
  }
}

// A controller whose Start goes down once a movie has shown its first
// picture: the player then skips the rest.
class SkipAfterThePicture : public Host::Pad::Source {
 public:
  Host::Pad::Sample Get(int pad, uint64_t, bool) override {
    Host::Pad::Sample s;
    s.connected = pad == 0;
    if (s.connected && LastMovieReport().pictures >= 1) s.buttons = Host::Pad::kStart;
    Host::Pad::DigitalPressure(&s);
    return s;
  }
};

void* GameHeap(unsigned size, int alignLog2) { return g_HyApp->memStore.Alloc(size, alignLog2); }

TEST_F(SampleDisc, EveryMovieOpensAndShowsItsPictureWithItsSound) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<const char*> movies = {cPublisherMoviePath, cDeveloperMoviePath};
  for (int flag = 0; flag <= 100; ++flag)
    if (const char* path = FrontEndMoviePath(flag)) movies.push_back(path);
  EXPECT_EQ(movies.size(), 11u);  // the two logos, eight victories, the making-of
  for (const char* path : movies) {
    SCOPED_TRACE(path);
    Host::Pad::SetSource(std::make_shared<SkipAfterThePicture>());
    ASSERT_TRUE(g_HyApp->MoviePlayerInit());
    PlayMovieWith(GameHeap, path, 90, 0);
    const MovieReport& r = LastMovieReport();
    EXPECT_TRUE(r.opened) << "not on the disc";
    EXPECT_GE(r.pictures, 1);
    EXPECT_TRUE(r.sound) << "its sound is not the 48 kHz stereo the player plays";
    EXPECT_TRUE(r.skipped);
  }
  g_HyApp->WarmBootZEngine();
}

TEST_F(SampleDisc, EveryPictureTheSelectsAndTheLoadingScreenNameIsInTheFrontEndDatabase) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The front end's database as the front end makes it current.
  HyApp& a = *g_HyApp;
  ASSERT_TRUE(a.FeInit(true, "pictures"));
  a.assetDefsTbl[0] = static_cast<UxAssetDef*>(a.memStore.feAdb);
  UxAssetMgr_Init(a.assetDefsTbl);
  UxAssetMgr_SetAssetDef(0);
  Screen_ForgetRefusedPictures();
  struct Picture {
    int32_t id;
    uint32_t width, height;
  };
  std::vector<Picture> pictures;
  for (int track = 1; track <= 8; ++track) pictures.push_back({kTrackPreviewAssetBase + track, 256, 128});
  for (int rescue = 0; rescue < 3; ++rescue) pictures.push_back({RescuePreviewAsset(rescue), 256, 128});
  for (int rider = 0; rider < 8; ++rider) pictures.push_back({kTeamPictureAssetBase + rider, 128, 128});
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.id);
    UxTextureAsset* a = Screen_PreparePictureAsset(p.id, 0);
    ASSERT_NE(a, nullptr);
    const KyrEngine::PSTexHeader* t = a->Kti()->Texture(0);
    EXPECT_EQ(1u << t->tw, p.width);
    EXPECT_EQ(1u << t->th, p.height);
  }
  // The loading picture of every course and of a rescue.
  std::set<int32_t> loading;
  for (int track = 1; track <= 8; ++track) {
    g_HyAppFeDB.mode = cModeSingle;
    g_HyAppFeDB.SetTrack(track);
    loading.insert(DetermineLoadingScreenAsset());
  }
  g_HyAppFeDB.mode = cModeRescue;
  loading.insert(DetermineLoadingScreenAsset());
  EXPECT_EQ(loading.size(), 9u);
  for (const int32_t id : loading) {
    SCOPED_TRACE(id);
    const UxAssetHeader* h = UxAssetMgr_GetAsset(id);
    ASSERT_NE(h, nullptr);
    const auto* t = reinterpret_cast<const UxTextureAsset*>(h);
    EXPECT_EQ(t->width, 512u);
    EXPECT_EQ(t->height, 256u);
    EXPECT_NE(UxAssetMgr_GetAsset(t->paletteID), nullptr) << "no palette";
  }
}

// The model of an archive: the bytes of node "Models", element "hiRes".
std::vector<uint8_t> HiResModel(const char* archive) {
  std::vector<uint8_t> bytes = DiscBytes(std::string("\\RIPTYD") + archive + ".GOB");
  if (bytes.empty()) return {};
  uint8_t* at = Host::Mem::MainMemory() + 0x01000000u;
  std::memcpy(at, bytes.data(), bytes.size());
  Gobs::Gob gob;
  if (!gob.Open(at, bytes.size(), archive)) return {};
  const Gobs::Node models = gob.Root()["Models"].AsNode();
  if (!models) return {};
  const Gobs::Element& m = models["hiRes"];
  if (!m.IsValid()) return {};
  const auto* p = static_cast<const uint8_t*>(m.data);
  return {p, p + m.size};
}

TEST_F(SampleDisc, EveryWetsuitAndEveryCraftAndDecalIsAModelOfItsOwn) {
  Host::Mem::Init();
  // Riders 0-7, wetsuits 1-4; craft teams 0-9 (the riders' own, then the
  // two generic craft), decals 1-4 (the locked look, 0, is one grey for all).
  for (const bool craft : {false, true}) {
    std::map<std::vector<uint8_t>, std::string> seen;
    for (int team = 0; team < (craft ? 10 : 8); ++team)
      for (int variation = 1; variation <= 4; ++variation) {
        char name[64];
        ASSERT_TRUE(WorldPresVariations::ArchiveName(craft, team, variation, name, sizeof name));
        SCOPED_TRACE(name);
        const std::vector<uint8_t> model = HiResModel(name);
        ASSERT_FALSE(model.empty()) << "no model";
        const auto [at, fresh] = seen.emplace(model, name);
        EXPECT_TRUE(fresh) << "the same model as " << at->second;
      }
    // The locked look of every craft that can be locked (all but the first
    // generic craft).
    for (int team = 0; craft && team < 10; ++team) {
      char name[64];
      ASSERT_TRUE(WorldPresVariations::ArchiveName(true, team, 0, name, sizeof name));
      if (team != 8) {
        EXPECT_FALSE(HiResModel(name).empty()) << name << ": no locked look";
      }
    }
  }
}

}  // namespace
