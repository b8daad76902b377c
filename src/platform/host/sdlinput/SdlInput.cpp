/*
 * Builds the states of pads 0 and 4 from the keyboard and up to two game controllers. On the SDL
 * thread, input events lead to Refresh, which reads the devices, merges the keyboard into pad 0
 * and stores the result in merged_, with new presses in pressedSinceRead_. Get takes these from
 * the caller's thread, and mutex_ guards the exchange. Rumble goes the other way: it is posted to
 * the SDL thread, where the idle handler keeps repeating it.
 */
#include "platform/host/sdlinput/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/host/sdl/SdlContext.h"

namespace Host::Pad {
namespace {

struct KeyBinding {
  SDL_Scancode key;
  uint16_t button;
};
// The default keyboard map (docs/CONTROLS.md lists it).
constexpr KeyBinding kKeys[] = {
    {SDL_SCANCODE_UP, kUp},         {SDL_SCANCODE_DOWN, kDown},     {SDL_SCANCODE_LEFT, kLeft},
    {SDL_SCANCODE_RIGHT, kRight},   {SDL_SCANCODE_X, kCross},       {SDL_SCANCODE_SPACE, kCross},
    {SDL_SCANCODE_C, kCircle},      {SDL_SCANCODE_Z, kSquare},      {SDL_SCANCODE_V, kTriangle},
    {SDL_SCANCODE_Q, kL1},          {SDL_SCANCODE_E, kR1},          {SDL_SCANCODE_1, kL2},
    {SDL_SCANCODE_3, kR2},          {SDL_SCANCODE_F, kL3},          {SDL_SCANCODE_O, kR3},
    {SDL_SCANCODE_RETURN, kStart},  {SDL_SCANCODE_ESCAPE, kStart},  {SDL_SCANCODE_BACKSPACE, kSelect},
};

// A controller axis (-32768..32767) as a stick byte (0..255, 128 centre).
uint8_t StickByte(int16_t v) { return static_cast<uint8_t>((static_cast<int>(v) + 32768) >> 8); }

// Triggers count as pressed from a third of their travel.
constexpr int kTriggerPress = 10923;

Sample ReadController(SDL_GameController* gc) {
  Sample s;
  s.connected = true;
  struct Map {
    SDL_GameControllerButton b;
    uint16_t bit;
  };
  static constexpr Map kMap[] = {
      {SDL_CONTROLLER_BUTTON_A, kCross},           {SDL_CONTROLLER_BUTTON_B, kCircle},
      {SDL_CONTROLLER_BUTTON_X, kSquare},          {SDL_CONTROLLER_BUTTON_Y, kTriangle},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kL1},   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kR1},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, kL3},      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kR3},
      {SDL_CONTROLLER_BUTTON_START, kStart},       {SDL_CONTROLLER_BUTTON_BACK, kSelect},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
  };
  for (const Map& m : kMap)
    if (SDL_GameControllerGetButton(gc, m.b)) s.buttons |= m.bit;
  int l2 = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  int r2 = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  if (l2 >= kTriggerPress) s.buttons |= kL2;
  if (r2 >= kTriggerPress) s.buttons |= kR2;
  s.lx = StickByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX));
  s.ly = StickByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY));
  s.rx = StickByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX));
  s.ry = StickByte(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY));
  DigitalPressure(&s);
  // Replaces whatever DigitalPressure set for the triggers, so it has to come after that call. At
  // the press threshold 10923 * 255 / 32767 gives 85; a lighter pull of 5000 gives 38 although the
  // button bit stays clear.
  s.pressure[kPrL2] = static_cast<uint8_t>(std::clamp(l2, 0, 32767) * 255 / 32767);
  s.pressure[kPrR2] = static_cast<uint8_t>(std::clamp(r2, 0, 32767) * 255 / 32767);
  s.actuators = SDL_GameControllerHasRumble(gc) ? 2 : 0;
  return s;
}

}  // namespace

Sample KeyboardSample(const uint8_t* keys, bool alt) {
  Sample k;
  k.connected = true;
  k.actuators = 0;
  for (const KeyBinding& b : kKeys) {
    // Return held together with Alt does not count as Start; Escape still does.
    if (alt && b.key == SDL_SCANCODE_RETURN) continue;
    if (keys[b.key]) k.buttons |= b.button;
  }
  auto axis = [&](SDL_Scancode neg, SDL_Scancode pos) -> uint8_t {
    // Neither key or both keys give the centre. Comparing the entries works because SDL stores 0
    // or 1 for a key.
    return keys[neg] == keys[pos] ? 128 : keys[neg] ? 0 : 255;
  };
  k.lx = axis(SDL_SCANCODE_A, SDL_SCANCODE_D);
  k.ly = axis(SDL_SCANCODE_W, SDL_SCANCODE_S);
  k.rx = axis(SDL_SCANCODE_J, SDL_SCANCODE_L);
  k.ry = axis(SDL_SCANCODE_I, SDL_SCANCODE_K);
  DigitalPressure(&k);
  return k;
}

