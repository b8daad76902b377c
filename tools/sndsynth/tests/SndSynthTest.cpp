// The sound synthesizer: recipes that disagree with the game's sound map
// are refused by row, loops join without a click, and the sample disc's
// banks hold every row's sound, audible, unclipped and seamless.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/SndEngine/SndEngine.h"
#include "platform/snddriver/SndFormat.h"
#include "sndsynth/SndSynth.h"

namespace {

using namespace SndSynth;

// Tests the synthesizer from recipe text up to finished banks. The first groups feed short recipes
// to Parse and Layout and compare the result, or a piece of the error, with the game's sound map.
// The render tests skip Layout and judge single sounds by their samples and by Listen, which is
// itself tried on a signal known to click. The last test reads banks already on the sample disc,
// so it sees a change in a recipe or in the renderer only once those banks have been built again.
TEST(SndSynthNames, EveryRowAndBankIsSpelledOnce) {
  // The round trip catches a row missing from the name table: SoundName gives "", SoundId turns
  // that into -1, and -1 differs from the id.
  for (int id = 0; id < cSndNumSounds; ++id) EXPECT_EQ(SoundId(SoundName(id)), id) << id;
  EXPECT_EQ(SoundId("cSndNoSuchSound"), -1);
  struct Case {
    const char* name;
    int bank;
    const char* path;
  };
  // The cases cover banks directly in the sound folder and banks one folder deeper, since the name
  // must come out without the folder and the path with it.
  for (const Case& c : {Case{"GENERAL", cBankGeneral, "RIPTYD/SOUND/GENERAL.BNK"},
                        Case{"ENGUSA", cBankEngUSA, "RIPTYD/SOUND/ENGINES/ENGUSA.BNK"},
                        Case{"AIBAS_2", cBankAiBasic2, "RIPTYD/SOUND/ENGINES/AIBAS_2.BNK"},
                        Case{"LV_LAKE", cBankLvLake, "RIPTYD/SOUND/LV_LAKE.BNK"}}) {
    EXPECT_EQ(BankId(c.name), c.bank) << c.name;
    EXPECT_EQ(BankDiscPath(c.bank), c.path) << c.name;
  }
  // Part of a stem must not match, although LV_LAKE ends in these letters.
  EXPECT_EQ(BankId("LAKE"), -1);
}

// The sounds are deliberately out of map order, x5 before x2 and x3, so that a Layout which kept
// the text's order would fail the test below.
const char kTrick[] =
    "bank TRICK\n"
    "sound cSndMultiplier_x5 length=0.2\n  sine 1000\n"
    "sound cSndMultiplier_x2 length=0.2\n  sine 500 env=exp:0.001,0.05\n"
    "sound cSndMultiplier_x3 length=0.2\n  saw 700 filter=lp:2000>500:2\n";

TEST(SndSynthRecipe, SoundsTakeTheMapsOrderWhateverTheRecipesOrder) {
  Recipe r;
  std::string error;
  ASSERT_TRUE(Parse(kTrick, "TRICK.snd", &r, &error)) << error;
  ASSERT_TRUE(Layout(&r, &error)) << error;
  ASSERT_EQ(r.sounds.size(), 3u);
  // After Layout a sound's index must equal the sound_id the map holds for its first row, because
  // that number is how the game picks it from the bank.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sSndBankMap[r.sounds[i].ids[0]].sound_id, i);
  EXPECT_EQ(r.sounds[0].ids[0], cSndMultiplier_x2);
}

TEST(SndSynthRecipe, RefusesRecipesThatDisagreeWithTheMap) {
  const std::string x2 = "sound cSndMultiplier_x2 length=0.2\n sine 500\n";
  const std::string x3 = "sound cSndMultiplier_x3 length=0.2\n sine 600\n";
  // Two correct sounds of the three the bank needs. A case adds a faulty x5, or a correct one plus
  // a second x2, so one fault is present at a time.
  const std::string rest = x2 + x3;
  const std::string cases[][2] = {
      {"bank TRICK\n" + rest, "no sound for cSndMultiplier_x5"},
      {"bank TRICK\n" + rest + "sound cSndMultiplier_x5 cSndFeMenuBack length=1\n sine 9\n", "plays from another bank"},
      {"bank TRICK\n" + rest + "sound cSndMultiplier_x5 loop length=1\n sine 9\n", "is a one-shot in the sound map"},
      {"bank TRICK\n" + rest + "sound cSndMultiplier_x5 length=1 group=6\n sine 9\n", "belongs to volume group 0"},
      {"bank TRICK\n" + rest + "sound cSndMultiplier_x5 length=1\n sine 9\n" + x2, "has two sounds"},
      {"bank ENGUSA\nsound cSndCraftEngUSAIdle loop length=1\n saw 60\nsound cSndCraftEngUSARev loop length=1 group=4\n saw 90\n",
       "belongs to volume group 4"},
  };
  for (const auto& c : cases) {
    Recipe r;
    std::string error;
    // Either step may be the one that refuses; the && keeps Layout from running on a recipe that
    // did not parse, so error holds the first complaint.
    const bool ok = Parse(c[0], "R.snd", &r, &error) && Layout(&r, &error);
    EXPECT_FALSE(ok) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << error;
  }
}

TEST(SndSynthRecipe, RowsSharingASoundAreNamedOnOneLine) {
  std::ifstream f(std::string(KYR_ASSETS_DIR) + "/sound/GENERAL.snd");
  std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  Recipe r;
  std::string error;
  ASSERT_TRUE(Parse(text, "GENERAL.snd", &r, &error) && Layout(&r, &error)) << error;
  // The dirt knock as a sound of its own shifts every later sound.
  const size_t at = text.find(" cSndCraftHitDirtL");
  // Stops here if the recipe no longer shares this row, since erasing at npos would throw.
  ASSERT_NE(at, std::string::npos);
  text.erase(at, std::strlen(" cSndCraftHitDirtL"));
  // The new sound stands last in the text but is placed by its row, directly after the sound it
  // used to share. It thus becomes number 37 while the map still says 36. The append relies on the
  // recipe file ending in a newline.
  text += "sound cSndCraftHitDirtL length=0.2\n pink env=exp:0.001,0.05\n";
  EXPECT_FALSE(Parse(text, "GENERAL.snd", &r, &error) && Layout(&r, &error));
  EXPECT_NE(error.find("cSndCraftHitDirtL would be sound 37 of the bank but the sound map plays sound 36"), std::string::npos)
      << error;
}

TEST(SndSynthRecipe, RefusesBadTextWithItsLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (const Case& c : {Case{"sound cSndMultiplier_x2 length=1\n sine 1\n", "R.snd: no bank line"},
                        Case{"bank TRICK\nsine 440\n", "R.snd:2: a layer before any sound"},
                        Case{"bank TRICK\nsound cSndMultiplierX2 length=1\n", "R.snd:2: no sound row is called"},
                        Case{"bank TRICK\nsound cSndMultiplier_x2\n sine 1\n", "R.snd:2: a sound wants its length"},
                        Case{"bank TRICK\nsound cSndMultiplier_x2 length=1\n sine 440 filter=xx:100\n", "R.snd:3: bad filter"},
                        Case{"bank TRICK\nsound cSndMultiplier_x2 length=1\n sine 440 env=exp:0.1,0\n", "R.snd:3: bad env"},
                        Case{"bank TRICK\nsound cSndMultiplier_x2 length=1\n sine -3\n", "R.snd:3: an oscillator wants"},
                        Case{"bank NOPE\n", "R.snd:1: bank wants"},
                        Case{"bank TRICK\nsound cSndMultiplier_x2 length=1\n", "R.snd:2: a sound without layers"}}) {
    Recipe r;
    std::string error;
    EXPECT_FALSE(Parse(c.text, "R.snd", &r, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Layout is left out because a lone sound would be refused for the bank's other rows. The helper
// uses EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value.
SndPack::BankSound RenderOne(const std::string& soundLines) {
  Recipe r;
  std::string error;
  SndPack::BankSound out;
  EXPECT_TRUE(Parse("bank LV_LAKE\n" + soundLines, "R.snd", &r, &error)) << error;
  // A failed EXPECT does not stop the function, so this guards sounds[0] when parsing produced
  // nothing.
  if (r.sounds.empty()) return out;
  EXPECT_TRUE(Render(r.sounds[0], 22050, ".", &out, &error)) << error;
  return out;
}

TEST(SndSynthRender, LoopsJoinWithoutAClickAndTheMeterHearsOne) {
  // A tone whose cycles do not fit the loop, noise, scattered grains and a
  // sweeping filter: each loop must run from its last sample into its first.
  for (const char* layers : {" sine 441.3 harm=1,0.5,0.25\n", " white filter=bp:1500:2\n pink am=3.3:0.5\n",
                             " sine 3000>4000 repeat=20 dur=0.07 env=adsr:0.01,0.02,0.7,0.02\n",
                             " saw 97 filter=lp:2000:1.5 vib=0.7:100 am=47:0.4\n"}) {
    const SndPack::BankSound s = RenderOne(std::string("sound cSndLvLakeBirds loop length=0.5\n") + layers);
    // Half a second at 22050 Hz is 11025 samples: the loop must keep its exact length, whatever is
    // done to join its ends. The 441.3 Hz tone makes 220.65 cycles in that time, so a plain cut
    // would jump in mid-cycle.
    ASSERT_EQ(s.pcm.samples.size(), 11025u);
    const Measure m = Listen(s.pcm.samples, s.loopStart, s.loopEnd);
    EXPECT_LT(m.seam, 1.5) << layers;
    EXPECT_EQ(m.clipped, 0);
    // The recipes give no peak, so the default of 0.7 of full scale applies however many layers
    // are mixed.
    EXPECT_NEAR(m.peak, 0.7, 0.01);
  }
  // The meter itself: a sine cut mid-cycle clicks at its loop point.
  std::vector<int16_t> cut(1000);
  // Neighbouring samples differ by at most about 400 (20000 * 0.02), but the last sample is near
  // 18090 and the first is 0. The jump at the loop point is thus some 45 times an ordinary step.
  for (size_t i = 0; i < cut.size(); ++i) cut[i] = static_cast<int16_t>(20000 * std::sin(i * 0.02));
  EXPECT_GT(Listen(cut, 0, 1000).seam, 10);
}

TEST(SndSynthRender, OneShotsEndSilentAndRenderTheSameEveryTime) {
  const std::string text = "sound cSndLvLakeDucks length=0.3\n white filter=lp:3000>800 env=exp:0.001,0.5\n sine 90\n";
  const SndPack::BankSound a = RenderOne(text), b = RenderOne(text);
  ASSERT_FALSE(a.pcm.samples.empty());
  // Noise has to come out identical on each run, or building a bank twice from one recipe would
  // give different files.
  EXPECT_EQ(a.pcm.samples, b.pcm.samples);
  EXPECT_EQ(a.loopStart, -1);
  // Neither layer dies away by itself: after 0.3 s the noise envelope, with its time constant of
  // 0.5 s, is still at about 0.55, and the sine has no envelope. The silent last sample must come
  // from the renderer.
  EXPECT_EQ(a.pcm.samples.back(), 0);
  EXPECT_GT(Listen(a.pcm.samples, -1, 0).rmsDb, -20);
}

// ---- the sample disc's banks ----

std::vector<uint8_t> ReadDiscFile(const std::string& path) {
  // Binary mode keeps the bytes untranslated. A file that cannot be opened yields an empty vector,
  // which is left for the caller to notice.
  std::ifstream f(std::string(KYR_SAMPLE_DISC) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(SndSynthDisc, EveryRowFindsItsSoundAudibleUnclippedAndSeamless) {
  std::vector<int> built = {cBankGeneral, cBankTrick, cBankFeLoad, cBankLvLake};
  // Takes the engine and AI banks as one unbroken run of eBanks values, so a bank inserted between
  // these two is tested as well.
  for (int b = cBankEngBrazil; b <= cBankAiBasic2; ++b) built.push_back(b);
  for (int b : built) {
    const std::string path = BankDiscPath(b);
    const std::vector<uint8_t> bank = ReadDiscFile(path);
    std::string why;
    // Must come first and must stop the test, because the copies below use the counts and offsets
    // in the file without checking them again.
    ASSERT_TRUE(SndFormat::ValidateBank(bank.data(), bank.size(), &why)) << path << ": " << why;
    SndFormat::SndBankHeader h;
    // Copied out rather than cast, since the structures may not be suitably aligned inside a byte
    // vector.
    std::memcpy(&h, bank.data(), sizeof h);
    std::vector<bool> used(h.soundCount, false);
    for (int id = 0; id < cSndNumSounds; ++id) {
      if (sSndBankMap[id].bank_id != b) continue;
      const int sid = sSndBankMap[id].sound_id;
      // An assertion, not an expectation: sid indexes both used and the sound records just below.
      ASSERT_LT(sid, static_cast<int>(h.soundCount)) << SoundName(id);
      used[static_cast<size_t>(sid)] = true;
      SndFormat::SndBankSound s;
      std::memcpy(&s, bank.data() + sizeof h + sid * sizeof s, sizeof s);
      EXPECT_EQ(s.loopStart >= 0, sSndBankMap[id].looper == 1) << SoundName(id);
      // The expected volume group follows from ranges of eSounds, so it depends on the enumerator
      // order. The camera sound lies outside the menu range and is named separately; whatever no
      // range catches belongs to group 0.
      const int group = id <= cSndFeLoadMusic                                     ? 1
                        : (id >= cSndFeMenuNavigate && id <= cSndFeMenuError) || id == cSndCameraChange ? 6
                        : id >= cSndCraftEngBrazilIdle && id <= cSndCraftEngBasic2Rev ? 4
                        : id >= cSndCraftAiBrazilIdle && id <= cSndCraftAiBasic2Rev   ? 5
                                                                                       : 0;
      EXPECT_EQ(s.volGroup, group) << SoundName(id);
    }
    // A second pass goes by sound instead of by row, so a sound shared by several rows is measured
    // once, and one that no row plays is found.
    for (uint32_t i = 0; i < h.soundCount; ++i) {
      EXPECT_TRUE(used[i]) << path << " sound " << i << " serves no row";
      SndFormat::SndBankSound s;
      std::memcpy(&s, bank.data() + sizeof h + i * sizeof s, sizeof s);
      std::vector<int16_t> pcm(s.frames);
      // Samples are 16-bit mono, hence two bytes a frame.
      std::memcpy(pcm.data(), bank.data() + s.dataOffset, s.frames * 2);
      const Measure m = Listen(pcm, s.loopStart, s.loopEnd);
      EXPECT_GT(m.rmsDb, -40) << path << " sound " << i << " is nearly silent";
      EXPECT_EQ(m.clipped, 0) << path << " sound " << i;
      if (s.loopStart >= 0) {
        EXPECT_LT(m.seam, 2.0) << path << " sound " << i << " clicks at its loop point";
      }
    }
  }
  // The front end's music: a loop of 20 to 40 seconds in the music group.
  const std::vector<uint8_t> fe = ReadDiscFile(BankDiscPath(cBankFeLoad));
  SndFormat::SndBankSound music;
  // The music is taken to be the first record after the header, as its rows are the lowest in
  // eSounds. The bank was already validated in the loop above, which would have ended the test on
  // a failure.
  std::memcpy(&music, fe.data() + sizeof(SndFormat::SndBankHeader), sizeof music);
  // The cast keeps the fraction; an integer division would let a loop of 40.9 seconds pass as 40.
  const double seconds = static_cast<double>(music.frames) / music.rate;
  EXPECT_GE(seconds, 20);
  EXPECT_LE(seconds, 40);
}

}  // namespace
