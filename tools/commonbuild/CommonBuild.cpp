#include "commonbuild/CommonBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/gob/Gob.h"
#include "game/race/Players.h"
#include "gobwriter/GobWriter.h"
#include "hcpwriter/HcpWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "ktiwriter/SwzWriter.h"
#include "toolio/ToolIo.h"

namespace CommonBuild {

const char* const kSprayKeys[31] = {
    "rateJet",          "rateSide",          "rateMax",          "rateMin",
    "rateAir",          "rateTurbo",         "rateLOD",          "rateLODMin",
    "rateLODCPU",       "rateMaxCPU",        "rateTurning",      "rateSliding",
    "rateForward",      "speedJet",          "speedFront",       "speedRear",
    "speedTurning",     "speedSliding",      "speedForward",     "speedMax",
    "maxDepth",         "minDepth",          "turnBalanceFB",    "turnTaperLT",
    "insideTurnCutoff", "angleVertFrontLeading", "angleVertFrontTrailing", "angleVertRearLeading",
    "angleVertRearTrailing", "angleHorzFrontLeading", "angleHorzRearTrailing"};

namespace {

using KyrMath::Vector3;
constexpr float kPi = 3.14159265f;
constexpr unsigned kModelAlign = 64;
constexpr unsigned kDataAlign = 16;
constexpr const char* kCraftParticles[3] = {"jet", "side", "turbo"};
constexpr const char* kSoftDot = "circlefaded06";
// The craft's baked light: from above, ahead and to the left.
const Vector3 kCraftLight(-0.35f, -0.4f, -0.85f);

bool Colour(const std::vector<std::string>& w, size_t first, Rgb* c, std::string* error) {
  long v[3];
  for (int i = 0; i < 3; ++i)
    if (!ToolIo::ParseLong(w[first + i], 0, 255, &v[i])) {
      *error = "\"" + w[first + i] + "\" is not a colour value 0..255";
      return false;
    }
  *c = Rgb{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])};
  return true;
}

bool Positive(const std::string& s, float* v, std::string* error) {
  if (!ToolIo::ParseFloat(s, v) || !(*v > 0.0f)) {
    *error = "\"" + s + "\" is not a positive number";
    return false;
  }
  return true;
}

bool PowerOfTwo(const std::string& s, long lo, long hi, int* v, std::string* error) {
  long n = 0;
  if (!ToolIo::ParseLong(s, lo, hi, &n) || (n & (n - 1)) != 0) {
    *error = "\"" + s + "\" is not a power of two from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  *v = int(n);
  return true;
}

bool Name(const std::string& s, size_t most, std::string* error) {
  if (s.size() > most) {
    *error = "\"" + s + "\" is longer than " + std::to_string(most) + " characters";
    return false;
  }
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
      *error = "\"" + s + "\": letters, digits and '_' only";
      return false;
    }
  return true;
}

