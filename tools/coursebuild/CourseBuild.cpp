#include "coursebuild/CourseBuild.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <limits>
#include <sstream>

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/Ondel/WaterFile.h"
#include "animwriter/AnimWriter.h"
#include "cotwriter/CotWriter.h"
#include "crgwriter/CrgWriter.h"
#include "gobwriter/GobWriter.h"
#include "h2owriter/H2oWriter.h"
#include "kmic/KmiCompiler.h"
#include "ktiwriter/KtiWriter.h"
#include "ksibuild/KsiBuilder.h"
#include "platform/mem/Memory.h"
#include "toolio/ToolIo.h"

namespace CourseBuild {

using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGateDepth = 4.0f, kGateHeight = 6.0f;  // a gate's trigger box along and above the water
constexpr float kWallThickness = 1.0f;
constexpr float kDockPost = 0.6f, kDockHeight = 3.0f;  // a dock's posts: across, above the water
constexpr float kVictimFloat = 0.8f;                   // a victim's float: radius
constexpr float kTile = 64.0f;  // scene terrain tile
constexpr float kSkyRadius = 550.0f;  // inside the split-screen far plane (600)
constexpr int kSkyRepeats = 2;         // the sky picture twice round the horizon
constexpr int kMaxPlanPixels = 4096;

bool ValidName(const std::string& s) {
  if (s.empty() || s.size() > 31) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The shots of a race level; the rest are the front end's.
bool RaceShot(const std::string& s) {
  return s == "FlyThru" || s == "StartTaunt01" || s == "StartTaunt02" || s == "FinishTaunt01" ||
         s == "FinishTaunt02";
}

bool KnownShot(const std::string& s) {
  static const char* const kShots[] = {"FlyThru",   "MasterShot", "Generic",      "Char1Zoom",    "Char2Zoom",
                                       "Char3Zoom", "Char4Zoom",  "Char5Zoom",    "Char6Zoom",    "Char7Zoom",
                                       "Char8Zoom", "StartTaunt01", "StartTaunt02", "FinishTaunt01", "FinishTaunt02"};
  return std::any_of(std::begin(kShots), std::end(kShots), [&](const char* k) { return s == k; });
}

Vector3 Dir(float headingDeg) {
  const float a = headingDeg * kPi / 180.0f;
  return Vector3(std::cos(a), std::sin(a), 0.0f);
}

// The texture the course names for a use; empty (untextured) without one.
// A textured model's vertex colours are its colours as seen (the texture
// is a light detail pattern); an untextured one shows them at half
// brightness, as the model compiler stores colours.
std::string TextureOf(const CourseDesc& d, const std::string& use) {
  const auto it = d.textures.find(use);
  return it == d.textures.end() ? std::string() : it->second;
}

// Texture coordinates of a mesh of quads (four vertices each, as the box
// shapes make them) projected on each quad's plane, one repeat every
// `repeat` metres, each quad's shifted to start in the first repeat (so
// long walls stay within the compiler's range).
void PlanarUv(Kmic::Mesh* m, float repeat) {
  for (size_t q = 0; q + 3 < m->vertices.size(); q += 4) {
    const Vector3 n = m->vertices[q].normal;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    float u[4], v[4];
    for (size_t k = 0; k < 4; ++k) {
      const Vector3 p = m->vertices[q + k].pos;
      if (az >= ax && az >= ay)
        u[k] = p.x, v[k] = p.y;
      else if (ax >= ay)
        u[k] = p.y, v[k] = -p.z;
      else
        u[k] = p.x, v[k] = -p.z;
      u[k] /= repeat, v[k] /= repeat;
    }
    const float u0 = std::floor(*std::min_element(u, u + 4)), v0 = std::floor(*std::min_element(v, v + 4));
    for (size_t k = 0; k < 4; ++k) m->vertices[q + k].uv = KyrMath::Vector2(u[k] - u0, v[k] - v0);
  }
}

}  // namespace

bool Parse(const std::string& text, const std::string& file, CourseDesc* desc, std::string* error) {
  *desc = CourseDesc{};
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool haveBounds = false, haveWater = false;
  float width = 20.0f, shore = 4.0f, surface = kWaterLevel;
  int mode = kAllModes;
  // The first race type and race shot, refused in a front-end level.
  int raceTypeLine = 0, raceShotLine = 0;
  // Items checked against the bounds once the file is read: (line, x, y).
  struct Placed { int line; float x, y; };
  std::vector<Placed> placed;
  std::vector<Placed> canalEnds;  // both ends of every canal
  auto fail = [&](const std::string& why) {
    *error = file + ":" + std::to_string(lineNo) + ": " + why;
    return false;
  };
  CommonBuild::ParticleReader particles;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::vector<std::string> w = ToolIo::StatementWords(line);
    if (w.empty()) continue;
    const std::string& op = w[0];
    if (op != "bounds" || !particles.Arrays().empty()) {
      std::string why;
      const CommonBuild::ParticleReader::Result r = particles.Statement(w, &why);
      if (r == CommonBuild::ParticleReader::kFault) return fail(why);
      if (r == CommonBuild::ParticleReader::kTaken) continue;
    }
    std::vector<float> f;
    // The numbers from word `at` on, exactly n of them.
    auto numbers = [&](size_t at, size_t n) {
      if (w.size() != at + n) return false;
      f.assign(n, 0.0f);
      for (size_t i = 0; i < n; ++i)
        if (!ToolIo::ParseFloat(w[at + i], &f[i])) return false;
      return true;
    };
    auto colour = [&](size_t at, Rgb* c) {
      for (size_t i = 0; i < 3; ++i)
        if (f[at + i] < 0.0f || f[at + i] > 255.0f || f[at + i] != std::floor(f[at + i])) return false;
      *c = Rgb{uint8_t(f[at]), uint8_t(f[at + 1]), uint8_t(f[at + 2])};
      return true;
    };
    if (op == "name") {
      if (w.size() != 2 || !ValidName(w[1])) return fail("name takes one NAME of letters, digits and '_' (31 at most)");
      if (!desc->name.empty()) return fail("a second name");
      desc->name = w[1];
    } else if (op == "level") {
      if (w.size() != 2 || !ValidName(w[1])) return fail("level takes one NAME of letters, digits and '_' (31 at most)");
      if (!desc->level.empty()) return fail("a second level");
      desc->level = w[1];
    } else if (op == "frontend") {
      if (w.size() != 1) return fail("frontend takes nothing");
      if (desc->frontEnd) return fail("a second frontend");
      desc->frontEnd = true;
    } else if (op == "bounds") {
      if (!numbers(1, 4)) return fail("bounds takes X0 Y0 X1 Y1");
      if (haveBounds) return fail("a second bounds");
      if (!(f[0] < f[2] && f[1] < f[3]) || f[2] - f[0] > kMaxExtent || f[3] - f[1] > kMaxExtent ||
          std::max({std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2]), std::fabs(f[3])}) > kCollisionWorldLimit / 2)
        return fail("bounds must be a non-empty plan within the world, at most 4096 m a side");
      desc->x0 = f[0], desc->y0 = f[1], desc->x1 = f[2], desc->y1 = f[3];
      haveBounds = true;
    } else if (op == "water") {
      if (!numbers(1, 6)) return fail("water takes Z X0 Y0 X1 Y1 PATCH");
      if (haveWater) return fail("a second water");
      if (!(f[1] < f[3] && f[2] < f[4]) || f[5] < 4.0f) return fail("water needs a non-empty extent and a patch of 4 m or more");
      const float cols = std::ceil((f[3] - f[1]) / f[5]), rows = std::ceil((f[4] - f[2]) / f[5]);
      if (cols * rows > 4096.0f) return fail("water makes more than 4096 patches");
      desc->waterZ = f[0], desc->wx0 = f[1], desc->wy0 = f[2], desc->wx1 = f[3], desc->wy1 = f[4], desc->patch = f[5];
      haveWater = true;
      placed.push_back({lineNo, f[1], f[2]});
      placed.push_back({lineNo, f[3], f[4]});
    } else if (op == "bed" || op == "bank" || op == "width" || op == "shore") {
      if (!numbers(1, 1)) return fail(op + " takes one number");
      if (op == "shore" ? (f[0] < 0.0f || f[0] > 200.0f) : (f[0] <= 0.0f || f[0] > 500.0f))
        return fail(op + " is out of range");
      (op == "bed" ? desc->bed : op == "bank" ? desc->bank : op == "width" ? width : shore) = f[0];
    } else if (op == "surface") {
      if (!numbers(1, 1) || std::fabs(f[0]) > kCollisionWorldLimit / 2) return fail("surface takes one Z within the world");
      surface = f[0];
    } else if (op == "open") {
      if (w.size() != 1) return fail("open takes nothing");
      if (desc->open) return fail("a second open");
      desc->open = true;
    } else if (op == "skylayer") {
      if (!numbers(1, 7) || f[0] < -14.0f || f[0] > 80.0f) return fail("skylayer takes FROM (-14..80 degrees) R G B HR HG HB");
      SkyLayer layer{f[0], {}, {}};
      if (!colour(1, &layer.top) || !colour(4, &layer.edge)) return fail("skylayer colours are 0..255");
      if (desc->skyLayers.size() >= size_t(kMaxSkyLayers)) return fail("more than 7 sky layers");
      desc->skyLayers.push_back(layer);
    } else if (op == "centre") {
      if (!numbers(1, 2)) return fail("centre takes X Y");
      desc->centre.push_back({f[0], f[1], width, shore, surface});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "wall") {
      if (!numbers(1, 5)) return fail("wall takes X0 Y0 X1 Y1 HEIGHT");
      if (f[4] <= 0.0f || (f[0] == f[2] && f[1] == f[3])) return fail("wall needs a length and a height");
      desc->walls.push_back({f[0], f[1], f[2], f[3], f[4], mode});
      placed.push_back({lineNo, f[0], f[1]});
      placed.push_back({lineNo, f[2], f[3]});
    } else if (op == "buoy") {
      if (!numbers(1, 3)) return fail("buoy takes X Y RADIUS");
      if (f[2] <= 0.0f || f[2] > 10.0f) return fail("buoy radius is out of range");
      desc->buoys.push_back({f[0], f[1], f[2], mode});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "ramp") {
      if (!numbers(1, 6)) return fail("ramp takes X Y HEADING LENGTH WIDTH HEIGHT");
      if (f[3] <= 0.0f || f[4] <= 0.0f || f[5] <= 0.0f || f[3] > 100.0f || f[4] > 100.0f || f[5] > 50.0f)
        return fail("ramp size is out of range");
      desc->ramps.push_back({f[0], f[1], f[2], f[3], f[4], f[5], mode});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "gate") {
      if (w.size() < 2 || !numbers(2, 4)) return fail("gate takes start|finish|turbo X Y HEADING WIDTH");
      int kind = w[1] == "start" ? kGateStart : w[1] == "finish" ? kGateFinish : w[1] == "turbo" ? kGateTurbo : 0;
      if (kind == 0) return fail("unknown gate \"" + w[1] + "\"");
      if (f[3] <= 0.0f || f[3] > 500.0f) return fail("gate width is out of range");
      desc->gates.push_back({kind, f[0], f[1], f[2], f[3], mode});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "prop") {
      if (w.size() < 2 || !numbers(2, 4)) return fail("prop takes post|box|tree|palm|canopy|floe X Y SIZE HEIGHT");
      const int crown = w[1] == "palm" ? kCrownPalm : w[1] == "canopy" ? kCrownCanopy : kCrownNone;
      if (w[1] != "post" && w[1] != "box" && w[1] != "tree" && w[1] != "floe" && crown == kCrownNone)
        return fail("unknown prop \"" + w[1] + "\"");
      if (f[2] <= 0.0f || f[3] <= 0.0f || f[2] > 100.0f || f[3] > 200.0f) return fail("prop size is out of range");
      if (w[1] == "floe" && f[3] > 10.0f) return fail("a floe stands at most 10 m out of the water");
      desc->props.push_back({w[1] != "box", f[0], f[1], f[2], f[3], mode, w[1] == "tree", crown, w[1] == "floe"});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "sky") {
      if (!numbers(1, 3) || !colour(0, &desc->sky)) return fail("sky takes R G B (0..255)");
    } else if (op == "fog") {
      if (!numbers(1, 6) || !colour(0, &desc->fog)) return fail("fog takes R G B (0..255) INTENSITY DENSITY DISTANCE");
      if (f[3] < 0.0f || f[4] < 0.0f || f[5] < 0.0f) return fail("fog values are not negative");
      desc->fogIntensity = f[3], desc->fogDensity = f[4], desc->fogDistance = f[5];
    } else if (op == "texture") {
      if (w.size() != 3 || !ValidName(w[2])) return fail("texture takes water|shore|bed|sky|objects NAME");
      if (w[1] != "water" && w[1] != "shore" && w[1] != "bed" && w[1] != "sky" && w[1] != "objects")
        return fail("unknown texture use \"" + w[1] + "\"");
      desc->textures[w[1]] = w[2];
    } else if (op == "colour") {
      Palette& pal = desc->palette;
      const std::pair<const char*, Rgb*> uses[] = {{"water", &pal.water}, {"bed", &pal.bed},     {"beach", &pal.beach},
                                                   {"shore", &pal.shore}, {"hill", &pal.hill},   {"wall", &pal.wall},
                                                   {"post", &pal.post},   {"ramp", &pal.ramp},   {"house", &pal.house},
                                                   {"roof", &pal.roof},   {"leaf", &pal.leaf},   {"peak", &pal.peak},
                                                   {"ice", &pal.ice}};
      Rgb* target = nullptr;
      for (const auto& [use, c] : uses)
        if (w.size() >= 2 && w[1] == use) target = c;
      if (!target) return fail("colour takes water|bed|beach|shore|hill|wall|post|ramp|house|roof|leaf|peak|ice R G B");
      if (!numbers(2, 3) || !colour(0, target)) return fail("colour takes USE R G B (0..255)");
      if (target == &pal.peak) pal.hasPeak = true;
    } else if (op == "mode") {
      int m = -1;
      for (int k = 0; k < kNumModes; ++k)
        if (w.size() == 2 && w[1] == kModeNames[k]) m = k;
      if (m < 0) return fail("mode takes all|combo|trick|time");
      mode = m;
      if (m != kAllModes && raceTypeLine == 0) raceTypeLine = lineNo;
    } else if (op == "swell") {
      int k = -1;
      for (int i = 0; i < kNumDifficulties; ++i)
        if (w.size() >= 2 && w[1] == kDifficultyNames[i]) k = i;
      if (k < 0 || !numbers(2, 2)) return fail("swell takes easy|medium|hard AMPLITUDE SPEED");
      if (f[0] < 0.0f || f[0] > 255.0f || f[1] < 0.0f || f[1] > 7.0f || f[1] != std::floor(f[1]))
        return fail("swell amplitude is 0..255 and speed a whole 0..7");
      desc->swell[k] = Swell{f[0], int(f[1])};
    } else if (op == "startgate") {
      if (!numbers(1, 7)) return fail("startgate takes X Y HEADING WIDTH HEIGHT RISE SECONDS");
      if (f[3] <= 0.0f || f[3] > 500.0f || f[4] <= 0.0f || f[4] > 50.0f || f[5] <= 0.0f || f[5] > 50.0f ||
          f[6] <= 0.0f || f[6] > 30.0f)
        return fail("startgate size or time is out of range");
      for (const StartGate& g : desc->startGates)
        if (g.mode == mode) return fail("a second startgate");
      desc->startGates.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], mode});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "canal") {
      if (!numbers(1, 5)) return fail("canal takes X0 Y0 X1 Y1 WIDTH");
      if (f[4] <= 0.0f || f[4] > 500.0f || (f[0] == f[2] && f[1] == f[3])) return fail("canal needs a length and a width");
      desc->canals.push_back({f[0], f[1], f[2], f[3], f[4], shore, surface});
      placed.push_back({lineNo, f[0], f[1]});
      placed.push_back({lineNo, f[2], f[3]});
      canalEnds.push_back({lineNo, f[0], f[1]});
      canalEnds.push_back({lineNo, f[2], f[3]});
    } else if (op == "hill") {
      if (!numbers(1, 4) && !numbers(1, 5)) return fail("hill takes X Y RADIUS HEIGHT [CRATER]");
      const float crater = f.size() == 5 ? f[4] : 0.0f;
      if (f[2] <= 0.0f || f[2] > kMaxExtent || f[3] <= 0.0f || f[3] > 1000.0f || crater < 0.0f || crater >= f[2])
        return fail("hill size is out of range");
      desc->hills.push_back({f[0], f[1], f[2], f[3], crater});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "door") {
      if (!numbers(1, 11)) return fail("door takes X Y HEADING WIDTH HEIGHT RISE SECONDS TX TY TSIZE RETRIGGER");
      if (f[3] <= 0.0f || f[3] > 500.0f || f[4] <= 0.0f || f[4] > 50.0f || f[5] <= 0.0f || f[5] > 50.0f ||
          f[6] <= 0.0f || f[6] > 30.0f || f[9] <= 0.0f || f[9] > 500.0f || (f[10] != 0.0f && f[10] != 1.0f))
        return fail("door size, time or trigger is out of range");
      if (mode != kAllModes) return fail("a door belongs to every race type: put it before any mode");
      desc->doors.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10] != 0.0f});
      placed.push_back({lineNo, f[0], f[1]});
      placed.push_back({lineNo, f[7], f[8]});
    } else if (op == "multiplier") {
      if (!numbers(1, 5)) return fail("multiplier takes X Y Z SIZE SECONDS");
      if (f[3] <= 0.0f || f[3] > 50.0f || f[4] <= 0.0f || f[4] > 30.0f)
        return fail("multiplier size or time is out of range");
      if (mode != kAllModes) return fail("a multiplier belongs to every race type: put it before any mode");
      desc->multipliers.push_back({f[0], f[1], f[2], f[3], f[4]});
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "zone") {
      if (w.size() < 2 || w[1] != "timed" || !numbers(2, 5)) return fail("zone takes timed X0 Y0 X1 Y1 SECONDS");
      if (!(f[0] < f[2] && f[1] < f[3]) || f[4] <= 0.0f || f[4] > 60.0f) return fail("zone extent or time is out of range");
      if (mode != kAllModes) return fail("a zone belongs to every race type: put it before any mode");
      desc->zones.push_back({f[0], f[1], f[2], f[3], f[4]});
      placed.push_back({lineNo, f[0], f[1]});
      placed.push_back({lineNo, f[2], f[3]});
    } else if (op == "dock" || op == "victim") {
      const bool pointsGiven = op == "victim" && w.size() == 5;
      if (!(pointsGiven ? numbers(1, 4) : numbers(1, 3)))
        return fail(op == "dock" ? std::string("dock takes X Y SIZE") : std::string("victim takes X Y SIZE [POINTS]"));
      if (f[2] < 2.0f || f[2] > 50.0f) return fail(op + " size is out of range (2..50)");
      const float points = pointsGiven ? f[3] : 0.0f;
      if (pointsGiven && (points < 1.0f || points > 10000.0f || points != std::floor(points)))
        return fail("victim points are a whole number in 1..10000");
      if (mode != kAllModes) return fail("a " + op + " belongs to every race type: put it before any mode");
      desc->rescuePlaces.push_back({op == "dock" ? kRescueDock : kVictim, f[0], f[1], f[2], int(points)});
      placed.push_back({lineNo, f[0] - f[2] / 2, f[1] - f[2] / 2});
      placed.push_back({lineNo, f[0] + f[2] / 2, f[1] + f[2] / 2});
    } else if (op == "sprite") {
      Sprite sp{};
      const bool counted = w.size() >= 12 && w.size() <= 11 + size_t(kMaxSpriteFrames);
      f.assign(9, 0.0f);
      bool ok = counted;
      for (size_t i = 0; ok && i < 9; ++i) ok = ToolIo::ParseFloat(w[1 + i], &f[i]);
      if (!ok) return fail("sprite takes X Y Z WIDTH HEIGHT HEADING FPS NEAR FAR FLAGS and 1..20 TEXTUREs");
      if (f[3] <= 0.0f || f[4] <= 0.0f || f[3] > 500.0f || f[4] > 500.0f || f[6] < 0.0f || f[6] > 120.0f ||
          f[6] != std::floor(f[6]) || f[7] < 0.0f || !(f[8] > f[7]))
        return fail("sprite size, rate or distances are out of range");
      sp = Sprite{f[0], f[1], f[2], f[3], f[4], f[5], int(f[6]), f[7], f[8], 0, {}};
      if (w[10] != "-")
        for (char c : w[10]) {
          const uint8_t bit = c == 'r' ? 1 : c == 'p' ? 2 : c == 'f' ? (4 | 8) : c == 's' ? 64 : 0;
          if (bit == 0) return fail("sprite flags are '-' or letters of r, p, f, s");
          sp.flags |= bit;
        }
      for (size_t i = 11; i < w.size(); ++i) {
        if (!ValidName(w[i])) return fail("sprite texture names are letters, digits and '_' (31 at most)");
        sp.frames.push_back(w[i]);
      }
      if (desc->sprites.size() >= size_t(kMaxSprites)) return fail("more than 400 sprites");
      desc->sprites.push_back(sp);
      placed.push_back({lineNo, f[0], f[1]});
    } else if (op == "camera") {
      if (w.size() < 2 || w.size() > 3 || !KnownShot(w[1]))
        return fail("camera takes SHOT [RATE], SHOT one of FlyThru, StartTaunt01, StartTaunt02, FinishTaunt01, "
                    "FinishTaunt02, MasterShot, Generic, Char1Zoom..Char8Zoom");
      Camera c;
      c.shot = w[1];
      c.line = lineNo;
      if (w.size() == 3 && (!ToolIo::ParseFloat(w[2], &c.rate) || c.rate < 1.0f || c.rate > 120.0f))
        return fail("camera rate is 1..120 a second");
      desc->cameras.push_back(c);
      if (RaceShot(c.shot) && raceShotLine == 0) raceShotLine = lineNo;
    } else if (op == "key") {
      if (!numbers(1, 7)) return fail("key takes T X Y Z LX LY LZ");
      if (desc->cameras.empty()) return fail("a key before any camera");
      std::vector<CameraKey>& keys = desc->cameras.back().keys;
      if (keys.empty() ? f[0] != 0.0f : !(f[0] > keys.back().t)) return fail("keys start at 0 s and rise in time");
      if (f[0] > kMaxCameraSeconds) return fail("a camera lasts 120 s at most");
      const float dx = f[4] - f[1], dy = f[5] - f[2], dz = f[6] - f[3];
      if (dx * dx + dy * dy < 1e-6f * (dx * dx + dy * dy + dz * dz) || dx * dx + dy * dy < 1e-8f)
        return fail("a camera cannot look straight up or down");
      keys.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    } else if (op == "sounds") {
      if (!numbers(1, 1) || f[0] != std::floor(f[0]) || f[0] < 0.0f || f[0] > 7.0f)
        return fail("sounds takes the level's ROW, 0..7");
      if (desc->hasSounds) return fail("a second sounds");
      desc->hasSounds = true;
      desc->sounds.row = int(f[0]);
    } else if (op == "sound") {
      const int kind = w.size() < 2 ? -1 : w[1] == "global" ? EsWriter::kGlobal : w[1] == "point" ? EsWriter::kPoint
                                                          : w[1] == "line"  ? EsWriter::kLine : -1;
      if (kind < 0 || !numbers(2, kind == EsWriter::kLine ? 9 : 6) || f[0] != std::floor(f[0]))
        return fail("sound takes global|point|line INDEX MIN MAX X Y Z, and a line X1 Y1 Z1");
      if (!desc->hasSounds) return fail("a sound before sounds ROW");
      EsWriter::Sound snd;
      snd.kind = kind;
      snd.index = int(f[0]);
      snd.min = f[1];
      snd.max = f[2];
      for (int a = 0; a < 3; ++a) snd.a[a] = snd.b[a] = f[size_t(3 + a)];
      if (kind == EsWriter::kLine)
        for (int a = 0; a < 3; ++a) snd.b[a] = f[size_t(6 + a)];
      desc->sounds.sounds.push_back(snd);
      placed.push_back({lineNo, snd.a[0], snd.a[1]});
      placed.push_back({lineNo, snd.b[0], snd.b[1]});
    } else if (op == "reverb") {
      if (!numbers(1, 13) || f[0] != std::floor(f[0]) || f[0] < 0.0f || f[0] > 32767.0f)
        return fail("reverb takes DEPTH (0..32767) and four corners X Y Z");
      if (!desc->hasSounds) return fail("a reverb zone before sounds ROW");
      EsWriter::Zone z;
      z.depth = int(f[0]);
      for (int k = 0; k < 4; ++k) {
        for (int a = 0; a < 3; ++a) z.corners[k][a] = f[size_t(1 + 3 * k + a)];
        placed.push_back({lineNo, z.corners[k][0], z.corners[k][1]});
      }
      desc->sounds.zones.push_back(z);
    } else {
      return fail("unknown item \"" + op + "\"");
    }
  }
  auto missing = [&](const std::string& why) {
    *error = file + ": " + why;
    return false;
  };
  desc->particles = particles.Arrays();
  for (const CommonBuild::ParticleArrayDesc& a : desc->particles)
    if (!ValidName(a.name)) return missing("particles " + a.name + ": the name is letters, digits and '_' (31 at most)");
  if (desc->name.empty()) return missing("no name");
  if (desc->level.empty()) {
    desc->level = desc->name;
    for (size_t i = 1; i < desc->level.size(); ++i)
      desc->level[i] = char(std::tolower(static_cast<unsigned char>(desc->level[i])));
    desc->level += "Level";
    if (desc->level.size() > 31) return missing("the level name " + desc->level + " is too long: give a level");
  }
  if (!haveBounds) return missing("no bounds");
  if (!haveWater) return missing("no water");
  if (desc->centre.size() < 3) return missing("fewer than three centre points");
  // A canal meets the centreline at one of its points, exactly: an end a
  // hair off the point wins the ground round the point from the loop by
  // that hair, and the canal's narrower bed leaves its bank standing in the
  // loop's water there.
  for (const Placed& e : canalEnds)
    for (const CentrePoint& c : desc->centre) {
      const float d = std::hypot(e.x - c.x, e.y - c.y);
      if (d > 0.0f && d < kCanalMeets) {
        lineNo = e.line;
        std::ostringstream why;
        why << "a canal end " << d << " m off the centre point " << c.x << " " << c.y << ": put it on the point";
        return fail(why.str());
      }
    }
  for (const Camera& c : desc->cameras)
    if (c.keys.size() < 2) {
      lineNo = c.line;
      return fail("a camera needs two keys or more");
    }
  if (desc->frontEnd && raceTypeLine != 0) {
    lineNo = raceTypeLine;
    return fail("a front-end level has no race types");
  }
  if (desc->frontEnd && raceShotLine != 0) {
    lineNo = raceShotLine;
    return fail("a front-end level's shots are MasterShot, Generic and Char1Zoom..Char8Zoom");
  }
  for (const Placed& p : placed)
    if (p.x < desc->x0 || p.x > desc->x1 || p.y < desc->y0 || p.y > desc->y1) {
      lineNo = p.line;
      return fail("outside the bounds");
    }
  std::string why;
  if (desc->hasSounds && !EsWriter::Check(desc->sounds, &why)) return missing("environment sounds: " + why);
  return true;
}

