#include "moviebuilder/MovieDescription.h"

#include <cmath>
#include <map>
#include <sstream>

#include "toolio/ToolIo.h"

namespace MovieBuilder {

namespace {

constexpr float kMaxLength = 30.0f;
const char* const kFonts[] = {"HYARL", "HYARLBNO", "HYARLB", "HYCOMS"};
const char* const kShapes[] = {"hull", "buoy", "box"};

// The words of a line: quoted texts are one word (quotes kept, to tell them
// apart); '#' outside quotes starts a comment.
bool Words(const std::string& line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        *error = "a text without its closing quote";
        return false;
      }
      words->push_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
        ++end;
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

bool IsText(const std::string& w) { return w.size() >= 2 && w.front() == '"'; }
std::string Unquote(const std::string& w) { return w.substr(1, w.size() - 2); }

class Reader {
 public:
  Reader(const std::vector<std::string>& w, size_t at, std::string* error) : w_(w), at_(at), error_(error) {}
  bool Done() const { return at_ >= w_.size(); }
  bool Word(std::string* out) {
    if (Done()) return Fail("more is needed");
    *out = w_[at_++];
    return true;
  }
  bool Number(const char* what, float lo, float hi, float* out) {
    if (Done()) return Fail(std::string(what) + " needs a number");
    float v = 0;
    if (!ToolIo::ParseFloat(w_[at_], &v) || v < lo || v > hi) {
      std::ostringstream s;
      s << what << " must be a number from " << lo << " to " << hi << ", not '" << w_[at_] << "'";
      return Fail(s.str());
    }
    ++at_;
    *out = v;
    return true;
  }
  bool Integer(const char* what, long lo, long hi, long* out) {
    if (Done() || !ToolIo::ParseLong(w_[at_], lo, hi, out)) {
      std::ostringstream s;
      s << what << " must be a whole number from " << lo << " to " << hi;
      if (!Done()) s << ", not '" << w_[at_] << "'";
      return Fail(s.str());
    }
    ++at_;
    return true;
  }
  bool Colour(const char* what, Rgb* out) {
    long c[3];
    for (long& v : c)
      if (!Integer(what, 0, 255, &v)) return false;
    *out = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
    return true;
  }
  bool Text(const char* what, std::string* out) {
    if (Done() || !IsText(w_[at_])) return Fail(std::string(what) + " needs a text in double quotes");
    *out = Unquote(w_[at_++]);
    return true;
  }
  bool Fail(const std::string& why) {
    *error_ = why;
    return false;
  }