Sample MergeKeyboard(const Sample& k, const Sample& c) {
  Sample m = c;
  m.connected = true;
  m.buttons |= k.buttons;
  // A stick is taken whole from one device. With A held the keyboard gives (0, 128), so a
  // controller at (200, 40) yields (0, 128) and not (0, 40). Without a controller the keyboard's
  // values are used even when centred.
  if (k.lx != 128 || k.ly != 128 || !c.connected) {
    m.lx = k.lx;
    m.ly = k.ly;
  }
  if (k.rx != 128 || k.ry != 128 || !c.connected) {
    m.rx = k.rx;
    m.ry = k.ry;
  }
  // For each button the harder press wins, so a light trigger pull does not weaken a held key.
  for (int p = 0; p < kPressureCount; ++p) m.pressure[p] = std::max(m.pressure[p], k.pressure[p]);
  if (!c.connected) m.actuators = 0;
  return m;
}

std::shared_ptr<SdlSource> SdlSource::Start(bool log, std::string* error) {
  if (!Sdl::Start(SDL_INIT_GAMECONTROLLER, error)) return nullptr;
  std::shared_ptr<SdlSource> src(new SdlSource());
  src->log_ = log;
  SdlSource* self = src.get();
  Sdl::Call([self] {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->Refresh();
  });
  // Controllers already attached arrive as "device added" events.
  self->eventHandler_ = Sdl::AddEventHandler([self](const SDL_Event& e) { self->OnEvent(e); });
  self->idleHandler_ = Sdl::AddIdleHandler([self] {
    // SendRumble asks for 1000 ms, so repeating it after 500 ms leaves no gap, and the motors stop
    // by themselves soon after the repeats end.
    for (Controller& c : self->controllers_)
      if (c.gc && c.rumbleOn && SDL_GetTicks() - c.rumbleSentMs > 500) self->SendRumble(c);
  });
  return src;
}

// Both handlers hold a bare pointer to this object, so they must be gone before it is. Using one
// Call for everything means that no event is handled between their removal and the closing of the
// controllers.
SdlSource::~SdlSource() {
  Sdl::Call([this] {
    Sdl::RemoveEventHandler(eventHandler_);
    Sdl::RemoveIdleHandler(idleHandler_);
    for (Controller& c : controllers_)
      if (c.gc) SDL_GameControllerClose(c.gc);
  });
}

void SdlSource::OnEvent(const SDL_Event& e) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (e.type) {
    // The first free slot gets the controller, slot 0 being pad 0 and slot 1 pad 4; with both
    // taken, a further one is not opened. In this event "which" is a device index, but in the
    // removal event it is an instance ID, hence the conversion here.
    case SDL_CONTROLLERDEVICEADDED: {
      for (Controller& c : controllers_) {
        if (c.gc) {
          if (c.instance == SDL_JoystickGetDeviceInstanceID(e.cdevice.which)) return;
          continue;
        }
        c.gc = SDL_GameControllerOpen(e.cdevice.which);
        if (!c.gc) return;
        c.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.gc));
        c.rumbleOn = false;
        if (log_)
          std::fprintf(stderr, "riptyd: controller \"%s\" on pad %d\n", SDL_GameControllerName(c.gc),
                       &c == &controllers_[0] ? 0 : 4);
        break;
      }
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      for (Controller& c : controllers_) {
        if (c.gc && c.instance == e.cdevice.which) {
          if (log_) std::fprintf(stderr, "riptyd: controller on pad %d removed\n", &c == &controllers_[0] ? 0 : 4);
          SDL_GameControllerClose(c.gc);
          c = Controller{};
        }
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_WINDOWEVENT:
      break;
    default:
      return;
  }
  Refresh();
}

// Must run on the SDL thread with mutex_ held by the caller.
void SdlSource::Refresh() {
  keyboard_ = KeyboardSample(SDL_GetKeyboardState(nullptr), SDL_GetModState() & KMOD_ALT);
  for (int i = 0; i < 2; ++i) {
    Controller& c = controllers_[i];
    c.sample = c.gc ? ReadController(c.gc) : Sample{};
    Sample m = i == 0 ? MergeKeyboard(keyboard_, c.sample) : c.sample;
    // Only buttons that were up in the previous state count as new, so merged_ is replaced after
    // this line. If Cross was held and now Cross and Start are, just Start is recorded.
    pressedSinceRead_[i] |= m.buttons & ~merged_[i].buttons;
    merged_[i] = m;
  }
}

Sample SdlSource::Get(int pad, uint64_t, bool consume) {
  if (pad != 0 && pad != 4) return Sample{};
  int i = pad / 4;
  std::lock_guard<std::mutex> lock(mutex_);
  Sample s = merged_[i];
  if (consume) {
    if (s.connected) s.buttons |= pressedSinceRead_[i];
    // Cleared even when the pad is not connected, so that old presses do not turn up once it is.
    pressedSinceRead_[i] = 0;
  }
  return s;
}

void SdlSource::SendRumble(Controller& c) {
  SDL_GameControllerRumble(c.gc, c.rumbleLow, c.rumbleHigh, c.rumbleOn ? 1000 : 0);
  c.rumbleSentMs = SDL_GetTicks();
}

void SdlSource::Rumble(int pad, bool small, uint8_t large) {
  if (pad != 0 && pad != 4) return;
  int i = pad / 4;
  Sdl::Post([this, i, small, large] {
    Controller& c = controllers_[i];
    if (!c.gc) return;
    // Spreads the byte over the 16-bit range: 0 stays 0 and 255 * 257 is 65535. The small motor
    // has no strength, just full or off.
    c.rumbleLow = static_cast<uint16_t>(large * 257);
    c.rumbleHigh = small ? 0xFFFF : 0;
    c.rumbleOn = c.rumbleLow || c.rumbleHigh;
    SendRumble(c);
  });
}

}  // namespace Host::Pad
