// The window on a real X display: a known picture presented through the
// window must be what the X server shows, scaled with the display's aspect.
// A program of its own, run only on an X display: ctest runs it under
// xvfb-run as window_xvfb (see ../../CMakeLists.txt).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/gs/Vsync.h"
#include "platform/host/png/Png.h"
#include "platform/host/video/Video.h"
#include "platform/host/window/Window.h"
#include "platform/kernel/Clock.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

struct Rgb {
  int r, g, b;
};

// Blocks of solid colour, 80 x 56 pixels each, all different.
Rgb BlockColour(int bx, int by) { return {bx * 32 + 16, by * 30 + 10, ((bx + by) & 1) ? 220 : 30}; }

std::vector<uint8_t> BlockPicture() {
  std::vector<uint8_t> px(Video::kWidth * Video::kHeight * 4);
  for (int y = 0; y < Video::kHeight; ++y)
    for (int x = 0; x < Video::kWidth; ++x) {
      Rgb c = BlockColour(x / 80, y / 56);
      uint8_t* p = &px[(y * Video::kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
      p[3] = 255;
    }
  return px;
}

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Compares the window's pixels with the picture placed in `r`: pixels well
// inside a block must have its colour, pixels outside `r` must be black.
// Returns the number of mismatches (and the first one in *where).
int Mismatches(Display* dpy, Window win, const Video::Rect& r, std::string* where) {
  XWindowAttributes attr;
  XGetWindowAttributes(dpy, win, &attr);
  XImage* img = XGetImage(dpy, win, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (!img) {
    *where = "no image";
    return 1;
  }
  int bad = 0;
  for (int y = 0; y < attr.height; ++y) {
    for (int x = 0; x < attr.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      Rgb got{static_cast<int>((p & img->red_mask) >> Shift(img->red_mask)),
              static_cast<int>((p & img->green_mask) >> Shift(img->green_mask)),
              static_cast<int>((p & img->blue_mask) >> Shift(img->blue_mask))};
      Rgb want{0, 0, 0};
      bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      if (inside) {
        double sx = (x - r.x + 0.5) * Video::kWidth / r.w;
        double sy = (y - r.y + 0.5) * Video::kHeight / r.h;
        double fx = sx - 80 * static_cast<int>(sx / 80), fy = sy - 56 * static_cast<int>(sy / 56);
        if (fx < 2 || fx > 78 || fy < 2 || fy > 54) continue;  // near a block edge
        want = BlockColour(static_cast<int>(sx / 80), static_cast<int>(sy / 56));
      }
      if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 || std::abs(got.b - want.b) > 2) {
        if (bad++ == 0)
          *where = "at " + std::to_string(x) + "," + std::to_string(y) + ": got " + std::to_string(got.r) + "," +
                   std::to_string(got.g) + "," + std::to_string(got.b) + " want " + std::to_string(want.r) +
                   "," + std::to_string(want.g) + "," + std::to_string(want.b);
      }
    }
  }
  XDestroyImage(img);
  return bad;
}

TEST(Window, ShowsThePictureAndHeadlessWritesTheSame) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "no X display: run under xvfb-run (ctest does)";
  Clock::SetMode(Clock::Mode::Virtual);
  Clock::Set(0);
  Vsync::Reset();
  std::string error;
  Video::WindowPresenter::Settings s;
  s.scale = 1;
  auto window = Video::WindowPresenter::Open(s, &error);
  ASSERT_TRUE(window) << error;
  Video::WindowPresenter* w = window.get();
  uint64_t xid = w->NativeWindow();
  ASSERT_NE(xid, 0u) << "not an X11 window";

  auto dir = TestPaths::ScratchDir("video_window");
  std::vector<uint8_t> picture = BlockPicture();
  bool wide = false;
  Video::InitWith(std::move(window), -1, {0}, dir.string());
  Video::SetPictureSource([&] { return Video::PictureView{picture.data(), wide}; });

  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_TRUE(dpy);
  auto check = [&](const Video::Rect& want) {
    sceGsSyncV(0);
    ASSERT_TRUE(w->WaitShown(5000));
    int bad = -1;
    std::string where;
    // The server may need a moment to map the window; the window redraws.
    for (int tries = 0; tries < 50 && bad != 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      XSync(dpy, False);
      EXPECT_EQ(w->LastPictureRect(), want);
      bad = Mismatches(dpy, static_cast<Window>(xid), w->LastPictureRect(), &where);
    }
    EXPECT_EQ(bad, 0) << where;
  };
  // --scale 1: a 4:3 window 448 lines tall, filled by the picture.
  check(Video::Rect{0, 0, 597, 448});
  // Widescreen: the same window shows it 16:9, letter-boxed.
  wide = true;
  check(Video::Rect{0, 56, 597, 336});
  XCloseDisplay(dpy);
  Video::Shutdown();

  // Frame 0 was also written as PNG, pixel for pixel.
  std::vector<uint8_t> png;
  int pw = 0, ph = 0;
  ASSERT_TRUE(Png::Read(Video::ScreenshotPath(dir.string(), 0), &png, &pw, &ph, &error)) << error;
  EXPECT_TRUE(png == picture);
}

}  // namespace
