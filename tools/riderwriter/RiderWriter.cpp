#include "riderwriter/RiderWriter.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "common/Math/Matrix.h"
#include "ktiwriter/KtiWriter.h"
#include "ktiwriter/SwzWriter.h"
#include "toolio/ToolIo.h"

using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace RiderWriter {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kClipHz = 30.0f;

// --- reading statements ---

struct Line {
  const char* file;
  int number;
  std::vector<std::string> words;
};

std::vector<Line> Statements(const char* file, const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string s;
  int n = 0;
  while (std::getline(in, s)) {
    ++n;
    std::vector<std::string> w = ToolIo::StatementWords(s);
    if (!w.empty()) lines.push_back({file, n, std::move(w)});
  }
  return lines;
}

bool Fault(const Line& l, const std::string& why, std::string* error) {
  *error = std::string(l.file) + " line " + std::to_string(l.number) + ": " + why;
  return false;
}

bool Float(const Line& l, const std::string& w, float* v, std::string* error) {
  return ToolIo::ParseFloat(w, v) || Fault(l, "\"" + w + "\" is not a number", error);
}

bool Int(const Line& l, const std::string& w, int* v, std::string* error) {
  long x = 0;
  if (!ToolIo::ParseLong(w, -1000000, 1000000, &x)) return Fault(l, "\"" + w + "\" is not a whole number", error);
  *v = int(x);
  return true;
}

bool Vec(const Line& l, size_t first, Vector3* v, std::string* error) {
  if (l.words.size() < first + 3) return Fault(l, "three numbers wanted", error);
  return Float(l, l.words[first], &v->x, error) && Float(l, l.words[first + 1], &v->y, error) &&
         Float(l, l.words[first + 2], &v->z, error);
}

bool Count(const Line& l, size_t n, std::string* error) {
  return l.words.size() == n ||
         Fault(l, "\"" + l.words[0] + "\" takes " + std::to_string(n - 1) + " values, not " +
                      std::to_string(l.words.size() - 1), error);
}

std::string Spaced(std::string s) {
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

bool Byte(const Line& l, const std::string& w, uint8_t* v, std::string* error) {
  int x = 0;
  if (!Int(l, w, &x, error)) return false;
  if (x < 0 || x > 255) return Fault(l, "a colour value lies in 0..255", error);
  *v = uint8_t(x);
  return true;
}

// The key=value fields of a record line; each must be taken exactly once.
class Fields {
 public:
  Fields(const Line& l, std::string* error) : line_(l), error_(error) {}
  bool Split() {
    for (size_t i = 2; i < line_.words.size(); ++i) {
      const std::string& w = line_.words[i];
      const size_t eq = w.find('=');
      if (eq == std::string::npos || eq == 0) return Fault(line_, "\"" + w + "\" is not key=value", error_);
      if (!values_.emplace(w.substr(0, eq), w.substr(eq + 1)).second)
        return Fault(line_, "\"" + w.substr(0, eq) + "\" given twice", error_);
    }
    return true;
  }
  bool Has(const char* key) const { return values_.count(key) != 0; }
  bool Text(const char* key, std::string* v) {
    auto it = values_.find(key);
    if (it == values_.end()) return Fault(line_, std::string("\"") + key + "=\" is missing", error_);
    *v = it->second;
    taken_.insert(key);
    return true;
  }
  bool Int(const char* key, int32_t* v) {
    std::string s;
    int x = 0;
    if (!Text(key, &s) || !RiderWriter::Int(line_, s, &x, error_)) return false;
    *v = x;
    return true;
  }
  bool IntOr(const char* key, int32_t dflt, int32_t* v) { return Has(key) ? Int(key, v) : (*v = dflt, true); }
  bool Float(const char* key, float* v) {
    std::string s;
    return Text(key, &s) && RiderWriter::Float(line_, s, v, error_);
  }
  bool FloatOr(const char* key, float dflt, float* v) { return Has(key) ? Float(key, v) : (*v = dflt, true); }
  // "A-B" of two numbers (B may be the word `open`, giving `openValue`).
  bool Range(const char* key, float* a, float* b, const char* open = nullptr, float openValue = 0.0f) {
    std::string s;
    if (!Text(key, &s)) return false;
    const size_t dash = s.find('-', 1);
    if (dash == std::string::npos) return Fault(line_, std::string(key) + " wants A-B", error_);
    const std::string hi = s.substr(dash + 1);
    if (!RiderWriter::Float(line_, s.substr(0, dash), a, error_)) return false;
    if (open && hi == open) return *b = openValue, true;
    return RiderWriter::Float(line_, hi, b, error_);
  }
  bool IntRange(const char* key, int32_t* a, int32_t* b, const char* open = nullptr, int32_t openValue = 0) {
    float fa = 0, fb = 0;
    if (!Range(key, &fa, &fb, open, float(openValue))) return false;
    if (fa != std::floor(fa) || fb != std::floor(fb)) return Fault(line_, std::string(key) + " wants frames", error_);
    *a = int32_t(fa);
    *b = int32_t(fb);
    return true;
  }
  bool AllTaken() const {
    for (const auto& kv : values_)
      if (!taken_.count(kv.first)) return Fault(line_, "unknown field \"" + kv.first + "\"", error_);
    return true;
  }

 private:
  const Line& line_;
  std::string* error_;
  std::map<std::string, std::string> values_;
  std::set<std::string> taken_;
};

bool ParseChord(const Line& l, const std::string& text, int32_t* bits, std::string* error) {
  static const std::pair<const char*, int> kButtons[] = {{"L2", HyTrickAni::kChordL2},
                                                         {"R2", HyTrickAni::kChordR2},
                                                         {"L1", HyTrickAni::kChordL1},
                                                         {"R1", HyTrickAni::kChordR1},
                                                         {"Square", HyTrickAni::kChordSquare}};
  *bits = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t plus = text.find('+', pos);
    if (plus == std::string::npos) plus = text.size();
    const std::string b = text.substr(pos, plus - pos);
    int bit = 0;
    for (const auto& k : kButtons)
      if (b == k.first) bit = k.second;
    if (!bit || (*bits & bit)) return Fault(l, "\"" + text + "\" is not a chord of L1, R1, L2, R2, Square", error);
    *bits |= bit;
    pos = plus + 1;
  }
  return true;
}

// --- the five files ---

bool ParseSkeleton(const std::string& text, Content* c, std::string* error) {
  bool marker = false;
  for (const Line& l : Statements("skeleton.txt", text)) {
    if (l.words[0] == "bone") {
      if (!Count(l, 6, error)) return false;
      BoneDesc b;
      b.name = l.words[1];
      if (c->BoneIndex(b.name) >= 0) return Fault(l, "bone " + b.name + " named twice", error);
      if (l.words[2] == "-") {
        if (!c->bones.empty()) return Fault(l, "only bone 0 has no parent", error);
      } else {
        b.parent = c->BoneIndex(l.words[2]);
        if (b.parent < 0) return Fault(l, "the parent " + l.words[2] + " is not a bone named before", error);
        // Pre-order: a bone's parent is the last bone or one of its ancestors.
        int p = int(c->bones.size()) - 1;
        while (p >= 0 && p != b.parent) p = c->bones[size_t(p)].parent;
        if (p < 0) return Fault(l, "bones must follow their parent's subtree in order", error);
      }
      if (c->bones.empty() && b.parent != -1) return Fault(l, "bone 0 has no parent ('-')", error);
      if (!Vec(l, 3, &b.pivot, error)) return false;
      c->bones.push_back(b);
      if (c->bones.size() > size_t(WrapDB::kMaxBones)) return Fault(l, "too many bones", error);
    } else if (l.words[0] == "marker") {
      if (!Count(l, 5, error)) return false;
      c->markerBone = c->BoneIndex(l.words[1]);
      if (c->markerBone < 0) return Fault(l, "no bone " + l.words[1], error);
      if (!Vec(l, 2, &c->markerPoint, error)) return false;
      marker = true;
    } else {
      return Fault(l, "unknown statement \"" + l.words[0] + "\"", error);
    }
  }
  if (c->bones.empty()) return *error = "skeleton.txt: no bones", false;
  if (!marker) return *error = "skeleton.txt: no marker", false;
  return true;
}

bool ParseBody(const std::string& text, Content* c, std::string* error) {
  for (const Line& l : Statements("body.txt", text)) {
    const std::string& s = l.words[0];
    if (s == "colour") {
      if (!Count(l, 5, error)) return false;
      NamedColour n;
      n.name = l.words[1];
      if (!Byte(l, l.words[2], &n.colour.r, error) || !Byte(l, l.words[3], &n.colour.g, error) ||
          !Byte(l, l.words[4], &n.colour.b, error))
        return false;
      c->colours.push_back(n);
    } else if (s == "box" || s == "limb") {
      PartDesc p;
      p.round = s == "limb";
      if (!Count(l, p.round ? 10 : 9, error)) return false;
      p.bone = c->BoneIndex(l.words[1]);
      if (p.bone < 0) return Fault(l, "no bone " + l.words[1], error);
      p.colour = l.words[2];
      bool known = p.colour == "team" || p.colour == "vest";
      for (const NamedColour& n : c->colours) known = known || n.name == p.colour;
      if (!known) return Fault(l, "the colour " + p.colour + " is not named before", error);
      size_t at = 3;
      if (p.round) {
        if (!Float(l, l.words[at++], &p.radius, error)) return false;
        if (!(p.radius > 0.0f)) return Fault(l, "a limb's radius is above 0", error);
      }
      if (!Vec(l, at, &p.a, error) || !Vec(l, at + 3, &p.b, error)) return false;
      c->parts.push_back(p);
    } else {
      return Fault(l, "unknown statement \"" + s + "\"", error);
    }
  }
  if (c->parts.empty()) return *error = "body.txt: no parts", false;
  return true;
}

bool ParseTeams(const std::string& text, Content* c, std::string* error) {
  for (const Line& l : Statements("teams.txt", text)) {
    if (l.words[0] == "outfit") {
      // outfit NAME VARIATION R G B: a further wetsuit of a team named before.
      if (!Count(l, 6, error)) return false;
      TeamDesc* team = nullptr;
      for (TeamDesc& t : c->teams)
        if (t.name == l.words[1]) team = &t;
      if (!team) return Fault(l, "the team " + l.words[1] + " is not named before", error);
      OutfitDesc o;
      const std::string& v = l.words[2];
      if (v.size() != 1 || v[0] < '2' || v[0] > '4') return Fault(l, "an outfit's variation is 2, 3 or 4", error);
      o.variation = v[0] - '0';
      for (const OutfitDesc& had : team->outfits)
        if (had.variation == o.variation) return Fault(l, "the outfit " + v + " is named twice", error);
      if (!Byte(l, l.words[3], &o.colour.r, error) || !Byte(l, l.words[4], &o.colour.g, error) ||
          !Byte(l, l.words[5], &o.colour.b, error))
        return false;
      team->outfits.push_back(o);
      continue;
    }
    if (l.words[0] != "team") return Fault(l, "unknown statement \"" + l.words[0] + "\"", error);
    if (!Count(l, 6, error)) return false;
    TeamDesc t;
    t.name = l.words[1];
    t.prefix = l.words[2];
    if (!Byte(l, l.words[3], &t.colour.r, error) || !Byte(l, l.words[4], &t.colour.g, error) ||
        !Byte(l, l.words[5], &t.colour.b, error))
      return false;
    t.vest = t.colour;
    c->teams.push_back(t);
  }
  if (c->teams.empty()) return *error = "teams.txt: no teams", false;
  return true;
}

int PoseIndex(const Content& c, const std::string& name) {
  for (size_t i = 0; i < c.poses.size(); ++i)
    if (c.poses[i].name == name) return int(i);
  return -1;
}

PoseDesc Mirrored(const Content& c, const PoseDesc& base) {
  PoseDesc m = base;
  m.root.x = -base.root.x;
  for (size_t i = 0; i < c.bones.size(); ++i) {
    std::string other = c.bones[i].name;
    if (other.rfind("l_", 0) == 0) other[0] = 'r';
    else if (other.rfind("r_", 0) == 0) other[0] = 'l';
    const int j = c.BoneIndex(other);
    const Vector3 a = base.degrees[size_t(j < 0 ? int(i) : j)];
    m.degrees[i] = Vector3(a.x, -a.y, -a.z);
  }
  return m;
}

bool ParsePoses(const std::string& text, Content* c, std::string* error) {
  PoseDesc* cur = nullptr;
  for (const Line& l : Statements("poses.txt", text)) {
    if (l.words[0] == "pose") {
      if (l.words.size() != 2 && l.words.size() != 4) return Fault(l, "pose NAME [from|mirror BASE]", error);
      if (PoseIndex(*c, l.words[1]) >= 0) return Fault(l, "pose " + l.words[1] + " named twice", error);
      PoseDesc p;
      p.name = l.words[1];
      p.root = c->bones[0].pivot;
      p.degrees.assign(c->bones.size(), Vector3(0.0f, 0.0f, 0.0f));
      if (l.words.size() == 4) {
        const int base = PoseIndex(*c, l.words[3]);
        if (base < 0) return Fault(l, "the pose " + l.words[3] + " is not named before", error);
        if (l.words[2] == "from") p = c->poses[size_t(base)];
        else if (l.words[2] == "mirror") p = Mirrored(*c, c->poses[size_t(base)]);
        else return Fault(l, "pose NAME [from|mirror BASE]", error);
        p.name = l.words[1];
      }
      c->poses.push_back(p);
      cur = &c->poses.back();
    } else if (!cur) {
      return Fault(l, "a pose statement comes first", error);
    } else if (l.words[0] == "root") {
      if (!Count(l, 4, error) || !Vec(l, 1, &cur->root, error)) return false;
    } else if (l.words[0] == "shift") {
      Vector3 d;
      if (!Count(l, 4, error) || !Vec(l, 1, &d, error)) return false;
      cur->root = cur->root + d;
    } else if (l.words[0] == "plus") {
      if (!Count(l, 2, error)) return false;
      const int other = PoseIndex(*c, l.words[1]);
      if (other < 0 || &c->poses[size_t(other)] == cur)
        return Fault(l, "the pose " + l.words[1] + " is not named before", error);
      const PoseDesc& d = c->poses[size_t(other)];
      cur->root = cur->root + (d.root - c->bones[0].pivot);
      for (size_t i = 0; i < cur->degrees.size(); ++i) cur->degrees[i] = cur->degrees[i] + d.degrees[i];
    } else {
      const int b = c->BoneIndex(l.words[0]);
      if (b < 0) return Fault(l, "no bone " + l.words[0], error);
      if (!Count(l, 4, error) || !Vec(l, 1, &cur->degrees[size_t(b)], error)) return false;
    }
  }
  if (c->poses.empty()) return *error = "poses.txt: no poses", false;
  return true;
}

int ClipIndex(const Content& c, const std::string& name) {
  for (size_t i = 0; i < c.clips.size(); ++i)
    if (c.clips[i].name == name) return int(i);
  return -1;
}

bool ParseClips(const std::string& text, Content* c, std::string* error) {
  ClipDesc* cur = nullptr;
  const Line* opened = nullptr;
  std::vector<Line> lines = Statements("clips.txt", text);
  auto finish = [&]() {
    if (cur && cur->Frames() < 2) return Fault(*opened, "clip " + cur->name + " lasts less than two frames", error);
    return true;
  };
  for (const Line& l : lines) {
    if (l.words[0] == "clip") {
      if (!finish()) return false;
      if (l.words.size() != 2 && !(l.words.size() == 3 && l.words[2] == "pack16"))
        return Fault(l, "clip NAME [pack16]", error);
      if (ClipIndex(*c, l.words[1]) >= 0) return Fault(l, "clip " + l.words[1] + " named twice", error);
      c->clips.push_back({l.words[1], l.words.size() == 3, {}});
      cur = &c->clips.back();
      opened = &l;
    } else if (l.words[0] == "key") {
      if (!cur) return Fault(l, "a clip statement comes first", error);
      if (!Count(l, 3, error)) return false;
      ClipKey k;
      if (!Float(l, l.words[1], &k.seconds, error)) return false;
      const float last = cur->keys.empty() ? -1.0f : cur->keys.back().seconds;
      if (cur->keys.empty() ? k.seconds != 0.0f : !(k.seconds > last))
        return Fault(l, "keys start at 0 and their times rise", error);
      k.pose = PoseIndex(*c, l.words[2]);
      if (k.pose < 0) return Fault(l, "no pose " + l.words[2], error);
      cur->keys.push_back(k);
    } else {
      return Fault(l, "unknown statement \"" + l.words[0] + "\"", error);
    }
  }
  if (!finish()) return false;
  if (c->clips.empty()) return *error = "clips.txt: no clips", false;
  return true;
}

bool RecordHead(const Content& c, const Line& l, Fields& f, std::string* name, int* clip, Ani* head,
                std::string* error) {
  if (l.words.size() < 2) return Fault(l, "a record needs a name", error);
  *name = Spaced(l.words[1]);
  if (name->size() > 31) return Fault(l, "names are at most 31 characters", error);
  std::string clipName;
  if (!f.Split() || !f.Text("clip", &clipName) || !f.Float("speed", &head->frameSpeed)) return false;
  *clip = ClipIndex(c, clipName);
  if (*clip < 0) return Fault(l, "no clip " + clipName, error);
  return true;
}

bool ParseRecords(const std::string& text, Content* c, std::string* error) {
  DatabaseDesc* db = nullptr;
  for (const Line& l : Statements("records.txt", text)) {
    const std::string& s = l.words[0];
    if (s == "database") {
      if (!Count(l, 2, error)) return false;
      if (c->Database(l.words[1])) return Fault(l, "database " + l.words[1] + " named twice", error);
      c->databases.push_back({l.words[1], {}, {}, {}, {}});
      db = &c->databases.back();
      continue;
    }
    if (!db) return Fault(l, "a database statement comes first", error);
    Fields f(l, error);
    if (s == "plain") {
      PlainDesc p;
      HyAni& r = p.rec;
      std::string chord;
      if (!RecordHead(*c, l, f, &p.name, &p.clip, &r, error) || !f.Int("type", &r.animType) ||
          !f.Int("in", &r.transSpeedIn) || !f.Int("out", &r.transSpeedOut) || !f.IntOr("rider", -1, &r.riderId))
        return false;
      r.keypress = 0;
      if (f.Has("key") && (!f.Text("key", &chord) || !ParseChord(l, chord, &r.keypress, error))) return false;
      r.uniqueId = int32_t(db->plain.size());
      db->plain.push_back(p);
    } else if (s == "trick") {
      TrickDesc t;
      HyTrickAni& r = t.rec;
      std::string play;
      if (!RecordHead(*c, l, f, &t.name, &t.clip, &r, error) || !f.Text("chord", &t.chord) ||
          !ParseChord(l, t.chord, &r.keyPressChord, error) || !f.Int("start", &r.startAnimFm) ||
          !f.Int("entry", &r.earliestGracefulEntryFm) || !f.Int("points", &r.trickPointsStartFm) ||
          !f.IntRange("loop", &r.animLoopStartFm, &r.animLoopEndFm) ||
          !f.Float("altafter", &r.secondsUntilAltLoop) ||
          !f.IntRange("alt", &r.animAltLoopStartFm, &r.animAltLoopEndFm) ||
          !f.Int("exit", &r.earliestGracefulExitFm) || !f.Int("normal", &r.normalGracefulExitFm) ||
          !f.Int("land", &r.lastFmToLandTrick) || !f.Int("loopspeed", &r.loopSpeedMulitplierPercent) ||
          !f.Int("blend", &r.transitionFmSpeed) || !f.IntOr("early", 0, &r.earlyEntryPercentSpeedup) ||
          !f.Int("exitoffset", &r.apexLoopExitFrameOffset) || !f.Text("play", &play) ||
          !f.Int("apex", &r.pointsPerSecondApex) || !f.Int("tweak", &r.pointsPerSecondTweak) ||
          !f.IntOr("rider", -1, &r.riderSpecificTrickId))
        return false;
      if (play == "loop") r.specialPlayFlag = HyTrickAni::kLoopingTrick;
      else if (play == "once") r.specialPlayFlag = HyTrickAni::kPlayOnceTrick;
      else if (play == "hold") r.specialPlayFlag = HyTrickAni::kHeldAtExit;
      else return Fault(l, "play is loop, once or hold", error);
      int32_t* windows[3][3] = {{&r.fallOne, &r.fallOneStartFm, &r.fallOneEndFm},
                                {&r.fallTwo, &r.fallTwoStartFm, &r.fallTwoEndFm},
                                {&r.fallThree, &r.fallThreeStartFm, &r.fallThreeEndFm}};
      const char* keys[3] = {"fall1", "fall2", "fall3"};
      for (int w = 0; w < 3; ++w) {
        *windows[w][0] = HyTrickAni::kNoFall;
        *windows[w][1] = *windows[w][2] = 0;
        if (!f.Has(keys[w])) continue;
        std::string v;
        f.Text(keys[w], &v);
        const size_t colon = v.find(':');
        const size_t dash = v.find('-', colon == std::string::npos ? 0 : colon);
        int type = 0, a = 0, b = 0;
        if (colon == std::string::npos || dash == std::string::npos ||
            !Int(l, v.substr(0, colon), &type, error) || !Int(l, v.substr(colon + 1, dash - colon - 1), &a, error))
          return Fault(l, std::string(keys[w]) + " wants TYPE:START-END", error);
        if (v.substr(dash + 1) == "end") b = HyTrickAni::kToTheEnd;
        else if (!Int(l, v.substr(dash + 1), &b, error)) return false;
        *windows[w][0] = type;
        *windows[w][1] = a;
        *windows[w][2] = b;
      }
      r.uniqueId = int32_t(db->tricks.size());
      db->tricks.push_back(t);
    } else if (s == "fall") {
      FallDesc d;
      HyFallAni& r = d.rec;
      if (!RecordHead(*c, l, f, &d.name, &d.clip, &r, error) || !f.Int("type", &r.fallType) ||
          !f.Range("angles", &r.fallAngleMin, &r.fallAngleMax) ||
          !f.Range("hit", &r.minHitMag, &r.maxHitMag, "any", HyFallAni::kNoUpperBound) ||
          !f.Int("in", &r.transSpeedIn) || !f.Int("out", &r.transSpeedOut) ||
          !f.IntRange("fly", &r.flyStartFm, &r.flyEndFm) || !f.FloatOr("reset", 0.0f, &r.timeToReset))
        return false;
      r.uniqueId = int32_t(db->falls.size());
      db->falls.push_back(d);
    } else if (s == "pres") {
      PresDesc p;
      HyPresentationAni& r = p.rec;
      if (!RecordHead(*c, l, f, &p.name, &p.clip, &r, error) || !f.Int("rider", &r.riderId) ||
          !f.Int("type", &r.presentationType) || !f.Int("sound", &r.soundStartFm) ||
          !f.Int("voice", &r.soundPlayerId) || !f.Int("phrasetype", &r.soundPhraseTypeId) ||
          !f.Int("phrase", &r.soundPhraseId))
        return false;
      r.uniqueId = int32_t(db->pres.size());
      db->pres.push_back(p);
    } else {
      return Fault(l, "unknown statement \"" + s + "\"", error);
    }
    if (!f.AllTaken()) return false;
  }
  if (c->databases.empty()) return *error = "records.txt: no databases", false;
  return true;
}

// --- posing ---

Quaternion LocalTurn(const Vector3& degrees) {
  const float k = kPi / 180.0f;
  Quaternion q = Quaternion(Vector3(0, 0, 1), degrees.z * k) * Quaternion(Vector3(0, 1, 0), degrees.y * k) *
                 Quaternion(Vector3(1, 0, 0), degrees.x * k);
  q.Normalize();
  return q;
}

AnimTool::ClipFrame FrameFromLocal(const Content& c, const std::vector<Quaternion>& local, const Vector3& root) {
  AnimTool::ClipFrame f;
  f.rootOffset = root;
  f.bones.resize(c.bones.size());
  for (size_t i = 0; i < c.bones.size(); ++i) {
    const int p = c.bones[i].parent;
    f.bones[i] = p < 0 ? local[i] : f.bones[size_t(p)] * local[i];
    f.bones[i].Normalize();
  }
  const std::vector<Vector3> pivots = BonePivots(c, f);
  const Matrix33 R(f.bones[size_t(c.markerBone)]);
  const Vector3 d = c.markerPoint - c.bones[size_t(c.markerBone)].pivot;
  f.marker = Vector3(d.x * R.m[0][0] + d.y * R.m[1][0] + d.z * R.m[2][0],
                     d.x * R.m[0][1] + d.y * R.m[1][1] + d.z * R.m[2][1],
                     d.x * R.m[0][2] + d.y * R.m[1][2] + d.z * R.m[2][2]) +
             pivots[size_t(c.markerBone)];
  f.markerRotation = f.bones[size_t(c.markerBone)];
  return f;
}

std::vector<Quaternion> LocalTurns(const Content& c, const PoseDesc& p) {
  std::vector<Quaternion> q(c.bones.size());
  for (size_t i = 0; i < q.size(); ++i) q[i] = LocalTurn(p.degrees[i]);
  return q;
}

// --- the database image ---

class Image {
 public:
  uint32_t Size() const { return uint32_t(bytes_.size()); }
  void Align(uint32_t a) {
    while (bytes_.size() % a) bytes_.push_back(0);
  }
  uint32_t Put(const void* p, size_t n) {
    const uint32_t at = Size();
    bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return at;
  }
  uint32_t PutString(const std::string& s) { return Put(s.c_str(), s.size() + 1); }
  template <class T>
  void Set(uint32_t at, const T& v) {
    std::memcpy(bytes_.data() + at, &v, sizeof v);
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

template <class Desc>
uint32_t PutSection(Image& img, const std::vector<Desc>& recs) {
  img.Align(4);
  using Record = decltype(Desc::rec);
  WrapHyRecordDB<Record> h{};
  h.sizeOfSingleClassHeader = int32_t(sizeof(Record));
  h.numClassInstances = int32_t(recs.size());
  h.totalSizeOfClass = int32_t(sizeof h + recs.size() * sizeof(Record));
  const uint32_t at = img.Put(&h, sizeof h);
  for (const Desc& d : recs) img.Put(&d.rec, sizeof d.rec);
  return at;
}

}  // namespace

int ClipDesc::Frames() const {
  if (keys.empty()) return 0;
  return int(std::lround(keys.back().seconds * kClipHz)) + 1;
}

int Content::BoneIndex(const std::string& name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

const DatabaseDesc* Content::Database(const std::string& name) const {
  for (const DatabaseDesc& d : databases)
    if (d.name == name) return &d;
  return nullptr;
}

bool ReadSources(const std::string& folder, Sources* s, std::string* error) {
  return ToolIo::ReadText(folder + "/skeleton.txt", &s->skeleton, error) &&
         ToolIo::ReadText(folder + "/body.txt", &s->body, error) &&
         ToolIo::ReadText(folder + "/teams.txt", &s->teams, error) &&
         ToolIo::ReadText(folder + "/poses.txt", &s->poses, error) &&
         ToolIo::ReadText(folder + "/clips.txt", &s->clips, error) &&
         ToolIo::ReadText(folder + "/records.txt", &s->records, error);
}

bool Parse(const Sources& s, Content* c, std::string* error) {
  *c = Content{};
  return ParseSkeleton(s.skeleton, c, error) && ParseBody(s.body, c, error) && ParseTeams(s.teams, c, error) &&
         ParsePoses(s.poses, c, error) && ParseClips(s.clips, c, error) && ParseRecords(s.records, c, error);
}

std::vector<Vector3> BonePivots(const Content& c, const AnimTool::ClipFrame& frame) {
  // As the skeleton builds its frames: a bone's pivot is its offset from
  // its parent's pivot taken through the parent's frame.
  std::vector<Vector3> p(c.bones.size());
  for (size_t i = 0; i < c.bones.size(); ++i) {
    const int parent = c.bones[i].parent;
    if (parent < 0) {
      p[i] = frame.rootOffset;
      continue;
    }
    Matrix43 m{Matrix33(frame.bones[size_t(parent)])};
    m.SetTranslation(p[size_t(parent)]);
    p[i] = m * (c.bones[i].pivot - c.bones[size_t(parent)].pivot);
  }
  return p;
}

AnimTool::ClipFrame PoseFrame(const Content& c, const PoseDesc& pose) {
  return FrameFromLocal(c, LocalTurns(c, pose), pose.root);
}

std::vector<AnimTool::ClipFrame> ClipFrames(const Content& c, const ClipDesc& clip) {
  std::vector<AnimTool::ClipFrame> frames;
  const int n = clip.Frames();
  size_t k = 0;
  for (int f = 0; f < n; ++f) {
    const float t = float(f) / kClipHz;
    while (k + 1 < clip.keys.size() && clip.keys[k + 1].seconds <= t) ++k;
    const PoseDesc& a = c.poses[size_t(clip.keys[k].pose)];
    if (k + 1 >= clip.keys.size()) {
      frames.push_back(PoseFrame(c, a));
      continue;
    }
    const PoseDesc& b = c.poses[size_t(clip.keys[k + 1].pose)];
    const float u = (t - clip.keys[k].seconds) / (clip.keys[k + 1].seconds - clip.keys[k].seconds);
    std::vector<Quaternion> qa = LocalTurns(c, a), qb = LocalTurns(c, b), q(c.bones.size());
    for (size_t i = 0; i < q.size(); ++i) q[i] = Quaternion::Slerp(qa[i], qb[i], u).Normalized();
    frames.push_back(FrameFromLocal(c, q, a.root + (b.root - a.root) * u));
  }
  return frames;
}

bool WriteDatabase(const Content& c, const DatabaseDesc& db, std::vector<uint8_t>* out, std::string* error) {
  Image img;
  WrapDB header{};
  img.Put(&header, sizeof header);
  const uint32_t sections[4] = {PutSection(img, db.plain), PutSection(img, db.tricks), PutSection(img, db.falls),
                                PutSection(img, db.pres)};
  header.oWrapHyAniDB = int32_t(sections[0]);
  header.oWrapHyTrickAniDB = int32_t(sections[1]);
  header.oWrapHyFallAniDB = int32_t(sections[2]);
  header.oWrapHyPresentationAniDB = int32_t(sections[3]);
  img.Set(0, header);

  // Names and chord texts, then each clip once.
  const uint32_t dataStart = img.Size();
  std::map<int, uint32_t> clipAt;
  std::vector<int> clipOrder;
  auto note = [&](int clip) {
    if (clipAt.emplace(clip, 0).second) clipOrder.push_back(clip);
  };
  auto record = [&](uint32_t section, size_t i, size_t size) { return section + 24 + uint32_t(i * size); };
  for (size_t i = 0; i < db.plain.size(); ++i) {
    img.Set(record(sections[0], i, sizeof(HyAni)) + 4, img.PutString(db.plain[i].name));
    note(db.plain[i].clip);
  }
  for (size_t i = 0; i < db.tricks.size(); ++i) {
    img.Set(record(sections[1], i, sizeof(HyTrickAni)) + 4, img.PutString(db.tricks[i].name));
    img.Set(record(sections[1], i, sizeof(HyTrickAni)) + 16, img.PutString(db.tricks[i].chord));
    note(db.tricks[i].clip);
  }
  for (size_t i = 0; i < db.falls.size(); ++i) {
    img.Set(record(sections[2], i, sizeof(HyFallAni)) + 4, img.PutString(db.falls[i].name));
    note(db.falls[i].clip);
  }
  for (size_t i = 0; i < db.pres.size(); ++i) {
    img.Set(record(sections[3], i, sizeof(HyPresentationAni)) + 4, img.PutString(db.pres[i].name));
    note(db.pres[i].clip);
  }
  for (int clip : clipOrder) {
    std::vector<uint8_t> block;
    if (!AnimTool::WriteClip(ClipFrames(c, c.clips[size_t(clip)]), c.clips[size_t(clip)].pack16, &block, error)) {
      *error = "clip " + c.clips[size_t(clip)].name + ": " + *error;
      return false;
    }
    img.Align(16);
    clipAt[clip] = img.Put(block.data(), block.size());
  }
  img.Align(16);
  for (size_t i = 0; i < db.plain.size(); ++i)
    img.Set(record(sections[0], i, sizeof(HyAni)) + 12, clipAt[db.plain[i].clip]);
  for (size_t i = 0; i < db.tricks.size(); ++i)
    img.Set(record(sections[1], i, sizeof(HyTrickAni)) + 12, clipAt[db.tricks[i].clip]);
  for (size_t i = 0; i < db.falls.size(); ++i)
    img.Set(record(sections[2], i, sizeof(HyFallAni)) + 12, clipAt[db.falls[i].clip]);
  for (size_t i = 0; i < db.pres.size(); ++i)
    img.Set(record(sections[3], i, sizeof(HyPresentationAni)) + 12, clipAt[db.pres[i].clip]);
  // Every section names the data block its pointer words lead into.
  for (uint32_t s : sections) {
    img.Set(s + 8, int32_t(dataStart));
    img.Set(s + 12, int32_t(img.Size() - dataStart));
  }
  *out = std::move(img.Bytes());

  // The game's check.
  char why[300] = {};
  if (!WrapDB::Check(out->data(), uint32_t(out->size()), (db.name + ".AS").c_str(), why, sizeof why)) {
    *error = why;
    return false;
  }
  return true;
}

Kmic::Mesh RiderMesh(const Content& c, const TeamDesc& team, bool hiRes) {
  Kmic::Mesh m;
  m.name = "rider";
  m.materials.push_back(Kmic::Material{});
  for (const BoneDesc& b : c.bones) {
    Kmic::Bone kb;
    kb.name = b.name;
    kb.parent = b.parent;
    kb.pivot = b.pivot;
    m.bones.push_back(kb);
  }
  auto colourOf = [&](const std::string& name) {
    if (name == "team") return team.colour;
    if (name == "vest") return team.vest;
    for (const NamedColour& n : c.colours)
      if (n.name == name) return n.colour;
    return Kmic::Color{};
  };
  int k = 0;
  for (const PartDesc& p : c.parts) {
    const std::string name = c.bones[size_t(p.bone)].name + "_" + std::to_string(k++);
    Kmic::Mesh part;
    if (!p.round) {
      const Vector3 mn(std::min(p.a.x, p.b.x), std::min(p.a.y, p.b.y), std::min(p.a.z, p.b.z));
      const Vector3 mx(std::max(p.a.x, p.b.x), std::max(p.a.y, p.b.y), std::max(p.a.z, p.b.z));
      part = Kmic::Box(name, mn, mx, colourOf(p.colour), "");
    } else {
      // A cylinder along z, turned onto the line from a to b.
      const Vector3 d = p.b - p.a;
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      part = Kmic::Cylinder(name, p.radius, len, hiRes ? 12 : 6, colourOf(p.colour), "");
      // (The turn between two opposite directions has no axis of its own:
      // a limb hanging straight down turns half round x.)
      const Vector3 dir = d * (1.0f / len);
      const Quaternion turn = dir.z < -0.9999f ? Quaternion(Vector3(1.0f, 0.0f, 0.0f), kPi)
                              : dir.z > 0.9999f ? Quaternion()
                                                : Quaternion(Vector3(0.0f, 0.0f, 1.0f), dir);
      for (Kmic::Vertex& v : part.vertices) {
        v.pos = turn * v.pos + p.a;
        v.normal = turn * v.normal;
      }
    }
    Kmic::AppendRigid(m, part, p.bone);
  }
  return m;
}

bool RiderSwizzle(const TeamDesc& team, std::vector<uint8_t>* swz, std::string* error, int variation) {
  KtiTool::Image image;
  image.width = image.height = 8;
  image.texels.assign(64, {team.vest.r, team.vest.g, team.vest.b, 128});
  KtiTool::KtiWriter kti;
  KtiTool::SwzWriter set;
  if (!kti.AddTexture(team.prefix + "Ch0" + std::to_string(variation), KyrEngine::cTexPSMCT32, image, KtiTool::TextureOptions{}, error) ||
      !set.AddTexture(kti.Textures()[0], error))
    return false;
  *swz = set.Build();
  return true;
}

bool Build(const Content& c, Output* out, std::string* error) {
  *out = Output{};
  for (const DatabaseDesc& db : c.databases) {
    std::vector<uint8_t> image;
    if (!WriteDatabase(c, db, &image, error)) return false;
    out->databases.emplace_back(db.name, std::move(image));
  }
  for (const TeamDesc& t : c.teams) {
    TeamFiles f;
    f.team = t.name;
    f.prefix = t.prefix;
    Kmic::Options o2;
    if (!Kmic::Compile(RiderMesh(c, t, false), o2, &f.loResKmi, error) ||
        !Kmic::Compile(RiderMesh(c, t, true), o2, &f.hiResKmi, error) || !RiderSwizzle(t, &f.loResSwz, error)) {
      *error = "the rider of team " + t.name + ": " + *error;
      return false;
    }
    f.hiResSwz = f.loResSwz;
    for (const OutfitDesc& o : t.outfits) {
      TeamDesc worn = t;
      worn.vest = o.colour;
      OutfitFiles of;
      of.variation = o.variation;
      if (!Kmic::Compile(RiderMesh(c, worn, true), o2, &of.hiResKmi, error) ||
          !RiderSwizzle(worn, &of.hiResSwz, error, o.variation)) {
        *error = "outfit " + std::to_string(o.variation) + " of team " + t.name + ": " + *error;
        return false;
      }
      f.outfits.push_back(std::move(of));
    }
    out->teams.push_back(std::move(f));
  }
  return true;
}

}  // namespace RiderWriter
