// The controller stand-in: receive buffers, states, modes and actuators, fed
// by the input script and the keyboard/controller source.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/Clock.h"
#include "platform/pad/Pad.h"
#include "platform/pad/ScriptInput.h"
#include "platform/pad/SdlInput.h"
#include "platform/sdl/SdlContext.h"
#include "platform/video/Vsync.h"

#include <SDL.h>

using namespace Host::Pad;

namespace {

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    scePadInit(0);
  }
  void TearDown() override { SetSource(nullptr); }

  void UseScript(const std::string& text) {
    std::string error;
    auto s = ScriptSource::Parse(text, "test", &error);
    ASSERT_TRUE(s) << error;
    SetSource(std::move(s));
  }
  static void Blanks(int n) {
    for (int i = 0; i < n; ++i) sceGsSyncV(0);
  }
  unsigned char buf[32];
  int Read(int port = 0, int slot = 0) { return scePadRead(port, slot, buf); }
};

TEST_F(PadTest, BufferFollowsModesDigitalAnalogPressure) {
  UseScript("0 0 Cross+Up+L2+Select lx=10 ly=250 rx=0 ry=255\n");
  alignas(64) static uint8_t dma[256];
  ASSERT_EQ(scePadPortOpen(0, 0, dma), 1);
  EXPECT_EQ(scePadPortOpen(0, 0, dma), 0);  // already open
  Blanks(1);

  // Power-up: digital, sticks not reported.
  ASSERT_EQ(Read(), 32);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0x41);
  // Active low: byte 2 Select(0x01) Up(0x10); byte 3 L2(0x01) Cross(0x40).
  EXPECT_EQ(buf[2], static_cast<unsigned char>(~(0x01 | 0x10)));
  EXPECT_EQ(buf[3], static_cast<unsigned char>(~(0x01 | 0x40)));
  EXPECT_EQ(buf[6], 0x80);
  EXPECT_EQ(scePadInfoMode(0, 0, InfoModeCurID, 0), 4);
  EXPECT_EQ(scePadInfoMode(0, 0, InfoModeIdTable, -1), 2);

  ASSERT_EQ(scePadSetMainMode(0, 0, 1, SCE_PAD_MMODE_LOCK), 1);
  EXPECT_EQ(scePadGetState(0, 0), scePadStateStable);  // settles at once
  EXPECT_EQ(scePadGetReqState(0, 0), scePadReqStateComplete);
  ASSERT_EQ(Read(), 32);
  EXPECT_EQ(buf[1], 0x73);
  EXPECT_EQ(buf[4], 0);    // right x
  EXPECT_EQ(buf[5], 255);  // right y
  EXPECT_EQ(buf[6], 10);   // left x
  EXPECT_EQ(buf[7], 250);  // left y
  EXPECT_EQ(buf[8 + kPrCross], 0);  // no pressure outside pressure mode

  ASSERT_EQ(scePadInfoPressMode(0, 0), 1);
  ASSERT_EQ(scePadEnterPressMode(0, 0), 1);
  ASSERT_EQ(Read(), 32);
  EXPECT_EQ(buf[1], 0x79);
  EXPECT_EQ(buf[8 + kPrCross], 255);
  EXPECT_EQ(buf[8 + kPrUp], 255);
  EXPECT_EQ(buf[8 + kPrL2], 255);
  EXPECT_EQ(buf[8 + kPrCircle], 0);
}

TEST_F(PadTest, StatesSearchingStableDisconnectedAndHotPlug) {
  UseScript(
      "0 4 plug\n"
      "3 4 Circle\n"
      "6 0 unplug\n"
      "8 0 plug\n");
  alignas(64) static uint8_t dma[2][256];
  EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);  // not open
  scePadPortOpen(0, 0, dma[0]);
  scePadPortOpen(1, 0, dma[1]);
  // Found at open: searching until the next vertical blank.
  EXPECT_EQ(scePadGetState(1, 0), scePadStateFindCTP1);
  EXPECT_EQ(Read(1, 0), 0);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(buf[2], 0xFF);  // nothing there reads as released
  Blanks(1);
  EXPECT_EQ(scePadGetState(1, 0), scePadStateStable);
  EXPECT_EQ(scePadGetState(1, 1), scePadStateDiscon);  // no multitap
  EXPECT_EQ(scePadGetSlotMax(1), 1);
  Blanks(3);  // frame 4
  ASSERT_EQ(Read(1, 0), 32);
  EXPECT_EQ(buf[3], static_cast<unsigned char>(~0x20));

  // Pad 0 unplugged at frame 6, back at frame 8: searching for one blank,
  // then stable in digital mode again.
  scePadSetMainMode(0, 0, 1, SCE_PAD_MMODE_LOCK);
  Blanks(2);
  EXPECT_EQ(scePadGetState(0, 0), scePadStateDiscon);
  EXPECT_EQ(Read(0, 0), 0);
  Blanks(2);
  EXPECT_EQ(scePadGetState(0, 0), scePadStateFindCTP1);
  Blanks(1);
  ASSERT_EQ(Read(0, 0), 32);
  EXPECT_EQ(buf[1], 0x41);
}

TEST_F(PadTest, MultitapWhenASecondSlotIsPlugged) {
  UseScript("0 1 plug\n");
  EXPECT_EQ(scePadGetSlotMax(0), 4);
  EXPECT_EQ(scePadGetSlotMax(1), 1);
}

