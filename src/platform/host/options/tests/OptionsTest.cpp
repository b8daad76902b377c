/*
 * Runs the option parser on literal argument lists through one helper. One test reads back a full
 * command line field by field; the other feeds in lists that must each fail with a message, then
 * checks both sides of the frame limit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/options/Options.h"

namespace {

// Parsing starts at index 1, so a program name has to fill index 0. The const_cast only fits the
// signature of main, as the parser does not write to the strings.
bool Parse(std::vector<const char*> args, Host::Options* o, std::string* err) {
  args.insert(args.begin(), "riptyd");
  return Host::ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o, err);
}

TEST(Options, ParsesEveryHostOption) {
  Host::Options o;
  std::string err;
  // Mixes both ways of giving a value, separate and after an equals sign.
  ASSERT_TRUE(Parse({"--disc", "d", "--memcard=m", "--headless", "--frames", "120", "--screenshot", "1,60,119",
                     "--screenshot-dir", "shots", "--input", "in.txt", "--scale", "2", "--fullscreen", "--log",
                     "--no-movies", "--wav", "a.wav", "--stage-times", "100-160", "mastervolumescale=5"},
                    &o, &err))
      << err;
  EXPECT_EQ(o.disc, "d");
  EXPECT_EQ(o.memcard, "m");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.screenshots, (std::vector<long>{1, 60, 119}));
  EXPECT_EQ(o.screenshotDir, "shots");
  EXPECT_EQ(o.input, "in.txt");
  EXPECT_EQ(o.wav, "a.wav");
  EXPECT_EQ(o.scale, 2);
  EXPECT_TRUE(o.fullscreen && o.log && o.noMovies);
  EXPECT_EQ(o.stageFrom, 100);
  EXPECT_EQ(o.stageTo, 160);
  EXPECT_EQ(o.launcherArgs, (std::vector<std::string>{"mastervolumescale=5"}));
}

TEST(Options, BadOptionsAreErrors) {
  const std::vector<std::vector<const char*>> bad = {
      {"--frames"}, {"--frames", "x"}, {"--frames", "-1"}, {"--screenshot", "1,,2"}, {"--scale", "0"},
      {"--bogus"},  {"--headless=1"}, {"--stage-times", "5"}, {"--stage-times", "9-9"}, {"--stage-times", "a-b"},  {"--disc="},        {"stray"}, {"--wav="}, {"--no-movies=1"},
      // a picture the run never reaches: --frames 10 shows frames 0 to 9
      {"--screenshot", "50", "--frames", "10"}, {"--frames", "10", "--screenshot", "3,10"},
  };
  // Fresh objects for each list keep an earlier message from satisfying the check for a non-empty
  // error.
  for (const auto& args : bad) {
    Host::Options o;
    std::string err;
    EXPECT_FALSE(Parse(args, &o, &err)) << args[0];
    EXPECT_FALSE(err.empty());
  }
  Host::Options o;
  std::string err;
  // Ten frames are numbered 0 to 9, so both ends of the range are accepted.
  EXPECT_TRUE(Parse({"--frames", "10", "--screenshot", "0,9"}, &o, &err)) << err;
  EXPECT_FALSE(Parse({"--screenshot", "50", "--frames", "10"}, &o, &err));
  EXPECT_EQ(err, "--screenshot 50: the run ends before that frame (--frames 10 shows frames 0 to 9)");
}

}  // namespace
