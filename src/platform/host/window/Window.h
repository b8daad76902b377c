// Window back end of the video output (SDL). The picture is scaled into the window with the
// display's aspect (4:3, or 16:9 when the game draws for a wide screen),
// centred with black bars:
// - smooth (no --scale): the largest such rectangle, filtered;
// - integer (--scale N): the picture's 448 lines drawn an integer number of
//   times as tall (the largest that fits), pixels not filtered; the window
//   opens N x 448 pixels tall.
// F11 or Alt+Enter toggles full screen. The window is drawn and its events
// handled on the SDL thread, so it stays alive while the game is busy.
// Closing the window (destroying the presenter) also ends the SDL context
// (platform/host/sdl), which the controller source shares: the program
// ends with its window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/video/Video.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace Host::Video {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};
// Where the picture goes in an output of outW x outH pixels.
Rect FitPicture(int outW, int outH, bool widescreen, bool integer);

class WindowPresenter final : public Presenter {
 public:
  struct Settings {
    int scale = 0;  // 0: smooth, fitted; N: integer scaling, window N x 448 tall
    bool fullscreen = false;
    bool log = false;
    std::string title = "riptyd";
  };
  // Starts SDL video and opens the window; null with *error on failure.
  static std::unique_ptr<WindowPresenter> Open(const Settings& settings, std::string* error);
  ~WindowPresenter() override;

  void Present(const PictureView& picture, uint64_t frame) override;
  bool QuitRequested() override;
  bool Interactive() const override { return true; }

  // Waits (up to timeoutMs) until the last presented picture has been drawn.
  bool WaitShown(int timeoutMs);
  // The X11 window id (0 on other video drivers), and where the picture was
  // last drawn in the window's pixels.
  uint64_t NativeWindow();
  Rect LastPictureRect();

 private:
  WindowPresenter() = default;
  void OnEvent(const SDL_Event& e);
  void Draw();
  void ToggleFullscreen();

  Settings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int eventHandler_ = 0, idleHandler_ = 0;

  std::mutex mutex_;
  std::condition_variable shownCv_;
  std::vector<uint8_t> pending_;
  bool pendingWide_ = false;
  uint64_t pendingSeq_ = 0;
  uint64_t shownSeq_ = 0;  // guarded by mutex_
  // SDL thread only.
  uint64_t uploadedSeq_ = 0;
  bool wide_ = false;
  bool dirty_ = true;
  uint32_t lastDrawMs_ = 0;
  Rect lastRect_;
};

}  // namespace Host::Video
