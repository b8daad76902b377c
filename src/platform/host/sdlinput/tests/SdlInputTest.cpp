// The keyboard and SDL game controllers as the controller stand-in's source:
// the key map, and a virtual game controller read through the stand-in.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/gs/Vsync.h"
#include "platform/host/sdl/SdlContext.h"
#include "platform/host/sdlinput/SdlInput.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/Pad.h"

using namespace Host::Pad;

namespace {

// Each test starts with a virtual clock at 0 and reset blanks, and steps the vertical blanks
// itself. Read fills the shared buf, so a second Read overwrites the bytes of the first.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    scePadInit(0);
  }
  // Also runs after a failed ASSERT, so no source stays installed for the next test.
  void TearDown() override { SetSource(nullptr); }

  static void Blanks(int n) {
    for (int i = 0; i < n; ++i) sceGsSyncV(0);
  }
  unsigned char buf[32];
  int Read(int port = 0, int slot = 0) { return scePadRead(port, slot, buf); }
};

TEST(SdlInput, KeyboardMap) {
  uint8_t keys[SDL_NUM_SCANCODES] = {};
  keys[SDL_SCANCODE_X] = keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_Q] = keys[SDL_SCANCODE_RETURN] = 1;
  // A and S push the left stick left and down; down is the high end, hence lx 0 and ly 255.
  keys[SDL_SCANCODE_A] = keys[SDL_SCANCODE_S] = 1;
  keys[SDL_SCANCODE_J] = keys[SDL_SCANCODE_L] = 1;  // both ways: centred
  Sample k = KeyboardSample(keys, false);
  EXPECT_TRUE(k.connected);
  EXPECT_EQ(k.buttons, kCross | kUp | kL1 | kStart);
  EXPECT_EQ(k.lx, 0);
  EXPECT_EQ(k.ly, 255);
  EXPECT_EQ(k.rx, 128);
  EXPECT_EQ(k.pressure[kPrCross], 255);
  EXPECT_EQ(k.actuators, 0);
  // Alt+Enter is the full-screen toggle, not Start.
  EXPECT_EQ(KeyboardSample(keys, true).buttons, kCross | kUp | kL1);

  // Pad 0 merges the keyboard with a controller: buttons add up, a stick
  // moved by keys wins, the controller's motors count.
  Sample c;
  c.connected = true;
  c.buttons = kCircle;
  // The keys hold lx at 0, which beats 200; rx is centred at 128 on the keyboard, so the
  // controller's 30 comes through.
  c.lx = 200;
  c.rx = 30;
  c.actuators = 2;
  Sample m = MergeKeyboard(k, c);
  EXPECT_EQ(m.buttons, kCross | kUp | kL1 | kStart | kCircle);
  EXPECT_EQ(m.lx, 0);
  EXPECT_EQ(m.rx, 30);
  EXPECT_EQ(m.actuators, 2);
  Sample alone = MergeKeyboard(k, Sample{});
  EXPECT_TRUE(alone.connected);
  EXPECT_EQ(alone.actuators, 0);
}

// A virtual SDL game controller (no display or device needed) drives pad 0
// through the real SDL source, and vibration reaches it.
namespace rumble {
Uint16 low = 0, high = 0;
int Rumble(void*, Uint16 l, Uint16 h) {
  low = l;
  high = h;
  return 0;
}
}  // namespace rumble

TEST_F(SdlInputTest, GameControllerDrivesPadZero) {
  std::string error;
  auto src = SdlSource::Start(false, &error);
  if (!src) GTEST_SKIP() << error;
  SDL_VirtualJoystickDesc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // Covers every SDL controller axis and button value, so those values work directly as indexes in
  // the SetVirtual calls.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  desc.Rumble = rumble::Rumble;
  int index = -1;
  SDL_Joystick* joy = nullptr;
  Host::Sdl::Call([&] {
    index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) joy = SDL_JoystickOpen(index);
  });
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_TRUE(joy);
  // Device changes and rumble pass through the SDL thread, so their effect is not immediate: pump
  // events, wait 30 ms, then make one more round trip before checking.
  auto settle = [] {
    for (int i = 0; i < 3; ++i) Host::Sdl::Call([] { SDL_PumpEvents(); });
    SDL_Delay(30);
    Host::Sdl::Call([] {});
  };
  settle();
  Host::Sdl::Call([&] {
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  });
  settle();
  std::shared_ptr<SdlSource> shared = src;
  SetSource(shared);
  alignas(64) static uint8_t dma[256];
  scePadPortOpen(0, 0, dma);
  Blanks(1);
  scePadSetMainMode(0, 0, 1, SCE_PAD_MMODE_LOCK);
  scePadEnterPressMode(0, 0);
  ASSERT_EQ(Read(), 32);
  // The button bytes are active low, high byte first: FF FF means nothing held, so inverting gives
  // a 1 for each held button.
  uint16_t held = static_cast<uint16_t>(~((buf[2] << 8) | buf[3]));
  EXPECT_EQ(held, kCross | kTriangle | kL1 | kLeft | kR2);
  EXPECT_EQ(buf[6], 0);    // left x
  EXPECT_EQ(buf[5], 255);  // right y
  EXPECT_EQ(buf[8 + kPrR2], 255);
  EXPECT_EQ(scePadGetState(1, 0), scePadStateDiscon);  // no second controller

  EXPECT_EQ(scePadInfoAct(0, 0, -1, 0), 2);
  // Puts motor 0 in byte 0 of the direct data and motor 1 in byte 1; 0xFF leaves the rest
  // unassigned.
  const unsigned char align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  scePadSetActAlign(0, 0, align);
  const unsigned char on[6] = {1, 128, 0, 0, 0, 0};
  scePadSetActDirect(0, 0, on);
  settle();
  // The large motor's 8 bits are spread over 16: 128 * 257 = 32896, and 255 would give 65535. The
  // small motor's 1 becomes full strength.
  EXPECT_EQ(rumble::low, 128 * 257);
  EXPECT_EQ(rumble::high, 0xFFFF);

  SetSource(nullptr);
  shared.reset();
  src.reset();
  Host::Sdl::Call([&] {
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
  });
  Host::Sdl::Stop();
}

}  // namespace
