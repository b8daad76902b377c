// The SDL back end opens under SDL's dummy audio driver (no sound card
// needed) and takes fields; without any audio driver it fails with a reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/host/sdl/SdlContext.h"
#include "platform/host/sdlsound/SdlSound.h"

namespace {

TEST(SdlSound, OpensOnTheDummyDriverAndTakesFields) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto out = Host::SoundOut::SdlSound::Open(&error);
  ASSERT_TRUE(out) << error;
  std::vector<int16_t> field(2 * 801, 100);
  for (int i = 0; i < 20; ++i) out->Write(field.data(), 800 + (i & 1));
  out.reset();
  Host::Sdl::Stop();
}

TEST(SdlSound, NoAudioDriverIsAFailureWithItsReason) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_FALSE(Host::SoundOut::SdlSound::Open(&error));
  EXPECT_FALSE(error.empty());
  Host::Sdl::Stop();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
