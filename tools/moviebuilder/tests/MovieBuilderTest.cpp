// The movie builder: its descriptions are refused by name when wrong, the
// chime sounds at the pitch the description gives, and the command's
// pictures are the description's at their times, encoded the same every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "moviebuilder/MovieDescription.h"
#include "moviebuilder/Soundtrack.h"
#include "platform/host/png/Png.h"
#include "pss/PssWriter.h"
#include "support/TestPaths.h"

namespace {

using namespace MovieBuilder;

// One description using each kind of statement once, read back field by field. The values differ
// from one another, so a number stored in the wrong field shows up.
TEST(MovieDescription, ReadsEveryStatement) {
  Description d;
  std::string error;
  ASSERT_TRUE(Parse("length 2.5  # seconds\n"
                    "background 1 2 3 4 5 6\n"
                    "chime 0.5 660\n"
                    "say 1 \"USA wins # the championship\"\n"
                    "text \"HELLO THERE\" font HYCOMS size 2 colour 10 20 30 at 100 50 from 0.5 to 2 fade 0.25\n"
                    "model hull size 300 200 turn 0 45 0 zoom 1 1.5\n"
                    "particles 40 seed 3 colour2 1 2 3\n",
                    &d, &error))
      << error;
  EXPECT_FLOAT_EQ(d.length, 2.5f);
  // 75 pictures over 2.5 seconds is 30 a second.
  EXPECT_EQ(d.Pictures(), 75);
  EXPECT_EQ(d.bottom.b, 6);
  ASSERT_EQ(d.chimes.size(), 1u);
  EXPECT_FLOAT_EQ(d.chimes[0].hz, 660);
  ASSERT_EQ(d.lines.size(), 1u);
  // The '#' inside the quotes belongs to the text, while the one after "length 2.5" starts a
  // comment, so comments must not be cut off before quotes are read.
  EXPECT_EQ(d.lines[0].text, "USA wins # the championship");
  ASSERT_EQ(d.elements.size(), 3u);
  const Element& t = d.elements[0];
  EXPECT_EQ(t.text, "HELLO THERE");
  EXPECT_EQ(t.font, "HYCOMS");
  EXPECT_FLOAT_EQ(t.to, 2);
  EXPECT_EQ(t.colour.g, 20);
  EXPECT_FLOAT_EQ(d.elements[1].zoom1, 1.5f);
  EXPECT_FLOAT_EQ(d.elements[1].to, 2.5f) << "an element without `to` lasts to the end";
  EXPECT_EQ(d.elements[2].count, 40);
  EXPECT_TRUE(d.elements[2].hasColour2);
}

// Each case breaks one rule and must fail with a message that leads the writer to the spot.
TEST(MovieDescription, RefusesBadDescriptionsByName) {
  // says is matched as a substring of the error. Some cases pin the line number and others only
  // the statement and the reason, so rewording a message means changing the matching entry here.
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"background 1 2 3\n", "no length"},
      {"length 0.1\n", "line 1: length: length must be a number from 0.5"},
      {"length 5\nlogo at 1 2\n", "line 2: unknown statement 'logo'"},
      {"length 5\ntext \"A\" radius 4\n", "line 2: text: unknown key 'radius'"},
      {"length 5\ntext \"A\" font COMIC\n", "font 'COMIC' is not a game font"},
      {"length 5\ntext \"A\n", "line 2: a text without its closing quote"},
      {"length 5\ntext A\n", "text: text needs a text in double quotes"},
      {"length 5\ntext \"\"\n", "text: the text is empty"},
      {"length 5\nrect colour 1 2 300\n", "line 2: rect: colour must be a whole number from 0 to 255, not '300'"},
      {"length 5\nrect colour 1 2\n", "rect: colour must be a whole number"},
      {"length 5\nrect at 10\n", "rect: at y needs a number"},
      {"length 5\nmodel dragon\n", "model: the shape must be hull, buoy or box"},
      {"length 5\nparticles 0\n", "particles: count must be a whole number from 1 to 2000"},
      {"length 5\nring from 3 to 2\n", "line 2: from must come before to"},
      {"length 2\nstar from 2.5\n", "line 2: it appears after the movie's end"},
      {"length 2\nchime 3 440\n", "line 2: chime: after the movie's end"},
      {"length 2\nchime 1 10\n", "chime: pitch must be a number from 50"},
      {"length 2\nchime 1 440 2 9\n", "chime: too many values"},
      {"length 2\nsay 1 \"\"\n", "say: the line is empty"},
      {"length 2\nsay 1 \"a\tb\"\n", "say: the line holds a control character"},
      {"length 2\nsay 5 \"late\"\n", "line 2: say: after the movie's end"},
  };
  // A new Description for each case keeps a failed parse from leaking into the next one.
  for (const Case& c : cases) {
    Description d;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &d, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n  says: " << error << "\n  wanted: " << c.says;
  }
}

