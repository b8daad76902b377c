// The program with a memory card in a scratch folder (--memcard), driven by
// input scripts: tests/input/card.txt saves PLAYER1 from the memory-card
// options on a new card, lists it with the card pulled out and put back,
// and loads it; a second run on the same card loads the records at start-up
// and lists PLAYER1. Two runs of a new card give the same frames. A full
// card stops the start-up at the boot check; an unformatted card asks for
// Square before the save; deleting the only player file of a card without
// a records file removes the save folder. The card's files carry valid
// checksums, and the screens are pictures of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fw/UxCardMgr.h"
#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCardFrames = 2054;
// Fields of tests/input/card.txt's screens.
constexpr int kSaveAsk = 754, kSaving = 814, kSaved = 874, kOptions = 954, kList = 1194, kNoCard = 1304,
              kLoaded = 1694, kTitle = 2044;

std::string CardScript() { return (TestPaths::SourceDir() / "tests" / "input" / "card.txt").string(); }

TestPaths::DemoRun RunCard(const fs::path& card, const std::string& script, int frames, const std::string& shots,
                       const std::string& scratch) {
  return TestPaths::RunProgram(KYR_RIPTYD,
                               "--no-movies --log --memcard " + card.string() + " --input " + script + " --frames " +
                                   std::to_string(frames) + (shots.empty() ? "" : " --screenshot " + shots),
                               scratch);
}

fs::path WriteScript(const std::string& name, const std::string& text) {
  const fs::path p = TestPaths::ScratchDir("riptyd-card-scripts") / name;
  std::ofstream(p) << text;
  return p;
}

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A save file as the card manager writes it: its kind's size, the header's
// magic, type and clusters, the version and a checksum over the data.
void ExpectValidSave(const fs::path& p, uint32_t clusters, int32_t version) {
  const std::vector<uint8_t> b = Slurp(p);
  ASSERT_EQ(b.size(), clusters * 1024) << p;
  UxCardFile h;
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(std::string(h.header.magic, 2), "SC") << p;
  EXPECT_EQ(h.header.type, kUxCardFileType) << p;
  EXPECT_EQ(h.header.numClusters, clusters) << p;
  EXPECT_EQ(h.version, version) << p;
  EXPECT_EQ(h.checkSum, UxCardMgr_CheckSum(b.data() + sizeof h, static_cast<uint32_t>(b.size() - sizeof h))) << p;
}

bool Has(const std::string& log, const std::string& what) { return log.find(what) != std::string::npos; }

TEST(ProgramCard, SavesPlayer1ThenASecondRunLoadsTheRecordsAndListsIt) {
  const fs::path card = TestPaths::ScratchDir("riptyd-card") / "card";
  std::string shots;
  for (int f : {kSaveAsk, kSaving, kSaved, kOptions, kList, kNoCard, kLoaded, kTitle})
    shots += (shots.empty() ? "" : ",") + std::to_string(f);
  const TestPaths::DemoRun a = RunCard(card, CardScript(), kCardFrames, shots, "riptyd-card-a");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_TRUE(Has(a.err, "game files: no records loaded")) << a.err;
  EXPECT_TRUE(Has(a.err, "saving player file PLAYER1: done")) << a.err;
  EXPECT_TRUE(Has(a.err, "player files: 1 PLAYER1")) << a.err;
  EXPECT_TRUE(Has(a.err, "loading player file PLAYER1")) << a.err;

  // The five files of a save, both data files checksummed.
  const fs::path save = card / "slot1" / "BAQTRV-52814R";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(save)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BAQTRV-52814GPLAYER1", "BAQTRV-52814R", "BAQTRV-52814RRecord",
                                             "RIPTYD.ICN", "icon.sys"}));
  ExpectValidSave(save / "BAQTRV-52814GPLAYER1", 8, 0x30);
  ExpectValidSave(save / "BAQTRV-52814RRecord", 16, 0x29);
  EXPECT_LE(fs::file_size(save / "RIPTYD.ICN"), 33u * 1024) << "a first save fits in 63 KiB";

  // Each screen shot is a picture of its own, 640 x 448.
  std::vector<std::vector<uint8_t>> pics;
  for (int f : {kSaveAsk, kSaving, kSaved, kOptions, kList, kNoCard, kLoaded, kTitle}) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(a.Frame(f, &rgba, &w, &h)) << f;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
    for (const auto& p : pics) EXPECT_NE(p, rgba) << "frame " << f << " repeats an earlier screen";
    pics.push_back(std::move(rgba));
  }

  const TestPaths::DemoRun b = RunCard(card, CardScript(), kCardFrames, "", "riptyd-card-b");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_TRUE(Has(b.err, "game files: records loaded")) << b.err;
  EXPECT_TRUE(Has(b.err, "player files: 1 PLAYER1")) << b.err;
  EXPECT_TRUE(Has(b.err, "saving player file PLAYER1: done")) << "saved over the first run's file";
}

