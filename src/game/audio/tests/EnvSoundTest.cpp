// The environment sounds: reading the environment file (good and damaged
// files made with the writer), the reverb zones, the turbo gates' sirens and
// the water loops, against the recording driver and a course double.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestKit.h"
#include "eswriter/EsWriter.h"
#include "game/audio/EnvSound.h"

namespace audio_test {

using KyrMath::Vector3;

// A course of up to two humans and some trigger regions.
class CourseDouble : public EnvWorld {
 public:
  struct Region {
    int type;
    Vector3 edges[3];
    Vector3 corner;
  };
  int NumHumans() const override { return humans; }
  const OndelEngine::WaterCraft* HumanCraft(int i) const override { return craft[i]; }
  int HumanLastTrigger(int i) const override { return lastTrigger[i]; }
  int NumTriggerRegions() const override { return int(regions.size()); }
  bool TriggerRegion(int i, int* type, Vector3 edges[3], Vector3* corner) const override {
    if (i < 0 || i >= int(regions.size())) return false;
    *type = regions[size_t(i)].type;
    for (int k = 0; k < 3; ++k) edges[k] = regions[size_t(i)].edges[k];
    *corner = regions[size_t(i)].corner;
    return true;
  }
  int humans = 1;
  const OndelEngine::WaterCraft* craft[2] = {};
  int lastTrigger[2] = {-1, -1};
  std::vector<Region> regions;
};

// A reverb zone: a 20 x 20 upright square across the x axis at x.
EsWriter::Zone Wall(float x, int depth) {
  EsWriter::Zone z;
  z.depth = depth;
  const float c[4][3] = {{x, -10, -10}, {x, 10, -10}, {x, 10, 10}, {x, -10, 10}};
  for (int k = 0; k < 4; ++k)
    for (int a = 0; a < 3; ++a) z.corners[k][a] = c[k][a];
  return z;
}

EsWriter::File LakeFile() {
  EsWriter::File f;
  f.row = 6;
  f.sounds.push_back({EsWriter::kGlobal, 8, 0, 500, {0, 0, 0}, {}});
  f.sounds.push_back({EsWriter::kPoint, 7, 5, 60, {100, 0, 0}, {}});
  f.sounds.push_back({EsWriter::kLine, 0, 2, 40, {0, 50, 0}, {40, 50, 0}});
  f.zones.push_back(Wall(10, 6000));
  f.zones.push_back(Wall(40, 2000));
  return f;
}

class EnvSounds : public AudioRig {
 protected:
  void SetUp() override {
    AudioRig::SetUp();
    course.craft[0] = &craft;
    env.Init(&engine);
  }
  bool Load(const std::string& text) { return env.LoadEnvSounds(text.data(), int(text.size()), "TEST.ES", &course); }
  void Listen(const Vector3& p) { engine.GetListener(0)->SetPosition(p); }
  void Frame() {
    env.ProcessGame();
    engine.Process();
  }
  CourseDouble course;
  EnvSound env;
};

TEST_F(EnvSounds, AFileOfTheWriterLoadsItsSoundsZonesAndWaterLoops) {
  std::string error;
  ASSERT_TRUE(EsWriter::Check(LakeFile(), &error)) << error;
  ASSERT_TRUE(Load(EsWriter::Write(LakeFile())));
  ASSERT_EQ(env.nSounds, 3);
  EXPECT_EQ(env.sndList[0].sound_id, cSndLvLakeBirds);
  EXPECT_EQ(env.sndList[0].type, SndBankEmitter::c3DGlobal);
  EXPECT_EQ(env.sndList[1].sound_id, cSndLvLakeDucks);
  EXPECT_EQ(env.sndList[1].type, SndBankEmitter::c3DPoint);
  EXPECT_EQ(env.sndList[1].max, 60.0f);
  EXPECT_EQ(env.sndList[2].type, SndBankEmitter::c3DLine);
  EXPECT_EQ(env.sndList[2].ptB.x, 40.0f);
  EXPECT_EQ(env.nReverbs, 2);
  EXPECT_EQ(env.reverbList[0].depth, 6000);
  ASSERT_NE(env.WaterLoop(0, 0), nullptr);
  EXPECT_EQ(env.WaterLoop(0, 2)->GetSound(), cSndWaterRapids);
  EXPECT_EQ(env.WaterLoop(1, 0), nullptr);  // one human

  // Started, the placed sounds wait silent for their listener.
  env.StartAllSounds(&course);
  ASSERT_NE(env.sndList[1].sound, nullptr);
  EXPECT_STREQ(env.sndList[1].sound->em->GetLabel(), "ES_Sound1");
  EXPECT_EQ(env.sndList[1].sound->em->min_dist, 5.0f);
  env.Reset();
  EXPECT_EQ(env.nSounds, 0);
  EXPECT_EQ(env.WaterLoop(0, 0), nullptr);
}

TEST_F(EnvSounds, DamagedFilesAreRefusedWholeAndOddRecordsAreTolerated) {
  const std::string good = EsWriter::Write(LakeFile());
  const std::string longToken(128, '7');
  struct Case {
    const char* what;
    std::string text;
    bool loads;
    int sounds, zones;
  };
  std::string noHeader = good.substr(good.find('\n') + 1);
  std::string badRow = good;
  badRow.replace(badRow.find("\n6\n"), 3, "\n8\n");
  std::string negative = good;
  negative.replace(negative.find("\n3\n"), 3, "\n-1\n");
  std::string tooMany = good;
  tooMany.replace(tooMany.find("\n3\n"), 3, "\n9\n");
  std::string longNumber = good;
  longNumber.replace(longNumber.find(" 500"), 4, " " + longToken);
  std::string word = good;
  word.replace(word.find(" 500"), 4, " far");
  EsWriter::File odd = LakeFile();
  odd.sounds[1].index = 16;  // outside the row: no sound
  odd.zones.push_back(Wall(20, 4000));
  for (int a = 0; a < 3; ++a) odd.zones.back().corners[1][a] = odd.zones.back().corners[0][a];  // no plane
  const Case cases[] = {
      {"good", good, true, 3, 2},
      {"no header line", "\n" + noHeader, true, 3, 2},
      {"row 8", badRow, false, 0, 0},
      {"negative count", negative, false, 0, 0},
      {"more sounds than records", tooMany, false, 0, 0},
      {"a 128-character number", longNumber, false, 0, 0},
      {"a word for a number", word, false, 0, 0},
      {"truncated", good.substr(0, good.size() / 2), false, 0, 0},
      {"empty", "", false, 0, 0},
      {"index 16 and a flat zone", EsWriter::Write(odd), true, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.text), c.loads);
    EXPECT_EQ(env.nSounds, c.sounds);
    EXPECT_EQ(env.nReverbs, c.zones);
  }
  EXPECT_EQ(env.sndList[1].sound_id, cSndNone);
  EXPECT_FALSE(env.LoadEnvSounds("cdrom0:\\RIPTYD\\SOUND\\NONE.ES;1", &course));

