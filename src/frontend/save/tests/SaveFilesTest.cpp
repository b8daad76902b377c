#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/fw/UxCardMgr.h"
#include "frontend/save/SaveFiles.h"

namespace {

template <class T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

void Seal(std::vector<uint8_t>& b) {
  Put(b, 100, UxCardMgr_CheckSum(b.data() + 104, uint32_t(b.size() - 104)));
}

// A player file's image written byte by byte at the card's offsets.
std::vector<uint8_t> PlayerFixture() {
  std::vector<uint8_t> b(8 * 1024, 0);
  b[0] = 'S';
  b[1] = 'C';
  b[2] = 0x11;
  b[3] = 8;
  Put<int32_t>(b, 96, 0x30);
  std::memcpy(b.data() + 104, "ACE 7", 5);
  b[112] = 1;                          // activeWorldTour
  Put<int16_t>(b, 116, 0x0125);        // currentPointTotal 293
  b[118] = 6;                          // worldTourRider
  b[127] = 3;                          // worldTourTrack
  b[128] = 1;                          // worldTourDifficulty
  for (int r = 0; r < 8; ++r) {
    b[129 + r] = 1;                                      // worldTourWetsuit
    for (int c = 0; c < 3; ++c) b[137 + r * 3 + c] = 1;  // worldTourDecal
  }
  b[129 + 6] = 2;                      // worldTourWetsuit[6]
  b[137 + 6 * 3 + 2] = 4;              // worldTourDecal[6][2]
  Put<uint32_t>(b, 168 + 4, 0x01020304);  // highScores[1]
  Put<float>(b, 200 + 4 * 7, 95.5f);      // bestTimes[7]
  b[232 + 3] = 1;                      // unlockedRiders[3]
  b[336 + 6 * 3 + 1] = 1;              // unlockedSeasonDiff[6][1]
  Put<int16_t>(b, 384 + 2 * 5, 41);    // riderPoints[5]
  const uint8_t attrs[4] = {50, 25, 62, 87};
  std::memcpy(b.data() + 400 + (2 * 10 + 0) * 4, attrs, 4);  // craftAttrPoints[2][0]
  Seal(b);
  return b;
}

HyPlayerFile FixtureRecord() {
  HyPlayerFile f{};
  f.file.header.magic[0] = 'S';
  f.file.header.magic[1] = 'C';
  f.file.header.type = 0x11;
  f.file.header.numClusters = 8;
  f.file.version = 0x30;
  std::memcpy(f.playerName, "ACE 7", 5);
  f.activeWorldTour = 1;
  f.currentPointTotal = 293;
  f.worldTourRider = 6;
  f.worldTourTrack = 3;
  f.worldTourDifficulty = 1;
  for (int r = 0; r < 8; ++r) {
    f.worldTourWetsuit[r] = 1;
    for (int8_t& d : f.worldTourDecal[r]) d = 1;
  }
  f.worldTourWetsuit[6] = 2;
  f.worldTourDecal[6][2] = 4;
  f.highScores[1] = 0x01020304;
  f.bestTimes[7] = 95.5f;
  f.unlockedRiders[3] = 1;
  f.unlockedSeasonDiff[6][1] = 1;
  f.riderPoints[5] = 41;
  const int8_t attrs[4] = {50, 25, 62, 87};
  std::memcpy(f.craftAttrPoints[2][0], attrs, 4);
  return f;
}

TEST(SaveFiles, PlayerImageMatchesTheCardLayoutByteForByte) {
  const std::vector<uint8_t> fixture = PlayerFixture();
  HyPlayerFile record = FixtureRecord();
  std::memcpy(&record.file.checkSum, fixture.data() + 100, 4);
  std::vector<uint8_t> built(kPlayerFileImageSize, 0xEE);
  ASSERT_TRUE(BuildPlayerImage(record, built));
  EXPECT_EQ(built, fixture);
  std::vector<uint8_t> wrong(kPlayerFileImageSize - 1);
  EXPECT_FALSE(BuildPlayerImage(record, wrong));

  HyPlayerFile parsed{};
  std::string error;
  ASSERT_TRUE(ParsePlayerImage(fixture, "BAQTRV-52814GACE 7", parsed, &error)) << error;
  EXPECT_EQ(std::memcmp(&parsed, &record, sizeof parsed), 0);
}

TEST(SaveFiles, DamagedPlayerImagesAreRefusedNamingTheFile) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool reseal;
  };
  const Case cases[] = {
      {"a record byte", [](auto& b) { b[400] ^= 1; }, false},
      {"a byte after the record", [](auto& b) { b[8000] = 1; }, false},
      {"the checksum", [](auto& b) { b[100] ^= 0x80; }, false},
      {"the magic", [](auto& b) { b[0] = 'X'; }, true},
      {"the type", [](auto& b) { b[2] = 0x12; }, true},
      {"the clusters", [](auto& b) { b[3] = 16; }, true},
      {"the version", [](auto& b) { b[96] = 0x29; }, true},
      {"the size", [](auto& b) { b.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = PlayerFixture();
    c.damage(b);
    if (c.reseal) Seal(b);
    HyPlayerFile out{};
    out.worldTourTrack = 42;
    std::string error;
    EXPECT_FALSE(ParsePlayerImage(b, "BAQTRV-52814GACE", out, &error)) << c.what;
    EXPECT_NE(error.find("BAQTRV-52814GACE"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(out.worldTourTrack, 42) << c.what << ": a refused image leaves the record alone";
  }
  // The title is not checked: only the manager's fields are.
  std::vector<uint8_t> b = PlayerFixture();
  b[10] = 'Z';
  HyPlayerFile out{};
  EXPECT_TRUE(ParsePlayerImage(b, "x", out, nullptr));
}

TEST(SaveFiles, ParsingClampsWhatTheRulesIndexWith) {
  std::vector<uint8_t> b = PlayerFixture();
  std::memcpy(b.data() + 104, "AB\x01XYZ", 7);  // a name with a control character
  b[113] = 7;                                   // activeSeason flag
  b[118] = 12;                                  // worldTourRider
  b[119] = 9;                                   // worldTourCraft[0]
  b[127] = 9;                                   // track beyond the season
  b[128] = 0;                                   // amateur: 4 tracks
  b[129] = 0;                                   // wetsuit below 1
  b[161] = 2;                                   // race type
  Put<int16_t>(b, 116, -5);
  Put<float>(b, 200, std::nanf(""));
  Put<float>(b, 204, -1.0f);
  Put<float>(b, 208, INFINITY);
  b[252] = 3;                                   // unlockedWetSuits flag
  b[400] = static_cast<uint8_t>(-3);
  b[401] = 127;
  Seal(b);
  HyPlayerFile f{};
  std::string error;
  ASSERT_TRUE(ParsePlayerImage(b, "x", f, &error)) << error;
  EXPECT_STREQ(f.playerName, "AB");
  EXPECT_EQ(f.activeSeason, 1);
  EXPECT_EQ(f.worldTourRider, 7);
  EXPECT_EQ(f.worldTourCraft[0], 2);
  EXPECT_EQ(f.worldTourTrack, 4);
  EXPECT_EQ(f.worldTourWetsuit[0], 1);
  EXPECT_EQ(f.worldTourRaceType, 0);
  EXPECT_EQ(f.currentPointTotal, 0);
  EXPECT_EQ(f.bestTimes[0], kNoTime);
  EXPECT_EQ(f.bestTimes[1], kNoTime);
  EXPECT_EQ(f.bestTimes[2], kNoTime);
  EXPECT_EQ(f.bestTimes[7], 95.5f);
  EXPECT_EQ(f.unlockedWetSuits[0][0], 1);
  EXPECT_EQ(f.craftAttrPoints[0][0][0], 0);
  EXPECT_EQ(f.craftAttrPoints[0][0][1], 125);

  // A name that fills all eight bytes ends within them.
  std::memcpy(b.data() + 104, "ABCDEFGH", 8);
  Seal(b);
  ASSERT_TRUE(ParsePlayerImage(b, "x", f, nullptr));
  EXPECT_STREQ(f.playerName, "ABCDEFG");
}

TEST(SaveFiles, RecordImageClampsNamesRidersAndTimes) {
  HyRecordFile r{};
  r.file.header.magic[0] = 'S';
  r.file.header.magic[1] = 'C';
  r.file.header.type = 0x11;
  r.file.header.numClusters = 16;
  r.file.version = 0x29;
  r.recordLevelTimes[3] = std::nanf("");
  r.recordRaceTimes[39] = 123.0f;
  std::memset(r.recordTrickPlayers[39], 'Q', 8);
  r.recordLevelScoreRiders[0] = -4;
  std::vector<uint8_t> b(kRecordFileImageSize);
  ASSERT_TRUE(BuildRecordImage(r, b));
  Seal(b);
  HyRecordFile out{};
  std::string error;
  ASSERT_TRUE(ParseRecordImage(b, RecordFileName().c_str(), out, &error)) << error;
  EXPECT_EQ(out.recordLevelTimes[3], kNoTime);
  EXPECT_EQ(out.recordRaceTimes[39], 123.0f);
  EXPECT_STREQ(out.recordTrickPlayers[39], "QQQQQQQ");
  EXPECT_EQ(out.recordLevelScoreRiders[0], 0);
  b[2000] ^= 4;
  EXPECT_FALSE(ParseRecordImage(b, RecordFileName().c_str(), out, &error));
  EXPECT_NE(error.find("BAQTRV-52814RRecord"), std::string::npos) << error;
}

TEST(SaveFiles, NamesAndTable) {
  EXPECT_EQ(PlayerFileName("ABCDEFG"), "BAQTRV-52814GABCDEFG");  // 20 characters
  EXPECT_EQ(PlayerFileName("ABCDEFGHIJ"), "BAQTRV-52814GABCDEFG");
  EXPECT_EQ(RecordFileName(), "BAQTRV-52814RRecord");
  EXPECT_STREQ(gDirName, "/BAQTRV-52814R");
  EXPECT_EQ(gFileTypeList[cFileType_Game].reqdClusters, 8);
  EXPECT_EQ(gFileTypeList[cFileType_Game].reqdDirClusters, 39);
  EXPECT_EQ(gFileTypeList[cFileType_Game].version, 0x30);
  EXPECT_STREQ(gFileTypeList[cFileType_Records].titlePrefix, "RIPTYD Records");
  EXPECT_EQ(gFileTypeList[cFileType_Records].reqdDirClusters, 37);
  EXPECT_EQ(gFileTypeList[cFileType_Records].version, 0x29);
}

}  // namespace
