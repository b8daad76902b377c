// The program headless with an input script, through its screens: the intro
// and its loading screen, the title screen, the attract cycle and back, a
// race with its start, the pause menu and its quit confirmation, and the
// return to the front end. The pictures of each screen are checked where
// their looks are known.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

struct Picture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct Rgb {
  int r, g, b;
};

// The states the program announced (with --log), in order.
std::vector<std::string> States(const std::string& log) {
  std::vector<std::string> states;
  const std::string key = "feAppState = ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const size_t end = log.find_first_of(" \n", at + key.size());
    states.push_back(log.substr(at + key.size(), end - at - key.size()));
  }
  return states;
}

bool Near(const uint8_t* p, Rgb c, int tolerance) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

TEST(ScreenFlow, IntroTitleAttractRacePauseQuitAndBack) {
  // Fields (60 a second; the game runs at 30 frames a second):
  //   the intro and its loading screen pass, the title screen waits; after
  //   900 idle frames the attract demo starts and ends; Start on the title
  //   screen, Cross on the mode menu (single race), the race type (combo),
  //   the players (one), the rider select (twice: the second cuts its
  //   select animation short), the craft and track selects (the
  //   loading picture comes up from black in 11 frames); Cross
  //   skips the fly-through and the taunts and passes the race information;
  //   in the race Start pauses; Up wraps to "quit", Cross asks,
  //   Down moves to "yes", Cross quits to the front end.
  //   The intro's check of the memory card (a blank card: no records)
  //   takes the first 160 fields.
  const std::string script =
      "2110 0 Start\n2114 0 -\n2170 0 Cross\n"
      "2174 0 -\n2230 0 Cross\n2234 0 -\n"
      "2290 0 Cross\n2294 0 -\n2390 0 Cross\n"
      "2394 0 -\n2450 0 Cross\n2454 0 -\n"
      "2530 0 Cross\n2534 0 -\n2610 0 Cross\n"
      "2614 0 -\n2720 0 Cross\n2724 0 -\n"
      "2760 0 Cross\n2764 0 -\n2800 0 Cross\n"
      "2804 0 -\n3080 0 Start\n3084 0 -\n"
      "3120 0 Up\n3124 0 -\n3160 0 Cross\n"
      "3164 0 -\n3200 0 Down\n3204 0 -\n"
      "3240 0 Cross\n3244 0 -\n";
  const auto dir = TestPaths::ScratchDir("screen-flow-input");
  const auto input = dir / "flow.txt";
  std::ofstream(input) << script;

  struct Shot {
    const char* screen;
    int frame;
  };
  const Shot kShots[] = {
      {"intro", 192},          {"intro loading", 198}, {"title", 260},         {"attract loading", 2018},
      {"title again", 2060},   {"loading game", 2670}, {"fly-through", 2680},  {"count-down", 2930},
      {"pause", 3100},         {"quit", 3140},         {"confirmation", 3180}, {"confirm yes", 3220},
      {"loading front end", 3254}, {"title after", 3300},
  };
  std::string frames;
  for (const Shot& s : kShots) frames += (frames.empty() ? "" : ",") + std::to_string(s.frame);

  const TestPaths::DemoRun run = TestPaths::RunProgram(
      KYR_RIPTYD, "--no-movies --frames 3320 --log --input " + input.string() + " --screenshot " + frames, "screen-flow");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(States(run.err),
            (std::vector<std::string>{"cIntroState", "cFrontEndState", "cPreDemoState", "cLoadingFrontEndState",
                                      "cCreditsState", "cFrontEndState", "cPreGameState", "cPauseGameState",
                                      "cLoadingFrontEndState", "cFrontEndState"}))
      << run.err;

  std::vector<Picture> pics;
  for (const Shot& s : kShots) {
    Picture p;
    ASSERT_TRUE(run.Frame(s.frame, &p.rgba, &p.width, &p.height)) << s.screen;
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 448);
    pics.push_back(std::move(p));
  }
  // Every screen shows something, and consecutive screens differ.
  for (size_t i = 0; i < pics.size(); ++i) {
    bool lit = false;
    for (size_t k = 0; k < pics[i].rgba.size() && !lit; k += 4)
      lit = pics[i].rgba[k] + pics[i].rgba[k + 1] + pics[i].rgba[k + 2] > 150;
    EXPECT_TRUE(lit) << kShots[i].screen << " is dark";
    if (i > 0) {
      EXPECT_NE(pics[i].rgba, pics[i - 1].rgba) << kShots[i].screen;
    }
  }
  // The title screen comes back exactly as it was, and both loading
  // screens after the intro and after a race look alike (the one after the
  // race is drawn over the race's world, which its translucent bar lets
  // through by a level at most).
  // (The dock behind the title is alive, its riders idling between the
  // title's bands.)
  auto sameTitle = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    size_t differ = 0;
    for (size_t k = 0; k + 3 < a.size(); k += 4)
      differ += std::abs(a[k] - b[k]) + std::abs(a[k + 1] - b[k + 1]) + std::abs(a[k + 2] - b[k + 2]) > 24;
    return differ < a.size() / 4 / 50;
  };
  EXPECT_TRUE(sameTitle(pics[2].rgba, pics[4].rgba));
  EXPECT_TRUE(sameTitle(pics[2].rgba, pics.back().rgba));
  ASSERT_EQ(pics[1].rgba.size(), pics[12].rgba.size());
  int most = 0;
  for (size_t k = 0; k < pics[1].rgba.size(); ++k) most = std::max(most, std::abs(pics[1].rgba[k] - pics[12].rgba[k]));
  EXPECT_LE(most, 1) << "the loading screens";

  // Known points of the looks: the intro's title rule on black, the title
  // screen's band over the sky, its rule and the basin's water below, the pause panel's frame and body (the body
  // lets the course's far shore through, textured and so full-bright).
  struct Point {
    size_t shot;
    int x, y;
    Rgb color;
  } points[] = {
      {0, 320, 227, {253, 206, 31}}, {0, 10, 10, {0, 0, 0}},       {2, 320, 10, {33, 52, 92}},
      {2, 320, 107, {253, 206, 32}}, {2, 320, 440, {23, 46, 58}},  {8, 320, 108, {253, 174, 32}},
      {8, 200, 200, {35, 46, 69}},
  };
  for (const Point& p : points)
    EXPECT_TRUE(Near(pics[p.shot].At(p.x, p.y), p.color, 12))
        << kShots[p.shot].screen << " at " << p.x << "," << p.y;
}

}  // namespace
