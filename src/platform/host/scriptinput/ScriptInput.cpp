/*
 * Turns a text script into pad states that can be asked for by frame number. Parse checks the text
 * line by line and fills two lists, pad events and card controls, both in frame order. Get moves a
 * cursor through the pad events up to the frame asked for and answers from the state reached, so a
 * read moves the source on even when it does not consume presses. A frame earlier than the last
 * one restarts the replay.
 */
#include "platform/host/scriptinput/ScriptInput.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace Host::Pad {
namespace {

struct Name {
  const char* name;
  uint16_t bit;
};
constexpr Name kButtons[] = {
    {"Up", kUp},       {"Down", kDown},     {"Left", kLeft},         {"Right", kRight},   {"Cross", kCross},
    {"Circle", kCircle}, {"Square", kSquare}, {"Triangle", kTriangle}, {"L1", kL1},         {"R1", kR1},
    {"L2", kL2},       {"R2", kR2},         {"L3", kL3},             {"R3", kR3},         {"Start", kStart},
    {"Select", kSelect},
};

// Accepts plain decimal digits up to max. The first character is tested because strtoull itself
// would skip blanks and take a sign, turning -1 into a huge value. *end catches trailing text such
// as 12x, and errno, cleared beforehand, catches overflow.
bool ParseNumber(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno || *end || v > max) return false;
  *out = v;
  return true;
}

// ORs the bits of all parts, so a repeated name changes nothing. An empty part, as in "Cross+",
// matches no name and is refused.
bool ParseButtons(const std::string& word, uint16_t* out, std::string* bad) {
  *out = 0;
  if (word == "-") return true;
  size_t start = 0;
  while (true) {
    size_t plus = word.find('+', start);
    std::string part = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    bool found = false;
    for (const Name& n : kButtons) {
      if (strcasecmp(part.c_str(), n.name) == 0) {
        *out |= n.bit;
        found = true;
      }
    }
    if (!found) {
      *bad = part;
      return false;
    }
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

Sample Idle() {
  Sample s;
  s.connected = false;
  return s;
}

}  // namespace

std::unique_ptr<ScriptSource> ScriptSource::Parse(const std::string& text, const std::string& name,
                                                  std::string* error) {
  auto src = std::make_unique<ScriptSource>();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  uint64_t lastFrame = 0;
  auto fail = [&](const std::string& what) {
    *error = name + ":" + std::to_string(lineNo) + ": " + what;
    return nullptr;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (w.size() < 3) return fail("expected FRAME PAD and buttons, plug or unplug");
    Event e;
    uint64_t pad;
    if (!ParseNumber(w[0], uint64_t(1) << 48, &e.frame)) return fail("not a frame number: " + w[0]);
    // Equal frames are allowed and keep their file order. Card lines count here too, so both kinds
    // of line share one order.
    if (e.frame < lastFrame) return fail("frame " + w[0] + " comes before frame " + std::to_string(lastFrame));
    lastFrame = e.frame;
    if (strcasecmp(w[1].c_str(), "card") == 0) {
      Host::Mc::Control c;
      uint64_t slot;
      std::string why;
      if (w.size() != 4) return fail("expected FRAME card SLOT and one control");
      if (!ParseNumber(w[2], kMcPorts, &slot) || slot < 1) return fail("not a card slot 1 or 2: " + w[2]);
      if (!Host::Mc::ParseControl(w[3], &c, &why)) return fail(why);
      c.frame = e.frame;
      c.port = static_cast<int>(slot) - 1;
      src->cardControls_.push_back(c);
      continue;
    }
    if (!ParseNumber(w[1], kPads - 1, &pad)) return fail("not a pad index 0..7: " + w[1]);
    e.pad = static_cast<int>(pad);
    if (strcasecmp(w[2].c_str(), "plug") == 0 || strcasecmp(w[2].c_str(), "unplug") == 0) {
      if (w.size() != 3) return fail("nothing may follow " + w[2]);
      e.kind = strcasecmp(w[2].c_str(), "plug") == 0 ? Event::kPlug : Event::kUnplug;
    } else {
      e.kind = Event::kState;
      std::string bad;
      if (!ParseButtons(w[2], &e.state.buttons, &bad)) return fail("unknown button: " + bad);
      for (size_t i = 3; i < w.size(); ++i) {
        auto eq = w[i].find('=');
        std::string key = w[i].substr(0, eq);
        uint64_t v;
        if (eq == std::string::npos || !ParseNumber(w[i].substr(eq + 1), 255, &v))
          return fail("expected lx=, ly=, rx= or ry= with a value 0..255: " + w[i]);
        uint8_t* axis = key == "lx" ? &e.state.lx : key == "ly" ? &e.state.ly
                      : key == "rx" ? &e.state.rx : key == "ry" ? &e.state.ry : nullptr;
        if (!axis) return fail("unknown stick axis: " + key);
        *axis = static_cast<uint8_t>(v);
      }
      DigitalPressure(&e.state);
    }
    src->events_.push_back(e);
  }
  // The constructor rewound while the event list was still empty; doing it again applies the
  // events of frame 0.
  src->Rewind();
  return src;
}

std::unique_ptr<ScriptSource> ScriptSource::Load(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = path + ": cannot open the input script";
    return nullptr;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  return Parse(ss.str(), path, error);
}

void ScriptSource::Rewind() {
  for (auto& p : pads_) p = Idle();
  pads_[0].connected = true;
  for (auto& b : pressedSinceRead_) b = 0;
  // Both counters are zeroed before AdvanceTo, which would otherwise see time going back and call
  // Rewind again without end.
  next_ = 0;
  at_ = 0;
  AdvanceTo(0);
}

void ScriptSource::AdvanceTo(uint64_t frame) {
  if (frame < at_) {
    Rewind();  // time went back (a test restarted the clock): replay from the start
  }
  at_ = frame;
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    const Event& e = events_[next_++];
    Sample& p = pads_[e.pad];
    switch (e.kind) {
      case Event::kPlug:
        if (!p.connected) {
          p = Idle();
          p.connected = true;
        }
        break;
      case Event::kUnplug:
        p = Idle();
        pressedSinceRead_[e.pad] = 0;
        break;
      case Event::kState: {
        // A state line does not plug a pad in, so the earlier flag is kept. A state for an
        // unplugged pad is stored but records no press, and the next plug line wipes it.
        bool connected = p.connected;
        p = e.state;
        p.connected = connected;
        if (connected) pressedSinceRead_[e.pad] |= e.state.buttons;
        break;
      }
    }
  }
}

Sample ScriptSource::Get(int pad, uint64_t frame, bool consume) {
  if (pad < 0 || pad >= kPads) return Idle();
  AdvanceTo(frame);
  Sample s = pads_[pad];
  // Adds the buttons that went down since the last consuming read, even if they are up again. With
  // Square down at 20 and up at 21, a read at 22 passes both events, finds nothing held and
  // returns Square from pressedSinceRead_; the next read returns none. The pressures are then
  // worked out again for the added buttons.
  if (consume && s.connected) {
    s.buttons |= pressedSinceRead_[pad];
    DigitalPressure(&s);
    pressedSinceRead_[pad] = 0;
  }
  return s;
}

}  // namespace Host::Pad