float HeightField::Height(float x, float y) const {
  const float fx = std::clamp((x - x0) / kSample, 0.0f, float(nx - 1));
  const float fy = std::clamp((y - y0) / kSample, 0.0f, float(ny - 1));
  const int i = std::min(int(fx), nx - 2), j = std::min(int(fy), ny - 2);
  const float u = fx - float(i), v = fy - float(j);
  return (At(i, j) * (1 - u) + At(i + 1, j) * u) * (1 - v) + (At(i, j + 1) * (1 - u) + At(i + 1, j + 1) * u) * v;
}

namespace {

// The nearest point of the centreline (closed unless open) and the canals:
// its distance and the width, shore and water level there.
struct Nearest { float dist, width, shore, surface; };
Nearest NearestCentre(const CourseDesc& d, float x, float y) {
  const size_t n = d.centre.size();
  const size_t loop = d.open && n > 0 ? n - 1 : n;
  auto level = [&d](float s) { return std::isnan(s) ? d.waterZ : s; };
  Nearest best{std::numeric_limits<float>::max(), 0.0f, 0.0f, d.waterZ};
  // The loop's segments, then the canals' (as segments of constant width).
  for (size_t k = 0; k < loop + d.canals.size(); ++k) {
    CentrePoint a, b;
    if (k < loop) {
      a = d.centre[k], b = d.centre[(k + 1) % n];
    } else {
      const Canal& c = d.canals[k - loop];
      a = {c.x0, c.y0, c.width, c.shore, c.surface}, b = {c.x1, c.y1, c.width, c.shore, c.surface};
    }
    const float ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
    const float t = len2 > 0 ? std::clamp(((x - a.x) * ex + (y - a.y) * ey) / len2, 0.0f, 1.0f) : 0.0f;
    const float dx = x - (a.x + t * ex), dy = y - (a.y + t * ey);
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist < best.dist) {
      const float sa = level(a.surface), sb = level(b.surface);
      best = {dist, a.width + t * (b.width - a.width), a.shore + t * (b.shore - a.shore), sa + t * (sb - sa)};
    }
  }
  return best;
}

}  // namespace

