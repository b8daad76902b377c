// Controller input from a script (tests and demos): a source for the
// controller stand-in (platform/pad/PadSource.h) that needs no SDL. The
// program's start-up installs it for --input FILE, and an idle one for
// --headless runs without a script.
//
// A text file, one change per line, in frame order (frames are vertical
// blanks counted from start-up, 59.94 a second; the game reads its pads every
// second one at 30 frames a second). '#' starts a comment.
//
//   FRAME PAD BUTTONS [lx=N] [ly=N] [rx=N] [ry=N]
//   FRAME PAD plug
//   FRAME PAD unplug
//   FRAME card SLOT insert|remove|unformat|foreign|full=N|fail=CALL
//
// PAD is the pad index 0..7 (port * 4 + slot: 0 the first controller port,
// 4 the second). BUTTONS is '-' (none) or names joined by '+': Up Down Left
// Right Cross Circle Square Triangle L1 R1 L2 R2 L3 R3 Start Select (any case).
// Stick values are 0..255 (0 left/up, 255 right/down); a stick not given is
// centred (128). A state line gives the pad's whole state from that frame on.
// Pad 0 is plugged in from the start, the others are not; a pad that is
// plugged in (again) starts with nothing held unless a state line says
// otherwise. A button pressed and released between two reads of the pad is
// still reported once by the next read.
//
// Card lines are test controls of the memory-card stand-in
// (platform/mc/McCard.h) for MEMORY CARD slot 1 or 2; the start-up hands them
// to it (CardControls), and each takes effect at the first card call at or
// after its frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mc/McCard.h"
#include "platform/pad/PadSource.h"

namespace Host::Pad {

class ScriptSource final : public Source {
 public:
  struct Event {
    uint64_t frame = 0;
    int pad = 0;
    enum Kind { kState, kPlug, kUnplug } kind = kState;
    Sample state;
  };

  // Parses a script; null with *error ("NAME:LINE: what") for a bad one.
  static std::unique_ptr<ScriptSource> Parse(const std::string& text, const std::string& name, std::string* error);
  static std::unique_ptr<ScriptSource> Load(const std::string& path, std::string* error);
  // A script without lines: pad 0 plugged in and idle.
  ScriptSource() { Rewind(); }

  Sample Get(int pad, uint64_t frame, bool consume) override;

  const std::vector<Event>& Events() const { return events_; }
  // The script's card lines, in frame order.
  const std::vector<Host::Mc::Control>& CardControls() const { return cardControls_; }

 private:
  void Rewind();
  void AdvanceTo(uint64_t frame);

  std::vector<Event> events_;
  std::vector<Host::Mc::Control> cardControls_;
  size_t next_ = 0;
  uint64_t at_ = 0;
  Sample pads_[kPads];
  uint16_t pressedSinceRead_[kPads] = {};
};

}  // namespace Host::Pad
