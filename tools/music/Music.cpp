/*
 * Turns a text score into finished sound in four steps that must run in order. Parse reads
 * instruments, sections and a play line into a Song, and once the whole text is read, Arrange lays
 * each section's parts out as notes timed in beats from the start of the song. Midi writes those
 * notes as a MIDI file, repeated for a number of passes, RunFluidsynth renders it to a WAV in a
 * child process, and Finish cuts, joins or fades the samples and sets their level. Failures come
 * back as false with a message.
 */
#include "music/Music.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "toolio/ToolIo.h"

namespace Music {
namespace {

// Returns false so that a caller can set the message and leave in one statement; error may be
// null.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The words of a line, '|' standing alone (a bar line); a '#' that starts
// a word starts a comment (one inside a word is a sharp: F#4, D/F#).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : line) {
    // Only an empty word lets '#' start a comment, so "F#4" stays whole while "C4 #low" ends after
    // C4.
    if (c == '#' && word.empty()) break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else if (c == '|') {
      flush();
      words.push_back("|");
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

// Bars of tokens: "| a b | c |" -> {{a, b}, {c}}.
std::vector<std::vector<std::string>> Bars(const std::vector<std::string>& w, size_t first) {
  // One bar is open from the start, so notes written before the first '|' form a bar of their own.
  std::vector<std::vector<std::string>> bars(1);
  for (size_t i = first; i < w.size(); ++i) {
    if (w[i] == "|") bars.emplace_back();
    else bars.back().push_back(w[i]);
  }
  // A leading, trailing or doubled '|' leaves empty bars, which go here. Arrange divides by the
  // number of tokens in a bar and relies on none being empty.
  bars.erase(std::remove_if(bars.begin(), bars.end(), [](const auto& b) { return b.empty(); }), bars.end());
  return bars;
}

// "C4", "F#3", "Bb5" -> MIDI key; -1 when not a note.
int NoteKey(const std::string& t) {
  static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (t.size() < 2 || t[0] < 'A' || t[0] > 'G') return -1;
  // The sharp or flat moves pc without wrapping it, so the key crosses the octave as it should:
  // Cb4 is 59, one below C4 at 60, and B#4 is 72, the same key as C5.
  int pc = kPc[t[0] - 'A'];
  size_t i = 1;
  if (t[i] == '#') pc++, i++;
  else if (t[i] == 'b') pc--, i++;
  // Exactly one digit from 0 to 8 must remain, which refuses "C", "F#" and "C10". For Bb5 the key
  // is 12 * (5 + 1) + 10 = 82.
  if (i + 1 != t.size() || t[i] < '0' || t[i] > '8') return -1;
  return 12 * (t[i] - '0' + 1) + pc;
}

// A chord without its octave. bass equals root unless the name has a slash; the bass patterns use
// bass, and the chord patterns use root and tones.
struct Chord {
  int root = 0;  // pitch class
  int bass = 0;  // pitch class of the bass note
  std::vector<int> tones;  // semitones above the root
};

bool ParseChord(const std::string& t, Chord* c) {
  static const int kPc[7] = {9, 11, 0, 2, 4, 5, 7};
  if (t.empty() || t[0] < 'A' || t[0] > 'G') return false;
  size_t i = 1;
  int pc = kPc[t[0] - 'A'];
  if (i < t.size() && t[i] == '#') pc++, i++;
  else if (i < t.size() && t[i] == 'b') pc--, i++;
  // What follows the root is split at the first slash: "Am7/G" gives the quality "m7" and the bass
  // "G".
  std::string q = t.substr(i), over;
  const size_t slash = q.find('/');
  if (slash != std::string::npos) over = q.substr(slash + 1), q = q.substr(0, slash);
  static const std::map<std::string, std::vector<int>> kQualities = {
      {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}},  {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},     {"dim", {0, 3, 6}},
      {"aug", {0, 4, 8}},       {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},    {"9", {0, 4, 7, 10, 14}},
      {"add9", {0, 4, 7, 14}},  {"madd9", {0, 3, 7, 14}}, {"5", {0, 7}},           {"m9", {0, 3, 7, 10, 14}},
      {"maj9", {0, 4, 7, 11, 14}}};
  const auto found = kQualities.find(q);
  if (found == kQualities.end()) return false;
  // Adding 12 before the remainder keeps Cb, whose pc is -1, from going negative; it becomes 11,
  // and B# becomes 0.
  c->root = (pc + 12) % 12;
  c->tones = found->second;
  c->bass = c->root;
  if (!over.empty()) {
    Chord b;
    // The bass is read as a chord too and must come out as a plain major triad, which is what a
    // bare note name gives. "C/G" passes and "C/Gm" is refused.
    if (!ParseChord(over, &b) || b.tones != std::vector<int>{0, 4, 7}) return false;
    c->bass = b.root;
  }
  return true;
}

// One instrument's line in a section: either a named pattern in style or written notes in melody,
// not both. Parse fills in one of them and Arrange chooses by whether style is empty.
struct Part {
  std::string inst;
  std::string style;  // empty: a melody
  std::vector<std::vector<std::string>> melody;
  // A velocity of -1 means none was written. Arrange then takes 96 for a melody, 100 for drums and
  // 90 for a chord pattern.
  int octave = 0, velocity = -1;
  bool fill = false;
  int line = 0;
};

// The form may name a section several times; its parts are arranged anew at each place, from the
// same chords.
struct Section {
  std::vector<std::vector<Chord>> chords;  // per bar
  std::vector<Part> parts;
};

// Drum grooves: per voice a step string ('x' strong, 'o' soft, '.' none);
// the string's length divides the bar.
struct Voice {
  int key;
  const char* steps;
};
// The keys are General MIDI percussion, such as 36 for the bass drum, 38 for the snare and 42 for
// the closed hi-hat. Sixteen steps over four beats are a quarter beat each, as are the waltz's
// twelve over three. "none" is a valid style with no voices.
const std::map<std::string, std::vector<Voice>>& Grooves() {
  static const std::map<std::string, std::vector<Voice>> g = {
      {"rock", {{36, "x......ox.o....."}, {38, "....x.......x..."}, {42, "x.o.x.o.x.o.x.o."}}},
      {"drive", {{36, "x.....x.x.....x."}, {38, "....x.......x..o"}, {42, "xoxoxoxoxoxoxoxo"}}},
      {"four", {{36, "x...x...x...x..."}, {39, "....x.......x..."}, {42, "x.x.x.x.x.x.x.x."}, {46, "..o...o...o...o."}}},
      {"half", {{36, "x.........o....."}, {38, "........x......."}, {42, "x.o.x.o.x.o.x.o."}}},
      {"latin", {{36, "x..o..x.x..o..x."}, {37, "..x..x....x..x.."}, {70, "xoooxoooxoooxooo"}, {63, "...x..x....x.ox."}}},
      {"tribal", {{36, "x.....x...x....."}, {45, "..x.x.....x.x.x."}, {48, "x.....x.x......."}, {54, "o.o.o.o.o.o.o.o."}}},
      {"march", {{36, "x.......x......."}, {38, "x.ox.oxox.ox.oxo"}, {49, "x..............."}}},
      {"ride", {{36, "x.........x....."}, {51, "x..ox..ox..ox..o"}, {37, "............o..."}}},
      {"waltz", {{36, "x..........."}, {38, "....o...o..."}, {42, "x.o.x.o.x.o."}}},
      {"shaker", {{70, "xoooxoooxoooxooo"}, {36, "x.......x......."}}},
      {"none", {}}};
  return g;
}

// Varies the velocity by a fixed rule, so the same song gives the same notes on each run. As 37
// leaves 1 when divided by 9, the offset climbs from -4 to 4 over nine notes and starts again: 96
// gives 92, 93 and so on up to 100.
int Humanise(int velocity, int i) { return std::clamp(velocity + (i * 37) % 9 - 4, 1, 127); }

// Notes outside the MIDI key range or without length are dropped silently, for instance when an
// oct= setting pushes a key above 127. Velocity is clamped to at least 1, because a note-on with
// velocity 0 means note off.
void Add(Track* t, double beat, double length, int key, int velocity) {
  if (key < 0 || key > 127 || length <= 0) return;
  t->notes.push_back({beat, length, key, std::clamp(velocity, 1, 127)});
}

// The notes a part plays over one section that starts at `bar0`.
void Arrange(const Song& song, const Section& s, const Part& p, double bar0, Track* t) {
  const int beats = song.beats;
  const int nBars = static_cast<int>(s.chords.size());
  // Counts the part's notes for Humanise. It restarts with each section played, so a repeated
  // section gets the same accents.
  int n = 0;
  if (p.style.empty()) {  // a written line, its bars repeated over the section
    Note* last = nullptr;
    for (int b = 0; b < nBars; ++b) {
      // A melody shorter than the section starts over: two written bars fill an eight-bar section
      // four times. Parse has made sure that there is at least one bar.
      const auto& bar = p.melody[static_cast<size_t>(b) % p.melody.size()];
      // The tokens of a bar share it equally, so eight tokens in four beats are half a beat each.
      const double step = static_cast<double>(beats) / bar.size();
      for (size_t k = 0; k < bar.size(); ++k) {
        const double beat = (bar0 + b) * beats + k * step;
        if (bar[k] == "-") {
          // A '-' stretches the last note to the end of this step. last is kept from bar to bar,
          // so a '-' that opens a bar ties over the bar line; after a rest there is nothing to
          // stretch.
          if (last) last->length = beat + step - last->beat;
        } else if (bar[k] == ".") {
          last = nullptr;
        } else {
          Add(t, beat, step * 0.95, NoteKey(bar[k]) + 12 * p.octave, Humanise(p.velocity > 0 ? p.velocity : 96, n++));
          last = &t->notes.back();
        }
      }
    }
    return;
  }
  if (t->program < 0) {  // drums
    // at() throws on an unknown name, so Parse must have passed the style through KnownStyle
    // first.
    const auto& groove = Grooves().at(p.style);
    const int vel = p.velocity > 0 ? p.velocity : 100;
    for (int b = 0; b < nBars; ++b) {
      const bool fillBar = p.fill && b == nBars - 1;
      for (const Voice& v : groove) {
        const size_t len = std::string(v.steps).size();
        const double step = static_cast<double>(beats) / len;
        for (size_t k = 0; k < len; ++k) {
          const double beat = (bar0 + b) * beats + k * step;
          // The fill replaces the groove on the last beat of the section's last bar, so the
          // groove's steps there are left out.
          if (fillBar && beat >= (bar0 + b + 1) * beats - 1) continue;
          // A soft step has six tenths of the velocity, 60 for 100, before Humanise varies it.
          if (v.steps[k] == 'x') Add(t, beat, step, v.key, Humanise(vel, n++));
          else if (v.steps[k] == 'o') Add(t, beat, step, v.key, Humanise(vel * 6 / 10, n++));
        }
      }
      // Four quarter-beat hits on keys 38, 38, 45 and 43 grow louder by 5 each: 90, 95, 100, 105
      // for a velocity of 100.
      if (fillBar)  // a snare and tom run into the next section
        for (int k = 0; k < 4; ++k) Add(t, (bar0 + b + 1) * beats - 1 + k * 0.25, 0.25, k < 2 ? 38 : 45 - 2 * (k - 2), vel - 10 + 5 * k);
    }
    // The style "none" has no voices and gets no crash either.
    if (!groove.empty()) Add(t, bar0 * beats, 1, 49, vel - 10);  // a crash opens the section
    return;
  }
  for (int b = 0; b < nBars; ++b) {
    const auto& bar = s.chords[static_cast<size_t>(b)];
    // The chords of a bar share it equally: two chords in four beats last two beats each.
    const double span = static_cast<double>(beats) / bar.size();
    for (size_t c = 0; c < bar.size(); ++c) {
      const Chord& ch = bar[c];
      const double start = (bar0 + b) * beats + c * span;
      // Bass notes are folded into keys 32 to 43 before the part's octave is added. G, pitch class
      // 7, stays at 43, while A, pitch class 9, would be 45 and drops to 33.
      int root = 36 + ch.bass;
      if (root > 43) root -= 12;
      root += 12 * p.octave;
      const int fifth = root + 7, vel = p.velocity > 0 ? p.velocity : 90;
      std::vector<int> voicing;
      for (int tone : ch.tones) {
        // Each tone is folded into one octave by itself, so successive chords stay close together
        // instead of jumping with their roots. A minor gives 69, 72 and 76, which become 69, 60
        // and 64.
        int k = 60 + ch.root + tone;
        while (k >= 72) k -= 12;
        while (k < 55) k += 12;
        voicing.push_back(k + 12 * p.octave);
      }
      // Folding mixes up the order of the tones; the arpeggio and the strum need them from low to
      // high.
      std::sort(voicing.begin(), voicing.end());
      const std::string& st = p.style;
      if (st == "root") {
        Add(t, start, span * 0.95, root, Humanise(vel, n++));
      } else if (st == "fifth") {
        // Root and fifth alternate every two beats: x = 0 plays the root, 2 the fifth and 4 the
        // root again.
        for (double x = 0; x < span; x += 2) Add(t, start + x, 1.9, static_cast<int>(x) % 4 == 0 ? root : fifth, Humanise(vel, n++));
      } else if (st == "root4" || st == "root8" || st == "octave8") {
        const double step = st == "root4" ? 1.0 : 0.5;
        int i = 0;
        // The 1e-9 keeps a span that rounds a hair long, as with three chords in a bar, from
        // gaining an extra note. Every second note is an octave up for octave8, and 15 softer in
        // all three styles.
        for (double x = 0; x < span - 1e-9; x += step, ++i)
          Add(t, start + x, step * 0.85, st == "octave8" && i % 2 ? root + 12 : root, Humanise(i % 2 ? vel - 15 : vel, n++));
      } else if (st == "walk") {
        // One note a beat. Over a plain C chord the line is 36, 40, 43, 46: root, third, fifth and
        // minor seventh.
        const int steps[4] = {root, root + (ch.tones.size() > 1 ? ch.tones[1] : 4), fifth, root + 12 - 2};
        int i = 0;
        for (double x = 0; x < span - 1e-9; x += 1.0, ++i) Add(t, start + x, 0.9, steps[i % 4], Humanise(vel, n++));
      } else if (st == "latin") {
        const double at[4] = {0, 1.5, 2, 3.5};
        const int key[4] = {root, root, fifth, root + 12};
        // Hits beyond the chord's share of the bar are left out; a chord of two beats keeps only
        // those at 0 and 1.5.
        for (int i = 0; i < 4; ++i)
          if (at[i] < span) Add(t, start + at[i], 0.45, key[i], Humanise(vel, n++));
      } else if (st == "hold" || st == "swell") {
        for (int k : voicing) Add(t, start, span * 0.98, k, Humanise(st == "swell" ? vel - 20 : vel, n++));
      } else if (st == "stab" || st == "pulse8") {
        const double step = st == "stab" ? 1.0 : 0.5;
        int i = 0;
        // stab sounds only on odd steps, which are the second and fourth beats of a four-beat
        // chord. pulse8 sounds on every half beat, with the even ones 12 softer.
        for (double x = 0; x < span - 1e-9; x += step, ++i)
          if (st == "pulse8" || i % 2 == 1)
            for (int k : voicing) Add(t, start + x, step * 0.5, k, Humanise(vel - (i % 2 ? 0 : 12), n++));
      } else if (st == "arp8" || st == "arp16" || st == "arp4") {
        const double step = st == "arp4" ? 1.0 : st == "arp8" ? 0.5 : 0.25;
        std::vector<int> seq = voicing;
        seq.push_back(voicing.front() + 12);
        // Goes back down without repeating either end, so the loop joins smoothly: 60, 64, 67
        // becomes 60, 64, 67, 72, 67, 64.
        for (size_t k = seq.size() - 2; k > 0; --k) seq.push_back(seq[k]);  // up and down
        int i = 0;
        for (double x = 0; x < span - 1e-9; x += step, ++i)
          Add(t, start + x, step * 0.9, seq[static_cast<size_t>(i) % seq.size()], Humanise(i % 2 ? vel - 12 : vel, n++));
      } else if (st == "strum") {
        for (double x = 0; x < span - 1e-9; x += 2)
          for (size_t k = 0; k < voicing.size(); ++k) Add(t, start + x + 0.03 * k, 1.9 - 0.03 * k, voicing[k], Humanise(vel, n++));
      }
    }
  }
}

// Drums and other instruments have separate sets of names; "latin" is in both. A name added to
// kStyles also needs a branch in Arrange, or the part is accepted and plays nothing.
bool KnownStyle(const std::string& s, bool drums) {
  if (drums) return Grooves().count(s) != 0;
  static const char* kStyles[] = {"root",  "fifth", "root4", "root8", "octave8", "walk", "latin",
                                  "hold",  "swell", "stab",  "pulse8", "arp4",   "arp8", "arp16", "strum"};
  return std::find_if(std::begin(kStyles), std::end(kStyles), [&](const char* x) { return s == x; }) != std::end(kStyles);
}

// Writes a MIDI variable-length number: seven bits a byte, highest group first, with the top bit
// set on all but the last byte. The groups are found lowest first, hence the buffer read
// backwards. 480 becomes 0x83 0x60, and five bytes are enough for 32 bits.
void Vlq(std::vector<uint8_t>* o, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = 0x80 | (v & 0x7F);
  while (n) o->push_back(buf[--n]);
}

// A four-letter name, the body's length with the highest byte first, then the body. The body must
// be complete beforehand, since its length precedes it.
void Chunk(std::vector<uint8_t>* o, const char* id, const std::vector<uint8_t>& body) {
  o->insert(o->end(), id, id + 4);
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int s = 24; s >= 0; s -= 8) o->push_back(static_cast<uint8_t>(n >> s));
  o->insert(o->end(), body.begin(), body.end());
}

}  // namespace