  // Every prefix of a good file, and single damaged bytes, in buffers of
  // their exact size: refused or read, never read past the end.
  for (size_t n = 0; n <= good.size(); ++n) {
    const std::vector<char> prefix(good.begin(), good.begin() + long(n));
    env.LoadEnvSounds(prefix.data(), int(prefix.size()), "PREFIX.ES", &course);
  }
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::vector<char> bytes(good.begin(), good.end());
    seed = seed * 1664525u + 1013904223u;
    bytes[(seed >> 8) % bytes.size()] = char(seed >> 24);
    env.LoadEnvSounds(bytes.data(), int(bytes.size()), "FLIPPED.ES", &course);
    EXPECT_LE(env.nSounds, EnvSound::cMaxNumEnvSounds);
  }

  // Over the limits: the first 75 sounds are kept and the rest read past.
  EsWriter::File big = LakeFile();
  big.sounds.assign(80, EsWriter::Sound{EsWriter::kPoint, 3, 1, 9, {1, 2, 3}, {}});
  big.sounds.push_back({EsWriter::kLine, 0, 1, 9, {0, 0, 0}, {1, 1, 1}});
  ASSERT_TRUE(Load(EsWriter::Write(big)));
  EXPECT_EQ(env.nSounds, EnvSound::cMaxNumEnvSounds);
  EXPECT_EQ(env.nReverbs, 2);
}