TEST_F(PadTest, ActuatorsFollowTheAlignment) {
  UseScript("");
  alignas(64) static uint8_t dma[256];
  scePadPortOpen(0, 0, dma);
  Blanks(1);
  EXPECT_EQ(scePadInfoAct(0, 0, -1, 0), 2);
  const unsigned char on[6] = {1, 200, 0, 0, 0, 0};
  // Not aligned yet: nothing moves.
  EXPECT_EQ(scePadSetActDirect(0, 0, on), 1);
  EXPECT_FALSE(GetMotors(0).small);
  const unsigned char align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(scePadSetActAlign(0, 0, align), 1);
  EXPECT_EQ(scePadSetActDirect(0, 0, on), 1);
  EXPECT_TRUE(GetMotors(0).small);
  EXPECT_EQ(GetMotors(0).large, 200);
  // Swapped alignment: the small motor reads byte 1, the large one byte 0.
  const unsigned char swapped[6] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  scePadSetActAlign(0, 0, swapped);
  const unsigned char data[6] = {7, 0, 0, 0, 0, 0};
  scePadSetActDirect(0, 0, data);
  EXPECT_FALSE(GetMotors(0).small);
  EXPECT_EQ(GetMotors(0).large, 7);
  // An absent pad refuses.
  EXPECT_EQ(scePadSetActDirect(1, 0, data), 0);
}

// --- Input scripts -------------------------------------------------------

TEST(ScriptInput, BadScriptsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"x 0 Cross", "test:1: not a frame number: x"},
      {"5 0 Cross\n# fine\n4 0 -", "test:3: frame 4 comes before frame 5"},
      {"0 8 Cross", "test:1: not a pad index 0..7: 8"},
      {"0 0 Cross+Jump", "test:1: unknown button: Jump"},
      {"0 0 Cross lx=256", "test:1: expected lx=, ly=, rx= or ry= with a value 0..255: lx=256"},
      {"0 0 Cross lz=3", "test:1: unknown stick axis: lz"},
      {"0 0 plug now", "test:1: nothing may follow plug"},
      {"0 0", "test:1: expected FRAME PAD and buttons, plug or unplug"},
      {"-1 0 Cross", "test:1: not a frame number: -1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ScriptSource::Parse(c.text, "test", &error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
  std::string error;
  EXPECT_FALSE(ScriptSource::Load("/nonexistent/input.txt", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(ScriptInput, StatesHoldFromTheirFrameAndShortPressesAreKept) {
  std::string error;
  auto s = ScriptSource::Parse(
      "# demo\n"
      "10 0 cross+START rx=3   # any case\n"
      "12 0 -\n"
      "20 0 Square\n"
      "21 0 -\n"
      "30 4 plug\n"
      "30 4 Triangle ly=0\n"
      "40 4 unplug\n",
      "demo", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_TRUE(s->Get(0, 0, false).connected);
  EXPECT_FALSE(s->Get(4, 0, false).connected);
  EXPECT_EQ(s->Get(0, 9, true).buttons, 0);
  Sample a = s->Get(0, 10, true);
  EXPECT_EQ(a.buttons, kCross | kStart);
  EXPECT_EQ(a.rx, 3);
  EXPECT_EQ(a.lx, 128);
  EXPECT_EQ(a.pressure[kPrCross], 255);
  EXPECT_EQ(s->Get(0, 12, true).buttons, 0);
  // Square held for frame 20 only; a read at 22 still sees it once.
  EXPECT_EQ(s->Get(0, 22, true).buttons, kSquare);
  EXPECT_EQ(s->Get(0, 24, true).buttons, 0);
  // Hot-plug of pad 4.
  EXPECT_FALSE(s->Get(4, 29, false).connected);
  Sample b = s->Get(4, 30, true);
  EXPECT_TRUE(b.connected);
  EXPECT_EQ(b.buttons, kTriangle);
  EXPECT_EQ(b.ly, 0);
  EXPECT_FALSE(s->Get(4, 40, true).connected);
  // Going back in time replays from the start.
  EXPECT_EQ(s->Get(0, 10, false).buttons, kCross | kStart);
}

// --- Keyboard and SDL game controllers ----------------------------------

TEST(SdlInput, KeyboardMap) {
  uint8_t keys[SDL_NUM_SCANCODES] = {};
  keys[SDL_SCANCODE_X] = keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_Q] = keys[SDL_SCANCODE_RETURN] = 1;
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

TEST_F(PadTest, SdlGameControllerDrivesPadZero) {
  std::string error;
  auto src = SdlSource::Start(false, &error);
  if (!src) GTEST_SKIP() << error;
  SDL_VirtualJoystickDesc desc;
  std::memset(&desc, 0, sizeof desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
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
  uint16_t held = static_cast<uint16_t>(~((buf[2] << 8) | buf[3]));
  EXPECT_EQ(held, kCross | kTriangle | kL1 | kLeft | kR2);
  EXPECT_EQ(buf[6], 0);    // left x
  EXPECT_EQ(buf[5], 255);  // right y
  EXPECT_EQ(buf[8 + kPrR2], 255);
  EXPECT_EQ(scePadGetState(1, 0), scePadStateDiscon);  // no second controller

  EXPECT_EQ(scePadInfoAct(0, 0, -1, 0), 2);
  const unsigned char align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  scePadSetActAlign(0, 0, align);
  const unsigned char on[6] = {1, 128, 0, 0, 0, 0};
  scePadSetActDirect(0, 0, on);
  settle();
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