float HeightField::PlanSurface(float x, float y) const {
  const float fx = std::clamp((x - x0) / kSample, 0.0f, float(nx - 1));
  const float fy = std::clamp((y - y0) / kSample, 0.0f, float(ny - 1));
  const int i = std::min(int(fx), nx - 2), j = std::min(int(fy), ny - 2);
  auto at = [&](int a, int b) { return surface[size_t(b) * size_t(nx) + size_t(a)]; };
  const float s00 = at(i, j), s10 = at(i + 1, j), s01 = at(i, j + 1), s11 = at(i + 1, j + 1);
  const float lo = std::min(std::min(s00, s10), std::min(s01, s11));
  const float hi = std::max(std::max(s00, s10), std::max(s01, s11));
  if (hi == lo || hi - lo > kLevelsMeet) return lo;
  const float u = fx - float(i), v = fy - float(j);
  return (s00 * (1 - u) + s10 * u) * (1 - v) + (s01 * (1 - u) + s11 * u) * v;
}

HeightField MakeHeightField(const CourseDesc& d) {
  HeightField h;
  h.x0 = d.x0, h.y0 = d.y0;
  h.nx = int(std::ceil((d.x1 - d.x0) / kSample)) + 1;
  h.ny = int(std::ceil((d.y1 - d.y0) / kSample)) + 1;
  h.z.resize(size_t(h.nx) * size_t(h.ny));
  h.surface.resize(h.z.size());
  for (int j = 0; j < h.ny; ++j)
    for (int i = 0; i < h.nx; ++i) {
      const float x = h.x0 + float(i) * kSample, y = h.y0 + float(j) * kSample;
      const Nearest near = NearestCentre(d, x, y);
      const float floorZ = near.surface - d.bed;
      const float t = std::clamp((near.dist - near.width) / d.bank, 0.0f, 1.0f);
      float z = floorZ + t * t * (3.0f - 2.0f * t) * (d.bed + near.shore);
      // The hills rise over it (never lower it): from the foot to the rim,
      // rounded at both ends; a crater is a bowl sinking a third of its
      // radius under the rim.
      for (const Hill& hill : d.hills) {
        const float r = std::sqrt((x - hill.x) * (x - hill.x) + (y - hill.y) * (y - hill.y));
        if (r >= hill.radius) continue;
        float top;
        if (r < hill.crater) {
          const float u = r / hill.crater;
          top = hill.height - hill.crater / 3.0f * (1.0f - u * u);
        } else {
          const float u = 1.0f - (r - hill.crater) / (hill.radius - hill.crater);
          top = hill.height * u * u * (3.0f - 2.0f * u);
        }
        z = std::max(z, d.waterZ + top);
      }
      h.z[size_t(j) * size_t(h.nx) + size_t(i)] = z;
      h.surface[size_t(j) * size_t(h.nx) + size_t(i)] = near.surface;
    }
  return h;
}

float SurfaceAt(const CourseDesc& d, float x, float y) { return NearestCentre(d, x, y).surface; }

namespace {

Kmic::Color Opaque(const Rgb& c) { return {c.r, c.g, c.b, 255}; }

// The ground's colour at height z: the bed, the beach at the waterline, then
// from the shore's colour to the hill's over the first 10 m.
Kmic::Color Shade(float z, float waterZ, const Palette& pal = Palette{}) {
  if (z < waterZ - 0.5f) return Opaque(pal.bed);
  if (z < waterZ + 1.0f) return Opaque(pal.beach);
  if (pal.hasPeak && z > waterZ + 30.0f) {
    // From the hill's colour at 30 m to the peak's at 60 m.
    const float t = std::clamp((z - waterZ - 30.0f) / 30.0f, 0.0f, 1.0f);
    auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(float(a) + float(int(b) - int(a)) * t); };
    return {mix(pal.hill.r, pal.peak.r), mix(pal.hill.g, pal.peak.g), mix(pal.hill.b, pal.peak.b), 255};
  }
  const float t = std::clamp((z - waterZ) / 10.0f, 0.0f, 1.0f);
  auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(float(a) + float(int(b) - int(a)) * t); };
  return {mix(pal.shore.r, pal.hill.r), mix(pal.shore.g, pal.hill.g), mix(pal.shore.b, pal.hill.b), 255};
}

// Turns a model made about the origin by the heading and moves it to p.
void Place(Kmic::Mesh* m, const Vector3& p, float headingDeg) {
  const Vector3 d = Dir(headingDeg - 90.0f);  // model +y goes along the heading
  for (Kmic::Vertex& v : m->vertices) {
    const Vector3 q = v.pos, nq = v.normal;
    v.pos = Vector3(p.x + q.x * d.x - q.y * d.y, p.y + q.x * d.y + q.y * d.x, p.z + q.z);
    v.normal = Vector3(nq.x * d.x - nq.y * d.y, nq.x * d.y + nq.y * d.x, nq.z);
  }
}

Kmic::Mesh TerrainTile(const HeightField& h, int i0, int j0, int i1, int j1, float waterZ, int index,
                       const std::string& texture, const Palette& pal) {
  Kmic::Mesh m;
  m.name = "terrain" + std::to_string(index);
  m.materials.push_back({});
  m.materials[0].texture = texture;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      Kmic::Vertex v;
      const float z = h.At(i, j);
      v.pos = Vector3(h.x0 + float(i) * kSample, h.y0 + float(j) * kSample, z);
      const float gx = (h.At(std::min(i + 1, h.nx - 1), j) - h.At(std::max(i - 1, 0), j)) / (2 * kSample);
      const float gy = (h.At(i, std::min(j + 1, h.ny - 1)) - h.At(i, std::max(j - 1, 0))) / (2 * kSample);
      const float len = std::sqrt(gx * gx + gy * gy + 1.0f);
      v.normal = Vector3(-gx / len, -gy / len, 1.0f / len);
      v.uv = KyrMath::Vector2(float(i - i0) / 4.0f, float(j - j0) / 4.0f);
      v.color = Shade(z, h.surface.empty() ? waterZ : h.surface[size_t(j) * size_t(h.nx) + size_t(i)], pal);
      m.vertices.push_back(v);
    }
  const uint32_t row = uint32_t(i1 - i0 + 1);
  for (uint32_t b = 0; b < uint32_t(j1 - j0); ++b)
    for (uint32_t a = 0; a < row - 1; ++a) {
      const uint32_t p = b * row + a;
      m.triangles.push_back({{p, p + 1, p + row + 1}, 0});
      m.triangles.push_back({{p, p + row + 1, p + row}, 0});
    }
  return m;
}

// The frame of a box of size (along, across, up) centred on (x, y) in plan,
// turned by the heading, from z0 up.
KyrMath::Matrix43 TurnedBox(float x, float y, float z0, float headingDeg, float along, float across, float up) {
  const Vector3 d = Dir(headingDeg), s(-d.y, d.x, 0.0f);
  const Vector3 o = Vector3(x, y, z0) - d * (along / 2) - s * (across / 2);
  return KyrMath::Matrix43(d.x * along, d.y * along, 0.0f, s.x * across, s.y * across, 0.0f, 0.0f, 0.0f, up, o.x, o.y,
                           o.z);
}

}  // namespace