TEST_F(EnvSounds, ReverbFollowsZonesCrossedAt800AFrame) {
  ASSERT_TRUE(Load(EsWriter::Write(LakeFile())));
  Listen(Vector3(30, 0, 0));  // beyond the first zone, far from the origin
  env.StartAllSounds(&course);
  Frame();
  EXPECT_EQ(env.targetDepth, 2000) << "the first frame only records the position";

  Listen(Vector3(5, 0, 0));  // back across the 6000 zone
  std::vector<int> depths;
  for (int i = 0; i < 7; ++i) {
    Frame();
    depths.push_back(env.curDepth);
  }
  EXPECT_EQ(depths, (std::vector<int>{2800, 3600, 4400, 5200, 6000, 6000, 6000}));
  EXPECT_EQ(engine.GetListener(0)->GetPosition().x, 5.0f);

  // Across the plane's infinite extent but outside its square: no change.
  Listen(Vector3(15, 50, 0));
  Frame();
  Listen(Vector3(5, 50, 0));
  Frame();
  Listen(Vector3(45, 0, 0));  // across both: the later zone wins
  Frame();
  EXPECT_EQ(env.targetDepth, 2000);
  EXPECT_EQ(env.curDepth, 5200);

  // Two humans: the reverb stays.
  course.humans = 2;
  Listen(Vector3(5, 0, 0));
  Frame();
  EXPECT_EQ(env.targetDepth, 2000);
  EXPECT_EQ(env.curDepth, 5200);
}

TEST_F(EnvSounds, AGateCrossedSoundsItsSirenTwoSecondsThenSlidesBack) {
  course.regions.push_back({0x0200, {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}, Vector3(0, 0, 0)});
  course.regions.push_back({0x0100, {Vector3(0, 10, 0), Vector3(2, 0, 0), Vector3(0, 0, 4)}, Vector3(0, -25, 0)});
  ASSERT_TRUE(Load(EsWriter::Write(LakeFile())));
  env.LoadTurboGates(&course);
  ASSERT_EQ(env.nTurboGates, 1);
  EXPECT_EQ(env.turboGates[0].triggerID, 1);
  EXPECT_EQ(env.turboGates[0].pos.x, 1.0f);
  EXPECT_EQ(env.turboGates[0].pos.y, -20.0f);
  env.StartAllSounds(&course);

  course.lastTrigger[0] = 1;
  Frame();
  course.lastTrigger[0] = -1;
  ASSERT_NE(env.turboGates[0].sound, nullptr);  // the listener is beside it
  EXPECT_EQ(env.turboGates[0].sound->em->GetSound(), cSndTurboGateIdle);
  int sirenFrames = 1;
  while (env.turboGates[0].pitchBend == 1.0f && sirenFrames < 200) {
    Frame();
    ++sirenFrames;
  }
  EXPECT_NEAR(sirenFrames, 61, 1);  // two seconds of 1/30 s frames
  int slide = 1;
  while (env.turboGates[0].pitchBend > -1.0f && slide < 100) {
    Frame();
    ++slide;
  }
  EXPECT_EQ(env.turboGates[0].pitchBend, -1.0f);
  EXPECT_EQ(slide, 19);  // 0.1 a frame, -0.9 snaps to -1

  // Stopped with the other sounds and started again, the gate hums again.
  env.StopAllSounds(&course);
  Frame();
  Frame();
  EXPECT_FALSE(env.turboGates[0].sound->em->Active());
  env.StartAllSounds(&course);
  Frame();
  EXPECT_TRUE(env.turboGates[0].sound->em->Active());

  // Out of hearing the gate gives its emitter back.
  Listen(Vector3(0, 300, 0));
  Frame();
  EXPECT_EQ(env.turboGates[0].sound, nullptr);
}

TEST_F(EnvSounds, WaterLoopsFollowTheCurrentUnderAHumanCraft) {
  ASSERT_TRUE(Load(EsWriter::Write(LakeFile())));
  env.StartAllSounds(&course);
  struct Case {
    float airZ, current;
    int loop;  // -1 none
    float volume;
  };
  const Case cases[] = {{0.0f, 0.3f, 2, 1.0f}, {-5.0f, 0.15f, 1, 1.1f}, {0.0f, 0.05f, 0, 1.0f},
                        {0.0f, 0.0f, -1, 0.0f}, {2.0f, 0.3f, -1, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    craft.air_Z = c.airZ;
    craft.averageCurrent = c.current;
    Frame();
    for (int k = 0; k < 3; ++k)
      EXPECT_FLOAT_EQ(env.WaterLoop(0, k)->GetVolume(), k == c.loop ? c.volume : 0.0f) << k;
  }
}

}  // namespace audio_test