// One statement of the sources; false with the reason.
bool Statement(const std::vector<std::string>& w, CommonDesc* d, ParticleReader* particles, std::string* error) {
  auto count = [&](size_t n) {
    if (w.size() == n) return true;
    *error = w[0] + ": " + std::to_string(n - 1) + " values expected, " + std::to_string(w.size() - 1) + " given";
    return false;
  };
  const std::string& k = w[0];
  if (k == "spray") {
    if (!count(3)) return false;
    const auto* key = std::find_if(std::begin(kSprayKeys), std::end(kSprayKeys),
                                   [&](const char* s) { return w[1] == s; });
    if (key == std::end(kSprayKeys)) return (*error = "spray: unknown key " + w[1]), false;
    const size_t i = size_t(key - std::begin(kSprayKeys));
    if (d->sprayGiven[i]) return (*error = "spray: " + w[1] + " given twice"), false;
    if (!ToolIo::ParseFloat(w[2], &d->spray[i])) return (*error = "\"" + w[2] + "\" is not a number"), false;
    d->sprayGiven[i] = true;
    return true;
  }
  if (k == "texture") {
    if (!count(7)) return false;
    TextureDesc t;
    t.name = w[1];
    if (!Name(t.name, 63, error)) return false;
    for (const TextureDesc& o : d->textures)
      if (o.name == t.name) return (*error = "texture: " + t.name + " given twice"), false;
    if (w[2] == "dot") t.kind = TextureDesc::kDot;
    else if (w[2] == "mist") t.kind = TextureDesc::kMist;
    else if (w[2] == "flare") t.kind = TextureDesc::kFlare;
    else return (*error = "texture: unknown kind " + w[2] + " (dot, mist or flare)"), false;
    if (!PowerOfTwo(w[3], 8, 64, &t.size, error) || !Colour(w, 4, &t.colour, error)) return false;
    d->textures.push_back(t);
    return true;
  }
  if (k == "foam") {
    long frames = 0;
    if (!count(6)) return false;
    if (!ToolIo::ParseLong(w[1], 1, 30, &frames)) return (*error = "foam: 1 to 30 frames"), false;
    d->foamFrames = int(frames);
    return PowerOfTwo(w[2], 8, 128, &d->foamSize, error) && Colour(w, 3, &d->foamColour, error);
  }
  if (k == "meter") {
    return count(4) && Positive(w[1], &d->meterWidth, error) && Positive(w[2], &d->meterHeight, error) &&
           Positive(w[3], &d->meterGap, error);
  }
  if (k == "meter-colour") {
    if (!count(5)) return false;
    Rgb* c = w[1] == "low" ? &d->meterLow : w[1] == "high" ? &d->meterHigh : w[1] == "mega" ? &d->meterMega
           : w[1] == "frame" ? &d->meterFrame : nullptr;
    if (!c) return (*error = "meter-colour: unknown part " + w[1] + " (low, high, mega or frame)"), false;
    return Colour(w, 2, c, error);
  }
  if (k == "craft") {
    if (!count(13)) return false;
    CraftDesc c;
    c.key = w[1];
    c.folder = w[2];
    c.prefix = w[3];
    if (!Name(c.key, 31, error) || !Name(c.folder, 31, error) || !Name(c.prefix, 2, error)) return false;
    if (c.prefix.size() != 2) return (*error = "craft: the prefix has two letters"), false;
    for (const CraftDesc& o : d->craft)
      if (o.key == c.key) return (*error = "craft: " + c.key + " given twice"), false;
    if (!Positive(w[4], &c.length, error) || !Positive(w[5], &c.beam, error) || !Positive(w[6], &c.depth, error) ||
        !Colour(w, 7, &c.hull, error) || !Colour(w, 10, &c.trim, error))
      return false;
    if (c.length > 10.0f || c.beam > 4.0f || c.depth > 2.0f)
      return (*error = "craft: a hull of at most 10 x 4 x 2 metres"), false;
    d->craft.push_back(c);
    return true;
  }
  if (k == "decal") {
    // decal KEY VARIATION HR HG HB TR TG TB: a further decal of a craft
    // named before.
    if (!count(9)) return false;
    CraftDesc* craft = nullptr;
    for (CraftDesc& o : d->craft)
      if (o.key == w[1]) craft = &o;
    if (!craft) return (*error = "decal: the craft " + w[1] + " is not named before"), false;
    DecalDesc decal;
    if (w[2].size() != 1 || (w[2][0] != '0' && (w[2][0] < '2' || w[2][0] > '4')))
      return (*error = "decal: the variation is 0 (locked), 2, 3 or 4"), false;
    decal.variation = w[2][0] - '0';
    for (const DecalDesc& had : craft->decals)
      if (had.variation == decal.variation) return (*error = "decal: " + w[1] + " " + w[2] + " given twice"), false;
    if (!Colour(w, 3, &decal.hull, error) || !Colour(w, 6, &decal.trim, error)) return false;
    craft->decals.push_back(decal);
    return true;
  }
  switch (particles->Statement(w, error)) {
    case ParticleReader::kTaken: return true;
    case ParticleReader::kFault: return false;
    case ParticleReader::kNotMine: break;
  }
  *error = "unknown statement " + k;
  return false;
}

}  // namespace

bool ReadSources(const std::string& commonFolder, const std::string& craftFolder, std::vector<Source>* sources,
                 std::string* error) {
  sources->clear();
  for (const std::string& path : {commonFolder + "/spray.txt", commonFolder + "/particles.txt",
                                  commonFolder + "/look.txt", craftFolder + "/roster.txt"}) {
    std::string text;
    if (!ToolIo::ReadText(path, &text, error)) return false;
    sources->emplace_back(path, std::move(text));
  }
  return true;
}