// The strongest frequency of a sound between lo and hi Hz, in 1 Hz steps.
float Pitch(const std::vector<float>& s, float lo, float hi) {
  // Starting below zero lets the first frequency win even against silence, whose power is 0; a
  // silent or empty sound therefore returns lo.
  float best = 0, bestPower = -1;
  // Half a second at most is measured. That tells apart tones about 2 Hz from each other, and it
  // bounds the work, since each frequency walks the whole window.
  const size_t n = std::min<size_t>(s.size(), kSoundRate / 2);
  for (float f = lo; f <= hi; f += 1.0f) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      // The sound is multiplied by a cosine and a sine of f. Squaring and adding both sums gives a
      // power that does not depend on where in its cycle the tone starts.
      const double a = 2 * 3.14159265358979 * f * static_cast<double>(i) / kSoundRate;
      re += s[i] * std::cos(a);
      im += s[i] * std::sin(a);
    }
    if (re * re + im * im > bestPower) bestPower = static_cast<float>(re * re + im * im), best = f;
  }
  return best;
}

// Checks the silence before the chime, its pitch, and that left and right carry the same sample.
TEST(Soundtrack, TheChimeRingsAtItsPitchWhereTheDescriptionPutsIt) {
  Description d;
  std::string error;
  ASSERT_TRUE(Parse("length 2\nchime 0.5 660 1\n", &d, &error)) << error;
  std::vector<int16_t> stereo;
  ASSERT_TRUE(Soundtrack(d, 2 * kSoundRate, &stereo, &error)) << error;
  // Two seconds of interleaved left and right samples: 2 * 2 * kSoundRate values.
  ASSERT_EQ(stereo.size(), 4u * kSoundRate);
  for (size_t i = 0; i < kSoundRate / 2; ++i) ASSERT_EQ(stereo[2 * i], 0) << "silence before the chime";
  std::vector<float> left;
  // Only the left channel from 0.5 s on is measured, so the silence does not use up the half
  // second that Pitch looks at. The division scales to -1..1 and does not move the peak.
  for (size_t i = kSoundRate / 2; i < 2 * kSoundRate; ++i) left.push_back(stereo[2 * i] / 32768.0f);
  // The range 400 to 1000 leaves out the octaves of 660, which are 330 and 1320.
  EXPECT_NEAR(Pitch(left, 400, 1000), 660, 2);
  // Index 2 * kSoundRate is the left sample of the frame at 1 s, half a second into the chime, and
  // the next index is its right one.
  EXPECT_EQ(stereo[2 * kSoundRate], stereo[2 * kSoundRate + 1]) << "both channels";
}

// A file that cannot be opened gives an empty vector and no error, so callers must check the size.
std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(MovieBuilderCommand, PicturesAtTheirTimesAndTheSameFileEachRun) {
  const std::filesystem::path dir = TestPaths::ScratchDir("moviebuilder_command");
  std::filesystem::create_directories(dir / "pictures");
  // A red screen from 0.5 s: picture 15 (0.5005 s) is the first to show it.
  std::ofstream(dir / "test.movie") << "length 1\nbackground 0 0 0\nchime 0.1 440 0.5\n"
                                       "rect at 320 224 size 640 448 colour 255 0 0 from 0.5\n";
  // The stream above is a temporary that closes at the end of its statement, so the description is
  // on disk before the command runs.
  const std::string run = std::string(MOVIEBUILDER_PATH) + " " + (dir / "test.movie").string() + " ";
  const std::string tail = " --disc " KYR_SAMPLE_DISC;
  ASSERT_EQ(std::system((run + (dir / "a.pss").string() + tail + " --png " + (dir / "pictures").string()).c_str()), 0);
  // The second run leaves out --png, so the comparison also shows that writing pictures does not
  // change the movie.
  ASSERT_EQ(std::system((run + (dir / "b.pss").string() + tail).c_str()), 0);
  const std::vector<uint8_t> a = Bytes(dir / "a.pss"), b = Bytes(dir / "b.pss");
  // Two missing files would compare equal, so the size is asserted first; it also keeps the
  // four-byte compare below within the data.
  ASSERT_GT(a.size(), 2048u);
  EXPECT_EQ(a, b);
  // These four bytes are the MPEG pack start code, so the file must open with a pack header.
  EXPECT_EQ(std::memcmp(a.data(), "\0\0\1\xBA", 4), 0);
  const auto sshd = std::search(a.begin(), a.end(), std::begin("SShd"), std::end("SShd") - 1);
  ASSERT_NE(sshd, a.end()) << "the audio stream's header";

  // Reads one picture and returns the red value of the pixel at row 224, column 320, the middle of
  // a 640 by 448 screen.
  auto red = [&](int picture) {
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.png", picture);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(Host::Png::Read((dir / "pictures" / name).string(), &rgba, &w, &h, &error)) << error;
    // Four bytes a pixel put that pixel at 4 * (224 * 640 + 320) = 574720. A picture too small to
    // hold it gives -1, which matches neither 0 nor 255.
    return rgba.size() > 4 * (224 * 640 + 320) ? int(rgba[4 * (224 * 640 + 320)]) : -1;
  };
  EXPECT_EQ(red(0), 0);
  // Picture 14 comes at about 0.467 s, just before the rectangle, so 14 and 15 together pin the
  // change to a single picture.
  EXPECT_EQ(red(14), 0);
  EXPECT_EQ(red(15), 255);
  EXPECT_EQ(red(29), 255);
  EXPECT_FALSE(std::filesystem::exists(dir / "pictures" / "picture-0030.png")) << "30 pictures in one second";
}

}  // namespace
