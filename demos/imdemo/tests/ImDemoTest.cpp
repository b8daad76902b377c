#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/png/Png.h"
#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

struct Picture {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  // Pixels of a rectangle whose colour passes the test.
  template <class F>
  int Count(int x0, int y0, int x1, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* c = &px[(static_cast<size_t>(y) * w + x) * 4];
        n += test(int(c[0]), int(c[1]), int(c[2])) ? 1 : 0;
      }
    return n;
  }
  int Near(int x0, int y0, int x1, int y1, int r, int g, int b, int tol) const {
    return Count(x0, y0, x1, y1, [&](int R, int G, int B) {
      return std::abs(R - r) <= tol && std::abs(G - g) <= tol && std::abs(B - b) <= tol;
    });
  }
};

// The demo's clear colour.
constexpr int kBg[3] = {16, 20, 52};
bool NotBackground(int r, int g, int b) {
  return std::abs(r - kBg[0]) + std::abs(g - kBg[1]) + std::abs(b - kBg[2]) > 12;
}
bool Bright(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

// Runs imdemo headless; returns its exit status and the last screenshot.
int RunDemo(const std::string& name, const std::string& args, Picture* pic, std::string* errText) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("imdemo", args, name);
  *errText = run.err;
  std::filesystem::path last;
  for (const auto& e : std::filesystem::directory_iterator(run.dir)) {
    if (e.path().extension() == ".png" && e.path() > last) last = e.path();
  }
  EXPECT_FALSE(last.empty());
  if (!last.empty()) {
    EXPECT_TRUE(Host::Png::Read(last.string(), &pic->px, &pic->w, &pic->h, nullptr));
  }
  return run.status;
}

// The immediate-mode demo draws the ground grid, the strip, the six lit
// symbols and debug text; its headless picture shows them.
TEST(ImDemo, HeadlessPictureShowsLinesSymbolsAndText) {
  Picture p;
  std::string err;
  ASSERT_EQ(RunDemo("imdemo", "--frames 8 --screenshot 7", &p, &err), 0);
  ASSERT_EQ(p.w, 640);
  ASSERT_EQ(p.h, 448);
  EXPECT_EQ(err, "");
  // The clear colour where nothing is drawn.
  EXPECT_EQ(p.Near(600, 420, 610, 430, kBg[0], kBg[1], kBg[2], 0), 100);
  // Grid lines (antialiased) in the lower part.
  EXPECT_GT(p.Count(0, 300, 640, 440, NotBackground), 3000);
  // The yellow strip, half covered by its antialiased edges.
  EXPECT_GT(p.Near(0, 150, 640, 300, 135, 120, 46, 12), 1000);
  // The symbols in their places, each of its own hue where lit.
  struct Sym {
    int x, r, g, b;
  } syms[] = {{105, 230, 60, 60}, {192, 60, 220, 80}, {276, 70, 110, 255},
              {360, 240, 220, 60}, {448, 230, 70, 230}, {533, 60, 220, 230}};
  for (const Sym& s : syms) {
    const float n = std::sqrt(float(s.r * s.r + s.g * s.g + s.b * s.b));
    const int hue = p.Count(s.x - 40, 170, s.x + 40, 240, [&](int r, int g, int b) {
      const float m = std::sqrt(float(r * r + g * g + b * b));
      return m > 120.0f && (r * s.r + g * s.g + b * s.b) / (m * n) > 0.98f;
    });
    EXPECT_GT(hue, 60) << s.x;
  }
  // White title text at the top left, grey text below it; none to the right.
  EXPECT_GT(p.Count(20, 20, 300, 38, Bright), 150);
  EXPECT_GT(p.Count(20, 46, 300, 64, [](int r, int g, int b) { return r > 80 && g > 80 && b > 80; }), 100);
  EXPECT_EQ(p.Count(560, 20, 640, 64, NotBackground), 0);
}

// An assertion raised at frame 4 shows the assertion screen over the last
// picture, writes its text to standard error and ends the program with the
// screen's status.
TEST(ImDemo, AnAssertionShowsTheAssertionScreen) {
  std::string frames;
  for (int f = 0; f < 40; ++f) frames += (f ? "," : "") + std::to_string(f);
  Picture p;
  std::string err;
  EXPECT_EQ(RunDemo("imdemo-assert", "--frames 60 --screenshot " + frames + " ASSERT=4", &p, &err), 3);
  // Headless, the screen's text is on standard error too, as one line.
  const size_t at = err.find("assertion failed: frame != assertAt at ");
  ASSERT_NE(at, std::string::npos) << err;
  const std::string line = err.substr(at, err.find('\n', at) - at);
  for (const char* part : {"main.cpp(", "): the demo's assertion (raised by ASSERT=)"})
    EXPECT_NE(line.find(part), std::string::npos) << line;
  ASSERT_EQ(p.w, 640);
  // The four lines, light from (25, 60) on, 35 apart, over dark shadows.
  for (int line = 0; line < 4; ++line) {
    const int base = 60 + 35 * line;
    EXPECT_GT(p.Count(25, base - 20, 330, base + 4, Bright), 80) << line;
  }
  EXPECT_EQ(p.Count(25, 200, 330, 220, Bright), 0);  // and no fifth
  // The last picture is still there around them.
  EXPECT_EQ(p.Near(600, 420, 610, 430, kBg[0], kBg[1], kBg[2], 0), 100);
  EXPECT_GT(p.Count(0, 300, 640, 440, NotBackground), 3000);
}

}  // namespace