namespace {

constexpr unsigned kAlign = 64;  // where images start in the archives

const Output* Find(const std::vector<Output>& files, const std::string& name) {
  for (const Output& o : files)
    if (o.name == name) return &o;
  return nullptr;
}

bool CompileModel(const Kmic::Mesh& m, const Kmic::Options& o, std::vector<uint8_t>* image, std::string* error) {
  if (Kmic::Compile(m, o, image, error)) return true;
  *error = m.name + ": " + *error;
  return false;
}

Kmic::Options LitOptions() {
  Kmic::Options options;
  options.light = true;
  options.lightDir = Vector3(0.4f, 0.3f, -0.866f);
  return options;
}

// The leaves of a living tree about its trunk's foot. A palm: seven fronds
// leaving the trunk's top, each a thin blade drooping from it, turned on
// from the last by a turn that follows the tree's place. A canopy tree: a
// broad crown of three layers, each narrower and lighter than the one under
// it, the lowest at two thirds of the trunk.
Kmic::Mesh Crown(const Prop& p, Kmic::Color leaf, const std::string& texture) {
  const float turn0 = std::fmod(std::fabs(p.x * 53.0f + p.y * 29.0f), 360.0f);
  Kmic::Mesh crown;
  if (p.crown == kCrownPalm) {
    const float len = p.height * 0.42f, half = std::max(0.35f, p.size * 0.9f), droop = 28.0f * kPi / 180.0f;
    for (int k = 0; k < 7; ++k) {
      Kmic::Mesh frond = Kmic::Box("frond", Vector3(0.0f, -half, -0.08f), Vector3(len, half, 0.08f), leaf, texture);
      const float c = std::cos(droop + 0.06f * float(k % 3)), s = std::sin(droop + 0.06f * float(k % 3));
      for (Kmic::Vertex& v : frond.vertices) {
        const Vector3 q = v.pos, n = v.normal;
        // Narrowing to the tip, then tipped down about the trunk's top.
        const float taper = 1.0f - 0.7f * std::clamp(q.x / len, 0.0f, 1.0f);
        v.pos = Vector3(q.x * c + q.z * s, q.y * taper, p.height - q.x * s + q.z * c);
        v.normal = Vector3(n.x * c + n.z * s, n.y, -n.x * s + n.z * c);
      }
      Place(&frond, Vector3(0.0f, 0.0f, 0.0f), turn0 + 360.0f / 7.0f * float(k));
      crown.Append(frond);
    }
    return crown;
  }
  for (int k = 0; k < 3; ++k) {
    const float r = p.height * (0.36f - 0.09f * float(k)), base = p.height * (0.62f + 0.12f * float(k));
    const float lift = 1.0f + 0.12f * float(k);
    auto tint = [lift](uint8_t c) { return uint8_t(std::min(255.0f, float(c) * lift)); };
    Kmic::Mesh layer = Kmic::Cylinder("leaves", r, p.height * 0.16f, 7, {tint(leaf.r), tint(leaf.g), tint(leaf.b), 255},
                                      texture);
    for (Kmic::Vertex& v : layer.vertices) v.pos.z += base;
    // Each layer a little off the trunk's line, so the crown is not a stack.
    Place(&layer, Vector3(0.0f, r * 0.15f, 0.0f), turn0 + 120.0f * float(k));
    crown.Append(layer);
  }
  return crown;
}

// The models of one race type's items, one for each kind: walls, buoys,
// ramps, props.
std::vector<Kmic::Mesh> ItemMeshes(const CourseDesc& d, const HeightField& h, int mode) {
  std::vector<Kmic::Mesh> meshes(4);
  Kmic::Mesh &walls = meshes[0], &buoys = meshes[1], &ramps = meshes[2], &props = meshes[3];
  walls.name = "walls", buoys.name = "buoys", ramps.name = "ramps", props.name = "props";
  const std::string objects = TextureOf(d, "objects");
  for (const Wall& w : d.walls) {
    if (w.mode != mode) continue;
    const float dx = w.x1 - w.x0, dy = w.y1 - w.y0, len = std::sqrt(dx * dx + dy * dy);
    Kmic::Mesh m = Kmic::Box("wall", Vector3(-kWallThickness / 2, 0.0f, 0.0f),
                             Vector3(kWallThickness / 2, len, w.height + d.bed), Opaque(d.palette.wall), objects);
    const float floorZ = SurfaceAt(d, (w.x0 + w.x1) / 2, (w.y0 + w.y1) / 2) - d.bed;
    Place(&m, Vector3(w.x0, w.y0, floorZ), std::atan2(dy, dx) * 180.0f / kPi);
    PlanarUv(&m, std::max(6.0f, len / 7.5f));  // at most eight repeats along a wall
    walls.Append(m);
  }
  for (const Buoy& b : d.buoys) {
    if (b.mode != mode) continue;
    Kmic::Mesh m = Kmic::Buoy("buoy", b.radius, b.radius * 3.0f, {250, 110, 20, 255}, {245, 245, 240, 255}, objects);
    Place(&m, Vector3(b.x, b.y, SurfaceAt(d, b.x, b.y) - b.radius), 90.0f);
    buoys.Append(m);
  }
  for (const Ramp& r : d.ramps) {
    if (r.mode != mode) continue;
    Kmic::Mesh m = Kmic::Ramp("ramp", r.width, r.length, r.height, Opaque(d.palette.ramp), objects);
    Place(&m, Vector3(r.x, r.y, SurfaceAt(d, r.x, r.y) - 0.5f), r.heading);
    ramps.Append(m);
  }
  for (const Prop& p : d.props) {
    if (p.mode != mode) continue;
    if (p.floe) {
      // A slab of ice: an uneven seven-sided disc reaching under the water,
      // with a smaller hummock pushed up off its middle; both turned by its
      // place.
      const float turn = std::fmod(std::fabs(p.x * 53.0f + p.y * 29.0f), 360.0f);
      const float under = std::min(1.0f, p.size * 0.1f);
      Kmic::Mesh m = Kmic::Cylinder("floe", p.size / 2, p.height * 0.6f + under, 7, Opaque(d.palette.ice), objects);
      Kmic::Mesh lump = Kmic::Cylinder("hummock", p.size * 0.27f, p.height * 0.4f, 5, Opaque(d.palette.ice), objects);
      Place(&lump, Vector3(p.size * 0.12f, 0.0f, p.height * 0.6f + under), 0.0f);
      m.Append(lump);
      Place(&m, Vector3(p.x, p.y, d.waterZ - under), turn);
      props.Append(m);
      continue;
    }
    const float z = h.Height(p.x, p.y);
    if (p.post) {
      Kmic::Mesh m = Kmic::Cylinder("post", p.size / 2, p.height, 8, Opaque(d.palette.post), objects);
      if (p.tree) {
        // Three bare limbs, each a little higher, shorter and turned on
        // from the last; where they start turning follows the tree's place.
        const float turn0 = std::fmod(std::fabs(p.x * 37.0f + p.y * 61.0f), 360.0f);
        for (int k = 0; k < 3; ++k) {
          const float len = p.height * (0.32f - 0.06f * float(k)), thick = p.size * 0.45f;
          const float up = p.height * (0.5f + 0.17f * float(k));
          Kmic::Mesh limb = Kmic::Box("limb", Vector3(0.0f, -thick / 2, up), Vector3(len, thick / 2, up + thick),
                                      Opaque(d.palette.post), objects);
          Place(&limb, Vector3(0.0f, 0.0f, 0.0f), turn0 + 137.0f * float(k) + 90.0f);
          m.Append(limb);
        }
      }
      if (p.crown != kCrownNone) m.Append(Crown(p, Opaque(d.palette.leaf), objects));
      Place(&m, Vector3(p.x, p.y, z), 90.0f);
      props.Append(m);
      continue;
    }
    // A building: pale walls under a dark red roof overhanging them a little.
    const float roof = std::min(1.0f, p.height * 0.2f), eave = 0.3f;
    Kmic::Mesh m = Kmic::Box("box", Vector3(-p.size / 2, -p.size / 2, 0.0f),
                             Vector3(p.size / 2, p.size / 2, p.height - roof), Opaque(d.palette.house), objects);
    m.Append(Kmic::Box("roof", Vector3(-p.size / 2 - eave, -p.size / 2 - eave, p.height - roof),
                       Vector3(p.size / 2 + eave, p.size / 2 + eave, p.height), Opaque(d.palette.roof), objects));
    Place(&m, Vector3(p.x, p.y, z), 90.0f);
    PlanarUv(&m, std::max(4.0f, std::max(p.size, p.height) / 6.0f));  // tall blocks: at most six repeats
    props.Append(m);
  }
  if (mode == kAllModes)
    for (const RescuePlace& r : d.rescuePlaces) {
      if (r.kind == kVictim) continue;  // an animated object of its own (AppendVictim)
      // A dock: four posts at the corners of its square under a crossbar
      // painted in the roof colour.
      const float half = r.size / 2, top = d.waterZ + kDockHeight, floorZ = SurfaceAt(d, r.x, r.y) - d.bed;
      for (int k = 0; k < 4; ++k) {
        Kmic::Mesh m = Kmic::Cylinder("dockpost", kDockPost / 2, top - floorZ, 8, Opaque(d.palette.post), objects);
        Place(&m, Vector3(r.x + (k & 1 ? half : -half), r.y + (k & 2 ? half : -half), floorZ), 90.0f);
        props.Append(m);
      }
      for (int k = 0; k < 2; ++k) {
        const float y = r.y + (k ? half : -half);
        Kmic::Mesh bar = Kmic::Box("dockbar", Vector3(r.x - half, y - kDockPost / 2, top),
                                   Vector3(r.x + half, y + kDockPost / 2, top + kDockPost * 1.5f),
                                   Opaque(d.palette.roof), objects);
        props.Append(bar);
      }
    }
  return meshes;
}

// The regions of one race type's items: walls, buoys, props, ramps (meshes),
// then the gates as triggers.
CrgWriter::CrgDesc ItemRegions(const CourseDesc& d, const HeightField& h, int mode) {
  CrgWriter::CrgDesc rd;
  auto add = [&rd](int shape, int object, const KyrMath::Matrix43& tm, float friction, float cor, int material) {
    CrgWriter::RegionDesc r;
    r.params = CrgWriter::Params(shape, object, tm, friction, cor, material, 0.5f);
    rd.regions.push_back(r);
  };
  for (const Wall& w : d.walls) {
    if (w.mode != mode) continue;
    const float dx = w.x1 - w.x0, dy = w.y1 - w.y0, len = std::sqrt(dx * dx + dy * dy);
    const float floorZ = SurfaceAt(d, (w.x0 + w.x1) / 2, (w.y0 + w.y1) / 2) - d.bed;
    add(kCollisionCube, 0,
        TurnedBox((w.x0 + w.x1) / 2, (w.y0 + w.y1) / 2, floorZ, std::atan2(dy, dx) * 180.0f / kPi, len,
                  kWallThickness, w.height + d.bed),
        0.2f, 0.3f, cMaterialStone);
  }
  for (const Buoy& b : d.buoys)
    if (b.mode == mode) {
      const float z = SurfaceAt(d, b.x, b.y);
      add(kCollisionSphere, 0,
          CrgWriter::BoxFrame(KyrMath::Box3(b.x - b.radius, b.y - b.radius, z - b.radius, b.x + b.radius,
                                            b.y + b.radius, z + b.radius)),
          0.3f, 0.6f, cMaterialPlastic);
    }
  for (const Prop& p : d.props) {
    if (p.mode != mode) continue;
    if (p.floe) {
      const float r = p.size / 2, surface = SurfaceAt(d, p.x, p.y);
      add(kCollisionCylinder, 0,
          CrgWriter::BoxFrame(KyrMath::Box3(p.x - r, p.y - r, surface - d.bed, p.x + r, p.y + r, surface + p.height)), 0.3f,
          0.3f, cMaterialStone);
      continue;
    }
    const float z = h.Height(p.x, p.y);
    add(p.post ? kCollisionCylinder : kCollisionCube, 0,
        CrgWriter::BoxFrame(KyrMath::Box3(p.x - p.size / 2, p.y - p.size / 2, z - 1.0f, p.x + p.size / 2,
                                          p.y + p.size / 2, z + p.height)),
        0.4f, 0.4f, p.post ? cMaterialWood : cMaterialStone);
  }
  for (const Ramp& r : d.ramps) {
    if (r.mode != mode) continue;
    // The ramp's slope and back as a mesh in centimetres about its foot.
    // The slope is wet and slick: no friction. A hull running up it touches
    // it again in most frames, and every touch takes friction x the sliding
    // speed from the craft, so even a little friction would brake it to a
    // crawl by the lip.
    CrgWriter::RegionDesc reg;
    const Vector3 o(r.x, r.y, SurfaceAt(d, r.x, r.y) - 0.5f);
    reg.params = CrgWriter::Params(kCollisionMesh, 0, CrgWriter::ScaleFrame(0.01f, o), 0.0f, 0.1f, cMaterialWood, 0.5f);
    const Vector3 a = Dir(r.heading) * r.length, s = Dir(r.heading - 90.0f) * (r.width / 2);  // s: to the right
    auto vert = [](const Vector3& v) {
      return KyrMath::SVector3{int16_t(std::lround(v.x * 100.0f)), int16_t(std::lround(v.y * 100.0f)),
                               int16_t(std::lround(v.z * 100.0f))};
    };
    const Vector3 up(0.0f, 0.0f, r.height + 0.5f);
    reg.verts = {vert(s * -1.0f), vert(s), vert(a - s + up), vert(a + s + up), vert(a - s), vert(a + s)};
    reg.faces = {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}};
    rd.regions.push_back(reg);
  }
  for (const Gate& g : d.gates)
    if (g.mode == mode) {
      add(kCollisionCube, g.kind >> 8,
          TurnedBox(g.x, g.y, SurfaceAt(d, g.x, g.y) - kGateHeight / 2, g.heading, kGateDepth, g.width, kGateHeight), 0.0f, 0.0f,
          cMaterialDefault);
      if (g.kind == kGateTurbo) rd.regions.back().params.misc = kTurboGateAmount;
    }
  if (mode == kAllModes)
    for (const Zone& z : d.zones) {
      const float level = SurfaceAt(d, (z.x0 + z.x1) / 2, (z.y0 + z.y1) / 2);
      add(kCollisionCube, kTimedOutOfBounds >> 8,
          CrgWriter::BoxFrame(KyrMath::Box3(z.x0, z.y0, level - d.bed, z.x1, z.y1, level + 10.0f)), 0.0f, 0.0f,
          cMaterialDefault);
      rd.regions.back().params.misc = z.seconds;
    }
  if (mode == kAllModes) {
    // A dock's posts, then every dock's and victim's trigger.
    for (const RescuePlace& r : d.rescuePlaces) {
      if (r.kind != kRescueDock) continue;
      const float half = r.size / 2, top = d.waterZ + kDockHeight, floorZ = SurfaceAt(d, r.x, r.y) - d.bed;
      for (int k = 0; k < 4; ++k) {
        const float x = r.x + (k & 1 ? half : -half), y = r.y + (k & 2 ? half : -half);
        add(kCollisionCylinder, 0,
            CrgWriter::BoxFrame(KyrMath::Box3(x - kDockPost / 2, y - kDockPost / 2, floorZ, x + kDockPost / 2,
                                              y + kDockPost / 2, top)),
            0.4f, 0.4f, cMaterialWood);
      }
    }
    for (const RescuePlace& r : d.rescuePlaces) {
      add(kCollisionCube, r.kind >> 8,
          CrgWriter::BoxFrame(KyrMath::Box3(r.x - r.size / 2, r.y - r.size / 2, SurfaceAt(d, r.x, r.y) - d.bed, r.x + r.size / 2,
                                            r.y + r.size / 2, d.waterZ + 10.0f)),
          0.0f, 0.0f, cMaterialDefault);
      rd.regions.back().params.misc = float(r.points);  // a victim's points; 0: the game's default
    }
  }
  return rd;
}

bool WriteRegions(const CrgWriter::CrgDesc& rd, const std::string& name, std::vector<uint8_t>* bytes,
                  std::string* error) {
  if (!CrgWriter::Write(rd, bytes, error)) return (*error = name + ": " + *error), false;
  char diag[256] = {};
  if (!CollisionRegionFile::Validate(bytes->data(), bytes->size(), name.c_str(), diag, sizeof diag))
    return (*error = diag), false;
  return true;
}