bool Parse(const std::vector<Source>& sources, CommonDesc* desc, std::string* error) {
  CommonDesc d;
  ParticleReader particles;
  for (const Source& s : sources) {
    size_t start = 0;
    int line = 0;
    while (start <= s.second.size()) {
      size_t end = s.second.find('\n', start);
      if (end == std::string::npos) end = s.second.size();
      ++line;
      const std::vector<std::string> words = ToolIo::StatementWords(s.second.substr(start, end - start));
      std::string why;
      if (!words.empty() && !Statement(words, &d, &particles, &why)) {
        *error = s.first + ":" + std::to_string(line) + ": " + why;
        return false;
      }
      start = end + 1;
    }
  }
  const std::string where = sources.empty() ? std::string("the sources") : sources.front().first;
  for (int i = 0; i < 31; ++i)
    if (!d.sprayGiven[i]) return (*error = "the spray key " + std::string(kSprayKeys[i]) + " is missing"), false;
  for (const char* name : kCraftParticles) {
    const auto& arrays = particles.Arrays();
    auto it = std::find_if(arrays.begin(), arrays.end(), [&](const ParticleArrayDesc& a) { return a.name == name; });
    if (it == arrays.end()) return (*error = "the craft particles \"" + std::string(name) + "\" are missing"), false;
    if (it->emitters.size() != 1)
      return (*error = "the craft particles \"" + std::string(name) + "\" need exactly one emitter"), false;
    std::vector<uint8_t> element;
    std::string why;
    if (!WriteParticleArray(it->emitters, &element, &why)) return (*error = std::string(name) + ": " + why), false;
    d.particles.push_back(*it);
  }
  if (particles.Arrays().size() != 3) return (*error = "only the particles jet, side and turbo are made here"), false;
  if (std::none_of(d.textures.begin(), d.textures.end(), [](const TextureDesc& t) { return t.name == kSoftDot; }))
    return (*error = std::string("the particle texture ") + kSoftDot + " is missing"), false;
  if (d.craft.empty()) return (*error = "no craft in the roster"), false;
  *desc = std::move(d);
  return true;
}

