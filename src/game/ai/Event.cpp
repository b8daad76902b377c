/*
 * Delivers events from broadcasters to the receivers wired to them, at once or through a one-place
 * store that the receiver empties itself. wire and setLink put pool links on a chain, dispatch
 * walks the chain, and processDeferredEvents later runs what was stored. EventHeapMgr supplies
 * port arrays and links, so it must be initialised and installed before a broadcaster is made. All
 * broadcasters share that one manager through a static pointer.
 */
#include "game/ai/Event.h"

#include "game/ai/AIHeaps.h"

namespace ZEvent {

EventHeapMgr* Broadcaster::eventHeapMgr = nullptr;
Broadcaster::Time* Broadcaster::time = nullptr;

namespace {

bool Call(Receiver* r, Handler h, Event& event) {
  return h ? (r->*h)(event) : r->eventHandler(event);
}

}  // namespace

// ---- Receiver

bool Receiver::eventHandler(Event&) { return true; }

// The first event wins: a second one arriving before processDeferredEvents is refused and does not
// overwrite it.
bool Receiver::setDeferredEvent(Handler handler, Event& event) {
  if (numberDeferredEvents != 0) return false;
  deferredEvents.event = event;
  deferredEvents.handler = handler;
  numberDeferredEvents = 1;
  return true;
}

bool Receiver::processDeferredEvents() {
  if (numberDeferredEvents != 0) {
    numberDeferredEvents = 0;  // before the call: the handler may defer again
    // The handler gets a copy because deferring again from inside it overwrites the stored event.
    Event copy = deferredEvents.event;
    Call(this, deferredEvents.handler, copy);
  }
  return true;
}

// ---- Broadcaster

Broadcaster::Broadcaster(void* s, const char* const* names) { init(s, names); }

Broadcaster::~Broadcaster() {
  if (eventPorts && eventHeapMgr) eventHeapMgr->freePorts(eventPorts);
  eventPorts = nullptr;
}

bool Broadcaster::init(void* s, const char* const* names) {
  // eventPorts starts as null through its member initialiser, so the constructor's call frees
  // nothing here. A later call must free the old array before the pointer is replaced.
  if (eventPorts && eventHeapMgr) eventHeapMgr->freePorts(eventPorts);
  maxNumberEvents = eventHeapMgr ? eventHeapMgr->maxNumberEvents : 0;
  eventPorts = eventHeapMgr ? eventHeapMgr->allocatePorts() : nullptr;
  stopOnFail = 0;
  sender = s;
  eventNames = names;
  return eventPorts != nullptr;
}

bool Broadcaster::operator()(Event& event) {
  // An installed clock overwrites the caller's time; without one, that time stays.
  if (time) event.time = time->getTime();
  if (!eventPorts || event.id < 0 || event.id >= maxNumberEvents) return true;
  // The next pointer is read after the handler returns, so a handler must not free the link it was
  // called through. A link it adds to this chain goes to the head and is first reached by the next
  // dispatch.
  for (Link* link = eventPorts[event.id]; link; link = link->next) {
    bool result;
    if (link->deferred) {
      result = link->receiver->setDeferredEvent(link->eventHandler, event);
    } else {
      result = Call(link->receiver, link->eventHandler, event);
    }
    // A refused deferral counts as a failure too, so with stopOnFail set a receiver whose store is
    // full ends the dispatch.
    if (!result && stopOnFail) return false;
  }
  return true;
}

bool Broadcaster::operator()(int id, int payload) {
  Event event;
  event.id = id;
  // The range test protects the name table as well, which must therefore have maxNumberEvents
  // entries.
  event.name = (eventNames && id >= 0 && id < maxNumberEvents) ? eventNames[id] : nullptr;
  event.sender = sender;
  event.time = 0;
  event.payload = payload;
  return (*this)(event);
}

bool Broadcaster::setLink(int id, const Link& link) {
  if (!eventPorts || !eventHeapMgr || id < 0 || id >= maxNumberEvents) return false;
  Link* copy = eventHeapMgr->allocateLink();
  if (!copy) return false;
  *copy = link;
  // Set after the copy, which would otherwise bring in the caller's next pointer and lose the rest
  // of the chain.
  copy->next = eventPorts[id];
  eventPorts[id] = copy;
  return true;
}

int Broadcaster::numberEvents() const {
  if (!eventPorts) return 0;
  int n = 0;
  for (int i = 0; i < maxNumberEvents; ++i) n += eventPorts[i] != nullptr;
  return n;
}

// b must not be null. The local link may go out of scope because setLink stores its own copy.
bool wire(Broadcaster* b, Receiver* r, Handler handler, int id, bool deferred) {
  Broadcaster::Link link{r, handler, true, deferred, nullptr};
  return b->setLink(id, link);
}

// ---- EventHeapMgr

int EventHeapMgr::init(KyrCore::ZAllocator& parent, int events, int broadcasters, int links) {
  maxNumberEvents = events;
  maxNumberBroadcasters = broadcasters;
  maxNumberLinks = links;
  totalSize = 0;
  // One chain head per event id: 6 ids with 4-byte pointers need 24 bytes per broadcaster.
  portArrayAllocatorSize = events * static_cast<int>(sizeof(Broadcaster::Link*));
  portArrayAllocatorMaxNumber = broadcasters;
  portArrayAllocatorBufferSize =
      ZAI::initAlignedPool(portAllocator, parent, portArrayAllocatorSize, portArrayAllocatorMaxNumber);
  if (portArrayAllocatorBufferSize == 0) return 0;
  linkAllocatorSize = static_cast<int>(sizeof(Broadcaster::Link));
  linkAllocatorMaxNumber = links;
  linkAllocatorBufferSize = ZAI::initAlignedPool(linkAllocator, parent, linkAllocatorSize, linkAllocatorMaxNumber);
  if (linkAllocatorBufferSize == 0) return 0;
  // Set only when both pools exist, so totalSize stays 0 after a failure of either.
  totalSize = portArrayAllocatorBufferSize + linkAllocatorBufferSize;
  return totalSize;
}

void EventHeapMgr::reset() {
  // The broadcasters keep their port arrays across a reset: only their chains
  // go, with every link.
  for (int i = 0; i < portAllocator.maxNumberElements; ++i) {
    // Walks the pool by element, since no list of broadcasters is kept. A zero next marks an
    // element in use, whose port array starts 12 bytes after the header.
    KyrCore::ZfHeapAllocator::Header* h = portAllocator.ByIndex(i);
    if (h->next != 0) continue;  // free element
    auto** ports = reinterpret_cast<Broadcaster::Link**>(reinterpret_cast<uint8_t*>(h) + 12);
    for (int id = 0; id < maxNumberEvents; ++id) ports[id] = nullptr;
  }
  // The chains in use are emptied above, so no head is left pointing at a link the pool can hand
  // out again.
  linkAllocator.Reset();
}

Broadcaster::Link** EventHeapMgr::allocatePorts() {
  auto** ports = static_cast<Broadcaster::Link**>(portAllocator.zmalloc(static_cast<unsigned>(portArrayAllocatorSize)));
  if (!ports) return nullptr;
  // The heads must be cleared here, because dispatch and freePorts follow any non-null head as a
  // link.
  for (int id = 0; id < maxNumberEvents; ++id) ports[id] = nullptr;
  return ports;
}

Broadcaster::Link* EventHeapMgr::allocateLink() {
  return static_cast<Broadcaster::Link*>(linkAllocator.zmalloc(sizeof(Broadcaster::Link)));
}

void EventHeapMgr::freeLink(Broadcaster::Link* link) { linkAllocator.zfree(link); }

void EventHeapMgr::freePorts(Broadcaster::Link** ports) {
  if (!ports) return;
  for (int id = 0; id < maxNumberEvents; ++id) {
    Broadcaster::Link* link = ports[id];
    while (link) {
      // Read before the link is freed, as its memory then belongs to the pool again.
      Broadcaster::Link* next = link->next;
      freeLink(link);
      link = next;
    }
    ports[id] = nullptr;
  }
  portAllocator.zfree(ports);
}

}  // namespace ZEvent

namespace AI {

// With null entries, events sent by id through this table get a null name, so receivers must tell
// them apart by id.
const char* const EventNames::names[eNumberEvents] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace AI
