/*
 * Checks the source parser, the builder and the speech sources of the assets. Built parses and
 * builds one asset source with Tone as the synthesizer, then loads the result with SndDb, so those
 * tests need no espeak-ng. Its Check follows a key path down to phrase addresses and returns a
 * message, which lets a test report the path that failed. The last test is the one that runs the
 * real synthesizer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/SndDB/SndDb.h"
#include "speechbuild/SpeechBuild.h"
#include "toolio/ToolIo.h"

namespace speechbuild_test {

using SpeechBuild::Source;

// A stand-in synthesizer: a short tone per phrase, longer for longer text.
bool Tone(const SpeechBuild::Voice&, const std::string& text, SndPack::Pcm* pcm, std::string*) {
  *pcm = SndPack::Tone(440, 22050, static_cast<uint32_t>(500 * text.size()), 8000);
  return true;
}

// Messages are compared whole, so a change of wording in Parse has to be made here too.
TEST(SpeechBuild, SourceErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Errors met while reading carry a line number. The two whole-file checks, for a path through
  // another and for a missing database line, name just the file.
  const Case cases[] = {
      {"database pp PP\nsay Hello\n", "t.speech:2: say before any path"},
      {"database pp PP\npath 1 x\n", "t.speech:2: bad key 'x'"},
      {"database pp PP\npath 1,\n", "t.speech:2: bad key ''"},
      {"database pp PP\npath 1\nsay a || b\n", "t.speech:3: empty phrase"},
      {"database pp PP\nvoice * en;rm 160 50\n", "t.speech:2: voice needs KEY|* VOICE SPEED(80-450) PITCH(0-99)"},
      {"database pp PP\npath 1\nsay a\npath 1\n", "t.speech:4: path given twice"},
      {"database pp PP\npath 1\nsay a\npath 1 2\nsay b\n", "t.speech: a path leads through another path's sentences"},
      {"path 1\nsay a\n", "t.speech: no database line"},
      {"database pp PP\nshout a\n", "t.speech:2: unknown line 'shout'"},
  };
  for (const Case& c : cases) {
    Source s;
    std::string error;
    EXPECT_FALSE(SpeechBuild::Parse(c.text, "t.speech", &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }

  Source s;
  std::string error;
  ASSERT_TRUE(SpeechBuild::Parse("database cv CV\nvoice 3 en+f1 170 60\npath 3,4 1,2  # four paths\n"
                                 "say once Hi | there\nsay rare Bye\n",
                                 "t.speech", &s, &error))
      << error;
  ASSERT_EQ(s.paths.size(), 4u);
  // The first word varies fastest, so the order is 3 1, 4 1, 3 2, 4 2 and index 3 is the last of
  // them.
  EXPECT_EQ(s.paths[3].keys, (std::vector<uint32_t>{4, 2}));
  EXPECT_EQ(s.paths[3].sentences[0].phrases, (std::vector<std::string>{"Hi", "there"}));
  EXPECT_EQ(s.paths[3].sentences[0].frequency, 1u);
  EXPECT_EQ(s.paths[3].sentences[1].frequency, 2u);
  // paths[0] starts with 3, which has a voice line. paths[3] starts with 4 and falls back to the
  // default, which this source leaves as it was.
  EXPECT_EQ(s.VoiceOf(s.paths[0]).name, "en+f1");
  EXPECT_EQ(s.VoiceOf(s.paths[3]).name, "en-us");
}

// A built database, loaded as the game loads it.
struct Built {
  // The checks are EXPECT because gtest's ASSERT macros return and cannot be used in a
  // constructor. After a failed step the next ones still run.
  explicit Built(const std::string& name) {
    std::string text, error;
    const std::string file = std::string(KYR_ASSETS_DIR "/speech/") + name + ".speech";
    EXPECT_TRUE(ToolIo::ReadText(file, &text, &error)) << error;
    EXPECT_TRUE(SpeechBuild::Parse(text, file, &source, &error)) << error;
    EXPECT_TRUE(SpeechBuild::Build(source, Tone, &out, &error)) << error;
    // Phrase addresses are compared with this count of 2048-byte units.
    sectors = static_cast<uint32_t>(out.sdf.size() / 2048);
    EXPECT_TRUE(db.Init(out.sdb.data(), out.sdb.size(), name.c_str(), nodes.data(), nodes.size(), nullptr));
  }
  // The sentences under a key path (at least `need`), each resolved and
  // inside the phrase file; a failure message, or "".
  std::string Check(const std::vector<int32_t>& path, int need = 1) {
    std::string where = name(path);
    // One database serves many calls, so the conditions of the previous path must be cleared
    // first.
    db.ResetConditions();
    SndDb::ConditionNode* root = db.BeginConditions();
    db.SetConditions(path.data(), static_cast<int>(path.size()), root);
    SndDb::Sentence sentences[16];
    const int n = db.GetSentences(root, sentences, 16);
    if (n < need) return where + ": " + std::to_string(n) + " sentences";
    for (int i = 0; i < n; ++i) {
      // Ten slots hold the nine phrases a source sentence may have and its opening attribute
      // phrase.
      SndDbLoc phrases[10];
      SndDb::Sentence out{phrases, 0};
      db.ResolveSentence(sentences[i], &out, 10, 0, nullptr, nullptr);
      if (db.Error() != 0 || out.numberPhrases == 0) return where + ": does not resolve";
      // With 10 sectors, address 8 passes and 9 fails. The start of the phrase is tested, not its
      // length.
      for (uint32_t k = 0; k < out.numberPhrases; ++k)
        if (phrases[k].address() + 1 >= sectors) return where + ": phrase outside the phrase file";
    }
    return "";
  }
  // Joins the keys with blanks, as in "52 53 42". It is static so that tests can name a path
  // without a database.
  static std::string name(const std::vector<int32_t>& path) {
    std::string s;
    for (int32_t k : path) s += (s.empty() ? "" : " ") + std::to_string(k);
    return s;
  }
  Source source;
  SpeechBuild::Output out;
  uint32_t sectors = 0;
  std::array<uint8_t, 512> nodes{};
  SndDb db;
};

// The paths are written out here and not taken from the source, so one that is missing from the
// asset shows up as a failure.
TEST(SpeechBuild, EveryKeyPathTheGameAsksForHasASentence) {
  const std::vector<int32_t> genders = {0, 10, 14};
  Built pp("pp");
  std::vector<std::vector<int32_t>> paths = {{1},      {0},      {7},      {8},      {23},     {19, 20}, {19, 22},
                                             {52, 58}, {52, 59}, {52, 60}, {41, 44}, {2, 3},   {2, 4},   {2, 5},
                                             {2, 6},   {52, 44, 56}, {52, 44, 48}, {52, 44, 54}};
  for (int side : {42, 43}) {
    paths.push_back({52, 53, side});
    paths.push_back({41, 1, side});
    paths.push_back({52, 57, side});
  }
  // Each value adds 29 paths (5, 3, 16, 3 and 2), 87 for the three. With the 24 above, that is 111
  // lookups.
  for (int g : genders) {
    for (int t : {47, 48, 49, 50, 51}) paths.push_back({46, g, t});
    for (int k : {11, 12, 13}) paths.push_back({9, g, k});
    for (int k = 25; k <= 40; ++k) paths.push_back({24, g, k});
    for (int e : {62, 15, 45}) paths.push_back({e, g});
    paths.push_back({16, g, 17});
    paths.push_back({16, g, 18});
  }
  for (const auto& p : paths) EXPECT_EQ(pp.Check(p), "") << "pp.sdb";

  Built nar("nar");
  for (int cue : {0, 1, 2, 5, 6, 7, 8, 10, 11, 12, 13}) EXPECT_EQ(nar.Check({cue}), "") << "nar.sdb";

  Built cv("cv");
  for (int rider : {0, 12, 13, 14, 15, 16, 17, 18}) {
    for (int event = 6; event <= 11; ++event) EXPECT_EQ(cv.Check({rider, event}), "") << "cv.sdb";
    // These paths need at least four sentences each, where the others need one.
    for (int taunt = 1; taunt <= 5; ++taunt) EXPECT_EQ(cv.Check({rider, taunt}, 4), "") << "cv.sdb";
  }
}

// The announcer, the narrator and each of the eight riders are told apart by
// ear: each speaks in a synthesizer voice of its own, whatever the speed and
// pitch, and every sentence of a database is in its speaker's voice.
TEST(SpeechBuild, EverySpeakerHasAVoiceOfItsOwn) {
  Built pp("pp"), nar("nar"), cv("cv");
  std::vector<std::pair<std::string, SpeechBuild::Voice>> speakers;
  // These two databases have one speaker each, so no voice line may give a path another voice than
  // the default.
  for (Built* b : {&pp, &nar}) {
    for (const SpeechBuild::Path& p : b->source.paths)
      EXPECT_EQ(b->source.VoiceOf(p).name, b->source.defaultVoice.name) << b->source.database << " " << Built::name(
          std::vector<int32_t>(p.keys.begin(), p.keys.end()));
    speakers.push_back({b->source.database, b->source.defaultVoice});
  }
  const std::vector<uint32_t> riders = {0, 12, 13, 14, 15, 16, 17, 18};
  // A path with any other first key would get the default voice without notice, so it is refused
  // here.
  for (const SpeechBuild::Path& p : cv.source.paths)
    EXPECT_TRUE(!p.keys.empty() && std::count(riders.begin(), riders.end(), p.keys[0]))
        << "a rider line of no rider: " << Built::name(std::vector<int32_t>(p.keys.begin(), p.keys.end()));
  // VoiceOf looks at the first key alone, so a path made of just that key and no sentences is
  // enough to ask with.
  for (const uint32_t r : riders) speakers.push_back({"rider " + std::to_string(r), cv.source.VoiceOf({{r}, {}})});
  // Starting j after i compares each pair once and no speaker with itself: 10 speakers make 45
  // pairs.
  for (size_t i = 0; i < speakers.size(); ++i)
    for (size_t j = i + 1; j < speakers.size(); ++j)
      EXPECT_NE(speakers[i].second.name, speakers[j].second.name)
          << speakers[i].first << " and " << speakers[j].first << " share a voice";
}

// Where espeak-ng cannot be run this test fails; it does not skip.
TEST(SpeechBuild, EspeakSpeaksAPhraseAndWithoutItTheSpeechIsSilent) {
  ASSERT_TRUE(SpeechBuild::HaveEspeak());
  SndPack::Pcm pcm;
  std::string error;
  ASSERT_TRUE(SpeechBuild::Espeak(SpeechBuild::Voice{}, "Go!", &pcm, &error)) << error;
  EXPECT_EQ(pcm.channels, 1u);
  // More than a tenth of a second of sound, so a WAV with a header and next to no samples does not
  // pass.
  EXPECT_GT(pcm.Frames(), pcm.rate / 10);

  const SpeechBuild::Output silent = SpeechBuild::Silent();
  EXPECT_TRUE(SndDb::Validate(silent.sdb.data(), silent.sdb.size(), nullptr));
  // The empty phrase file is still one whole 2048-byte unit.
  EXPECT_EQ(silent.sdf.size(), 2048u);
}

}  // namespace speechbuild_test
