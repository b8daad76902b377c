// The headless back end behind the video output: one checksum line per
// picture (black when there is none), screenshots of the chosen frames, and
// the end of the program after --frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/gs/Vsync.h"
#include "platform/host/headless/Headless.h"
#include "platform/host/png/Png.h"
#include "platform/host/video/Video.h"
#include "platform/host/video/tests/VideoTestKit.h"
#include "platform/kernel/Clock.h"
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

class HeadlessTest : public VideoTestKit::Fixture {};

TEST_F(HeadlessTest, ChecksumsScreenshotsAndFrameLimit) {
  auto dir = TestPaths::ScratchDir("video_headless");
  std::vector<uint8_t> picture = TestPicture();
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  Video::InitWith(std::make_unique<Video::HeadlessPresenter>(out), 4, {1, 3}, dir.string());
  VideoTestKit::ThrowOnExit();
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
  } catch (const VideoTestKit::ExitCalled& e) {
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
    ASSERT_TRUE(Png::Read(path, &read, &w, &h, &error)) << error;
    EXPECT_EQ(w, Video::kWidth);
    EXPECT_EQ(h, Video::kHeight);
    EXPECT_TRUE(read == picture);
  }
}

}  // namespace
