// The demo on the sample disc's victory movie: every picture decodes and
// shows, two fields each, and the sound ring drains into the driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/DemoRun.h"

namespace {

TEST(MovieDemo, PlaysADiscMovieToItsLastPictureAndDrainsTheSound) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("moviedemo", "MOVIES/USA.PSS");
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t at = run.out.find("moviedemo: cdrom0:/MOVIES/USA.PSS: ");
  ASSERT_NE(at, std::string::npos) << run.out;
  int decoded = 0, shown = 0, fields = 0, missed = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str() + at, "moviedemo: cdrom0:/MOVIES/USA.PSS: %d pictures decoded, %d shown, %d "
                                              "fields (%d without",
                        &decoded, &shown, &fields, &missed),
            4)
      << run.out;
  EXPECT_EQ(decoded, 120);  // 4 s at 29.97 pictures a second
  EXPECT_EQ(shown, decoded);
  EXPECT_NEAR(fields, 2 * decoded, 8);
  long long sent = 0, taken = 0;
  const size_t s = run.out.find("moviedemo: sound played: ");
  ASSERT_NE(s, std::string::npos) << run.out;
  ASSERT_EQ(std::sscanf(run.out.c_str() + s, "moviedemo: sound played: %lld bytes sent to the driver of %lld", &sent,
                        &taken),
            2);
  EXPECT_GT(sent, 4 * 48000 * 4 * 9 / 10);
  EXPECT_EQ(sent, taken);
}

}  // namespace
