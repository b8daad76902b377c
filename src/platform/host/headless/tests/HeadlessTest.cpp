// The field clock, the headless output with screenshots, and the window's
// picture placement.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/host/Options.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/video/Headless.h"
#include "platform/video/PngFile.h"
#include "platform/video/Video.h"
#include "platform/video/Vsync.h"
#include "platform/video/Window.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

// Eight vertical colour bars over a 4 x 4 checker of darker and lighter
// halves: any misplaced, swapped or flipped pixel shows.
std::vector<uint8_t> TestPicture() {
  static const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                      {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {40, 40, 40}};
  std::vector<uint8_t> px(Video::kWidth * Video::kHeight * 4);
  for (int y = 0; y < Video::kHeight; ++y) {
    for (int x = 0; x < Video::kWidth; ++x) {
      const uint8_t* c = kBars[x / 80];
      bool dark = ((x / 160) + (y / 112)) & 1;
      uint8_t* p = &px[(y * Video::kWidth + x) * 4];
      for (int i = 0; i < 3; ++i) p[i] = dark ? c[i] / 2 : c[i];
      p[3] = 255;
    }
  }
  return px;
}

// Exits through an exception so that tests can see them.
struct ExitCalled : std::runtime_error {
  int status;
  explicit ExitCalled(int s) : std::runtime_error("exit"), status(s) {}
};

class VsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetMode(Clock::Mode::Virtual);
    Clock::Set(0);
    Vsync::Reset();
    Intc::Reset();
  }
  void TearDown() override {
    Video::Shutdown();
    Video::SetExitHandler(nullptr);
    Video::SetPictureSource(nullptr);
    Intc::Reset();
  }
};

std::vector<int> g_order;

TEST_F(VsyncTest, VirtualTimeMovesOneFieldPerWait) {
  // Field starts: floor(n * 294912000 / 59.94).
  EXPECT_EQ(Vsync::FieldStart(1), 4920120u);
  EXPECT_EQ(Vsync::FieldStart(2), 9840240u);
  EXPECT_EQ(Vsync::FieldStart(3), 14760360u);
  EXPECT_EQ(Vsync::FieldStart(5994), 294912000ull * 100);  // 100 s, no drift
  for (uint64_t n : {0ull, 1ull, 2ull, 25ull, 5993ull, 5994ull, 1000000007ull}) {
    EXPECT_EQ(Vsync::FieldAt(Vsync::FieldStart(n)), n);
    if (n) {
      EXPECT_EQ(Vsync::FieldAt(Vsync::FieldStart(n) - 1), n - 1);
    }
  }

  std::vector<int> parities;
  std::vector<uint64_t> cycles;
  for (int i = 0; i < 6; ++i) {
    parities.push_back(sceGsSyncV(0));
    cycles.push_back(Clock::Cycles());
  }
  EXPECT_EQ(parities, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cycles[i], Vsync::FieldStart(i + 1));
  EXPECT_EQ(Vsync::Frame(), 6u);
  EXPECT_EQ(Vsync::Field(), 0);

  // Time moved on by someone else: the wait goes to the next field start.
  Clock::Advance(Vsync::FieldStart(1) / 2);
  EXPECT_EQ(sceGsSyncV(0), 1);
  EXPECT_EQ(Clock::Cycles(), Vsync::FieldStart(7));
  Clock::Advance(Vsync::FieldStart(3));
  EXPECT_EQ(sceGsSyncV(0), 0);
  EXPECT_EQ(Clock::Cycles(), Vsync::FieldStart(10));
}

TEST_F(VsyncTest, BlankRaisesInterruptsAroundTheHook) {
  g_order.clear();
  AddIntcHandler(INTC_VBLANK_S, [](int) { g_order.push_back(1); return 0; }, 0);
  AddIntcHandler(INTC_VBLANK_E, [](int) { g_order.push_back(3); return 0; }, 0);
  EnableIntc(INTC_VBLANK_S);
  EnableIntc(INTC_VBLANK_E);
  std::vector<uint64_t> frames;
  Vsync::SetHook([&](uint64_t frame, int field) {
    g_order.push_back(2);
    frames.push_back(frame);
    EXPECT_EQ(field, static_cast<int>((frame + 1) & 1));
  });
  sceGsSyncV(0);
  sceGsSyncV(0);
  EXPECT_EQ(g_order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1}));
}

TEST_F(VsyncTest, RealTimeWaitReachesTheNextField) {
  Clock::SetMode(Clock::Mode::Real);
  uint64_t before = Vsync::FieldAt(Clock::Cycles());
  int parity = sceGsSyncV(0);
  uint64_t after = Vsync::FieldAt(Clock::Cycles());
  EXPECT_GT(after, before);
  EXPECT_EQ(parity, static_cast<int>((before + 1) & 1));
  Clock::SetMode(Clock::Mode::Virtual);
}