std::vector<uint8_t> TweaksTable() {
  constexpr uint32_t kTable = 8, kHeader = 24, kRow = 84;
  const uint32_t n = uint32_t(kNumCraftAttrs);
  std::vector<uint8_t> out(kTable + kHeader + n * kRow, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  put(4, kTable);
  put(kTable + 0, kRow);
  put(kTable + 4, n);
  put(kTable + 16, kHeader + n * kRow);
  for (uint32_t i = 0; i < n; ++i) {
    const HyCraftTweaks& t = g_craftPhysicsAttr[i];
    const uint32_t row = kTable + kHeader + i * kRow;
    put(row, uint32_t(out.size()));
    const float values[20] = {t.maxJetAngleDegrees,     t.maxCurrentForce,        t.noWaterThrustDeprecation,
                              t.airViscousDrag,         t.waterViscousDrag,       t.buoyancyCoefficient,
                              t.steeringResponseTimeQuick, t.steeringResponseTimeSlow, t.throttleResponseTime,
                              t.shiftXResponseTime,     t.shiftYResponseTime,     t.liftOff_NominalForce,
                              t.topEndNominal_MPH,      t.topEndRange_MPH,        t.topEndBoostFactor,
                              t.fullThrustNominal,      t.fullThrustRange,        t.fullThrustBoostFactor,
                              t.topEndHydroplaningBoost, t.subdiveNominalDownForce};
    std::memcpy(out.data() + row + 4, values, sizeof values);
    out.insert(out.end(), t.name, t.name + std::strlen(t.name) + 1);
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

namespace {

Kmic::Color C(Rgb c, uint8_t a = 255) { return Kmic::Color{c.r, c.g, c.b, a}; }

// A quadrilateral facing the side its corners turn anticlockwise about.
void Quad(Kmic::Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Kmic::Color col) {
  const Vector3 u = b - a, w = d - a;
  Vector3 n(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
  const float len = n.Mag();
  if (len > 0.0f) n = n / len;
  const uint32_t first = uint32_t(m.vertices.size());
  for (const Vector3& p : {a, b, c, d}) {
    Kmic::Vertex v;
    v.pos = p;
    v.normal = n;
    v.color = col;
    m.vertices.push_back(v);
  }
  m.triangles.push_back({{first, first + 1, first + 2}, 0});
  m.triangles.push_back({{first, first + 2, first + 3}, 0});
}

// An untextured box.
Kmic::Mesh Part(const char* name, Vector3 mn, Vector3 mx, Rgb colour) {
  return Kmic::Box(name, mn, mx, C(colour), "");
}

}  // namespace

Kmic::Mesh CraftMesh(const CraftDesc& c, bool hiRes) {
  const float L = c.length, B = c.beam, D = c.depth, deck = 0.3f;
  // The hull from the shapes along +y, turned to run along +x with the
  // transom at -L/2 and the deck `deck` above the origin.
  Kmic::Mesh m = Kmic::Hull("craft", L, B, D, C(c.hull), "");
  for (Kmic::Vertex& v : m.vertices) {
    v.pos = Vector3(v.pos.y - 0.5f * L, -v.pos.x, v.pos.z + deck);
    v.normal = Vector3(v.normal.y, -v.normal.x, v.normal.z);
    // The shapes' deck is light grey; the trim colour makes it this team's.
    if (v.color.r == 220 && v.color.g == 220 && v.color.b == 210) v.color = C(c.trim);
  }
  const Rgb seat{45, 45, 55}, metal{200, 205, 210}, black{25, 25, 30};
  const float half = 0.5f * L;
  // Seat: a long saddle over the rear half, a little higher at the back.
  m.Append(Part("seat", Vector3(-0.36f * L, -0.14f * B, deck), Vector3(0.03f * L, 0.14f * B, deck + 0.15f), seat));
  m.Append(Part("seatback", Vector3(-0.38f * L, -0.13f * B, deck), Vector3(-0.3f * L, 0.13f * B, deck + 0.2f), seat));
  // Steering column rising from the front of the seat, the bars across it.
  m.Append(Part("column", Vector3(0.08f * L, -0.08f * B, deck), Vector3(0.16f * L, 0.08f * B, deck + 0.5f), metal));
  m.Append(Part("bars", Vector3(0.1f * L, -0.38f * B, deck + 0.46f), Vector3(0.14f * L, 0.38f * B, deck + 0.52f),
                black));
  m.Append(Part("grips", Vector3(0.095f * L, -0.42f * B, deck + 0.45f), Vector3(0.145f * L, -0.3f * B, deck + 0.53f),
                metal));
  m.Append(Part("grips", Vector3(0.095f * L, 0.3f * B, deck + 0.45f), Vector3(0.145f * L, 0.42f * B, deck + 0.53f),
                metal));
  // The jet nozzle under the transom.
  m.Append(Part("nozzle", Vector3(-half - 0.12f, -0.08f, deck - 0.3f * D), Vector3(-half + 0.05f, 0.08f, deck - 0.1f * D),
                metal));
  if (hiRes) {
    // A cowl over the bow sloping up to the column.
    Kmic::Mesh cowl;
    cowl.name = "cowl";
    cowl.materials.push_back({});
    const float x0 = 0.12f * L, x1 = 0.42f * L, w = 0.3f * B, top = deck + 0.22f;
    const Kmic::Color hull = C(c.hull);
    Quad(cowl, Vector3(x0, -w, top), Vector3(x1, -w * 0.5f, deck), Vector3(x1, w * 0.5f, deck), Vector3(x0, w, top), hull);
    Quad(cowl, Vector3(x0, -w, deck), Vector3(x1, -w * 0.5f, deck), Vector3(x0, -w, top), Vector3(x0, -w, top), hull);
    Quad(cowl, Vector3(x0, w, top), Vector3(x1, w * 0.5f, deck), Vector3(x0, w, deck), Vector3(x0, w, deck), hull);
    Quad(cowl, Vector3(x0, w, deck), Vector3(x0, -w, deck), Vector3(x0, -w, top), Vector3(x0, w, top), hull);
    m.Append(cowl);
    // Side stripes in the trim colour and a black rubbing strake round the deck edge.
    m.Append(Part("stripe", Vector3(-0.45f * L, -0.47f * B, deck - 0.16f * D), Vector3(0.2f * L, -0.44f * B, deck - 0.06f * D),
                  c.trim));
    m.Append(Part("stripe", Vector3(-0.45f * L, 0.44f * B, deck - 0.06f * D), Vector3(0.2f * L, 0.47f * B, deck - 0.16f * D),
                  c.trim));
    m.Append(Part("strake", Vector3(-half, -0.52f * B, deck - 0.04f), Vector3(0.1f * L, -0.47f * B, deck + 0.01f), black));
    m.Append(Part("strake", Vector3(-half, 0.47f * B, deck - 0.04f), Vector3(0.1f * L, 0.52f * B, deck + 0.01f), black));
  }
  m.name = c.prefix + "Cr01";
  return m;
}

namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Smooth value noise that wraps every `period` texels.
float Noise(float x, float y, int period, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const float tx = x - fx, ty = y - fy;
  const int ix = int(fx), iy = int(fy);
  auto at = [&](int i, int j) {
    const uint32_t u = uint32_t(((i % period) + period) % period), v = uint32_t(((j % period) + period) % period);
    return float(Hash(u, v, seed) & 0xffff) / 65535.0f;
  };
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
  const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
  return a + (b - a) * sy;
}

float Fractal(float x, float y, int size, uint32_t seed) {
  float sum = 0, amp = 0.5f, total = 0;
  for (int octave = 0, cells = 4; octave < 4 && cells <= size; ++octave, cells *= 2) {
    const float scale = float(cells) / float(size);
    sum += amp * Noise(x * scale, y * scale, cells, seed + uint32_t(octave));
    total += amp;
    amp *= 0.5f;
  }
  return sum / total;
}

uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

KtiTool::Image ParticleImage(const TextureDesc& t) {
  KtiTool::Image im;
  im.width = im.height = uint32_t(t.size);
  const float r = 0.5f * float(t.size);
  for (int y = 0; y < t.size; ++y)
    for (int x = 0; x < t.size; ++x) {
      const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
      const float d = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp(1.0f - d, 0.0f, 1.0f);
      a = a * a * (3 - 2 * a);  // soft edge
      if (t.kind == TextureDesc::kMist) a *= 0.45f + 0.55f * Fractal(float(x), float(y), t.size, 11);
      if (t.kind == TextureDesc::kFlare) {
        const float ray = std::max(std::exp(-40.0f * dx * dx), std::exp(-40.0f * dy * dy)) * std::clamp(1 - d, 0.0f, 1.0f);
        a = std::max(a * a, ray);
      }
      im.texels.push_back({t.colour.r, t.colour.g, t.colour.b, Byte(255.0f * a)});
    }
  return im;
}

KtiTool::Image FoamImage(const CommonDesc& d, int k) {
  KtiTool::Image im;
  im.width = im.height = uint32_t(d.foamSize);
  const float turn = 2 * kPi * float(k) / float(d.foamFrames), s = float(d.foamSize);
  for (int y = 0; y < d.foamSize; ++y)
    for (int x = 0; x < d.foamSize; ++x) {
      // Two layers of streaks drifting round small circles, so the frames
      // loop and the foam churns.
      const float a = Fractal(float(x) + s / 10 * std::cos(turn), float(y) + s / 10 * std::sin(turn), d.foamSize, 37);
      const float b = Fractal(float(x) - s / 12 * std::sin(turn), float(y) + s / 12 * std::cos(turn), d.foamSize, 41);
      const float v = std::clamp((0.55f * a + 0.45f * b - 0.35f) * 2.4f, 0.0f, 1.0f);
      im.texels.push_back({d.foamColour.r, d.foamColour.g, d.foamColour.b, Byte(255 * v)});
    }
  return im;
}

// The turbo meter's 12 models, each standing on the x-y plane round the z
// axis (the gauge turns them upright and spins them about z): ten
// six-sided segments rising from cool to hot, a mega segment, and the frame,
// a cage of six posts between two rings. The gauge fits each into its own
// rectangle, so only their shapes matter, not their sizes.
std::vector<Kmic::Mesh> MeterMeshes(const CommonDesc& d) {
  std::vector<Kmic::Mesh> out;
  const float h = float(d.meterHeight) / float(d.meterWidth), gap = float(d.meterGap) / float(d.meterWidth);
  auto mix = [](Rgb a, Rgb b, float t) {
    return Rgb{Byte(float(a.r) + (float(b.r) - float(a.r)) * t), Byte(float(a.g) + (float(b.g) - float(a.g)) * t),
               Byte(float(a.b) + (float(b.b) - float(a.b)) * t)};
  };
  for (int k = 0; k < 10; ++k)
    out.push_back(Kmic::Cylinder("segment" + std::to_string(k), 1.0f, 0.6f, 6, C(mix(d.meterLow, d.meterHigh, float(k) / 9.0f)), ""));
  out.push_back(Kmic::Cylinder("mega", 1.0f, 0.6f, 6, C(d.meterMega), ""));
  const float r = 1.0f + gap, post = 0.12f + 0.5f * gap;
  Kmic::Mesh frame = Kmic::Cylinder("frame", r + post, 0.2f, 6, C(d.meterFrame), "");
  Kmic::Mesh top = Kmic::Cylinder("frame", r + post, 0.2f, 6, C(d.meterFrame), "");
  for (Kmic::Vertex& v : top.vertices) v.pos.z += h;
  frame.Append(top);
  for (int k = 0; k < 6; ++k) {
    const float a = 2.0f * kPi * float(k) / 6.0f;
    const Vector3 c(r * std::cos(a), r * std::sin(a), 0.0f);
    frame.Append(Part("frame", c - Vector3(post, post, 0.0f), c + Vector3(post, post, h + 0.2f), d.meterFrame));
  }
  frame.name = "frame";
  out.push_back(frame);
  return out;
}

// The contact hull of a craft: a ring of eight points round the deck edge
// and four round the bottom above the keel.
bool CraftHull(const CraftDesc& c, std::vector<uint8_t>* image, std::string* error) {
  HcpWriter::HullDesc hd;
  hd.AddRing(8, 0.5f * c.length, 0.5f * c.beam, 0.2f);
  hd.AddRing(4, 0.4f * c.length, 0.27f * c.beam, 0.3f - 0.5f * c.depth);
  return HcpWriter::Write(hd, image, error);
}

bool CraftSwizzle(const CraftDesc& c, std::vector<uint8_t>* swz, std::string* error, int variation = 1) {
  KtiTool::Image image;
  image.width = image.height = 8;
  image.texels.assign(64, {c.hull.r, c.hull.g, c.hull.b, 128});
  KtiTool::KtiWriter kti;
  KtiTool::SwzWriter set;
  if (!kti.AddTexture(c.prefix + "Cr0" + std::to_string(variation), KyrEngine::cTexPSMCT32, image, KtiTool::TextureOptions{}, error) ||
      !set.AddTexture(kti.Textures()[0], error))
    return false;
  *swz = set.Build();
  return true;
}

void Put(GobWriter::Node& node, const std::string& name, const std::vector<uint8_t>& bytes, unsigned align) {
  node.Ref(name.c_str(), Gobs::Element::cObject, bytes.data(), bytes.size(), 0, align);
}

}  // namespace

bool Build(const CommonDesc& d, std::vector<Output>* outputs, std::string* error) {
  outputs->clear();
  Kmic::Options lit;
  lit.light = true;
  lit.lightDir = kCraftLight;
  lit.ambient = 0.55f;
  lit.diffuse = 0.6f;
  {
    GobWriter::Builder b;
    b.SetComment("riptyd common archive");
    GobWriter::Node& foam = b.Root().Child("Water").Child("WaterFoam");
    for (int k = 0; k < d.foamFrames; ++k) {
      KtiTool::KtiWriter one;
      KtiTool::SwzWriter set;
      const std::string name = "foam" + std::to_string(k);
      if (!one.AddTexture(name, KyrEngine::cTexPSMCT32, FoamImage(d, k), {}, error) ||
          !set.AddTexture(one.Textures()[0], error))
        return (*error = "foam frame " + std::to_string(k) + ": " + *error), false;
      Put(foam, name, set.Build(), kDataAlign);
    }
    GobWriter::Node& meter = b.Root().Child("Kmis").Child("TurboMeter");
    for (const Kmic::Mesh& mesh : MeterMeshes(d)) {
      std::vector<uint8_t> kmi;
      if (!Kmic::Compile(mesh, lit, &kmi, error)) return (*error = "turbo meter: " + *error), false;
      Put(meter, mesh.name, kmi, kModelAlign);
    }
    Put(b.Root().Child("HyCraftTweaks"), "Tweaks", TweaksTable(), kDataAlign);
    outputs->push_back({"COMMON.GOB", b.Write()});
  }
  {
    GobWriter::Builder b;
    b.SetComment("riptyd common particle archive");
    GobWriter::Node& spray = b.Root().Child("CraftSprayConfig");
    for (int i = 0; i < 31; ++i) spray.Float(kSprayKeys[i], d.spray[i]);
    GobWriter::Node& jets = b.Root().Child("JetSprayParticles");
    for (const ParticleArrayDesc& a : d.particles) {
      std::vector<uint8_t> element;
      if (!WriteParticleArray(a.emitters, &element, error)) return (*error = a.name + ": " + *error), false;
      Put(jets, a.name, element, kDataAlign);
    }
    KtiTool::KtiWriter kti;
    for (const TextureDesc& t : d.textures)
      if (!kti.AddTexture(t.name, KyrEngine::cTexPSMCT32, ParticleImage(t), {}, error))
        return (*error = "texture " + t.name + ": " + *error), false;
    Put(b.Root().Child("Ktis"), "particles.KTI", kti.Build(), kModelAlign);
    outputs->push_back({"COMMONP.GOB", b.Write()});
  }
  for (const CraftDesc& c : d.craft) {
    std::vector<uint8_t> swz, hcp, kmi[2];
    if (!CraftSwizzle(c, &swz, error) || !CraftHull(c, &hcp, error))
      return (*error = "the craft " + c.key + ": " + *error), false;
    for (const bool hiRes : {true, false})
      if (!Kmic::Compile(CraftMesh(c, hiRes), lit, &kmi[hiRes], error))
        return (*error = "the craft " + c.key + ": " + *error), false;
    // The race's archive holds both resolutions; the front end's
    // presentation archive the high-resolution one alone.
    for (const bool race : {true, false}) {
      GobWriter::Builder b;
      b.SetComment(race ? "riptyd craft archive" : "riptyd presentation craft archive");
      GobWriter::Node& models = b.Root().Child("Models");
      GobWriter::Node& swiz = b.Root().Child("Swiz");
      for (const bool hiRes : {true, false}) {
        if (!race && !hiRes) continue;
        Put(models, hiRes ? "hiRes" : "loRes", kmi[hiRes], kModelAlign);
        Put(swiz, hiRes ? "hiRes" : "loRes", swz, kDataAlign);
      }
      Put(b.Root().Child("Hcp"), "hcp1", hcp, kDataAlign);
      outputs->push_back({"TEAMS/" + c.folder + "/" + c.prefix + (race ? "CR01IN.GOB" : "CR01PR.GOB"), b.Write()});
    }
    // The further decals: presentation archives of the high-resolution
    // craft in other colours (same hull).
    for (const DecalDesc& decal : c.decals) {
      CraftDesc painted = c;
      painted.hull = decal.hull;
      painted.trim = decal.trim;
      std::vector<uint8_t> dswz, dkmi;
      if (!CraftSwizzle(painted, &dswz, error, decal.variation) ||
          !Kmic::Compile(CraftMesh(painted, true), lit, &dkmi, error))
        return (*error = "the craft " + c.key + " decal " + std::to_string(decal.variation) + ": " + *error), false;
      GobWriter::Builder b;
      b.SetComment("riptyd presentation craft decal archive");
      Put(b.Root().Child("Models"), "hiRes", dkmi, kModelAlign);
      Put(b.Root().Child("Swiz"), "hiRes", dswz, kDataAlign);
      Put(b.Root().Child("Hcp"), "hcp1", hcp, kDataAlign);
      outputs->push_back(
          {"TEAMS/" + c.folder + "/" + c.prefix + "CR0" + std::to_string(decal.variation) + "PR.GOB", b.Write()});
    }
  }
  return true;
}

}  // namespace CommonBuild
