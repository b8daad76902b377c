// The intro's two movies in the running program: the screen shows the
// movies' own pictures (the movie builder's source pictures, mean
// difference under 6 levels), each picture for two fields; each movie's
// chime sounds in the WAV while it plays; the front end follows the second
// movie at once; Cross after the 90th picture of the first ends it within
// six fields; and the same run gives the same frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/png/Png.h"
#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace intro_movies {

namespace fs = std::filesystem;

constexpr int kFrames = 700;

using Picture = std::vector<uint8_t>;  // 640 x 448 RGBA

// The movie's source pictures, as the builder draws them.
std::vector<Picture> SourcePictures(const std::string& name) {
  const fs::path dir = TestPaths::ScratchDir("intro-source-" + name);
  const std::string cmd = std::string(KYR_MOVIEBUILDER) + " " + (TestPaths::SourceDir() / "assets/movies").string() +
                          "/" + name + ".movie " + (dir / "m.pss").string() + " --disc " + KYR_SAMPLE_DISC +
                          " --png " + dir.string() + " > " + (dir / "log.txt").string() + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<Picture> out;
  for (int i = 0;; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "picture-%04d.png", i);
    Picture p;
    int w = 0, h = 0;
    std::string why;
    if (!Host::Png::Read((dir / file).string(), &p, &w, &h, &why)) break;
    EXPECT_EQ(w * h, 640 * 448);
    out.push_back(std::move(p));
  }
  return out;
}

double MeanDifference(const Picture& a, const Picture& b) {
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return sum / (static_cast<double>(a.size()) * 3 / 4);
}

std::vector<float> Blocks(const Picture& p);

struct ProgramRun {
  TestPaths::DemoRun run;
  std::vector<Picture> shots;  // every frame
  std::vector<std::vector<float>> blocks;  // each shot's block means
  std::vector<int16_t> wav;    // interleaved stereo
};

ProgramRun RunIntro(const std::string& scratch, const std::string& input) {
  ProgramRun r;
  std::string frames;
  for (int f = 0; f < kFrames; ++f) frames += (f ? "," : "") + std::to_string(f);
  const fs::path wav = TestPaths::ScratchDir(scratch + "-wav") / "intro.wav";
  std::string args = "--frames " + std::to_string(kFrames) + " --screenshot " + frames + " --wav " + wav.string();
  if (!input.empty()) {
    const fs::path script = TestPaths::ScratchDir(scratch + "-input") / "input.txt";
    std::ofstream(script) << input;
    args += " --input " + script.string();
  }
  r.run = TestPaths::RunProgram(KYR_RIPTYD, args, scratch);
  for (int f = 0; f < kFrames; ++f) {
    Picture p;
    int w = 0, h = 0;
    if (!r.run.Frame(f, &p, &w, &h)) p.clear();
    r.blocks.push_back(Blocks(p));
    r.shots.push_back(std::move(p));
  }
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > 44) {
    r.wav.resize((bytes.size() - 44) / 2);
    std::memcpy(r.wav.data(), bytes.data() + 44, r.wav.size() * 2);
  }
  return r;
}

// A picture's 16 x 16 block means (40 x 28 blocks, R, G, B): the candidates
// are found on these, and the best one is then measured whole.
std::vector<float> Blocks(const Picture& p) {
  std::vector<float> b(40 * 28 * 3, 0.0f);
  if (p.size() != 640u * 448u * 4u) return b;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x)
      for (int c = 0; c < 3; ++c)
        b[static_cast<size_t>(((y / 16) * 40 + x / 16) * 3 + c)] += p[(static_cast<size_t>(y) * 640 + x) * 4 + c] / 256.0f;
  return b;
}

