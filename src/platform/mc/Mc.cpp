/*
 * Serves the sceMc calls on top of Card in a request-and-collect style. A request does its work at
 * once and parks the result, which sceMcSync then hands out; until that happens further requests
 * are refused with -1. Requests first apply the test controls that are due, then find their card
 * by port or by file handle, where injected failures are also decided. Ports, schedule and parked
 * result live in one shared state, and Mount fills the ports with cards.
 */
#include "platform/mc/Mc.h"

#include <filesystem>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

#include "platform/mc/Card.h"
#include "platform/mc/McCard.h"

namespace Host::Mc {
namespace {

// Removing a card clears `present` but keeps the Card object, so that handles opened on it can
// still report the loss and be closed.
struct Port {
  std::unique_ptr<Card> card;  // the slot's folder, while it exists
  bool present = false;
  // A foreign card is visible to GetInfo with no free space, while requests that go through Usable
  // are denied.
  bool foreign = false;
  bool isNew = true;           // the next GetInfo reports a new card
  std::string cwd;             // "" the root
  uint32_t failing = 0;        // 1 << McCall
};

struct State {
  std::string folder;
  Port ports[kMcPorts];
  std::vector<Control> schedule;
  // Index of the first control not yet applied.
  size_t next = 0;
  // While null, the frame counts as 0, so just the controls due at frame 0 run.
  uint64_t (*counter)() = nullptr;
  bool pending = false;
  int pendingCall = kMcCallNone;
  int pendingResult = 0;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& S() {
  static State s;
  return s;
}

// The order must follow McCall, because ParseControl turns an index here straight into a call's
// bit.
constexpr const char* kCallNames[kMcCallCount] = {
    "none", "GetInfo", "Open", "Close", "Read", "Write", "Mkdir", "Chdir",
    "GetDir", "GetEntSpace", "Delete", "Format", "Unformat",
};

// Ports count from 0 and folders from 1: port 0 is "slot1".
std::string SlotFolder(int port) { return S().folder + "/slot" + std::to_string(port + 1); }

// Opens the slot's folder as its card (making a blank one when `create`).
bool LoadCard(int port, bool create, std::string* error) {
  Port& p = S().ports[port];
  // The old card is destroyed only after the new one has opened the same folder, so its writes are
  // dropped beforehand. Injected failures stay in force across a reload.
  if (p.card) p.card->LoseFiles();
  p.card = Card::Open(SlotFolder(port), create, error);
  p.present = p.card != nullptr;
  p.foreign = false;
  p.isNew = true;
  p.cwd.clear();
  return p.present;
}

// Stops at the first control that is not due, so the list must be in frame order. With frames 10
// and 5 at frame 7, neither runs.
void RunSchedule() {
  State& s = S();
  const uint64_t now = s.counter ? s.counter() : 0;
  while (s.next < s.schedule.size() && s.schedule[s.next].frame <= now) Apply(s.schedule[s.next++]);
}

// Starts a request: false (the request is refused) while a result waits.
bool Begin() {
  // Due controls are applied even if the request is then refused.
  RunSchedule();
  return !S().pending;
}

// The 0 returned means that the request was accepted, even when `result` is a failure; the caller
// learns of that through sceMcSync.
int Finish(McCall call, int result) {
  State& s = S();
  s.pending = true;
  s.pendingCall = call;
  s.pendingResult = result;
  return 0;
}

// The port's card when a request on it may go ahead, else the failure.
Card* Usable(int port, int slot, McCall call, int* failure) {
  // The order of the tests decides which failure is reported: a missing card hides an injected
  // failure, and that hides the unformatted state. Format and Unformat are let through on an
  // unformatted card.
  if (port < 0 || port >= kMcPorts || slot != 0) {
    *failure = kMcDenied;
    return nullptr;
  }
  Port& p = S().ports[port];
  if (!p.present || !p.card) {
    *failure = kMcNoCard;
  } else if (p.failing & (1u << call)) {
    *failure = kMcDenied;
  } else if (p.foreign) {
    *failure = kMcDenied;
  } else if (!p.card->Formatted() && call != kMcCallFormat && call != kMcCallUnformat) {
    *failure = kMcNewUnformatted;
  } else {
    return p.card.get();
  }
  return nullptr;
}

// File handles: port * kFilesPerCard + the card's own handle.
Card* FileCard(int fd, McCall call, int* handle, int* failure) {
  if (fd < 0 || fd >= kMcMaxOpenFiles) {
    *failure = kMcDenied;
    return nullptr;
  }
  // Undoes the numbering of sceMcOpen: fd kFilesPerCard is the first handle of port 1.
  // kMcMaxOpenFiles must be a multiple of kMcPorts, or the highest handles would index past the
  // ports. `present` is not tested, since Card answers for lost handles itself.
  Port& p = S().ports[fd / kFilesPerCard];
  if (!p.card) {
    *failure = kMcNoCard;
    return nullptr;
  }
  if (p.failing & (1u << call)) {
    *failure = kMcDenied;
    if (call == kMcCallClose) p.card->Close(fd % kFilesPerCard, false);  // the handle goes, the file stays as it was
    // Spoils the handle as a real write error would, so a later close discards the changes.
    if (call == kMcCallWrite) p.card->Fail(fd % kFilesPerCard);
    return nullptr;
  }
  *handle = fd % kFilesPerCard;
  return p.card.get();
}

}  // namespace

bool Mount(const std::string& folder, std::string* error) {
  // Drops the cards and open writes of an earlier mount first.
  Unmount();
  namespace fs = std::filesystem;
  std::error_code ec;
  struct stat st;
  // A failure to create is not read from `ec`; the stat below catches it. That stat follows links,
  // so this folder may be a link to a folder, unlike the slot folders.
  if (lstat(folder.c_str(), &st) != 0) fs::create_directories(folder, ec);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = folder + ": the memory-card folder is not a folder";
    return false;
  }
  S().folder = folder;
  if (!LoadCard(0, true, error)) {
    S().folder.clear();
    return false;
  }
  std::string ignored;
  // The second card is optional: its folder is not created, and its absence is no error.
  LoadCard(1, false, &ignored);
  return true;
}

// Replacing a port destroys its card, which discards open writes, and clears its injected
// failures. The schedule and the frame counter stay.
void Unmount() {
  State& s = S();
  for (Port& p : s.ports) p = Port();
  s.folder.clear();
  s.pending = false;
}

// Fills in the kind and its value; port and frame are left as the caller set them. Letter case
// does not matter.
bool ParseControl(const std::string& word, Control* c, std::string* error) {
  auto eq = word.find('=');
  const std::string key = word.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
  struct Plain {
    const char* name;
    Control::Kind kind;
  } plain[] = {{"insert", Control::kInsert}, {"remove", Control::kRemove},
               {"unformat", Control::kUnformat}, {"foreign", Control::kForeign}};
  for (const Plain& p : plain) {
    // The whole word is compared, so "insert=1" does not count as "insert".
    if (strcasecmp(word.c_str(), p.name) == 0) {
      c->kind = p.kind;
      return true;
    }
  }
  if (eq != std::string::npos && strcasecmp(key.c_str(), "full") == 0) {
    // At most six digits keeps std::stoi within range.
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) {
      *error = "full= takes a number of free clusters 0..999999: " + word;
      return false;
    }
    c->kind = Control::kFull;
    c->value = std::stoi(value);
    return true;
  }
  if (eq != std::string::npos && strcasecmp(key.c_str(), "fail") == 0) {
    for (int i = 0; i < kMcCallCount; ++i) {
      if (strcasecmp(value.c_str(), kCallNames[i]) == 0) {
        c->kind = Control::kFail;
        // "Write" is entry 5 and becomes 1 << 5 = 32. "none" becomes 0, which Apply takes as
        // clearing all injected failures.
        c->calls = i == kMcCallNone ? 0u : 1u << i;
        return true;
      }
    }
    *error = "fail= takes GetInfo, Open, Close, Read, Write, Mkdir, Chdir, GetDir, GetEntSpace, Delete, Format, "
             "Unformat or none: " + word;
    return false;
  }
  *error = "expected insert, remove, unformat, foreign, full=N or fail=CALL: " + word;
  return false;
}

