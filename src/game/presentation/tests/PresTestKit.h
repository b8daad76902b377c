// Helpers of the presentation riders' and layer's tests: a rider database
// with presentation clips (the race tests' one-bone clips, written and
// loaded as the game loads them) and a stand-in model image in console
// memory that copies and relocates but has no skeleton.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrEngine/ZModel.h"
#include "game/presentation/Presentation.h"
#include "game/presentation/tests/CamTestKit.h"
#include "game/race/tests/RiderFixture.h"

namespace PresTest {

struct Db : RiderTest::Db {
  std::vector<HyPresentationAni> pres;

  explicit Db(uint32_t area = 0x05000000u) : RiderTest::Db(area) {}

  // Clip `name` of rider `rider` and type `type`, `frames` long.
  void Add(const char* name, int rider, int type, int frames = 10, int voice = 0) {
    HyPresentationAni p{};
    Head(p, name, frames);
    p.riderId = rider;
    p.presentationType = type;
    p.soundStartFm = 4;
    p.soundPlayerId = voice;
    p.soundPhraseTypeId = type;
    p.soundPhraseId = 9;
    pres.push_back(p);
  }

  WrapDB* BuildPres() {
    RiderWriter::DatabaseDesc d;
    d.name = "PresFixture";
    for (size_t i = 0; i < plain.size(); ++i) d.plain.push_back(Describe<RiderWriter::PlainDesc>(plain[i], i));
    for (size_t i = 0; i < pres.size(); ++i) d.pres.push_back(Describe<RiderWriter::PresDesc>(pres[i], i));
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(RiderWriter::WriteDatabase(content, d, &image, &error)) << error;
    void* file = alloc.zmallocAligned(unsigned(image.size()), 4);
    std::memcpy(file, image.data(), image.size());
    char why[256] = "";
    WrapDB* db = WrapDB::Relocate(file, uint32_t(image.size()), "PresFixture.AS", why, sizeof why);
    EXPECT_NE(db, nullptr) << why;
    return db;
  }

  // A model header with no packets and no bones, relocated where it lies.
  KyrEngine::ZModel* Model(uint32_t bytes = 256) {
    auto* m = static_cast<KyrEngine::ZModel*>(alloc.zmallocAligned(bytes, 6));
    std::memset(static_cast<void*>(m), 0, bytes);
    m->fileSize = bytes;
    m->target = Host::Mem::ToAddr(m);
    return m;
  }
};

// The name of the clip a player plays.
inline std::string ClipName(const BaseAnim& a) { return a.ani && a.ani->name ? a.ani->name.get() : ""; }

// Steps the rider until its state is `state` (at most `limit` frames);
// false when it never gets there.
inline bool RunUntil(PresentationRider& r, int state, int limit = 200) {
  for (int i = 0; i < limit; ++i) {
    r.Process(1.0f / 30.0f);
    if (r.GetAnimState() == state) return true;
  }
  return false;
}

}  // namespace PresTest
