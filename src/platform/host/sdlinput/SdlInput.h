// Controller input from the keyboard and SDL game controllers: the SDL
// back end of the controller stand-in's source (platform/pad/PadSource.h),
// which the program's start-up installs when it opens a window.
//
// Pad 0 (the first controller port) is the keyboard together with the first
// game controller; pad 4 (the second port) is the second game controller and
// is plugged in only while one is attached. Controllers take the first free
// port in the order they appear; further ones are not used. Buttons of the
// keyboard and the controller on pad 0 add up; a stick moved by keys
// overrides the controller's stick. See docs/CONTROLS.md for the key map.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/pad/PadSource.h"

typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace Host::Pad {

// Pad 0's state from the keyboard (SDL scancode states, as SDL_GetKeyboardState
// gives them; alt: an Alt key is held, so Enter toggles full screen instead).
Sample KeyboardSample(const uint8_t* keys, bool alt);
// Pad 0: the keyboard together with a controller (connected or not).
Sample MergeKeyboard(const Sample& keyboard, const Sample& controller);

class SdlSource final : public Source {
 public:
  // Starts SDL's game-controller support on the SDL thread and listens to its
  // events (the window must already be open for keyboard input). Null with
  // *error when SDL cannot start it.
  static std::shared_ptr<SdlSource> Start(bool log, std::string* error);
  ~SdlSource() override;

  Sample Get(int pad, uint64_t frame, bool consume) override;
  void Rumble(int pad, bool small, uint8_t large) override;

 private:
  struct Controller {
    SDL_GameController* gc = nullptr;
    int instance = -1;
    Sample sample;
    bool rumbleOn = false;
    uint16_t rumbleLow = 0, rumbleHigh = 0;
    uint32_t rumbleSentMs = 0;
  };

  SdlSource() = default;
  void OnEvent(const SDL_Event& e);  // SDL thread
  void Refresh();                    // SDL thread, with mutex_ held
  void SendRumble(Controller& c);    // SDL thread

  bool log_ = false;
  int eventHandler_ = 0, idleHandler_ = 0;
  std::mutex mutex_;
  Controller controllers_[2];  // pad 0 and pad 4
  Sample keyboard_;
  Sample merged_[2];
  uint16_t pressedSinceRead_[2] = {};
};

}  // namespace Host::Pad
