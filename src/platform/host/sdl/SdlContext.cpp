/*
 * Runs one thread that waits for SDL events, passes them to the handlers, then runs queued tasks
 * and the idle handlers. Post puts a task in g_tasks under g_mutex and pushes a wake event to end
 * the wait; Call does the same and blocks until the task is done. The handler maps need no lock
 * because they are changed on the SDL thread itself. Work is accepted only while the thread is
 * marked as running; otherwise Call and Post drop it.
 */
#include "platform/host/sdl/SdlContext.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace Host::Sdl {
namespace {

std::mutex g_mutex;
std::condition_variable g_cv;
std::thread g_thread;
std::thread::id g_threadId;
std::atomic<bool> g_running{false};
std::atomic<bool> g_stop{false};
std::atomic<bool> g_quit{false};
std::deque<std::function<void()>> g_tasks;
uint32_t g_wakeEvent = 0;
// Handlers are touched only on the SDL thread (added and removed through Call).
std::map<int, std::function<void(const SDL_Event&)>> g_events;
std::map<int, std::function<void()>> g_idle;
int g_nextId = 1;

void RunTasks() {
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (g_tasks.empty()) return;
      task = std::move(g_tasks.front());
      g_tasks.pop_front();
    }
    // Runs without the lock, so that a task may itself call Post.
    task();
  }
}

void Dispatch(const SDL_Event& e) {
  if (e.type == SDL_QUIT) g_quit = true;
  if (e.type == g_wakeEvent) return;
  // Copy: a handler may remove itself.
  auto handlers = g_events;
  for (auto& [id, h] : handlers) h(e);
}

void Loop() {
  while (!g_stop) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 20)) {
      Dispatch(e);
      while (SDL_PollEvent(&e)) Dispatch(e);
    }
    RunTasks();
    auto idle = g_idle;
    for (auto& [id, h] : idle) h();
  }
  // Picks up work queued after the last pass, so that a Call waiting for it can return.
  RunTasks();
}

}  // namespace

bool Start(uint32_t subsystems, std::string* error) {
  if (!g_running) {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    bool ok = false;
    std::string err;
    // Still set from an earlier Stop, this flag would end the new loop at once.
    g_stop = false;
    g_quit = false;
    g_thread = std::thread([&] {
      g_threadId = std::this_thread::get_id();
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
      bool started = SDL_Init(SDL_INIT_EVENTS) == 0;
      if (started) {
        g_wakeEvent = SDL_RegisterEvents(1);
      }
      {
        std::lock_guard<std::mutex> lock(m);
        ok = started;
        if (!started) err = SDL_GetError();
        ready = true;
      }
      cv.notify_one();
      if (!started) return;
      Loop();
      g_events.clear();
      g_idle.clear();
      SDL_Quit();
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return ready; });
    if (!ok) {
      lock.unlock();
      g_thread.join();
      *error = "SDL: " + err;
      return false;
    }
    g_running = true;
  }
  // From here on the thread keeps running even if a subsystem fails, and a later Start goes
  // straight to this step.
  if (subsystems == 0) return true;
  bool ok = true;
  Call([&] {
    if (SDL_InitSubSystem(subsystems) != 0) {
      ok = false;
      *error = std::string("SDL: ") + SDL_GetError();
    }
  });
  return ok;
}

bool Running() { return g_running; }

void Stop() {
  if (!g_running) return;
  g_stop = true;
  Wake();
  g_thread.join();
  g_running = false;
}

void Call(const std::function<void()>& fn) {
  if (!g_running) return;
  // Waiting from the SDL thread would never end, since that thread is the one that empties the
  // queue.
  if (std::this_thread::get_id() == g_threadId) {
    fn();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  Post([&] {
    fn();
    // The notify happens under the lock because m and cv live on the caller's stack: the caller
    // cannot return and destroy them while the task still holds it.
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return done; });
}

void Post(std::function<void()> fn) {
  if (!g_running) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tasks.push_back(std::move(fn));
  }
  Wake();
}

int AddEventHandler(std::function<void(const SDL_Event&)> handler) {
  int id = 0;
  Call([&] {
    // Event and idle handlers share one counter that starts at 1, so an id of 0 means that nothing
    // was added.
    id = g_nextId++;
    g_events[id] = std::move(handler);
  });
  return id;
}

void RemoveEventHandler(int id) {
  Call([&] { g_events.erase(id); });
}

int AddIdleHandler(std::function<void()> handler) {
  int id = 0;
  Call([&] {
    id = g_nextId++;
    g_idle[id] = std::move(handler);
  });
  return id;
}

void RemoveIdleHandler(int id) {
  Call([&] { g_idle.erase(id); });
}

void Wake() {
  if (!g_running || g_wakeEvent == 0) return;
  SDL_Event e{};
  e.type = g_wakeEvent;
  SDL_PushEvent(&e);
}

bool QuitRequested() { return g_quit; }

}  // namespace Host::Sdl
