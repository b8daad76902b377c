// The SDL thread: work handed to it runs there, in order; events reach the
// handlers; a quit event is remembered; the context can be stopped and
// started again. Needs no display (only SDL's event subsystem starts).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/host/sdl/SdlContext.h"

using namespace Host;

namespace {

// Waits up to two seconds for a condition the SDL thread makes true.
template <typename F>
bool Eventually(F f) {
  for (int i = 0; i < 200 && !f(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return f();
}

TEST(SdlContext, WorkAndEventsRunOnTheSdlThread) {
  std::string error;
  ASSERT_TRUE(Sdl::Start(0, &error)) << error;
  ASSERT_TRUE(Sdl::Running());

  std::thread::id sdlThread;
  Sdl::Call([&] { sdlThread = std::this_thread::get_id(); });
  EXPECT_NE(sdlThread, std::thread::id());
  EXPECT_NE(sdlThread, std::this_thread::get_id());

  // Posted work runs in order, before work handed over later.
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) Sdl::Post([&order, i] { order.push_back(i); });
  Sdl::Call([&] { order.push_back(3); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));

  std::atomic<int> idleRuns{0};
  std::vector<uint32_t> seen;  // SDL thread only until the handler is removed
  int idle = Sdl::AddIdleHandler([&] { ++idleRuns; });
  int events = Sdl::AddEventHandler([&](const SDL_Event& e) {
    EXPECT_EQ(std::this_thread::get_id(), sdlThread);
    seen.push_back(e.type);
  });
  EXPECT_TRUE(Eventually([&] { return idleRuns.load() > 0; }));

  EXPECT_FALSE(Sdl::QuitRequested());
  Sdl::Call([] {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  });
  EXPECT_TRUE(Eventually([] { return Sdl::QuitRequested(); }));
  Sdl::RemoveEventHandler(events);
  Sdl::RemoveIdleHandler(idle);
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<uint32_t>(SDL_QUIT)), seen.end());

  Sdl::Stop();
  EXPECT_FALSE(Sdl::Running());
  bool ran = false;
  Sdl::Call([&] { ran = true; });  // nothing runs without the thread
  EXPECT_FALSE(ran);

  // A new start forgets the quit.
  ASSERT_TRUE(Sdl::Start(0, &error)) << error;
  EXPECT_FALSE(Sdl::QuitRequested());
  Sdl::Call([&] { ran = true; });
  EXPECT_TRUE(ran);
  Sdl::Stop();
}

}  // namespace
