// The music renderer: scores arrange into the notes they say, wrong scores
// are refused by line, a loop keeps its second pass, a missing fluidsynth
// is named, and the sample disc's twenty songs are streams of the right
// length that can be heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/Music.h"
#include "platform/snddriver/SndFormat.h"

namespace {

using namespace Music;

// Checks the renderer at each stage: the parsed notes and MIDI bytes of a small score, the
// messages for broken scores, the joining and fading of made-up samples, and the finished streams
// on the sample disc. The first four tests build their input in the code, while the last reads
// built files from the folder KYR_SAMPLE_DISC. This helper looks a track up by name and gives null
// when there is none; its pointer leads into the song, so it lasts only as long as the song's
// tracks stay unchanged.
const Track* Find(const Song& s, const std::string& name) {
  for (const Track& t : s.tracks)
    if (t.name == name) return &t;
  return nullptr;
}

TEST(MusicScore, ArrangesChordsPatternsAndWrittenNotes) {
  Song s;
  std::string error;
  // Bar 1 is C and bar 2 is shared by G7 and Am, two beats each. Playing the section twice gives 4
  // bars of 4 beats, which at 120 beats a minute last 16 * 60 / 120 = 8 seconds.
  ASSERT_TRUE(Parse("title Test song\ntempo 120\nloop\n"
                    "inst bass 33\ninst lead 73\ninst pad 89\ndrums\n"
                    "section a\nchords C | G7 Am\n"
                    "bass root4\npad hold\ndrums rock\n"
                    "lead | C5 - - E5 | G5 . A4 - |\nend\n"
                    "play a a\n",
                    "T.score", &s, &error))
      << error;
  EXPECT_EQ(s.title, "Test song");
  EXPECT_TRUE(s.loop);
  EXPECT_DOUBLE_EQ(s.bars, 4);
  EXPECT_DOUBLE_EQ(s.Seconds(), 8);
  const Track* bass = Find(s, "bass");
  ASSERT_TRUE(bass);
  // One note a beat makes the index the beat number: note 4 is the first beat of bar 2, and note 6
  // is two beats later, where Am takes over.
  ASSERT_EQ(bass->notes.size(), 16u);  // quarters over two passes of two bars
  EXPECT_EQ(bass->notes[0].key, 36);   // C2
  EXPECT_EQ(bass->notes[4].key, 43);   // G2 for G7, half a bar
  EXPECT_EQ(bass->notes[6].key, 33);   // A1 for Am (kept low)
  const Track* pad = Find(s, "pad");
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->notes.size(), 2u * (3 + 4 + 3));  // C, G7 and Am held, twice
  const Track* lead = Find(s, "lead");
  ASSERT_TRUE(lead);
  // Four notes a pass. A bar of four marks gives each mark one beat, so in bar 2, which starts at
  // beat 4, G5 falls on 4, the rest on 5, and A4 on 6, held through 7.
  ASSERT_EQ(lead->notes.size(), 8u);
  EXPECT_EQ(lead->notes[0].key, 72);
  EXPECT_DOUBLE_EQ(lead->notes[0].length, 3);  // "- -" holds it
  EXPECT_DOUBLE_EQ(lead->notes[3].beat, 6);    // A4 after the rest
  EXPECT_DOUBLE_EQ(lead->notes[3].length, 2);
  // Channels count from 0 here, so 9 is General MIDI's percussion channel 10.
  EXPECT_EQ(Find(s, "drums")->channel, 9);
  // The MIDI file: format 1, the tempo track and four more, two passes.
  const std::vector<uint8_t> one = Midi(s, 1, 0), two = Midi(s, 2, 1);
  ASSERT_GT(one.size(), 14u);
  EXPECT_EQ(std::string(one.begin(), one.begin() + 4), "MThd");
  // The header's format and track count are 16-bit big-endian numbers at bytes 8 and 10; these are
  // their low bytes.
  EXPECT_EQ(one[9], 1);
  EXPECT_EQ(one[11], 5);
  EXPECT_GT(two.size(), one.size() + 100);
}