// The water over the extent, calm but for the difficulty's swell.
bool WaterImage(const CourseDesc& d, const Swell& swell, std::vector<uint8_t>* bytes, std::string* error) {
  H2oWriter::WaterDesc wd;
  wd.name = d.name;
  wd.layers.push_back({});
  if (d.textures.count("water")) {
    wd.textures = {d.textures.at("water")};
    wd.layers[0].trin = 0;
  }
  H2oWriter::PatchDesc proto;
  H2oWriter::LayerRefDesc ref;
  for (auto& row : ref.uvia)
    for (auto& c : row) c.i = 128.0f, c.a = 128.0f;
  ref.uvFromWorld = 1.0f / 8.0f;
  proto.layers.push_back(ref);
  proto.gizmoFromWorld = 1.0f / 16.0f;
  const uint8_t amplitude = uint8_t(std::lround(swell.amplitude));
  for (auto& row : proto.pw_amplitude)
    for (uint8_t& a : row) a = amplitude;
  proto.pw_speed = uint8_t(swell.speed);
  if (amplitude > 0) proto.pw_M_X = 2896, proto.pw_M_Y = 2896;  // rolling in from the south-west
  const int cols = int(std::ceil((d.wx1 - d.wx0) / d.patch)), rows = int(std::ceil((d.wy1 - d.wy0) / d.patch));
  const bool stepped = std::any_of(d.centre.begin(), d.centre.end(), [](const CentrePoint& c) { return !std::isnan(c.surface); }) ||
                       std::any_of(d.canals.begin(), d.canals.end(), [](const Canal& c) { return !std::isnan(c.surface); });
  if (!stepped) {
    H2oWriter::AddPatchGrid(wd, cols, rows, d.wx0, d.wy0, d.wx0 + float(cols) * d.patch, d.wy0 + float(rows) * d.patch,
                            [&d](float x, float y) { return SurfaceAt(d, x, y); }, proto);
  } else {
    // Water at several levels: a patch across a cliff where two levels meet
    // would hang a sheet of water between them. Such a patch is made again
    // as a 4 x 4 of small patches, keeping only those over the channels and
    // their banks (the cliff lies under dry land between them); the whole
    // patches stay linked to their whole neighbours.
    std::vector<int> whole(size_t(cols) * size_t(rows), -1);
    auto cliff = [&](float x0, float y0, float x1, float y1) {
      float z[4][4];
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          z[j][i] = SurfaceAt(d, x0 + (x1 - x0) * float(i) / 3.0f, y0 + (y1 - y0) * float(j) / 3.0f);
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          if ((i < 3 && std::fabs(z[j][i + 1] - z[j][i]) > kLevelsMeet) ||
              (j < 3 && std::fabs(z[j + 1][i] - z[j][i]) > kLevelsMeet))
            return true;
      return false;
    };
    auto add = [&](float x0, float y0, float x1, float y1) {
      H2oWriter::PatchDesc p = proto;
      p.net = H2oWriter::FlatNet(x0, y0, x1, y1, 0.0f);
      for (auto& row : p.net.net)
        for (Vector3& c : row) c.z = SurfaceAt(d, c.x, c.y);
      wd.patches.push_back(p);
      return int(wd.patches.size()) - 1;
    };
    for (int b = 0; b < rows; ++b)
      for (int a = 0; a < cols; ++a) {
        const float x0 = d.wx0 + float(a) * d.patch, y0 = d.wy0 + float(b) * d.patch;
        if (!cliff(x0, y0, x0 + d.patch, y0 + d.patch)) {
          whole[size_t(b) * size_t(cols) + size_t(a)] = add(x0, y0, x0 + d.patch, y0 + d.patch);
          continue;
        }
        const float s = d.patch / 4.0f;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) {
            const float sx = x0 + float(i) * s, sy = y0 + float(j) * s;
            bool wet = false;
            for (int k = 0; k < 4 && !wet; ++k) {
              const Nearest n = NearestCentre(d, sx + s * float(k & 1), sy + s * float(k >> 1));
              wet = n.dist <= n.width + d.bank;
            }
            if (wet) add(sx, sy, sx + s, sy + s);
          }
      }
    for (int b = 0; b < rows; ++b)
      for (int a = 0; a < cols; ++a) {
        const int self = whole[size_t(b) * size_t(cols) + size_t(a)];
        if (self < 0) continue;
        H2oWriter::PatchDesc& p = wd.patches[size_t(self)];
        if (a + 1 < cols && whole[size_t(b) * size_t(cols) + size_t(a + 1)] >= 0)
          p.adjRight = whole[size_t(b) * size_t(cols) + size_t(a + 1)];
        if (b + 1 < rows && whole[size_t(b + 1) * size_t(cols) + size_t(a)] >= 0)
          p.adjUp = whole[size_t(b + 1) * size_t(cols) + size_t(a)];
      }
  }
  if (!H2oWriter::Write(wd, bytes, error)) return (*error = "water: " + *error), false;
  return true;
}

// A camera's world matrix rotation: rows right, up, backward, for a camera
// at p looking at l (z up). False when it looks straight up or down.
bool CameraRotation(const Vector3& p, const Vector3& l, KyrMath::Matrix33* m) {
  Vector3 f = l - p;
  const float len = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  if (!(len > 0.0f)) return false;
  f = f * (1.0f / len);
  Vector3 r(f.y, -f.x, 0.0f);  // forward x up
  const float rl = std::sqrt(r.x * r.x + r.y * r.y);
  if (rl < 1e-4f) return false;
  r = r * (1.0f / rl);
  const Vector3 b = f * -1.0f;
  const Vector3 u(b.y * r.z - b.z * r.y, b.z * r.x - b.x * r.z, b.x * r.y - b.y * r.x);  // backward x right
  *m = KyrMath::Matrix33(r.x, r.y, r.z, u.x, u.y, u.z, b.x, b.y, b.z);
  return true;
}

// A camera path: the keys sampled at the camera's rate, position and look
// point in straight lines between keys.
bool CameraImage(const Camera& c, std::vector<uint8_t>* bytes, std::string* error) {
  AnimTool::LinearTrack track;
  track.channels = 3;  // rotation and translation
  track.frameHZ = c.rate;
  track.looped = false;
  const int frames = int(std::lround(c.keys.back().t * c.rate)) + 1;
  KyrMath::Matrix33 last;
  for (int i = 0; i < frames; ++i) {
    const float t = std::min(float(i) / c.rate, c.keys.back().t);
    size_t k = 0;
    while (k + 2 < c.keys.size() && t > c.keys[k + 1].t) ++k;
    const CameraKey &a = c.keys[k], &b = c.keys[k + 1];
    const float u = std::clamp((t - a.t) / (b.t - a.t), 0.0f, 1.0f);
    auto mix = [u](float x, float y) { return x + (y - x) * u; };
    const Vector3 p(mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z)), l(mix(a.lx, b.lx), mix(a.ly, b.ly), mix(a.lz, b.lz));
    KyrMath::Matrix33 m;
    if (!CameraRotation(p, l, &m)) m = last;  // passing straight over its target: keep the last view
    last = m;
    AnimTool::SrtKey key;
    key.R = KyrMath::Quaternion(m);
    key.T = p;
    track.keys.push_back(key);
  }
  if (!AnimTool::WriteLinearAnimation(track, bytes, error))
    return (*error = "camera " + c.shot + ": " + *error), false;
  return true;
}

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) { std::memcpy(out->data() + at, &v, 4); }

// One animated object as its list stores it: the record (object and group
// names, the three sizes, version 1, the pointers the loader sets, padding
// words, the last the padding after the region file), then the model, the
// animation, the region file and the padding to 16 bytes.
constexpr size_t kObjectRecordBytes = 304;
void AppendAnimatedObject(const std::string& object, const std::string& group, const std::vector<uint8_t>& kmi,
                          const std::vector<uint8_t>& srt, const std::vector<uint8_t>& crg, std::vector<uint8_t>* out) {
  const size_t at = out->size();
  const size_t parts = kmi.size() + srt.size() + crg.size();
  const size_t pad = (16 - (kObjectRecordBytes + parts) % 16) % 16;
  out->resize(at + kObjectRecordBytes, 0);
  std::memcpy(out->data() + at, object.c_str(), std::min<size_t>(object.size(), 127));
  std::memcpy(out->data() + at + 128, group.c_str(), std::min<size_t>(group.size(), 127));
  Put32(out, at + 256, uint32_t(kmi.size()));
  Put32(out, at + 260, uint32_t(srt.size()));
  Put32(out, at + 264, uint32_t(crg.size()));
  Put32(out, at + 268, 1);
  Put32(out, at + 300, uint32_t(pad));
  out->insert(out->end(), kmi.begin(), kmi.end());
  out->insert(out->end(), srt.begin(), srt.end());
  out->insert(out->end(), crg.begin(), crg.end());
  out->resize(out->size() + pad, 0);
}

// The start gate: a barrier across the heading, turned and placed by its
// animation, which lifts it by `rise` in `seconds` (easing in and out); its
// region, in the model's frame, rises with it.
bool AppendStartGate(const CourseDesc& d, const StartGate& g, std::vector<uint8_t>* out, std::string* error) {
  constexpr float kThickness = 0.6f, kBelow = 2.0f;
  const KyrMath::Box3 box(-kThickness / 2, -g.width / 2, -kBelow, kThickness / 2, g.width / 2, g.height);
  // Red and white panels across the channel, red at both ends.
  const std::string objects = TextureOf(d, "objects");
  const int panels = std::max(1, int(std::lround(g.width / 6.0f)) | 1);
  Kmic::Mesh m;
  m.name = "startgate";
  for (int k = 0; k < panels; ++k) {
    const float y0 = box.mn.y + g.width * float(k) / float(panels), y1 = box.mn.y + g.width * float(k + 1) / float(panels);
    const Kmic::Color c = (k & 1) ? Kmic::Color{240, 240, 235, 255} : Kmic::Color{220, 35, 25, 255};
    m.Append(Kmic::Box("startgate", Vector3(box.mn.x, y0, box.mn.z), Vector3(box.mx.x, y1, box.mx.z), c, objects));
  }
  PlanarUv(&m, 4.0f);
  std::vector<uint8_t> kmi, srt, crg;
  if (!CompileModel(m, LitOptions(), &kmi, error)) return false;
  // Sampled at the game's frame rate: a run that is not looped ends on the
  // frame step that lands on the duration and rests one step before it, so
  // the gate rests on its last (open) frame, not between it and the first
  // (closed) one that the format interpolates towards past the last frame.
  AnimTool::LinearTrack track;
  track.channels = 3;
  track.frameHZ = 60.0f;
  track.looped = false;
  const int frames = int(std::lround(g.seconds * track.frameHZ)) + 1;
  const float a = g.heading * kPi / 180.0f;
  const KyrMath::Matrix33 turn(std::cos(a), std::sin(a), 0.0f, -std::sin(a), std::cos(a), 0.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < frames; ++i) {
    const float s = frames > 1 ? float(i) / float(frames - 1) : 1.0f;
    AnimTool::SrtKey key;
    key.R = KyrMath::Quaternion(turn);
    key.T = Vector3(g.x, g.y, SurfaceAt(d, g.x, g.y) + g.rise * s * s * (3.0f - 2.0f * s));
    track.keys.push_back(key);
  }
  if (!AnimTool::WriteLinearAnimation(track, &srt, error)) return (*error = "startgate: " + *error), false;
  CrgWriter::CrgDesc rd;
  CrgWriter::RegionDesc r;
  r.params = CrgWriter::Params(kCollisionCube, 0, CrgWriter::BoxFrame(box), 0.2f, 0.5f, cMaterialMetal, 0.5f);
  rd.regions.push_back(r);
  if (!WriteRegions(rd, "startgate regions", &crg, error)) return false;
  AppendAnimatedObject("StartGate", "StartGate", kmi, srt, crg, out);
  return true;
}

// A heading's turn about z as a matrix (rows: the model's x and y axes in
// the world).
KyrMath::Matrix33 Turn(float headingDeg) {
  const float a = headingDeg * kPi / 180.0f;
  return KyrMath::Matrix33(std::cos(a), std::sin(a), 0.0f, -std::sin(a), std::cos(a), 0.0f, 0.0f, 0.0f, 1.0f);
}

