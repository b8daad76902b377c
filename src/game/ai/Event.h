// The AI's events: a small publish-and-subscribe system. A Broadcaster keeps,
// for each event id below its `maxNumberEvents`, a chain of links (wires); a
// link names a Receiver and the member function that handles the event there.
// Dispatch calls the chain's handlers at once, most recently wired first, or
// stores the event in the receiver to be handled later (one deferred event
// per receiver).
//
// Broadcasters take their port array (one chain head per event id) and their
// links from the event pools (EventHeapMgr, built by `ZAI::aiHeapsInit`).
// A broadcaster made while the port pool is exhausted has no ports: wiring
// it fails and dispatching on it reaches nobody. A failed wire (link pool
// exhausted) changes nothing and returns false. An id outside the chains is
// dispatched to nobody. Main thread only.
#pragma once

#include "common/KyrCore/Allocators.h"

namespace ZEvent {

struct Event {
  int id = 0;
  const char* name = nullptr;
  void* sender = nullptr;
  int time = 0;
  int payload = 0;
};

class Receiver;

// A handler: a member function of the receiver's class (cast to this type),
// or null for the receiver's default `eventHandler`.
using Handler = bool (Receiver::*)(Event&);

class Receiver {
 public:
  Receiver() = default;
  virtual ~Receiver() = default;

  // The default handler: handled.
  virtual bool eventHandler(Event& event);
  // Keeps a copy of `event` for `processDeferredEvents`; false (and the event
  // is lost) while one is already kept.
  virtual bool setDeferredEvent(Handler handler, Event& event);
  // Calls the kept event's handler (its result is ignored) and forgets it.
  virtual bool processDeferredEvents();

  struct Deferred {
    Event event;
    Handler handler = nullptr;
  };
  Deferred deferredEvents;
  int numberDeferredEvents = 0;
};

class EventHeapMgr;

class Broadcaster {
 public:
  struct Link {
    Receiver* receiver;
    Handler eventHandler;
    bool enabled;
    bool deferred;
    Link* next;
  };

  // A clock that stamps dispatched events; none is installed in the game.
  class Time {
   public:
    virtual int getTime() = 0;

   protected:
    ~Time() = default;
  };

  Broadcaster(void* sender = nullptr, const char* const* eventNames = nullptr);
  // Returns the links and the port array to the pools.
  virtual ~Broadcaster();
  Broadcaster(const Broadcaster&) = delete;
  Broadcaster& operator=(const Broadcaster&) = delete;

  // Re-initialises an existing broadcaster: returns its previous links and
  // port array to the pools, then takes a fresh port array. True when it has
  // one.
  bool init(void* sender, const char* const* eventNames);

  // Dispatches `event` along its chain; false only when a handler fails and
  // `stopOnFail` is set.
  bool operator()(Event& event);
  // Builds {id, name from the table or null, sender, time 0, payload} and
  // dispatches it.
  bool operator()(int id, int payload);

  // Puts a pool copy of `link` at the head of chain `id`; false when the link
  // pool is exhausted, there are no ports or `id` is out of range.
  bool setLink(int id, const Link& link);
  // The number of event ids whose chain is not empty.
  int numberEvents() const;
  void setStopOnFail(bool on) { stopOnFail = on ? 1 : 0; }

  static void setTime(Time* t) { time = t; }
  static void setEventHeapMgr(EventHeapMgr* mgr) { eventHeapMgr = mgr; }

  int maxNumberEvents = 0;
  Link** eventPorts = nullptr;
  int stopOnFail = 0;
  void* sender = nullptr;
  const char* const* eventNames = nullptr;

  static EventHeapMgr* eventHeapMgr;
  static Time* time;
};

// Wires `r` to chain `id` of `b`: {r, handler, enabled, deferred, no next}.
bool wire(Broadcaster* b, Receiver* r, Handler handler, int id, bool deferred = false);

// The event pools: port arrays (one per broadcaster, `maxNumberEvents` link
// heads each) and links. Elements are 16-aligned.
class EventHeapMgr {
 public:
  // Creates the port-array pool, then the link pool, from `parent`. Returns
  // `totalSize`, or 0 at the first pool that cannot get its buffer.
  int init(KyrCore::ZAllocator& parent, int maxNumberEvents, int maxNumberBroadcasters, int maxNumberLinks);
  // Empties the link pool and every chain of the port arrays in use: the
  // broadcasters that hold them keep them, with no wires (no destructor runs).
  void reset();

  // A port array with every chain empty, or null when the pool is exhausted.
  Broadcaster::Link** allocatePorts();
  // An uninitialised link, or null when the pool is exhausted.
  Broadcaster::Link* allocateLink();
  void freeLink(Broadcaster::Link* link);
  // Returns every link of every chain, then the port array.
  void freePorts(Broadcaster::Link** ports);

  int maxNumberEvents = 0;
  int maxNumberBroadcasters = 0;
  int maxNumberLinks = 0;
  int portArrayAllocatorSize = 0;
  int portArrayAllocatorMaxNumber = 0;
  int portArrayAllocatorBufferSize = 0;
  KyrCore::ZfHeapAllocator portAllocator;
  int linkAllocatorSize = 0;
  int linkAllocatorMaxNumber = 0;
  int linkAllocatorBufferSize = 0;
  KyrCore::ZfHeapAllocator linkAllocator;
  int totalSize = 0;
};

}  // namespace ZEvent

namespace AI {

enum EventId { eNoEvent = 0, eRequestPath = 1, eFast = 2, eSlow = 3, eWide = 4, eNarrow = 5, eNumberEvents = 6 };

// The racers' event-name table: every entry null, so the game's events carry
// no name.
struct EventNames {
  static const char* const names[eNumberEvents];
};

}  // namespace AI