bool Apply(const Control& c) {
  State& s = S();
  // Nothing can be applied before a successful Mount, as the folder name is empty until then.
  if (s.folder.empty() || c.port < 0 || c.port >= kMcPorts) return false;
  Port& p = s.ports[c.port];
  std::string ignored;
  switch (c.kind) {
    case Control::kInsert:
      if (!LoadCard(c.port, true, &ignored)) return false;
      break;
    case Control::kRemove:
      // The Card object stays for its lost handles; a later insert replaces it.
      if (p.card) p.card->LoseFiles();
      p.present = false;
      break;
    case Control::kUnformat:
      if (!p.card) return false;
      p.card->Erase(false);
      p.isNew = true;
      p.cwd.clear();
      break;
    case Control::kFull:
      if (!p.card) return false;
      p.card->SetFree(c.value);
      break;
    case Control::kFail:
      // Failures add up: Open (4) followed by Read (16) leaves 20, and both calls fail.
      p.failing = c.calls ? p.failing | c.calls : 0;
      break;
    case Control::kForeign:
      if (p.card) p.card->LoseFiles();
      // Reuses a loaded card, even a removed one, and otherwise makes the slot's folder. LoadCard
      // resets `foreign`, so the flag has to be set after this line.
      p.present = p.card != nullptr || LoadCard(c.port, true, &ignored);
      p.foreign = true;
      p.isNew = true;
      break;
  }
  return true;
}

