#include "platform/host/video/Video.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/gs/Vsync.h"
#include "platform/host/png/Png.h"

namespace Host::Video {
namespace {

std::unique_ptr<Presenter> g_presenter;
PictureSource g_source;
long g_frameLimit = -1;
std::vector<long> g_screenshots;  // sorted
std::string g_screenshotDir = ".";
std::function<void(int)> g_exit;
int g_haltStatus = -1;  // after Halt: the status the program ends with

const uint8_t* Black() {
  static const std::vector<uint8_t> black = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (size_t i = 3; i < v.size(); i += 4) v[i] = 255;
    return v;
  }();
  return black.data();
}

[[noreturn]] void Exit(int status) {
  if (g_exit) g_exit(status);
  Shutdown();
  std::fflush(stdout);
  std::exit(status);
}

// The status of an ordinary end (--frames reached, the window closed): 0,
// or the halt's status once halted.
int EndStatus() { return g_haltStatus >= 0 ? g_haltStatus : 0; }

void OnBlank(uint64_t frame, int) {
  if (g_frameLimit >= 0 && frame >= static_cast<uint64_t>(g_frameLimit)) Exit(EndStatus());
  if (g_presenter && g_presenter->QuitRequested()) Exit(EndStatus());
  PresentFrame(frame);
  if (g_frameLimit >= 0 && frame + 1 >= static_cast<uint64_t>(g_frameLimit)) Exit(EndStatus());
}

}  // namespace

uint32_t Checksum(const uint8_t* rgba) {
  return static_cast<uint32_t>(crc32(0L, rgba, static_cast<uInt>(kWidth * kHeight * 4)));
}

std::string ScreenshotPath(const std::string& dir, uint64_t frame) {
  char name[48];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", frame);
  return (std::filesystem::path(dir) / name).string();
}

void InitWith(std::unique_ptr<Presenter> presenter, long frameLimit, std::vector<long> screenshots,
              std::string screenshotDir) {
  g_presenter = std::move(presenter);
  g_frameLimit = frameLimit;
  g_screenshots = std::move(screenshots);
  std::sort(g_screenshots.begin(), g_screenshots.end());
  g_screenshotDir = std::move(screenshotDir);
  g_haltStatus = -1;
  Vsync::SetHook(OnBlank);
}

void SetPictureSource(PictureSource source) { g_source = std::move(source); }

void PresentFrame(uint64_t frame) {
  PictureView v;
  if (g_source) v = g_source();
  if (!v.rgba) v.rgba = Black();
  if (std::binary_search(g_screenshots.begin(), g_screenshots.end(), static_cast<long>(frame))) {
    std::string error;
    if (!Png::WriteRgb(ScreenshotPath(g_screenshotDir, frame), v.rgba, kWidth, kHeight, &error)) {
      std::fprintf(stderr, "riptyd: screenshot of frame %" PRIu64 " failed: %s\n", frame, error.c_str());
      Exit(1);
    }
  }
  if (g_presenter) g_presenter->Present(v, frame);
}

void SetExitHandler(std::function<void(int)> handler) { g_exit = std::move(handler); }

void Halt(int status) {
  g_haltStatus = status;
  sceGsSyncV(0);
  // A window stays up, presenting the halted picture at every blank, until
  // the user closes it or --frames is reached (both end with the halt's
  // status at the blank).
  if (g_presenter && g_presenter->Interactive()) {
    while (!g_presenter->QuitRequested()) sceGsSyncV(0);
  }
  Exit(status);
}

void Shutdown() {
  Vsync::SetHook(nullptr);
  g_presenter.reset();
}

Presenter* GetPresenter() { return g_presenter.get(); }

}  // namespace Host::Video