TEST(MusicScore, RefusesWrongScoresByLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Each score breaks one rule. The message is searched for the expected words, so more text may
  // stand around them; a missing end or play line is checked without a line number.
  for (const Case& c : {Case{"inst a 0\nsection s\nchords C | Hm\nend\nplay s\n", "S:3: not a chord: Hm"},
                        Case{"inst a 0\nsection s\nchords C\na wiggle\nend\nplay s\n", "S:4: unknown pattern wiggle"},
                        Case{"drums\nsection s\nchords C\ndrums strum\nend\nplay s\n", "S:4: unknown pattern strum"},
                        Case{"inst a 0\nsection s\nchords C\na | C4 X9 |\nend\nplay s\n", "S:4: not a note: X9"},
                        Case{"inst a 0\nsection s\nchords C\n", "the section s has no end"},
                        Case{"inst a 0\nsection s\nchords C\nend\nplay s t\n", "S:5: no section called t"},
                        Case{"inst a 0\nsection s\nchords C\nend\n", "no play line"},
                        Case{"inst a 200\n", "S:1: inst NAME PROGRAM"},
                        Case{"section s\nend\n", "S:2: the section s has no chords"},
                        Case{"tempo 5\n", "S:1: unknown or incomplete statement tempo"}}) {
    Song s;
    std::string error;
    EXPECT_FALSE(Parse(c.text, "S", &s, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(MusicFinish, ALoopKeepsItsSecondPassAndAOneShotFadesOut) {
  Song s;
  s.tempo = 60, s.beats = 1, s.bars = 1;  // one second a pass
  SndPack::Pcm rendered;
  rendered.rate = 100, rendered.channels = 2;
  // At 100 frames a second each pass is 100 frames, so these are three passes. The right channel
  // is the left negated, which would show channels being mixed or swapped.
  for (int i = 0; i < 300; ++i) {  // the first pass starts from silence: 1000, then 2000
    const int16_t v = static_cast<int16_t>(i < 100 ? 1000 : 2000);
    rendered.samples.push_back(v);
    rendered.samples.push_back(static_cast<int16_t>(-v));
  }
  SndPack::Pcm out;
  std::string error;
  s.loop = true;
  ASSERT_TRUE(Finish(s, rendered, &out, &error)) << error;
  ASSERT_EQ(out.Frames(), 100u);
  // 29163 is 0.89 of full scale (32767), about -1 dB. Passes two and three are both 2000, so their
  // crossfade is flat; blending part of the loop with the first pass's 1000 would leave it uneven.
  for (size_t i = 0; i < out.samples.size(); i += 2) {  // the second pass, joined, at -1 dBFS
    EXPECT_EQ(out.samples[i], 29163) << i;
    EXPECT_EQ(out.samples[i + 1], -29163) << i;
  }
  // One second of bars and half a second of tail make 150 frames, so the rest of the 300 is cut.
  // The last left sample must be 0, the end of the fade.
  s.loop = false, s.tail = 0.5;
  ASSERT_TRUE(Finish(s, rendered, &out, &error)) << error;
  EXPECT_EQ(out.Frames(), 150u);
  EXPECT_EQ(out.samples[out.samples.size() - 2], 0);
  // Two passes are too short for a loop, which needs the third one's start for its join.
  rendered.samples.resize(2 * 200);
  s.loop = true;
  EXPECT_FALSE(Finish(s, rendered, &out, &error));
}

TEST(MusicFluidsynth, AMissingProgramOrSoundFontNamesThePackage) {
  std::string error;
  EXPECT_FALSE(RunFluidsynth("/nonexistent/fluidsynth", "/nonexistent.sf2", "a.mid", "a.wav", 22050, &error));
  EXPECT_NE(error.find("install the Debian package fluidsynth"), std::string::npos) << error;
  // /bin/true stands in for a program that exists, so that the check of the sound font is reached.
  EXPECT_FALSE(RunFluidsynth("/bin/true", "/nonexistent.sf2", "a.mid", "a.wav", 22050, &error));
  EXPECT_NE(error.find("timgm6mb-soundfont"), std::string::npos) << error;
}

// ---- the sample disc's music ----

TEST(MusicDisc, TheTwentySongsAreStreamsOfTheirLengthAndCanBeHeard) {
  struct Case {
    const char* name;
    double minSeconds, maxSeconds;
  };
  std::vector<Case> cases;
  for (const char* n : {"ARCTIC", "ATLANTIS", "CANYON", "CITY", "HAWAII", "JUNGLE", "LAKE", "SWAMP"})
    cases.push_back({n, 40, 70});
  for (const char* n : {"ARCTIC_F", "ATLANT_F", "CANYON_F", "CITY_F", "HAWAII_F", "JUNGLE_F", "LAKE_F", "SWAMP_F"})
    cases.push_back({n, 5, 10});
  for (const char* n : {"OTHER1", "OTHER2", "OTHER3", "OTHER4"}) cases.push_back({n, 40, 70});
  for (const Case& c : cases) {
    std::ifstream f(std::string(KYR_SAMPLE_DISC) + "/RIPTYD/SOUND/MUSIC/" + c.name + ".VPK", std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as empty and stops here. This also keeps the sector count
    // below from wrapping under zero.
    ASSERT_GE(file.size(), SndFormat::kSectorSize) << c.name;
    std::string why;
    const uint32_t after = static_cast<uint32_t>(file.size() / SndFormat::kSectorSize - 1);
    ASSERT_TRUE(SndFormat::ValidateStreamHeader(file.data(), after, &why)) << c.name << ": " << why;
    SndFormat::SndStreamHeader h;
    std::memcpy(&h, file.data(), sizeof h);
    EXPECT_EQ(h.rate, 22050u) << c.name;
    EXPECT_EQ(h.channels, 2u) << c.name;
    const double seconds = static_cast<double>(h.frames) / h.rate;
    EXPECT_GE(seconds, c.minSeconds) << c.name;
    EXPECT_LE(seconds, c.maxSeconds) << c.name;
    double sum = 0;
    int clipped = 0;
    // The samples begin one sector in, after the header, with left and right interleaved.
    const int16_t* pcm = reinterpret_cast<const int16_t*>(file.data() + SndFormat::kSectorSize);
    for (size_t i = 0; i < size_t{h.frames} * 2; ++i) {
      sum += static_cast<double>(pcm[i]) * pcm[i];
      // The sample is widened to int before abs, so -32768 becomes 32768 and counts as clipped
      // too.
      clipped += std::abs(pcm[i]) >= 32767;
    }
    // The RMS level against full scale. Silence gives minus infinity and fails; the -30 dB limit
    // is an RMS of about 1,036.
    const double db = 20 * std::log10(std::sqrt(sum / (h.frames * 2.0)) / 32767.0);
    EXPECT_GT(db, -30) << c.name;
    EXPECT_EQ(clipped, 0) << c.name;
  }
}

}  // namespace