TEST_F(VsyncTest, HeadlessChecksumsScreenshotsAndFrameLimit) {
  auto dir = TestPaths::ScratchDir("video_headless");
  std::vector<uint8_t> picture = TestPicture();
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  Video::InitWith(std::make_unique<Video::HeadlessPresenter>(out), 4, {1, 3}, dir.string());
  Video::SetExitHandler([](int status) { throw ExitCalled(status); });
  bool black = true;
  Video::SetPictureSource([&] {
    Video::PictureView v;
    v.rgba = black ? nullptr : picture.data();
    return v;
  });
  sceGsSyncV(0);  // frame 0: black
  black = false;
  sceGsSyncV(0);
  sceGsSyncV(0);
  try {
    sceGsSyncV(0);  // frame 3, the last of four
    FAIL() << "no exit after --frames";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 0);
  }

  std::rewind(out);
  char text[512] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  std::vector<uint8_t> blackPx(picture.size(), 0);
  for (size_t i = 3; i < blackPx.size(); i += 4) blackPx[i] = 255;
  char want[256];
  std::snprintf(want, sizeof want, "frame 0 crc32 %08x\nframe 1 crc32 %08x\nframe 2 crc32 %08x\nframe 3 crc32 %08x\n",
                Video::Checksum(blackPx.data()), Video::Checksum(picture.data()), Video::Checksum(picture.data()),
                Video::Checksum(picture.data()));
  EXPECT_EQ(std::string(text, n), want);

  // Frames 1 and 3 were written, pixel for pixel (alpha dropped).
  EXPECT_FALSE(std::filesystem::exists(Video::ScreenshotPath(dir.string(), 0)));
  EXPECT_FALSE(std::filesystem::exists(Video::ScreenshotPath(dir.string(), 2)));
  for (uint64_t f : {1u, 3u}) {
    std::string path = Video::ScreenshotPath(dir.string(), f);
    EXPECT_EQ(std::filesystem::path(path).filename(), f == 1 ? "frame-000001.png" : "frame-000003.png");
    std::vector<uint8_t> read;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(Png::ReadRgba(path, &read, &w, &h, &error)) << error;
    EXPECT_EQ(w, Video::kWidth);
    EXPECT_EQ(h, Video::kHeight);
    EXPECT_TRUE(read == picture);
  }
}

TEST_F(VsyncTest, ZeroFramesStopsAtTheFirstBlank) {
  std::FILE* out = std::tmpfile();
  Video::InitWith(std::make_unique<Video::HeadlessPresenter>(out), 0, {}, ".");
  Video::SetExitHandler([](int status) { throw ExitCalled(status); });
  EXPECT_THROW(sceGsSyncV(0), ExitCalled);
  EXPECT_EQ(std::ftell(out), 0);
  std::fclose(out);
}

TEST_F(VsyncTest, HaltPresentsOnceMoreAndEnds) {
  std::FILE* out = std::tmpfile();
  Video::InitWith(std::make_unique<Video::HeadlessPresenter>(out), -1, {}, ".");
  Video::SetExitHandler([](int status) { throw ExitCalled(status); });
  try {
    Video::Halt(3);
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 3);
  }
  EXPECT_EQ(Vsync::Frame(), 1u);
  std::fclose(out);
}

TEST_F(VsyncTest, InitFromOptions) {
  Options o;
  o.headless = true;
  o.screenshots = {5};
  o.screenshotDir = (TestPaths::ScratchDir("video_init") / "a" / "b").string();
  Clock::SetMode(Clock::Mode::Real);
  std::string error;
  ASSERT_TRUE(Video::Init(o, &error)) << error;
  EXPECT_EQ(Clock::GetMode(), Clock::Mode::Virtual);
  EXPECT_EQ(Clock::Cycles(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(o.screenshotDir));
  Video::Shutdown();

  auto scratch = TestPaths::ScratchDir("video_init_file");
  std::ofstream(scratch / "f") << "x";
  o.screenshotDir = (scratch / "f").string();
  EXPECT_FALSE(Video::Init(o, &error));
  EXPECT_NE(error.find("--screenshot-dir"), std::string::npos);
}

TEST(FitPicture, AspectAndScaling) {
  using Video::Rect;
  struct Case {
    int w, h;
    bool wide, integer;
    Rect want;
  } cases[] = {
      {640, 480, false, false, {0, 0, 640, 480}},
      {854, 480, false, false, {107, 0, 640, 480}},     // pillar-boxed
      {800, 800, false, false, {0, 100, 800, 600}},     // letter-boxed
      {1920, 1080, true, false, {0, 0, 1920, 1080}},
      {1280, 960, false, true, {42, 32, 1195, 896}},    // two times 448 lines
      {1920, 1080, true, true, {163, 92, 1593, 896}},
      {597, 448, false, true, {0, 0, 597, 448}},        // --scale 1
      {500, 400, false, true, {0, 12, 500, 375}},       // too small: fitted
  };
  for (const Case& c : cases) {
    Rect r = Video::FitPicture(c.w, c.h, c.wide, c.integer);
    EXPECT_EQ(r, c.want) << c.w << "x" << c.h << " -> " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

}  // namespace