// A door: a barrier like the start gate that lifts by `rise` in `seconds`
// when a craft crosses its trigger, a square on the water round (tx, ty)
// given in the model's frame (the world keeps a door's trigger where the door
// starts); its misc says whether it waits for the next crossing afterwards.
bool AppendDoor(const CourseDesc& d, const Door& g, int number, std::vector<uint8_t>* out, std::string* error) {
  constexpr float kThickness = 0.6f, kBelow = 2.0f;
  const std::string name = "Door" + std::to_string(number);
  const KyrMath::Box3 box(-kThickness / 2, -g.width / 2, -kBelow, kThickness / 2, g.width / 2, g.height);
  Kmic::Mesh m = Kmic::Box(name, box.mn, box.mx, {210, 160, 50, 255}, TextureOf(d, "objects"));
  PlanarUv(&m, 4.0f);
  std::vector<uint8_t> kmi, srt, crg;
  if (!CompileModel(m, LitOptions(), &kmi, error)) return false;
  // Whole frame steps, as the start gate's.
  AnimTool::LinearTrack track;
  track.channels = 3;
  track.frameHZ = 60.0f;
  track.looped = false;
  const int frames = int(std::lround(g.seconds * track.frameHZ)) + 1;
  for (int i = 0; i < frames; ++i) {
    const float s = frames > 1 ? float(i) / float(frames - 1) : 1.0f;
    AnimTool::SrtKey key;
    key.R = KyrMath::Quaternion(Turn(g.heading));
    key.T = Vector3(g.x, g.y, SurfaceAt(d, g.x, g.y) + g.rise * s * s * (3.0f - 2.0f * s));
    track.keys.push_back(key);
  }
  if (!AnimTool::WriteLinearAnimation(track, &srt, error)) return (*error = name + ": " + *error), false;
  CrgWriter::CrgDesc rd;
  CrgWriter::RegionDesc r;
  r.params = CrgWriter::Params(kCollisionCube, 0, CrgWriter::BoxFrame(box), 0.2f, 0.5f, cMaterialMetal, 0.5f);
  rd.regions.push_back(r);
  // The trigger square in the door's frame: turned back by the heading.
  const float a = -g.heading * kPi / 180.0f, ca = std::cos(a), sa = std::sin(a);
  const float px = g.tx - g.x, py = g.ty - g.y;
  const float qx = px * ca - py * sa, qy = px * sa + py * ca;
  const float h = g.tsize / 2;
  // Corner (-h, -h) of the square turned, and its turned edges.
  const float ox = qx + (-h * ca + h * sa), oy = qy + (-h * sa - h * ca);
  CrgWriter::RegionDesc t;
  t.params = CrgWriter::Params(kCollisionCube, kAnimatedObjectTrigger >> 8,
                               KyrMath::Matrix43(g.tsize * ca, g.tsize * sa, 0.0f, -g.tsize * sa, g.tsize * ca, 0.0f,
                                                 0.0f, 0.0f, kGateHeight, ox, oy, -kGateHeight / 2),
                               0.0f, 0.0f, cMaterialDefault);
  t.params.misc = g.retrigger ? 1.5f : 0.0f;
  rd.regions.push_back(t);
  if (!WriteRegions(rd, name + " regions", &crg, error)) return false;
  AppendAnimatedObject(name, name, kmi, srt, crg, out);
  return true;
}

// A multiplier: a cube turning about z once every `seconds`, looped, with a
// trigger round it that stays where the cube starts.
bool AppendMultiplier(const CourseDesc& d, const Multiplier& g, int number, std::vector<uint8_t>* out, std::string* error) {
  const std::string name = "Multiplier" + std::to_string(number);
  const float h = g.size / 2;
  Kmic::Mesh m = Kmic::Box(name, Vector3(-h, -h, -h), Vector3(h, h, h), {250, 210, 30, 255}, TextureOf(d, "objects"));
  std::vector<uint8_t> kmi, srt, crg;
  if (!CompileModel(m, LitOptions(), &kmi, error)) return false;
  AnimTool::LinearTrack track;
  track.channels = 3;
  track.frameHZ = 30.0f;
  track.looped = true;
  const int frames = std::max(4, int(std::lround(g.seconds * track.frameHZ)));
  for (int i = 0; i <= frames; ++i) {
    AnimTool::SrtKey key;
    key.R = KyrMath::Quaternion(Turn(360.0f * float(i) / float(frames)));
    key.T = Vector3(g.x, g.y, g.z);
    track.keys.push_back(key);
  }
  if (!AnimTool::WriteLinearAnimation(track, &srt, error)) return (*error = name + ": " + *error), false;
  CrgWriter::CrgDesc rd;
  CrgWriter::RegionDesc t;
  const float r = h + 1.0f;
  t.params = CrgWriter::Params(kCollisionCube, kMultiplierTrigger >> 8,
                               CrgWriter::BoxFrame(KyrMath::Box3(-r, -r, -r - 2.0f, r, r, r)), 0.0f, 0.0f,
                               cMaterialDefault);
  rd.regions.push_back(t);
  if (!WriteRegions(rd, name + " regions", &crg, error)) return false;
  AppendAnimatedObject(name, "Multipliers", kmi, srt, crg, out);
  return true;
}

// A victim: a swimmer in an orange life vest clinging to a float in rescue
// colours, bobbing on the water and swaying a little, looped; the object
// "VictimK" of the group "Victims", without regions (its trigger is one of
// the course's static regions).
bool AppendVictim(const CourseDesc& d, const RescuePlace& r, int number, std::vector<uint8_t>* out,
                  std::string* error) {
  const std::string name = "Victim" + std::to_string(number);
  const std::string objects = TextureOf(d, "objects");
  Kmic::Mesh m = Kmic::Buoy(name, kVictimFloat, kVictimFloat * 2.0f, {235, 40, 30, 255}, {250, 215, 40, 255}, objects);
  for (Kmic::Vertex& v : m.vertices) v.pos.z -= kVictimFloat * 0.7f;  // riding low
  const float x = kVictimFloat + 0.35f;
  Kmic::Mesh vest = Kmic::Cylinder("vest", 0.32f, 0.75f, 8, {255, 120, 20, 255}, objects);
  for (Kmic::Vertex& v : vest.vertices) v.pos += Vector3(x, 0.0f, -0.4f);
  m.Append(vest);
  m.Append(Kmic::Box("head", Vector3(x - 0.17f, -0.17f, 0.35f), Vector3(x + 0.17f, 0.17f, 0.72f), {230, 180, 140, 255},
                     objects));
  m.Append(Kmic::Box("hair", Vector3(x - 0.19f, -0.19f, 0.64f), Vector3(x + 0.12f, 0.19f, 0.78f), {70, 45, 25, 255},
                     objects));
  // An arm over the float, a hand waved high.
  m.Append(Kmic::Box("arm", Vector3(kVictimFloat * 0.4f, -0.07f, 0.2f), Vector3(x, 0.07f, 0.34f), {230, 180, 140, 255},
                     objects));
  m.Append(Kmic::Box("wave", Vector3(x - 0.06f, 0.2f, 0.25f), Vector3(x + 0.06f, 0.32f, 1.15f), {230, 180, 140, 255},
                     objects));
  Kmic::Options options = LitOptions();
  options.fullUntextured = objects.empty();
  std::vector<uint8_t> kmi, srt;
  if (!CompileModel(m, options, &kmi, error)) return false;
  // Two seconds of bobbing; each victim starts on its own heading and its
  // own phase.
  AnimTool::LinearTrack track;
  track.channels = 3;
  track.frameHZ = 30.0f;
  track.looped = true;
  const int frames = 60;
  const float heading = std::fmod(std::fabs(r.x * 41.0f + r.y * 67.0f), 360.0f), phase = heading * kPi / 180.0f;
  for (int i = 0; i <= frames; ++i) {
    const float a = 2.0f * kPi * float(i) / float(frames) + phase;
    AnimTool::SrtKey key;
    key.R = KyrMath::Quaternion(Turn(heading + 8.0f * std::sin(a)));
    key.T = Vector3(r.x, r.y, SurfaceAt(d, r.x, r.y) + 0.12f * std::sin(2.0f * a));
    track.keys.push_back(key);
  }
  if (!AnimTool::WriteLinearAnimation(track, &srt, error)) return (*error = name + ": " + *error), false;
  AppendAnimatedObject(name, "Victims", kmi, srt, {}, out);
  return true;
}

// The animated objects of one race type: a count, 12 bytes, the objects.
bool AnimatedObjectList(const CourseDesc& d, int mode, std::vector<uint8_t>* out, std::string* error) {
  out->assign(16, 0);
  uint32_t n = 0;
  for (const StartGate& g : d.startGates) {
    if (g.mode != mode) continue;
    if (!AppendStartGate(d, g, out, error)) return false;
    ++n;
  }
  if (mode == kAllModes) {
    for (size_t i = 0; i < d.doors.size(); ++i, ++n)
      if (!AppendDoor(d, d.doors[i], int(i) + 1, out, error)) return false;
    for (size_t i = 0; i < d.multipliers.size(); ++i, ++n)
      if (!AppendMultiplier(d, d.multipliers[i], int(i) + 1, out, error)) return false;
    int victims = 0;
    for (const RescuePlace& r : d.rescuePlaces)
      if (r.kind == kVictim) {
        if (!AppendVictim(d, r, ++victims, out, error)) return false;
        ++n;
      }
  }
  Put32(out, 0, n);
  return true;
}

// The sprites as the world's sprite records store them: 400 record offsets
// and the count (1604 bytes), then each record: corners, texture
// coordinates, rate, scroll, fade distances, frame count and flags (112
// bytes), then 20 frame textures (a 64-byte name and an index the loader
// fills, -1 here).
void SpriteArray(const std::vector<Sprite>& sprites, std::vector<uint8_t>* out) {
  constexpr size_t kTable = 1604, kRecord = 1472, kInfo = 112;
  out->assign(kTable + sprites.size() * kRecord, 0);
  auto f32 = [out](size_t at, float v) { std::memcpy(out->data() + at, &v, 4); };
  for (size_t i = 0; i < sprites.size(); ++i) {
    const Sprite& s = sprites[i];
    const size_t at = kTable + i * kRecord;
    Put32(out, i * 4, uint32_t(at));
    // Corners in strip order: bottom left, bottom right, top left, top
    // right, as seen by a viewer the sprite faces.
    const Vector3 facing = Dir(s.heading), right(-facing.y, facing.x, 0.0f);
    const Vector3 c(s.x, s.y, s.z);
    const Vector3 across = right * (s.width / 2), up(0.0f, 0.0f, s.height / 2);
    const Vector3 corners[4] = {c - across - up, c + across - up, c - across + up, c + across + up};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
      f32(at + size_t(k) * 12, corners[k].x);
      f32(at + size_t(k) * 12 + 4, corners[k].y);
      f32(at + size_t(k) * 12 + 8, corners[k].z);
      f32(at + 48 + size_t(k) * 8, uv[k][0]);
      f32(at + 48 + size_t(k) * 8 + 4, uv[k][1]);
    }
    Put32(out, at + 80, uint32_t(s.fps));
    f32(at + 92, s.nearDist / 2);
    f32(at + 96, s.nearDist);
    f32(at + 100, s.farDist);
    f32(at + 104, s.farDist * 1.25f);
    (*out)[at + 108] = uint8_t(s.frames.size());
    (*out)[at + 109] = s.flags;
    for (size_t k = 0; k < s.frames.size(); ++k) {
      const size_t ref = at + kInfo + k * 68;
      std::memcpy(out->data() + ref, s.frames[k].c_str(), s.frames[k].size());
      Put32(out, ref + 64, 0xFFFFFFFFu);
    }
  }
  Put32(out, 1600, uint32_t(sprites.size()));
}

}  // namespace