bool Parse(const std::string& text, const std::string& where, Song* song, std::string* error) {
  *song = Song{};
  std::map<std::string, Section> sections;
  std::vector<std::string> form;
  std::istringstream in(text);
  // open names the section being read and is empty outside one; it decides which statements the
  // loop accepts.
  std::string line, open;
  int formLine = 0;
  auto at = [&](int n) { return where + ":" + std::to_string(n) + ": "; };
  auto track = [&](const std::string& name) -> Track* {
    for (Track& t : song->tracks)
      if (t.name == name) return &t;
    return nullptr;
  };
  // Blank and comment lines are counted too, so the numbers in messages match the text.
  for (int n = 1; std::getline(in, line); ++n) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    float f = 0;
    long v = 0;
    if (!open.empty()) {
      Section& s = sections[open];
      if (w[0] == "end") {
        if (s.chords.empty()) return Fail(error, at(n) + "the section " + open + " has no chords");
        open.clear();
      } else if (w[0] == "chords") {
        for (const auto& bar : Bars(w, 1)) {
          // Bars are appended, so a section may spread its chords over several chords lines.
          s.chords.emplace_back();
          for (const std::string& c : bar) {
            Chord ch;
            if (!ParseChord(c, &ch)) return Fail(error, at(n) + "not a chord: " + c);
            s.chords.back().push_back(ch);
          }
        }
      } else if (Track* t = track(w[0])) {
        Part p;
        p.inst = w[0];
        p.line = n;
        // A bar line or a note in second place marks written notes; anything else is taken as a
        // pattern name. A melody that opens with a rest or a hold therefore has to begin with '|'.
        if (w.size() >= 2 && (w[1] == "|" || NoteKey(w[1]) >= 0)) {
          p.melody = Bars(w, 1);
          for (const auto& bar : p.melody)
            for (const std::string& tok : bar)
              if (tok != "-" && tok != "." && NoteKey(tok) < 0) return Fail(error, at(n) + "not a note: " + tok);
          if (p.melody.empty()) return Fail(error, at(n) + "an empty line of notes");
        } else {
          if (w.size() < 2 || !KnownStyle(w[1], t->program < 0))
            return Fail(error, at(n) + "unknown pattern " + (w.size() < 2 ? "(none)" : w[1]) + " for " + w[0]);
          p.style = w[1];
          for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "fill") p.fill = true;
            else if (w[i].rfind("oct=", 0) == 0 && ToolIo::ParseLong(w[i].substr(4), -3, 3, &v)) p.octave = static_cast<int>(v);
            else if (w[i].rfind("vel=", 0) == 0 && ToolIo::ParseLong(w[i].substr(4), 1, 127, &v)) p.velocity = static_cast<int>(v);
            else return Fail(error, at(n) + "unknown setting " + w[i]);
          }
        }
        s.parts.push_back(std::move(p));
      } else {
        return Fail(error, at(n) + "in a section: chords, an instrument's pattern or notes, or end (not " + w[0] + ")");
      }
      continue;
    }
    if (w[0] == "title" && w.size() >= 2) {
      // Taken from the raw line and not from the words, so inner spacing and any '|' or '#' stay
      // in the title.
      song->title = line.substr(line.find("title") + 6);
    } else if (w[0] == "tempo" && w.size() == 2 && ToolIo::ParseFloat(w[1], &f) && f >= 30 && f <= 300) {
      song->tempo = f;
    } else if (w[0] == "beats" && w.size() == 2 && ToolIo::ParseLong(w[1], 2, 7, &v)) {
      song->beats = static_cast<int>(v);
    } else if (w[0] == "loop" && w.size() == 1) {
      song->loop = true;
    } else if (w[0] == "tail" && w.size() == 2 && ToolIo::ParseFloat(w[1], &f) && f >= 0 && f <= 10) {
      song->tail = f;
    } else if (w[0] == "inst" || w[0] == "drums") {
      Track t;
      size_t i = 1;
      if (w[0] == "drums") {
        // Channel 9, counting from 0, is the percussion channel of General MIDI, and the program
        // -1 marks the track as drums throughout this code.
        t.name = "drums", t.program = -1, t.channel = 9;
      } else {
        if (w.size() < 3 || !ToolIo::ParseLong(w[2], 0, 127, &v)) return Fail(error, at(n) + "inst NAME PROGRAM(0-127) [vol= pan= reverb=]");
        t.name = w[1], t.program = static_cast<int>(v), i = 3;
        int ch = 0;
        for (const Track& o : song->tracks)
          if (o.program >= 0) ++ch;
        if (ch >= 15) return Fail(error, at(n) + "at most 15 instruments and the drums");
        // Instruments skip the drums' channel: the ninth gets 8, the tenth 10 and the fifteenth
        // 15, the last there is.
        t.channel = ch >= 9 ? ch + 1 : ch;
      }
      if (track(t.name)) return Fail(error, at(n) + "a second instrument called " + t.name);
      for (; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        const std::string key = w[i].substr(0, eq);
        if (eq == std::string::npos || !ToolIo::ParseLong(w[i].substr(eq + 1), 0, 127, &v)) return Fail(error, at(n) + "bad setting " + w[i]);
        if (key == "vol") t.volume = static_cast<int>(v);
        else if (key == "pan") t.pan = static_cast<int>(v);
        else if (key == "reverb") t.reverb = static_cast<int>(v);
        else return Fail(error, at(n) + "unknown setting " + w[i]);
      }
      song->tracks.push_back(std::move(t));
    } else if (w[0] == "section" && w.size() == 2) {
      if (sections.count(w[1])) return Fail(error, at(n) + "a second section called " + w[1]);
      open = w[1];
      sections[open];
    } else if (w[0] == "play" && w.size() >= 2) {
      // A later play line replaces an earlier one, and its names are looked up only after the
      // whole text is read, so it may stand above the sections.
      form.assign(w.begin() + 1, w.end());
      formLine = n;
    } else {
      return Fail(error, at(n) + "unknown or incomplete statement " + w[0]);
    }
  }
  if (!open.empty()) return Fail(error, where + ": the section " + open + " has no end");
  if (form.empty()) return Fail(error, where + ": no play line");
  double bar = 0;
  for (const std::string& name : form) {
    const auto s = sections.find(name);
    if (s == sections.end()) return Fail(error, at(formLine) + "no section called " + name);
    // Arranging waits until here because a beats line may follow the sections. The Track pointers
    // hold, as no track is added any more.
    for (const Part& p : s->second.parts) Arrange(*song, s->second, p, bar, track(p.inst));
    bar += static_cast<double>(s->second.chords.size());
  }
  song->bars = bar;
  return true;
}

