// What the video output's tests and its back ends' tests share: a fixture
// on virtual time that leaves the output as it found it, and an exit handler
// that throws, so that a test sees the status the output ends the program with.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/gs/Vsync.h"
#include "platform/host/video/Video.h"
#include "platform/kernel/Clock.h"

namespace VideoTestKit {

struct ExitCalled : std::runtime_error {
  int status;
  explicit ExitCalled(int s) : std::runtime_error("exit"), status(s) {}
};

// Installs the throwing exit handler.
inline void ThrowOnExit() {
  Host::Video::SetExitHandler([](int status) { throw ExitCalled(status); });
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
  }
  void TearDown() override {
    Host::Video::Shutdown();
    Host::Video::SetExitHandler(nullptr);
    Host::Video::SetPictureSource(nullptr);
  }
};

}  // namespace VideoTestKit