bool Build(const CourseDesc& d, std::vector<Output>* outputs, std::string* error) {
  outputs->clear();
  const HeightField h = MakeHeightField(d);
  // Without an objects texture the items show their own colours, at full
  // brightness.
  Kmic::Options options = LitOptions();
  options.fullUntextured = !d.textures.count("objects");

  // The scene: the terrain in tiles.
  std::vector<std::vector<uint8_t>> tiles;
  const int step = int(kTile / kSample);
  for (int j = 0; j + 1 < h.ny; j += step)
    for (int i = 0; i + 1 < h.nx; i += step) {
      tiles.emplace_back();
      const Kmic::Mesh m = TerrainTile(h, i, j, std::min(i + step, h.nx - 1), std::min(j + step, h.ny - 1), d.waterZ,
                                       int(tiles.size()), TextureOf(d, "shore"), d.palette);
      if (!CompileModel(m, options, &tiles.back(), error)) return false;
    }
  Output scene{d.name + ".KSI", {}};
  if (!Ksi::Build(tiles, 0, &scene.bytes, error)) return false;
  outputs->push_back(std::move(scene));

  // The terrain grids: a cell under every point of the bounds.
  CotWriter::CotDesc td;
  td.cellSize = kCell;
  td.maxDiv = 4;
  td.heightUnit = 0.05f;
  float lowest = *std::min_element(h.z.begin(), h.z.end());
  td.origin = Vector3(d.x0, d.y0, std::floor(lowest) - 1.0f);
  td.nX = int(std::ceil((d.x1 - d.x0) / kCell));
  td.nY = int(std::ceil((d.y1 - d.y0) / kCell));
  CotWriter::CellDesc cell;
  cell.nDiv = 4;
  cell.friction = 0.6f;
  cell.COR = 0.2f;
  cell.material = cMaterialDirt;
  CotWriter::AddCells(&td, 0, 0, td.nX, td.nY, cell, [&h](float x, float y) { return h.Height(x, y); });
  Output terrain{d.name + ".COT", {}};
  if (!CotWriter::Write(td, &terrain.bytes, error)) return (*error = "terrain: " + *error), false;
  outputs->push_back(std::move(terrain));

  // The water of each difficulty; a front-end level's one water.
  for (int k = 0; k < (d.frontEnd ? 1 : int(kNumDifficulties)); ++k) {
    Output water{d.name + (d.frontEnd ? "" : kDifficultySuffix[k]) + ".H2O", {}};
    if (!WaterImage(d, d.swell[k], &water.bytes, error)) return false;
    outputs->push_back(std::move(water));
  }

  // The regions of every race type.
  Output regions{d.name + ".CRG", {}};
  if (!WriteRegions(ItemRegions(d, h, kAllModes), regions.name, &regions.bytes, error)) return false;
  outputs->push_back(std::move(regions));

  // The sky: a dome about the model's origin, which the world keeps at the
  // camera (a sky model without parallax follows it), inside the far plane of
  // every view; fog colour from a ring below the horizon (the gap past the
  // terrain's edge) to the horizon, shading to the sky colour overhead, seen
  // from inside.
  // With a sky texture the picture (the gradient and the clouds, see
  // SkyPicture) is the sky's colour and the vertices are white; without one
  // the vertices carry the gradient.
  Kmic::Mesh sky;
  sky.name = "sky";
  sky.materials.push_back({});
  sky.materials[0].texture = TextureOf(d, "sky");
  const bool skyTextured = !sky.materials[0].texture.empty();
  const float radius = kSkyRadius;
  constexpr int kRings = 6, kSegments = 16;
  for (int r = -1; r <= kRings; ++r)
    for (int k = 0; k <= kSegments; ++k) {
      const float up = r < 0 ? -0.25f : 0.5f * kPi * float(r) / kRings, round = 2.0f * kPi * float(k) / kSegments;
      const Vector3 dir(std::cos(up) * std::cos(round), std::cos(up) * std::sin(round), std::sin(up));
      Kmic::Vertex v;
      v.pos = dir * radius;
      v.normal = dir * -1.0f;
      v.uv = KyrMath::Vector2(float(kSkyRepeats * k) / kSegments, float(std::max(r, 0)) / kRings);
      const float t = float(std::max(r, 0)) / kRings;
      v.color = {uint8_t(d.fog.r + t * (d.sky.r - d.fog.r)), uint8_t(d.fog.g + t * (d.sky.g - d.fog.g)),
                 uint8_t(d.fog.b + t * (d.sky.b - d.fog.b)), 255};
      if (skyTextured) v.color = {255, 255, 255, 255};
      sky.vertices.push_back(v);
    }
  for (uint32_t r = 0; r < kRings + 1; ++r)
    for (uint32_t k = 0; k < kSegments; ++k) {
      const uint32_t a = r * (kSegments + 1) + k, b = a + kSegments + 1;
      sky.triangles.push_back({{a, b + 1, a + 1}, 0});
      sky.triangles.push_back({{a, b, b + 1}, 0});
    }
  Output skyModel{d.name + "SKY.KMI", {}};
  if (!CompileModel(sky, Kmic::Options{}, &skyModel.bytes, error)) return false;
  outputs->push_back(std::move(skyModel));
  // The further sky models: finer domes or caps, each a little inside the
  // one before, shading from the edge colour to the top colour overhead.
  for (size_t k = 0; k < d.skyLayers.size(); ++k) {
    const SkyLayer& layer = d.skyLayers[k];
    constexpr int kLayerRings = 8, kLayerSegments = 32;
    Kmic::Mesh m;
    m.name = "sky" + std::to_string(k + 1);
    m.materials.push_back({});
    const float from = layer.from * kPi / 180.0f, r = kSkyRadius - 10.0f * float(k + 1);
    for (int ring = 0; ring <= kLayerRings; ++ring)
      for (int seg = 0; seg <= kLayerSegments; ++seg) {
        const float t = float(ring) / kLayerRings;
        const float up = from + t * (0.5f * kPi - from), round = 2.0f * kPi * float(seg) / kLayerSegments;
        const Vector3 dir(std::cos(up) * std::cos(round), std::cos(up) * std::sin(round), std::sin(up));
        Kmic::Vertex v;
        v.pos = dir * r;
        v.normal = dir * -1.0f;
        auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(float(a) + t * (float(b) - float(a)))); };
        v.color = {mix(layer.edge.r, layer.top.r), mix(layer.edge.g, layer.top.g), mix(layer.edge.b, layer.top.b), 255};
        m.vertices.push_back(v);
      }
    for (uint32_t ring = 0; ring < kLayerRings; ++ring)
      for (uint32_t seg = 0; seg < kLayerSegments; ++seg) {
        const uint32_t a = ring * (kLayerSegments + 1) + seg, b = a + kLayerSegments + 1;
        m.triangles.push_back({{a, b + 1, a + 1}, 0});
        m.triangles.push_back({{a, b, b + 1}, 0});
      }
    Output layerModel{d.name + "SKY" + std::to_string(k + 1) + ".KMI", {}};
    if (!CompileModel(m, Kmic::Options{}, &layerModel.bytes, error)) return false;
    outputs->push_back(std::move(layerModel));
  }

  // The items' models, one for each kind the course has.
  for (const Kmic::Mesh& m : ItemMeshes(d, h, kAllModes)) {
    if (m.triangles.empty()) continue;
    std::string upper = m.name;
    for (char& c : upper) c = char(c - 'a' + 'A');
    Output model{d.name + upper + ".KMI", {}};
    if (!CompileModel(m, options, &model.bytes, error)) return false;
    outputs->push_back(std::move(model));
  }

  // The camera paths, numbered within their shot.
  std::map<std::string, int> perShot;
  for (const Camera& c : d.cameras) {
    Output cam{d.name + "_" + c.shot + "_" + std::to_string(perShot[c.shot]++) + ".INL", {}};
    if (!CameraImage(c, &cam.bytes, error)) return false;
    outputs->push_back(std::move(cam));
  }

  // The level particle arrays.
  for (const CommonBuild::ParticleArrayDesc& a : d.particles) {
    Output part{d.name + "_" + a.name + ".PART", {}};
    if (!CommonBuild::WriteParticleArray(a.emitters, &part.bytes, error))
      return (*error = "particles " + a.name + ": " + *error), false;
    outputs->push_back(std::move(part));
  }

  // The animated sprites.
  if (!d.sprites.empty()) {
    Output sprites{d.name + ".SPR", {}};
    SpriteArray(d.sprites, &sprites.bytes);
    outputs->push_back(std::move(sprites));
  }

  // The animated objects of every race type.
  Output objects{d.name + ".AOS", {}};
  if (!AnimatedObjectList(d, kAllModes, &objects.bytes, error)) return false;
  outputs->push_back(std::move(objects));

  // Each race type's own items and objects.
  for (int mode = kModeCombo; mode < (d.frontEnd ? kModeCombo : kNumModes); ++mode) {
    const std::string base = d.name + kModeSuffix[mode];
    std::vector<std::vector<uint8_t>> models;
    for (const Kmic::Mesh& m : ItemMeshes(d, h, mode)) {
      if (m.triangles.empty()) continue;
      models.emplace_back();
      if (!CompileModel(m, options, &models.back(), error)) return false;
    }
    if (!models.empty()) {
      Output modeScene{base + ".KSI", {}};
      if (!Ksi::Build(models, 0, &modeScene.bytes, error)) return false;
      outputs->push_back(std::move(modeScene));
    }
    const CrgWriter::CrgDesc rd = ItemRegions(d, h, mode);
    if (!rd.regions.empty()) {
      Output modeRegions{base + ".CRG", {}};
      if (!WriteRegions(rd, modeRegions.name, &modeRegions.bytes, error)) return false;
      outputs->push_back(std::move(modeRegions));
    }
    Output modeObjects{base + ".AOS", {}};
    if (!AnimatedObjectList(d, mode, &modeObjects.bytes, error)) return false;
    outputs->push_back(std::move(modeObjects));
  }

  // The environment sounds.
  if (d.hasSounds) {
    const std::string text = EsWriter::Write(d.sounds);
    outputs->push_back({d.name + ".ES", std::vector<uint8_t>(text.begin(), text.end())});
  }
  return true;
}

namespace {

// Smooth noise in 0..1 on a grid of `cell` texels, repeating every `period`
// texels both ways (the same numbers every build).
float ValueNoise(float x, float y, int cell, int period) {
  auto hash = [](int i, int j) {
    uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
  };
  const int cells = std::max(1, period / cell);
  const float fx = x / float(cell), fy = y / float(cell);
  const int i = int(std::floor(fx)), j = int(std::floor(fy));
  const float u = fx - float(i), v = fy - float(j);
  const float su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
  auto at = [&](int a, int b) { return hash(((a % cells) + cells) % cells, ((b % cells) + cells) % cells); };
  return (at(i, j) * (1 - su) + at(i + 1, j) * su) * (1 - sv) + (at(i, j + 1) * (1 - su) + at(i + 1, j + 1) * su) * sv;
}

// The sky's picture, 128 x 64: across, once round the horizon (the dome
// shows it kSkyRepeats times); down, from the horizon (first row) to the
// zenith. The blue deepens from a hazy horizon (the fog colour, lightened)
// to the sky colour overhead, with white clouds, thin near the horizon.
KtiTool::Image SkyPicture(const CourseDesc& d) {
  constexpr int kW = 128, kH = 64;
  KtiTool::Image image;
  image.width = kW, image.height = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float v = (float(y) + 0.5f) / float(kH);
      const float t = std::sqrt(v);
      auto mix = [](float a, float b, float k) { return a + (b - a) * k; };
      const float hr = mix(d.fog.r, 255.0f, 0.25f), hg = mix(d.fog.g, 255.0f, 0.25f), hb = mix(d.fog.b, 255.0f, 0.25f);
      float r = mix(hr, d.sky.r, t), g = mix(hg, d.sky.g, t), b = mix(hb, d.sky.b, t);
      // Clouds: three octaves, stretched along the horizon.
      const float fx = float(x), fy = float(y) * 2.0f;
      const float n = 0.55f * ValueNoise(fx, fy, 16, kW) + 0.3f * ValueNoise(fx, fy, 8, kW) + 0.15f * ValueNoise(fx, fy, 4, kW);
      float c = std::clamp((n - 0.5f) / 0.22f, 0.0f, 1.0f);
      c = c * c * (3 - 2 * c) * std::clamp(v / 0.06f, 0.0f, 1.0f) * 0.9f;
      const float shade = 0.88f + 0.12f * std::clamp((n - 0.5f) / 0.3f, 0.0f, 1.0f);
      r = mix(r, 250.0f * shade, c), g = mix(g, 250.0f * shade, c), b = mix(b, 253.0f * shade, c);
      image.texels.push_back({uint8_t(r), uint8_t(g), uint8_t(b), 255});
    }
  return image;
}

// A light grey detail pattern, 32 x 32, that the models' vertex colours
// tint: grain for the ground; for the objects, boards (four across the
// picture) with grain along them.
KtiTool::Image DetailPicture(bool boards) {
  constexpr int kSize = 32;
  KtiTool::Image image;
  image.width = image.height = kSize;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float v;
      if (boards) {
        const int row = y % 8;
        const float grain = ValueNoise(float(x) * 0.25f, float(y / 8), 1, 8);
        v = row == 0 ? 0.72f : 0.86f + 0.14f * grain;
      } else {
        v = 0.84f + 0.1f * ValueNoise(float(x), float(y), 4, kSize) + 0.06f * ValueNoise(float(x), float(y), 2, kSize);
      }
      const uint8_t c = uint8_t(std::lround(255.0f * std::clamp(v, 0.0f, 1.0f)));
      image.texels.push_back({c, c, c, 255});
    }
  return image;
}

// One texture file of made-up pictures: the sky's picture, light detail
// for the ground and the objects, ripples in the colour of the other uses;
// a file of no textures when none is given.
bool TextureFile(const CourseDesc& d, const std::vector<std::string>& uses, std::vector<uint8_t>* out,
                 std::string* error, bool spriteFrames = false) {
  KtiTool::KtiWriter kti;
  if (spriteFrames) {
    // A glow for each sprite frame, each frame a little brighter.
    std::vector<std::string> names;
    for (const Sprite& s : d.sprites)
      for (const std::string& n : s.frames)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    for (size_t k = 0; k < names.size(); ++k) {
      KtiTool::Image image;
      image.width = image.height = 16;
      const float bright = 0.6f + 0.4f * float(k % 2);
      for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
          const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
          const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f, 0.0f, 1.0f);
          image.texels.push_back({uint8_t(255 * bright), uint8_t(200 * bright), uint8_t(80 * bright), uint8_t(255 * a)});
        }
      if (!kti.AddTexture(names[k], KyrEngine::cTexPSMCT32, image, {}, error))
        return (*error = "texture " + names[k] + ": " + *error), false;
    }
  }
  for (const std::string& use : uses) {
    const auto it = d.textures.find(use);
    if (it == d.textures.end()) continue;
    const std::string& name = it->second;
    if (use == "sky" || use == "shore" || use == "objects") {
      const KtiTool::Image image = use == "sky" ? SkyPicture(d) : DetailPicture(use == "objects");
      if (!kti.AddTexture(name, KyrEngine::cTexPSMCT32, image, {}, error))
        return (*error = "texture " + name + ": " + *error), false;
      continue;
    }
    const Rgb base = use == "water"   ? d.palette.water
                   : use == "shore"   ? Rgb{80, 130, 60}
                   : use == "bed"     ? d.palette.bed
                   : use == "objects" ? Rgb{200, 60, 40}
                                      : d.sky;
    KtiTool::Image image;
    image.width = image.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x) {
        const float v = 0.85f + 0.15f * std::sin(float(x) * 0.39f) * std::sin(float(x + 2 * y) * 0.2f);
        image.texels.push_back({uint8_t(float(base.r) * v), uint8_t(float(base.g) * v), uint8_t(float(base.b) * v), 255});
      }
    if (!kti.AddTexture(name, KyrEngine::cTexPSMCT32, image, {}, error))
      return (*error = "texture " + name + ": " + *error), false;
  }
  *out = kti.Build();
  return true;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ArchiveKeys(const CourseDesc& d) {
  std::vector<std::pair<std::string, std::string>> keys = {{"gob", d.name}, {"pgob", d.name + "P"}};
  if (d.frontEnd) return keys;
  for (int mode = kModeCombo; mode < kNumModes; ++mode) keys.push_back({kModeKeys[mode], d.name + kModeSuffix[mode]});
  for (int k = 0; k < kNumDifficulties; ++k) keys.push_back({kDifficultyKeys[k], d.name + kDifficultySuffix[k]});
  return keys;
}