// For each frame, the source picture it shows (-1: none within 6 levels).
std::vector<int> Match(const ProgramRun& r, const std::vector<Picture>& source) {
  std::vector<std::vector<float>> sb;
  for (const Picture& p : source) sb.push_back(Blocks(p));
  std::vector<int> shown(r.shots.size(), -1);
  for (size_t f = 0; f < r.shots.size(); ++f) {
    const std::vector<float>& b = r.blocks[f];
    int best = -1;
    double bestD = 1e30;
    for (size_t i = 0; i < sb.size(); ++i) {
      double d = 0;
      for (size_t k = 0; k < b.size(); ++k) d += std::abs(b[k] - sb[i][k]);
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
      }
    }
    // Blocks within 12 levels on average (the pictures' own difference is
    // at most 6) are worth measuring whole.
    if (best >= 0 && bestD < 12.0 * static_cast<double>(b.size()) &&
        MeanDifference(r.shots[f], source[static_cast<size_t>(best)]) < 6)
      shown[f] = best;
  }
  return shown;
}

// The strength of a tone in the left channel over frames [from, to), against
// the signal's whole strength there (1: a pure tone).
double ToneShare(const std::vector<int16_t>& wav, double hz, int from, int to) {
  double re = 0, im = 0, all = 0;
  for (int i = from; i < to; ++i) {
    const double v = wav[static_cast<size_t>(2 * i)];
    re += v * std::cos(2 * M_PI * hz * i / 48000);
    im += v * std::sin(2 * M_PI * hz * i / 48000);
    all += v * v;
  }
  const int n = to - from;
  return all > 0 ? 2 * (re * re + im * im) / n / all : 0;
}

struct Movie {
  int first = -1, last = -1;  // the frames that show its pictures
  int firstPicture = -1, lastPicture = -1;
};

// The frames that show the movie's pictures in order: a frame that matches
// an earlier picture than one already seen (a dark screen after the movie
// resembling its fade-in) is not counted.
Movie Span(const std::vector<int>& shown) {
  Movie m;
  for (size_t f = 0; f < shown.size(); ++f) {
    if (shown[f] < 0 || shown[f] < m.lastPicture) continue;
    if (m.first < 0) {
      m.first = static_cast<int>(f);
      m.firstPicture = shown[f];
    }
    m.last = static_cast<int>(f);
    m.lastPicture = shown[f];
  }
  return m;
}

// How many of the pictures from the first one seen to the last but one are
// on the screen in the field the offset gives them, or the next.
int ShownInOrder(const ProgramRun& r, const std::vector<Picture>& source, const Movie& m) {
  int n = 0;
  for (int i = m.firstPicture; i + 1 < static_cast<int>(source.size()); ++i) {
    const size_t f = static_cast<size_t>(m.first + 2 * (i - m.firstPicture));
    const Picture& p = source[static_cast<size_t>(i)];
    n += (f < r.shots.size() && MeanDifference(r.shots[f], p) < 6) ||
         (f + 1 < r.shots.size() && MeanDifference(r.shots[f + 1], p) < 6);
  }
  return n;
}

// The runs are long, so one test makes them once and checks them in turn.
struct IntroMovies {
  std::vector<Picture> orbn = SourcePictures("ORBN"), ux = SourcePictures("UX");
  ProgramRun plain = RunIntro("intro-movies", "");
  std::vector<int> plainOrbn = Match(plain, orbn), plainUx = Match(plain, ux);  // the picture each frame shows

  void TheScreenShowsEachMoviesPicturesInOrderTwoFieldsEach();
  void EachMoviesChimeSoundsWhileItPlays();
  void TheFrontEndStartsAsTheSecondMovieEnds();
  void CrossAfterTheNinetiethPictureEndsTheFirstMovieWithinSixFields();
  void TheSameRunGivesTheSameFrames();
};

void IntroMovies::TheScreenShowsEachMoviesPicturesInOrderTwoFieldsEach() {
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  ASSERT_EQ(orbn.size(), 150u);
  ASSERT_EQ(ux.size(), 90u);
  for (const auto* source : {&orbn, &ux}) {
    const std::vector<int>& shown = source == &orbn ? plainOrbn : plainUx;
    const Movie m = Span(shown);
    ASSERT_GE(m.first, 0);
    // At the measured offset picture i is on the screen at frame
    // first + 2 (i - firstPicture) or the next, to the last but one (the
    // last one's slot frees as its upload starts).
    EXPECT_LE(m.firstPicture, 1);
    EXPECT_EQ(ShownInOrder(plain, *source, m), static_cast<int>(source->size()) - 1 - m.firstPicture);
  }
}