// Replaces the earlier list and starts again from its first control.
void Schedule(std::vector<Control> controls) {
  S().schedule = std::move(controls);
  S().next = 0;
}

void SetFrameCounter(uint64_t (*counter)()) { S().counter = counter; }

// Gives -1 for a bad port or an absent card; unlike sceMcGetInfo it does not report 0 for foreign
// or unformatted cards.
int FreeClusters(int port) {
  if (port < 0 || port >= kMcPorts) return -1;
  Port& p = S().ports[port];
  return p.present && p.card ? p.card->Free() : -1;
}

}  // namespace Host::Mc

using namespace Host::Mc;

int sceMcInit() {
  State& s = S();
  for (Port& p : s.ports) {
    // Must come before the Close loop below, since closing a live write handle would commit its
    // file.
    if (p.card) p.card->LoseFiles();
    p.cwd.clear();
  }
  // Lost handles are freed: closing them now would only report the loss.
  for (int fd = 0; fd < kMcMaxOpenFiles; ++fd) {
    if (Card* card = s.ports[fd / kFilesPerCard].card.get()) card->Close(fd % kFilesPerCard);
  }
  s.pending = false;
  RunSchedule();
  return 0;
}

// Makes its own checks instead of calling Usable, because foreign and unformatted cards are
// answers here and not failures. The out values are written during this call, not at sceMcSync.
int sceMcGetInfo(int port, int slot, int* type, int* free, int* format) {
  if (!Begin()) return -1;
  if (port < 0 || port >= kMcPorts || slot != 0) return Finish(kMcCallGetInfo, kMcDenied);
  Port& p = S().ports[port];
  if (!p.present || !p.card) {
    // The next card seen in the port is then reported as new.
    p.isNew = true;
    return Finish(kMcCallGetInfo, kMcNoCard);
  }
  // Returns before `isNew` is cleared, so the new-card report waits for the next GetInfo that
  // succeeds.
  if (p.failing & (1u << kMcCallGetInfo)) return Finish(kMcCallGetInfo, kMcDenied);
  const bool formatted = p.foreign || p.card->Formatted();
  if (type) *type = p.foreign ? sceMcTypeForeign : sceMcTypePS2;
  if (format) *format = formatted ? 1 : 0;
  if (free) *free = p.foreign || !formatted ? 0 : p.card->Free();
  int result = kMcOk;
  // Reported once per change of card; after that an unformatted card gives kMcOk too, with *format
  // as 0.
  if (p.isNew) result = formatted ? kMcNewFormatted : kMcNewUnformatted;
  p.isNew = false;
  return Finish(kMcCallGetInfo, result);
}