bool Archives(const CourseDesc& d, const std::vector<Output>& files, std::vector<Output>* archives,
              std::string* error) {
  archives->clear();
  auto element = [](GobWriter::Node& node, const Output& o) {
    node.Ref(o.name.c_str(), Gobs::Element::cUnknown, o.bytes.data(), o.bytes.size(), 0, kAlign);
  };
  auto need = [&](const std::string& name) -> const Output* {
    const Output* o = Find(files, name);
    if (!o) *error = "archives need " + name;
    return o;
  };
  const Output *scene = need(d.name + ".KSI"), *terrain = need(d.name + ".COT"), *regions = need(d.name + ".CRG"),
               *sky = need(d.name + "SKY.KMI"), *objects = need(d.name + ".AOS");
  if (!scene || !terrain || !regions || !sky || !objects) return false;
  {
    GobWriter::Builder b;
    element(b.Root().Child("Ksi"), *scene);
    element(b.Root().Child("TerrainCollision"), *terrain);
    element(b.Root().Child("CollisionRegions"), *regions);
    GobWriter::Node& skies = b.Root().Child("SkyKmis").Child("Kmis");
    element(skies, *sky);
    for (size_t k = 0; k < d.skyLayers.size(); ++k) {
      const Output* layer = need(d.name + "SKY" + std::to_string(k + 1) + ".KMI");
      if (!layer) return false;
      element(skies, *layer);
    }
    GobWriter::Node& kmi = b.Root().Child("Kmi");
    for (const char* kind : {"WALLS", "BUOYS", "RAMPS", "PROPS"})
      if (const Output* m = Find(files, d.name + kind + ".KMI")) element(kmi, *m);
    if (!d.cameras.empty()) {
      // A node a shot, in the order the description first names them.
      GobWriter::Node& cameras = b.Root().Child("Cameras");
      std::vector<std::string> shots;
      for (const Camera& c : d.cameras)
        if (std::find(shots.begin(), shots.end(), c.shot) == shots.end()) shots.push_back(c.shot);
      for (const std::string& shot : shots) {
        GobWriter::Node& node = cameras.Child(shot.c_str());
        for (int k = 0;; ++k) {
          const Output* cam = Find(files, d.name + "_" + shot + "_" + std::to_string(k) + ".INL");
          if (!cam) break;
          const std::string name = shot + "_" + std::to_string(k);
          node.Ref(name.c_str(), Gobs::Element::cUnknown, cam->bytes.data(), cam->bytes.size(), 0, 16);
        }
      }
    }
    element(b.Root().Child("AnimatedObjects"), *objects);
    if (d.frontEnd) {
      // The front end reads its water from the level's own archive.
      const Output* water = need(d.name + ".H2O");
      if (!water) return false;
      element(b.Root().Child("Water"), *water);
    }
    archives->push_back({d.name + ".GOB", b.Write()});
  }
  {
    GobWriter::Builder b;
    GobWriter::Node& fog = b.Root().Child("Config").Child("Fog");
    fog.Int("fogRed", d.fog.r).Int("fogGreen", d.fog.g).Int("fogBlue", d.fog.b);
    fog.Float("fogIntensity", d.fogIntensity).Float("fogDensity", d.fogDensity).Float("fogDistance", d.fogDistance);
    GobWriter::Node& ktis = b.Root().Child("Ktis");
    // The front end's one texture list holds the water's and the objects'
    // textures too.
    const std::vector<std::string> uses = d.frontEnd ? std::vector<std::string>{"bed", "shore", "sky", "water", "objects"}
                                                     : std::vector<std::string>{"bed", "shore", "sky"};
    if (std::any_of(uses.begin(), uses.end(), [&](const std::string& u) { return d.textures.count(u) != 0; }) ||
        !d.sprites.empty()) {
      std::vector<uint8_t> bytes;
      if (!TextureFile(d, uses, &bytes, error, true)) return false;
      ktis.Ref((d.name + ".KTI").c_str(), Gobs::Element::cUnknown, bytes.data(), bytes.size(), 0, kAlign);
    }
    if (!d.particles.empty()) {
      GobWriter::Node& node = b.Root().Child("Particles");
      for (const CommonBuild::ParticleArrayDesc& a : d.particles) {
        const Output* part = need(d.name + "_" + a.name + ".PART");
        if (!part) return false;
        node.Ref(a.name.c_str(), Gobs::Element::cUnknown, part->bytes.data(), part->bytes.size(), 0, 16);
      }
    }
    if (const Output* sprites = Find(files, d.name + ".SPR"))
      b.Root().Child("AnimatedSprites")
          .Ref((d.name + ".SPR").c_str(), Gobs::Element::cUnknown, sprites->bytes.data(), sprites->bytes.size(), 0, 16);
    archives->push_back({d.name + "P.GOB", b.Write()});
  }
  if (d.frontEnd) return true;
  for (int mode = kModeCombo; mode < kNumModes; ++mode) {
    const std::string base = d.name + kModeSuffix[mode];
    GobWriter::Builder b;
    if (const Output* o = Find(files, base + ".KSI")) element(b.Root().Child("Ksi"), *o);
    if (const Output* o = Find(files, base + ".CRG")) element(b.Root().Child("CollisionRegions"), *o);
    const Output* list = need(base + ".AOS");
    if (!list) return false;
    element(b.Root().Child("AnimatedObjects"), *list);
    std::vector<uint8_t> bytes;
    if (!TextureFile(d, {"objects"}, &bytes, error)) return false;
    b.Root().Child("Ktis").Ref((base + ".KTI").c_str(), Gobs::Element::cUnknown, bytes.data(), bytes.size(), 0, kAlign);
    archives->push_back({base + ".GOB", b.Write()});
  }
  for (int k = 0; k < kNumDifficulties; ++k) {
    const std::string base = d.name + kDifficultySuffix[k];
    const Output* water = need(base + ".H2O");
    if (!water) return false;
    GobWriter::Builder b;
    element(b.Root().Child("Water"), *water);
    std::vector<uint8_t> bytes;
    if (!TextureFile(d, {"water"}, &bytes, error)) return false;
    b.Root().Child("Ktis").Ref((base + ".KTI").c_str(), Gobs::Element::cUnknown, bytes.data(), bytes.size(), 0, kAlign);
    archives->push_back({base + ".GOB", b.Write()});
  }
  return true;
}

bool DrawPlan(const std::vector<uint8_t>& terrainImage, const std::vector<uint8_t>& regionImage, float waterZ,
              std::vector<uint8_t>* rgba, int* width, int* height, std::string* error) {
  return DrawPlan(terrainImage, regionImage, [waterZ](float, float) { return waterZ; }, rgba, width, height, error);
}

bool DrawPlan(const std::vector<uint8_t>& terrainImage, const std::vector<uint8_t>& regionImage,
              const std::function<float(float, float)>& surface, std::vector<uint8_t>* rgba, int* width, int* height,
              std::string* error) {
  char diag[256] = {};
  if (!AACollisionGridSet::Validate(terrainImage.data(), terrainImage.size(), "terrain", diag, sizeof diag) ||
      !CollisionRegionFile::Validate(regionImage.data(), regionImage.size(), "regions", diag, sizeof diag))
    return (*error = diag), false;
  // The terrain is read through the game's own client, so it lies in console
  // memory like a loaded file.
  Host::Mem::Init();
  if (terrainImage.size() > Host::Mem::kMainSize / 2) return (*error = "terrain: too large"), false;
  uint8_t* mem = Host::Mem::MainMemory() + Host::Mem::kMainSize / 2;
  std::memcpy(mem, terrainImage.data(), terrainImage.size());
  auto* set = reinterpret_cast<AACollisionGridSet*>(mem);
  set->Inflate();
  const AACollisionGridSet* sets[1] = {set};
  AACollisionGridClient client;
  client.SetGridSets(sets, 1);

  const auto* head = reinterpret_cast<const AACollisionGridSet*>(terrainImage.data());
  const float x0 = head->bounds.mn.x, y0 = head->bounds.mn.y;
  const float spanX = float(head->nX) * head->scale.x, spanY = float(head->nY) * head->scale.x;
  const int w = int(spanX / kPlanScale), hgt = int(spanY / kPlanScale);
  if (w <= 0 || hgt <= 0 || w > kMaxPlanPixels || hgt > kMaxPlanPixels) return (*error = "terrain: bad cover"), false;
  rgba->assign(size_t(w) * size_t(hgt) * 4, 255);
  auto put = [&](int px, int py, uint8_t r, uint8_t g, uint8_t b) {
    if (px < 0 || py < 0 || px >= w || py >= hgt) return;
    uint8_t* p = &(*rgba)[(size_t(hgt - 1 - py) * size_t(w) + size_t(px)) * 4];  // top row: highest y
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  for (int py = 0; py < hgt; ++py)
    for (int px = 0; px < w; ++px) {
      float z = 0;
      Vector3 n;
      const float x = x0 + (float(px) + 0.5f) * kPlanScale, y = y0 + (float(py) + 0.5f) * kPlanScale;
      const float waterZ = surface(x, y);
      const Vector3 p(x, y, waterZ + 100.0f);
      if (!client.GetHeightAtPos(p, z, n)) {
        put(px, py, 0, 0, 0);
      } else if (z < waterZ) {
        const float t = std::clamp((waterZ - z) / 4.0f, 0.0f, 1.0f);
        put(px, py, uint8_t(90 - 60 * t), uint8_t(150 - 60 * t), uint8_t(210 - 40 * t));
      } else {
        const Kmic::Color c = Shade(z, waterZ);
        put(px, py, c.r, c.g, c.b);
      }
    }
  // The regions: the plan of each frame's base, outlined.
  const auto* rh = reinterpret_cast<const CollisionRegionFileHeader*>(regionImage.data());
  size_t at = sizeof(CollisionRegionFileHeader);
  for (int k = 0; k < rh->numRegions; ++k) {
    CollisionRegionParams rp;
    std::memcpy(&rp, regionImage.data() + at, sizeof rp);
    at += sizeof rp;
    if (rp.ShapeCode() == kCollisionMesh && rp.ObjectType() == 0) {
      CollisionMeshData md;
      std::memcpy(&md, regionImage.data() + at, sizeof md);
      at += md.BlobSize();
      continue;  // ramps show as their outline below
    }
    uint8_t r = 60, g = 60, b = 60;
    if (rp.ObjectType() == (kGateStart >> 8)) r = 0, g = 200, b = 0;
    if (rp.ObjectType() == (kGateFinish >> 8)) r = 220, g = 0, b = 0;
    if (rp.ObjectType() == (kGateTurbo >> 8)) r = 250, g = 220, b = 0;
    if (rp.ObjectType() == (kRescueDock >> 8)) r = 30, g = 120, b = 240;
    if (rp.ObjectType() == (kVictim >> 8)) r = 240, g = 40, b = 200;
    if (rp.ShapeCode() == kCollisionSphere) r = 250, g = 120, b = 0;
    const auto& m = rp.tm.m;
    const int steps = 64;
    for (int e = 0; e < 4; ++e)
      for (int s = 0; s <= steps; ++s) {
        const float t = float(s) / steps;
        const float u = e == 0 ? t : e == 1 ? 1.0f : e == 2 ? 1.0f - t : 0.0f;
        const float v = e == 0 ? 0.0f : e == 1 ? t : e == 2 ? 1.0f : 1.0f - t;
        const float x = m[3][0] + u * m[0][0] + v * m[1][0], y = m[3][1] + u * m[0][1] + v * m[1][1];
        put(int(std::floor((x - x0) / kPlanScale)), int(std::floor((y - y0) / kPlanScale)), r, g, b);
      }
  }
  *width = w, *height = hgt;
  return true;
}

bool DrawBuiltPlan(const CourseDesc& desc, const std::vector<Output>& built, std::vector<uint8_t>* rgba, int* width,
                   int* height, std::string* error) {
  error->clear();
  const std::vector<uint8_t>* terrain = nullptr;
  const std::vector<uint8_t>* regions = nullptr;
  for (const Output& o : built) {
    if (o.name == desc.name + ".COT") terrain = &o.bytes;
    if (o.name == desc.name + ".CRG") regions = &o.bytes;
  }
  if (!terrain || !regions) return false;
  const HeightField h = MakeHeightField(desc);
  return DrawPlan(*terrain, *regions, [&h](float x, float y) { return h.PlanSurface(x, y); }, rgba, width, height,
                  error);
}

}  // namespace CourseBuild
