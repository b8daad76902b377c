#include "platform/host/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/host/sdl/SdlContext.h"

namespace Host::Video {

Rect FitPicture(int outW, int outH, bool widescreen, bool integer) {
  const double aspect = widescreen ? 16.0 / 9.0 : 4.0 / 3.0;
  Rect r;
  if (integer) {
    int k = outH / kHeight;
    while (k >= 1 && std::lround(k * kHeight * aspect) > outW) --k;
    if (k >= 1) {
      r.h = k * kHeight;
      r.w = static_cast<int>(std::lround(r.h * aspect));
    }
  }
  if (r.h == 0) {
    if (outW >= outH * aspect) {
      r.h = outH;
      r.w = static_cast<int>(std::lround(outH * aspect));
    } else {
      r.w = outW;
      r.h = static_cast<int>(std::lround(outW / aspect));
    }
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

std::unique_ptr<WindowPresenter> WindowPresenter::Open(const Settings& settings, std::string* error) {
  if (!Sdl::Start(SDL_INIT_VIDEO, error)) return nullptr;
  std::unique_ptr<WindowPresenter> w(new WindowPresenter());
  w->settings_ = settings;
  w->pending_.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  bool ok = true;
  Sdl::Call([&] {
    int lines = settings.scale;
    if (lines <= 0) {
      // Twice the picture when the desktop has room for it.
      SDL_Rect usable{0, 0, 0, 0};
      lines = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h >= 2 * kHeight + 64 ? 2 : 1;
    }
    int h = lines * kHeight;
    int wpx = static_cast<int>(std::lround(h * 4.0 / 3.0));
    uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wpx, h,
                                  flags);
    if (!w->window_) {
      ok = false;
      *error = std::string("cannot open the window: ") + SDL_GetError();
      return;
    }
    SDL_SetWindowMinimumSize(w->window_, 320, 224);
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer_)
      w->texture_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, kWidth,
                                      kHeight);
    if (!w->renderer_ || !w->texture_) {
      ok = false;
      *error = std::string("cannot draw into the window: ") + SDL_GetError();
      return;
    }
    SDL_SetTextureScaleMode(w->texture_, settings.scale > 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    if (settings.log) {
      SDL_RendererInfo info;
      if (SDL_GetRendererInfo(w->renderer_, &info) == 0)
        std::fprintf(stderr, "riptyd: window %dx%d, renderer %s\n", wpx, h, info.name);
    }
    WindowPresenter* self = w.get();
    w->eventHandler_ = Sdl::AddEventHandler([self](const SDL_Event& e) { self->OnEvent(e); });
    w->idleHandler_ = Sdl::AddIdleHandler([self] { self->Draw(); });
  });
  if (!ok) return nullptr;  // the destructor frees what was made
  return w;
}

WindowPresenter::~WindowPresenter() {
  Sdl::Call([this] {
    if (eventHandler_) Sdl::RemoveEventHandler(eventHandler_);
    if (idleHandler_) Sdl::RemoveIdleHandler(idleHandler_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  });
  Sdl::Stop();
}

void WindowPresenter::Present(const PictureView& picture, uint64_t) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(pending_.data(), picture.rgba, pending_.size());
    pendingWide_ = picture.widescreen;
    ++pendingSeq_;
  }
  Sdl::Wake();
}

bool WindowPresenter::QuitRequested() { return Sdl::QuitRequested(); }

bool WindowPresenter::WaitShown(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return shownCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return shownSeq_ >= pendingSeq_; });
}

uint64_t WindowPresenter::NativeWindow() {
  uint64_t id = 0;
  Sdl::Call([&] {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
      id = static_cast<uint64_t>(info.info.x11.window);
  });
  return id;
}

Rect WindowPresenter::LastPictureRect() {
  Rect r;
  Sdl::Call([&] { r = lastRect_; });
  return r;
}

void WindowPresenter::ToggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
}

void WindowPresenter::OnEvent(const SDL_Event& e) {
  if (!window_) return;
  if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
    dirty_ = true;
  } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
    SDL_Keycode k = e.key.keysym.sym;
    if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
      ToggleFullscreen();
  }
}

void WindowPresenter::Draw() {
  if (!renderer_) return;
  uint64_t seq;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seq = pendingSeq_;
    if (seq != uploadedSeq_) {
      SDL_UpdateTexture(texture_, nullptr, pending_.data(), kWidth * 4);
      wide_ = pendingWide_;
      uploadedSeq_ = seq;
      dirty_ = true;
    }
  }
  // Redraw now and then even when nothing changed (some desktops drop the
  // contents of windows that do not draw).
  uint32_t now = SDL_GetTicks();
  if (!dirty_ && now - lastDrawMs_ < 250) return;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  Rect r = FitPicture(outW, outH, wide_, settings_.scale > 0);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  lastRect_ = r;
  dirty_ = false;
  lastDrawMs_ = now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (seq > shownSeq_) shownSeq_ = seq;
  }
  shownCv_.notify_all();
}

}  // namespace Host::Video
