// The SDL context shared by the window and the controllers.
//
// SDL runs on a thread of its own: it owns the window, the renderer and the
// event queue, so the window keeps being drawn and answering while the game's
// thread is busy (long loads, the halt after an assertion screen). Other
// threads hand it work with Call (waits) or Post (does not), and receive
// events through handlers that run on the SDL thread.
//
// Nothing here starts unless asked: headless runs never initialise SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;

namespace Host::Sdl {

// Starts the SDL thread (once) and initialises the given SDL subsystems on
// it (SDL_INIT_VIDEO, SDL_INIT_GAMECONTROLLER, ...). False with *error when
// SDL cannot start them.
bool Start(uint32_t subsystems, std::string* error);
bool Running();
// Quits SDL and joins the thread (handlers are dropped).
void Stop();

// Runs fn on the SDL thread and waits for it (runs it at once when called
// from that thread).
void Call(const std::function<void()>& fn);
// Queues fn for the SDL thread.
void Post(std::function<void()> fn);

// Event handlers run on the SDL thread for every event, in the order added.
int AddEventHandler(std::function<void(const SDL_Event&)> handler);
void RemoveEventHandler(int id);
// Idle handlers run on the SDL thread after each batch of events and at
// least every 20 ms.
int AddIdleHandler(std::function<void()> handler);
void RemoveIdleHandler(int id);
// Wakes the SDL thread so that its idle handlers run soon.
void Wake();

// True once the user asked to close the program (window closed, SDL_QUIT).
bool QuitRequested();

}  // namespace Host::Sdl