std::vector<uint8_t> Midi(const Song& song, int passes, double tailSeconds) {
  constexpr int kTicks = 480;
  const double passBeats = song.bars * song.beats;
  // For eight bars of four beats, three passes and a 2 second tail at tempo 120, this is (96 + 4)
  // * 480 = 48000 ticks.
  const uint32_t endTick = static_cast<uint32_t>(std::lround((passBeats * passes + tailSeconds * song.tempo / 60.0) * kTicks));
  std::vector<uint8_t> file, body;
  // Header: format 1, the tempo track and one track per instrument.
  const uint16_t nTracks = static_cast<uint16_t>(song.tracks.size() + 1);
  const uint8_t head[6] = {0, 1, static_cast<uint8_t>(nTracks >> 8), static_cast<uint8_t>(nTracks), kTicks >> 8, kTicks & 0xFF};
  Chunk(&file, "MThd", std::vector<uint8_t>(head, head + 6));
  // The tempo goes out as microseconds per beat in three bytes: 120 gives 500000. The slowest
  // tempo Parse accepts, 30, gives 2000000, which still fits.
  const uint32_t usPerBeat = static_cast<uint32_t>(std::lround(60000000.0 / song.tempo));
  body = {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(usPerBeat >> 16), static_cast<uint8_t>(usPerBeat >> 8),
          static_cast<uint8_t>(usPerBeat), 0x00, 0xFF, 0x58, 0x04, static_cast<uint8_t>(song.beats), 2, 24, 8};
  Vlq(&body, endTick);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  Chunk(&file, "MTrk", body);
  for (const Track& t : song.tracks) {
    struct Ev {
      uint32_t tick;
      // At one tick the setup messages have order 0, note-offs 1, note-ons 2 and the closing
      // controller 3. Were an on to come before the off of the same key, the repeated note would
      // be cut at once.
      int order;  // offs before ons at one tick
      uint8_t a, b, c;
    };
    std::vector<Ev> ev;
    const uint8_t ch = static_cast<uint8_t>(t.channel);
    // The third byte 0xFF marks a message with only one data byte, which a program change is. Real
    // data bytes stay below 0x80, so the mark cannot be mistaken for one.
    if (t.program >= 0) ev.push_back({0, 0, static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(t.program), 0xFF});
    ev.push_back({0, 0, static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(t.volume)});
    ev.push_back({0, 0, static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(t.pan)});
    ev.push_back({0, 0, static_cast<uint8_t>(0xB0 | ch), 91, static_cast<uint8_t>(t.reverb)});
    for (int pass = 0; pass < passes; ++pass)
      for (const Note& nt : t.notes) {
        const double beat = nt.beat + pass * passBeats;
        const uint32_t on = static_cast<uint32_t>(std::lround(beat * kTicks));
        // At least one tick of length, or the off would sort before its own on and leave the note
        // sounding.
        const uint32_t off = std::max(on + 1, static_cast<uint32_t>(std::lround((beat + nt.length) * kTicks)));
        ev.push_back({on, 2, static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(nt.key), static_cast<uint8_t>(nt.velocity)});
        ev.push_back({off, 1, static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(nt.key), 0});
      }
    // A quiet controller at the end keeps the player running through the tail.
    ev.push_back({endTick, 3, static_cast<uint8_t>(0xB0 | ch), 110, 0});
    std::stable_sort(ev.begin(), ev.end(), [](const Ev& x, const Ev& y) { return x.tick != y.tick ? x.tick < y.tick : x.order < y.order; });
    body.clear();
    uint32_t now = 0;
    for (const Ev& e : ev) {
      // Times are written as the distance from the previous event. The events must be sorted by
      // now, since the unsigned difference would wrap if a tick went backwards.
      Vlq(&body, e.tick - now);
      now = e.tick;
      body.push_back(e.a);
      body.push_back(e.b);
      if (e.c != 0xFF) body.push_back(e.c);
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    Chunk(&file, "MTrk", body);
  }
  return file;
}

// Renders the MIDI file to a WAV, without MIDI input or fluidsynth's own shell, with chorus off
// and a gain of 0.4, and waits for it to end. fluidsynth must be a path, because execv does not
// search PATH.
bool RunFluidsynth(const std::string& fluidsynth, const std::string& soundFont, const std::string& midiPath,
                   const std::string& wavPath, uint32_t rate, std::string* error) {
  if (fluidsynth.empty() || access(fluidsynth.c_str(), X_OK) != 0)
    return Fail(error, "fluidsynth is not installed (\"" + fluidsynth +
                           "\"): install the Debian package fluidsynth (scripts/deps.sh)");
  if (soundFont.empty() || access(soundFont.c_str(), R_OK) != 0)
    return Fail(error, "the sound font " + soundFont +
                           " is missing: install the Debian package timgm6mb-soundfont (scripts/deps.sh)");
  const std::string r = std::to_string(rate);
  // Its own argument vector, no shell: no path is ever interpreted.
  std::vector<std::string> args = {fluidsynth, "-n", "-i", "-q", "-C", "0", "-g", "0.4", "-r", r, "-F", wavPath, soundFont, midiPath};
  // The pointers lead into the strings of args, which must therefore stay unchanged until execv
  // has used them.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return Fail(error, "cannot start fluidsynth");
  if (pid == 0) {
    // execv returns only when it fails. _exit then ends the child without running the parent's
    // exit handlers or flushing its copied buffers, and the parent sees 127 as a failure.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail(error, "fluidsynth failed on " + midiPath + " (status " + std::to_string(WEXITSTATUS(status)) + ")");
  return true;
}

// Makes the final samples from the rendering: one seamless pass for a looping song, or the whole
// song with a faded tail. A looping song must have been rendered for two passes and a little more.
bool Finish(const Song& song, const SndPack::Pcm& in, SndPack::Pcm* out, std::string* error) {
  const uint32_t ch = in.channels, frames = in.Frames();
  const size_t pass = static_cast<size_t>(std::lround(song.Seconds() * in.rate));
  size_t first = 0, count = 0;
  // The length of the crossfade in frames: a twentieth of a second, 2205 at 44100 Hz, or a quarter
  // of the pass if that is shorter.
  const size_t join = std::min<size_t>(pass / 4, in.rate / 20);
  if (song.loop) {
    if (frames < 2 * pass + join) return Fail(error, "fluidsynth's rendering is shorter than its passes");
    // The second pass is kept because the notes still ringing from the pass before are already in
    // its start.
    first = pass, count = pass;
  } else {
    count = std::min<size_t>(frames, static_cast<size_t>(std::lround((song.Seconds() + song.tail) * in.rate)));
  }
  if (count == 0 || ch == 0) return Fail(error, "fluidsynth rendered nothing");
  out->rate = in.rate;
  out->channels = ch;
  std::vector<double> x(in.samples.begin() + static_cast<long>(first * ch),
                        in.samples.begin() + static_cast<long>((first + count) * ch));
  if (song.loop) {
    // The third pass's start is faded into the kept pass's start, so the
    // loop's last sample leads into its first as the music would go on
    // (fluidsynth starts notes on whole blocks of samples, which need not
    // fall alike in two passes).
    for (size_t i = 0; i < join; ++i) {
      // w runs from almost 0 to almost 1, so the first frame is nearly all third pass, the direct
      // continuation of the kept pass's last frame, and by the end of the join only the second
      // pass is heard.
      const double w = (static_cast<double>(i) + 0.5) / join;
      for (uint32_t c = 0; c < ch; ++c)
        x[i * ch + c] = x[i * ch + c] * w + in.samples[(2 * pass + i) * ch + c] * (1 - w);
    }
  } else {  // the tail fades out
    // The fade lasts as long as the tail but between 0.05 and 1.5 seconds, and never longer than
    // the sound. Counting back from the end, the last frame is multiplied by 0.
    const size_t fade = std::min(count, static_cast<size_t>(std::max(0.05, std::min(song.tail, 1.5)) * in.rate));
    for (size_t i = 0; i < fade; ++i)
      for (uint32_t c = 0; c < ch; ++c) x[(count - 1 - i) * ch + c] *= static_cast<double>(i) / fade;
  }
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  // Less than one step of a 16-bit sample counts as silence; this also keeps the division below
  // away from zero.
  if (peak < 1) return Fail(error, "fluidsynth rendered silence");
  // The loudest sample lands at 0.89 of full scale, about 29163, so each song peaks at the same
  // level and rounding cannot overflow 16 bits.
  const double scale = 0.89 * 32767.0 / peak;
  out->samples.resize(x.size());
  for (size_t i = 0; i < x.size(); ++i) out->samples[i] = static_cast<int16_t>(std::lround(x[i] * scale));
  return true;
}

}  // namespace Music
