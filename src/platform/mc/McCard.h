// The memory cards behind the libmc stand-in (platform/mc/Mc.h): each card is
// a folder of the host, and test controls put cards in and out, unformat them,
// fill them or make calls fail.
//
// Mount(DIR) (the program's start-up, for --memcard DIR; tests): DIR/slot1 is
// the card in MEMORY CARD slot 1 (port 0), DIR/slot2 the one in slot 2; a slot
// holds a card while its folder exists, and a new DIR gets a blank card in
// slot 1. A hidden file ".card" in the card's folder keeps whether it is
// formatted and its capacity; a folder without one is a blank formatted card.
//
// Space is counted in 1 KiB clusters: a blank card has 8,000 free. A file
// takes its size rounded up to whole clusters; a folder takes one cluster per
// two entries ("." and ".." included); the root is free. A write that would
// go beyond the free clusters fails; replacing a file charges only its
// growth.
//
// Safety: only names of the card's rule (Mc.h) are used on the host, so no
// path leaves DIR/slotN; every host file and folder is opened with O_NOFOLLOW
// below a folder handle and checked with lstat, so symbolic links are never
// followed: a link in a card folder is not listed and cannot be opened,
// replaced or deleted. Host entries that are hidden (a leading '.'), not
// regular files or folders, or not valid card names are not on the card.
// A write goes to a hidden temporary ".NAME.new" that a good close syncs and
// renames over NAME; temporaries left by a crash are removed when the card is
// next mounted, inserted or formatted.
//
// Failures are results (Mc.h), never exceptions or crashes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mc/Mc.h"

namespace Host::Mc {

constexpr int kBlankFreeClusters = 8000;
constexpr int kClusterSize = 1024;

// True for a card name: 1-31 printable characters without '/' or '\', not
// beginning with '.'.
bool ValidName(const std::string& name);

// Sets the card folder DIR, making it and a blank card DIR/slot1 when they
// are missing; slot 2 holds a card when DIR/slot2 exists. Every card then
// counts as new to the next sceMcGetInfo. False with *error when DIR or
// DIR/slot1 cannot be made or is not a folder (a link is refused).
bool Mount(const std::string& folder, std::string* error);
// Takes every card out and forgets the folder (tests).
void Unmount();

// A test control (input scripts: "FRAME card N CONTROL", N 1 or 2).
struct Control {
  enum Kind {
    kInsert,    // the card goes in (a blank formatted one when the slot's folder is missing): new to GetInfo
    kRemove,    // the card comes out: open files are lost
    kUnformat,  // the card is erased and unformatted, and counts as new
    kFull,      // only `value` clusters stay free (kept in the card's hidden file)
    kFail,      // requests of the calls in `calls` (bits 1 << McCall) fail with kMcDenied; 0 stops failing
    kForeign,   // a card that is not a PS2 memory card is in the slot (until insert)
  };
  uint64_t frame = 0;
  int port = 0;
  Kind kind = kInsert;
  int value = 0;
  uint32_t calls = 0;
};

// Parses a control word ("insert", "remove", "unformat", "foreign",
// "full=N", "fail=CALL" with CALL one of GetInfo Open Close Read Write Mkdir
// Chdir GetDir GetEntSpace Delete Format Unformat or "none"; any case) into
// *c (kind, value, calls). False with *error saying what is wrong.
bool ParseControl(const std::string& word, Control* c, std::string* error);

// Carries out a control now (tests). False when there is no mounted folder.
bool Apply(const Control& c);
// Controls to carry out at their frames (in frame order), replacing earlier
// ones: each is applied by the first libmc call at or after its frame.
void Schedule(std::vector<Control> controls);
// The vertical-blank count that scheduled controls follow (the start-up sets
// the field clock; default: always 0).
void SetFrameCounter(uint64_t (*counter)());

// The free clusters of the card in a port, -1 without one (tests).
int FreeClusters(int port);

}  // namespace Host::Mc