int sceMcOpen(int port, int slot, const char* name, int mode) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallOpen, &failure);
  if (!card) return Finish(kMcCallOpen, failure);
  int h = card->OpenFile(S().ports[port].cwd, name, mode);
  // Failures pass through unchanged, while a card's own handle is shifted into its port's range.
  return Finish(kMcCallOpen, h < 0 ? h : port * kFilesPerCard + h);
}

int sceMcClose(int fd) {
  if (!Begin()) return -1;
  int failure, h;
  Card* card = FileCard(fd, kMcCallClose, &h, &failure);
  return Finish(kMcCallClose, card ? card->Close(h) : failure);
}

int sceMcRead(int fd, void* buffer, int size) {
  if (!Begin()) return -1;
  int failure, h;
  Card* card = FileCard(fd, kMcCallRead, &h, &failure);
  return Finish(kMcCallRead, card ? card->Read(h, buffer, size) : failure);
}

// On success the parked result is the byte count.
int sceMcWrite(int fd, const void* buffer, int size) {
  if (!Begin()) return -1;
  int failure, h;
  Card* card = FileCard(fd, kMcCallWrite, &h, &failure);
  return Finish(kMcCallWrite, card ? card->Write(h, buffer, size) : failure);
}

int sceMcMkdir(int port, int slot, const char* name) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallMkdir, &failure);
  return Finish(kMcCallMkdir, card ? card->Mkdir(S().ports[port].cwd, name) : failure);
}

int sceMcChdir(int port, int slot, const char* newDir, char* curDir) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallChdir, &failure);
  return Finish(kMcCallChdir, card ? card->Chdir(&S().ports[port].cwd, newDir, curDir) : failure);
}

// The mode is ignored: each call lists from the first match, and matches beyond maxEntries are not
// carried over to the next.
int sceMcGetDir(int port, int slot, const char* name, unsigned /*mode*/, int maxEntries, sceMcTblGetDir* table) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallGetDir, &failure);
  return Finish(kMcCallGetDir, card ? card->GetDir(S().ports[port].cwd, name, maxEntries, table) : failure);
}

int sceMcGetEntSpace(int port, int slot, const char* path) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallGetEntSpace, &failure);
  return Finish(kMcCallGetEntSpace, card ? card->EntSpace(S().ports[port].cwd, path) : failure);
}

int sceMcDelete(int port, int slot, const char* name) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallDelete, &failure);
  return Finish(kMcCallDelete, card ? card->Delete(S().ports[port].cwd, name) : failure);
}

int sceMcFormat(int port, int slot) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallFormat, &failure);
  if (!card) return Finish(kMcCallFormat, failure);
  // The folder it names is about to be erased, so the port goes back to the root.
  S().ports[port].cwd.clear();
  return Finish(kMcCallFormat, card->Erase(true));
}

int sceMcUnformat(int port, int slot) {
  if (!Begin()) return -1;
  int failure;
  Card* card = Usable(port, slot, kMcCallUnformat, &failure);
  if (!card) return Finish(kMcCallUnformat, failure);
  S().ports[port].cwd.clear();
  return Finish(kMcCallUnformat, card->Erase(false));
}

// The mode is ignored, as a parked result is already complete. Each result is handed out once;
// with none waiting, *cmd and *result are left untouched.
int sceMcSync(int /*mode*/, int* cmd, int* result) {
  State& s = S();
  if (!s.pending) return sceMcExecIdle;
  s.pending = false;
  if (cmd) *cmd = s.pendingCall;
  if (result) *result = s.pendingResult;
  return sceMcExecFinish;
}