void IntroMovies::EachMoviesChimeSoundsWhileItPlays() {
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  const struct {
    const std::vector<int>* shown;
    double at, hz;  // the chime: seconds into the movie, pitch
  } chimes[] = {{&plainOrbn, 0.5, 880}, {&plainUx, 0.35, 660}};
  for (const auto& c : chimes) {
    const Movie m = Span(*c.shown);
    ASSERT_GE(m.first, 0);
    // The movie's time 0 is its first picture's field; 800.8 sound frames a field.
    const double start = (m.first - 2 * m.firstPicture) * 48000 / 59.94;
    const int from = static_cast<int>(start + (c.at + 0.1) * 48000), to = from + 9600;
    ASSERT_LE(static_cast<size_t>(2 * to), plain.wav.size());
    EXPECT_GT(ToneShare(plain.wav, c.hz, from, to), 0.3) << c.hz << " Hz";
    EXPECT_LT(ToneShare(plain.wav, c.hz * 1.19, from, to), 0.1) << "not just any sound";
  }
}

void IntroMovies::TheFrontEndStartsAsTheSecondMovieEnds() {
  const Movie u = Span(plainUx);
  ASSERT_GE(u.last, 0);
  // After the last picture, at most a few black fields, then the front end
  // draws: the screen is neither a movie picture nor black.
  int firstDrawn = -1;
  for (int f = u.last + 1; f < kFrames && firstDrawn < 0; ++f) {
    const Picture& p = plain.shots[static_cast<size_t>(f)];
    size_t lit = 0;
    for (size_t i = 0; i < p.size(); i += 4) lit += p[i] + p[i + 1] + p[i + 2] > 60;
    if (lit > p.size() / 4 / 20) firstDrawn = f;
  }
  ASSERT_GE(firstDrawn, 0) << "the front end never shows";
  EXPECT_LE(firstDrawn - u.last, 60) << "fields between the movie's end and the front end";
}

void IntroMovies::CrossAfterTheNinetiethPictureEndsTheFirstMovieWithinSixFields() {
  const Movie m = Span(plainOrbn);
  ASSERT_GE(m.first, 0);
  // Picture 95 is on the screen at this frame; Cross goes down then.
  const int press = m.first + 2 * (95 - m.firstPicture);
  const ProgramRun skipped = RunIntro("intro-skip", std::to_string(press) + " 0 Cross\n" + std::to_string(press + 4) +
                                                 " 0 -\n");
  ASSERT_EQ(skipped.run.status, 0) << skipped.run.err;
  const Movie s = Span(Match(skipped, orbn));
  EXPECT_LT(s.lastPicture, 110);
  EXPECT_LE(s.last - press, 6);
  // The second movie then plays whole.
  const Movie u = Span(Match(skipped, ux));
  ASSERT_GE(u.first, 0);
  EXPECT_EQ(ShownInOrder(skipped, ux, u), static_cast<int>(ux.size()) - 1 - u.firstPicture);
}

void IntroMovies::TheSameRunGivesTheSameFrames() {
  const ProgramRun again = RunIntro("intro-again", "");
  ASSERT_EQ(again.run.status, 0) << again.run.err;
  EXPECT_EQ(again.run.out, plain.run.out);
}

TEST(IntroMovies, PlayInTheRunningProgramSeenAndHeard) {
  IntroMovies t;
  ASSERT_EQ(t.plain.run.status, 0) << t.plain.run.err;
  {
    SCOPED_TRACE("pictures");
    t.TheScreenShowsEachMoviesPicturesInOrderTwoFieldsEach();
  }
  {
    SCOPED_TRACE("chimes");
    t.EachMoviesChimeSoundsWhileItPlays();
  }
  {
    SCOPED_TRACE("front end");
    t.TheFrontEndStartsAsTheSecondMovieEnds();
  }
  {
    SCOPED_TRACE("skip");
    t.CrossAfterTheNinetiethPictureEndsTheFirstMovieWithinSixFields();
  }
  {
    SCOPED_TRACE("same run");
    t.TheSameRunGivesTheSameFrames();
  }
}

}  // namespace intro_movies