TEST(ProgramCard, TwoRunsOnNewCardsGiveTheSameFrames) {
  const TestPaths::DemoRun a =
      RunCard(TestPaths::ScratchDir("riptyd-card-same-a") / "card", CardScript(), kCardFrames, "", "riptyd-card-same-a");
  const TestPaths::DemoRun b =
      RunCard(TestPaths::ScratchDir("riptyd-card-same-b") / "card", CardScript(), kCardFrames, "", "riptyd-card-same-b");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_FALSE(a.out.empty());
  EXPECT_EQ(a.out, b.out) << "the same CRC lines";
}

TEST(ProgramCard, AFullCardStopsTheStartUpAtTheBootCheck) {
  const fs::path script = WriteScript("full.txt", "0 card 1 full=0\n");
  const TestPaths::DemoRun run =
      RunCard(TestPaths::ScratchDir("riptyd-card-full") / "card", script.string(), 400, "300", "riptyd-card-full");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "boot check: slot 1 cannot take a save (status 2, 0 KB free, 63 KB required)")) << run.err;
  EXPECT_FALSE(Has(run.err, "feAppState = cFrontEndState")) << "waits for a choice";
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_TRUE(run.Frame(300, &rgba, &w, &h));
}

TEST(ProgramCard, AnUnformattedCardAsksForSquareBeforeTheSave) {
  // card.txt's way to the save; the card is unformatted after start-up;
  // Cross at the question does nothing, Square formats and saves.
  const fs::path script = WriteScript("unformat.txt",
                                      "300 card 1 unformat\n"
                                      "320 0 Start\n324 0 -\n380 0 Select\n384 0 -\n"
                                      "462 0 Down\n466 0 -\n"
                                      "472 0 Down\n476 0 -\n482 0 Down\n486 0 -\n"
                                      "492 0 Cross\n496 0 -\n574 0 Cross\n578 0 -\n"
                                      "774 0 Cross\n778 0 -\n814 0 Square\n818 0 -\n");
  const fs::path card = TestPaths::ScratchDir("riptyd-card-unformat") / "card";
  const TestPaths::DemoRun run = RunCard(card, script.string(), 1054, "794", "riptyd-card-unformat");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "saving player file PLAYER1: done")) << run.err;
  EXPECT_TRUE(fs::exists(card / "slot1" / "BAQTRV-52814R" / "BAQTRV-52814GPLAYER1"));
}

TEST(ProgramCard, DeletingTheOnlyPlayerFileOfACardWithoutRecordsRemovesTheSaveFolder) {
  const fs::path card = TestPaths::ScratchDir("riptyd-card-delete") / "card";
  ASSERT_EQ(RunCard(card, CardScript(), kCardFrames, "", "riptyd-card-delete-a").status, 0);
  const fs::path save = card / "slot1" / "BAQTRV-52814R";
  ASSERT_TRUE(fs::remove(save / "BAQTRV-52814RRecord"));
  // Start, Select on the mode menu: the options, down twice to "delete", the list, Cross on PLAYER1, Cross to
  // the question.
  const fs::path script = WriteScript("delete.txt",
                                      "320 0 Start\n324 0 -\n380 0 Select\n384 0 -\n"
                                      "462 0 Down\n466 0 -\n"
                                      "472 0 Down\n476 0 -\n482 0 Down\n486 0 -\n"
                                      "492 0 Cross\n496 0 -\n574 0 Down\n578 0 -\n"
                                      "604 0 Down\n608 0 -\n634 0 Cross\n638 0 -\n"
                                      "854 0 Cross\n858 0 -\n894 0 Cross\n898 0 -\n");
  const TestPaths::DemoRun run = RunCard(card, script.string(), 1154, "874,1114", "riptyd-card-delete-b");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "deleting player file PLAYER1: done")) << run.err;
  EXPECT_FALSE(fs::exists(save)) << "the folder went with its last file";
}

}  // namespace