 private:
  const std::vector<std::string>& w_;
  size_t at_;
  std::string* error_;
};

template <size_t N>
bool OneOf(const std::string& w, const char* const (&names)[N]) {
  for (const char* n : names)
    if (w == n) return true;
  return false;
}

// The keys each element takes beyond the common ones.
const std::map<std::string, Kind> kKinds = {{"text", Kind::Text},   {"rect", Kind::Rect},   {"ring", Kind::Ring},
                                            {"star", Kind::Star},   {"model", Kind::Model}, {"particles", Kind::Particles}};

bool Takes(Kind k, const std::string& key) {
  static const std::map<std::string, std::vector<Kind>> keys = {
      {"font", {Kind::Text}},
      {"size", {Kind::Text, Kind::Rect, Kind::Model}},
      {"radius", {Kind::Ring, Kind::Star}},
      {"width", {Kind::Ring}},
      {"sweep", {Kind::Ring}},
      {"points", {Kind::Star}},
      {"spin", {Kind::Star}},
      {"turn", {Kind::Model}},
      {"angle", {Kind::Model}},
      {"zoom", {Kind::Model}},
      {"speed", {Kind::Particles}},
      {"gravity", {Kind::Particles}},
      {"seed", {Kind::Particles}},
      {"spread", {Kind::Particles}},
      {"life", {Kind::Particles}},
  };
  for (const char* common : {"at", "colour", "colour2", "from", "to", "fade", "move"})
    if (key == common) return true;
  const auto it = keys.find(key);
  if (it == keys.end()) return false;
  for (Kind x : it->second)
    if (x == k) return true;
  return false;
}

bool ElementKey(Reader& r, const std::string& key, Element* e) {
  long n = 0;
  if (key == "at") return r.Number("at x", -640, 1280, &e->x) && r.Number("at y", -448, 896, &e->y);
  if (key == "colour") return r.Colour("colour", &e->colour);
  if (key == "colour2") return (e->hasColour2 = true, r.Colour("colour2", &e->colour2));
  if (key == "from") return r.Number("from", 0, kMaxLength, &e->from);
  if (key == "to") return r.Number("to", 0, kMaxLength, &e->to);
  if (key == "fade") return r.Number("fade", 0, kMaxLength, &e->fade);
  if (key == "move") return r.Number("move dx", -1280, 1280, &e->dx) && r.Number("move dy", -896, 896, &e->dy);
  if (key == "font") {
    std::string f;
    if (!r.Word(&f)) return false;
    if (!OneOf(f, kFonts)) return r.Fail("font '" + f + "' is not a game font (HYARL, HYARLBNO, HYARLB, HYCOMS)");
    e->font = f;
    return true;
  }
  if (key == "size") {
    if (e->kind == Kind::Text) return r.Number("size", 0.1f, 8, &e->size);
    return r.Number("size w", 1, 1280, &e->w) && r.Number("size h", 1, 896, &e->h);
  }
  if (key == "radius") return r.Number("radius", 1, 640, &e->radius);
  if (key == "width") return r.Number("width", 1, 640, &e->width);
  if (key == "sweep") return r.Number("sweep", 0, kMaxLength, &e->sweep);
  if (key == "points") return r.Integer("points", 3, 12, &n) && (e->points = int(n), true);
  if (key == "spin") return r.Number("spin", -3600, 3600, &e->spin);
  if (key == "turn")
    return r.Number("turn x", -3600, 3600, &e->turn[0]) && r.Number("turn y", -3600, 3600, &e->turn[1]) &&
           r.Number("turn z", -3600, 3600, &e->turn[2]);
  if (key == "angle")
    return r.Number("angle x", -360, 360, &e->angle[0]) && r.Number("angle y", -360, 360, &e->angle[1]) &&
           r.Number("angle z", -360, 360, &e->angle[2]);
  if (key == "zoom") return r.Number("zoom from", 0.05f, 20, &e->zoom0) && r.Number("zoom to", 0.05f, 20, &e->zoom1);
  if (key == "speed") return r.Number("speed", 0, 2000, &e->speed);
  if (key == "gravity") return r.Number("gravity", -2000, 2000, &e->gravity);
  if (key == "seed") return r.Integer("seed", 0, 0xFFFFFF, &n) && (e->seed = uint32_t(n), true);
  if (key == "spread") return r.Number("spread", 0, 360, &e->spread);
  if (key == "life") return r.Number("life", 0.1f, kMaxLength, &e->life);
  return r.Fail("unknown key '" + key + "'");
}

bool Statement(const std::vector<std::string>& w, int line, Description* d, bool* hasLength, std::string* error) {
  const std::string& what = w[0];
  Reader r(w, 1, error);
  auto end = [&]() { return r.Done() || r.Fail(what + ": too many values"); };
  auto prefixed = [&](bool ok) {
    if (!ok) *error = what + ": " + *error;
    return ok;
  };
  if (what == "length") {
    *hasLength = true;
    return prefixed(r.Number("length", 0.5f, kMaxLength, &d->length) && end());
  }
  if (what == "background") {
    if (!prefixed(r.Colour("top colour", &d->top))) return false;
    d->bottom = d->top;
    if (!r.Done() && !prefixed(r.Colour("bottom colour", &d->bottom))) return false;
    return end();
  }
  if (what == "chime") {
    Chime c;
    c.line = line;
    if (!prefixed(r.Number("time", 0, kMaxLength, &c.at) && r.Number("pitch", 50, 4000, &c.hz))) return false;
    if (!r.Done() && !prefixed(r.Number("ring", 0.1f, 10, &c.length))) return false;
    d->chimes.push_back(c);
    return end();
  }
  if (what == "say") {
    Line l;
    l.line = line;
    if (!prefixed(r.Number("time", 0, kMaxLength, &l.at) && r.Text("the line", &l.text))) return false;
    if (l.text.empty()) return r.Fail("say: the line is empty");
    for (char c : l.text)
      if (static_cast<unsigned char>(c) < 32) return r.Fail("say: the line holds a control character");
    d->lines.push_back(l);
    return end();
  }
  const auto kind = kKinds.find(what);
  if (kind == kKinds.end()) return r.Fail("unknown statement '" + what + "'");
  Element e;
  e.kind = kind->second;
  e.line = line;
  if (e.kind == Kind::Text) {
    if (!prefixed(r.Text("text", &e.text))) return false;
    if (e.text.empty()) return r.Fail("text: the text is empty");
  } else if (e.kind == Kind::Model) {
    if (!r.Word(&e.text) || !OneOf(e.text, kShapes))
      return r.Fail("model: the shape must be hull, buoy or box");
  } else if (e.kind == Kind::Particles) {
    long n = 0;
    if (!prefixed(r.Integer("count", 1, 2000, &n))) return false;
    e.count = int(n);
  }
  while (!r.Done()) {
    std::string key;
    r.Word(&key);
    if (!Takes(e.kind, key)) return r.Fail(what + ": unknown key '" + key + "'");
    if (!prefixed(ElementKey(r, key, &e))) return false;
  }
  d->elements.push_back(e);
  return true;
}

}  // namespace

int Description::Pictures() const {
  return static_cast<int>(std::lround(static_cast<double>(length) * 30000.0 / 1001.0));
}

bool Parse(const std::string& text, Description* out, std::string* error) {
  Description d;
  bool hasLength = false;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<std::string> words;
  while (std::getline(in, line)) {
    ++number;
    std::string why;
    if (!Words(line, &words, &why) || (!words.empty() && !Statement(words, number, &d, &hasLength, &why))) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (!hasLength) {
    *error = "no length: say how long the movie is (length SECONDS)";
    return false;
  }
  auto at = [&](int line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  for (Element& e : d.elements) {
    if (e.to < 0) e.to = d.length;
    if (e.from >= d.length) return at(e.line, "it appears after the movie's end");
    if (e.from >= e.to) return at(e.line, "from must come before to");
  }
  for (const Chime& c : d.chimes)
    if (c.at >= d.length) return at(c.line, "chime: after the movie's end");
  for (const Line& l : d.lines)
    if (l.at >= d.length) return at(l.line, "say: after the movie's end");
  *out = std::move(d);
  return true;
}

}  // namespace MovieBuilder
