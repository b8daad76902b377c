/*
 * Turns particle statements into descriptions of emitters and lays those out as one block of
 * bytes. ParticleReader::Statement takes a line already split into words and builds up its arrays:
 * an emitter belongs to the last array opened, and the other statements change or extend the last
 * emitter. WriteParticleArray checks a finished list of emitters, then appends record after record
 * to a growing buffer and fills in the references as offsets from the start of that buffer.
 * ParseParticles drives the reader over a whole text and test-writes each array, so that faults of
 * a whole emitter surface there as well.
 */
#include "commonbuild/ParticleWriter.h"

#include <cmath>
#include <cstring>

#include "game/world/HyGobs.h"
#include "toolio/ToolIo.h"

namespace CommonBuild {

namespace {

using HyGobs::ParticleEmitterParams;
using HyGobs::ParticleEmitterParamsArray;

// Pads to a multiple of four, copies the bytes in and returns where they start: with 10 bytes
// present, two zeros go in and the result is 12. Callers keep this offset, not a pointer, because
// a later append may move the buffer.
uint32_t Append(std::vector<uint8_t>* out, const void* bytes, size_t n) {
  while (out->size() % 4 != 0) out->push_back(0);
  const uint32_t at = uint32_t(out->size());
  out->resize(out->size() + n);
  std::memcpy(out->data() + at, bytes, n);
  return at;
}

// Returns 0 for an absent domain (kind -1). No record can have that offset, as the array header
// occupies the start of the buffer. The values in v are packed by kind: line start then end,
// sphere origin then radius, box origin then axes. The box is the default case, so Check must have
// limited the kind beforehand.
uint32_t AppendGeometry(std::vector<uint8_t>* out, const GeometryDesc& g) {
  if (g.kind < 0) return 0;
  switch (g.kind) {
    case ParticleEmitterParams::cLineEmitter: {
      ParticleEmitterParams::LineEmitter r{};
      r.type = g.kind;
      std::memcpy(r.start, &g.v[0], sizeof r.start);
      std::memcpy(r.end, &g.v[3], sizeof r.end);
      return Append(out, &r, sizeof r);
    }
    case ParticleEmitterParams::cSphereEmitter: {
      ParticleEmitterParams::SphereEmitter r{};
      r.type = g.kind;
      std::memcpy(r.origin, &g.v[0], sizeof r.origin);
      r.rad = g.v[3];
      return Append(out, &r, sizeof r);
    }
    default: {
      ParticleEmitterParams::BoxEmitter r{};
      r.type = g.kind;
      std::memcpy(r.origin, &g.v[0], sizeof r.origin);
      std::memcpy(r.axes, &g.v[3], sizeof r.axes);
      return Append(out, &r, sizeof r);
    }
  }
}

bool Check(const std::vector<EmitterDesc>& emitters, std::string* error) {
  if (emitters.size() > size_t(ParticleEmitterParamsArray::kMaxParams)) {
    *error = "particles: " + std::to_string(emitters.size()) + " emitters, at most " +
             std::to_string(ParticleEmitterParamsArray::kMaxParams);
    return false;
  }
  for (size_t i = 0; i < emitters.size(); ++i) {
    const EmitterDesc& e = emitters[i];
    const std::string which = "particles: emitter " + std::to_string(i) + ": ";
    int positive = 0;
    // Counts the particle counts above zero; an emitter may have no more groups than that. Counts
    // of 4 0 2 0 give 2, so a third group is refused, while one group or none passes.
    for (int c : e.particleCounts) positive += c > 0 ? 1 : 0;
    if (e.groups.size() > size_t(ParticleEmitterParams::kMaxEmitters)) {
      *error = which + std::to_string(e.groups.size()) + " groups, at most 6";
      return false;
    }
    if (int(e.groups.size()) > positive) {
      *error = which + std::to_string(e.groups.size()) + " groups but " + std::to_string(positive) +
               " positive group counts";
      return false;
    }
    for (const GeometryDesc* g : {&e.position, &e.velocity})
      if (g->kind < -1 || g->kind > 2) {
        *error = which + "unknown domain kind " + std::to_string(g->kind);
        return false;
      }
    for (size_t k = 0; k < e.groups.size(); ++k) {
      const GroupDesc& gr = e.groups[k];
      const std::string group = which + "group " + std::to_string(k) + ": ";
      if (gr.alpha < 0 || gr.alpha > 255 || gr.col[0] < 0 || gr.col[0] > 255 || gr.col[1] < 0 || gr.col[1] > 255 ||
          gr.col[2] < 0 || gr.col[2] > 255) {
        *error = group + "colour or alpha outside 0..255";
        return false;
      }
      if (gr.maxAge < 1) {
        *error = group + "a lifetime of at least one tick is needed";
        return false;
      }
      if (gr.numParticles < 0) {
        *error = group + "negative particle count";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Writes the header, then for each emitter its record, position domain, velocity domain, group
// records and texture names. The output is assigned only on success, so a refused list leaves
// *element as it was. An empty list gives just the header with number 0.
bool WriteParticleArray(const std::vector<EmitterDesc>& emitters, std::vector<uint8_t>* element, std::string* error) {
  if (!Check(emitters, error)) return false;
  // The header is reserved first, zeroed, so that it sits at offset 0 and unused params slots stay
  // 0.
  std::vector<uint8_t> out(sizeof(ParticleEmitterParamsArray), 0);
  for (size_t i = 0; i < emitters.size(); ++i) {
    const EmitterDesc& e = emitters[i];
    ParticleEmitterParams p{};
    p.type = e.kind;
    std::memcpy(p.particleCounts, e.particleCounts, sizeof p.particleCounts);
    std::memcpy(p.dragRange, e.dragRange, sizeof p.dragRange);
    std::memcpy(p.gravity, e.gravity, sizeof p.gravity);
    std::memcpy(p.bBoxUpLeft, e.upper, sizeof p.bBoxUpLeft);
    std::memcpy(p.bBoxLoRight, e.lower, sizeof p.bBoxLoRight);
    p.numberEmitters = int32_t(e.groups.size());
    const uint32_t rec = Append(&out, &p, sizeof p);
    const uint32_t pos = AppendGeometry(&out, e.position);
    const uint32_t vel = AppendGeometry(&out, e.velocity);
    std::vector<uint32_t> groups, names;
    for (const GroupDesc& g : e.groups) {
      ParticleEmitterParams::Emitter r{};
      r.numParticles = g.numParticles;
      r.width = g.width;
      r.height = g.height;
      r.growth = g.growth;
      r.blur = g.blur;
      r.fade = g.fade;
      r.maxAge = g.maxAge;
      r.alpha = g.alpha;
      std::memcpy(r.col, g.col, sizeof r.col);
      // The texture is referred to by name, through the textureName offset filled in below.
      r.textureIndex = -1;
      r.particlesPerTick = g.particlesPerTick;
      groups.push_back(Append(&out, &r, sizeof r));
    }
    // Names follow all the group records of the emitter, each with its terminating zero. Groups
    // sharing a texture each get their own copy, and a group without one keeps offset 0.
    for (const GroupDesc& g : e.groups)
      names.push_back(g.texture.empty() ? 0u : Append(&out, g.texture.c_str(), g.texture.size() + 1));
    while (out.size() % 4 != 0) out.push_back(0);
    // The offsets go in once everything has its place.
    auto* stored = reinterpret_cast<ParticleEmitterParams*>(out.data() + rec);
    // Pointers into the buffer are taken only now, after the emitter's last append; one taken
    // earlier could dangle once the vector reallocates.
    stored->positionDomainEmitter.addr = pos;
    stored->velocityDomainEmitter.addr = vel;
    for (size_t k = 0; k < groups.size(); ++k) {
      stored->emitters[k].addr = groups[k];
      reinterpret_cast<ParticleEmitterParams::Emitter*>(out.data() + groups[k])->textureName.addr = names[k];
    }
    reinterpret_cast<ParticleEmitterParamsArray*>(out.data())->params[i].addr = rec;
  }
  reinterpret_cast<ParticleEmitterParamsArray*>(out.data())->number = int32_t(emitters.size());
  *element = std::move(out);
  return true;
}

namespace {

// The caller must have checked the word count, since w is indexed without a test here. On failure
// the values before the bad word are already stored.
bool Floats(const std::vector<std::string>& w, size_t first, size_t n, float* out, std::string* error) {
  for (size_t i = 0; i < n; ++i)
    if (!ToolIo::ParseFloat(w[first + i], &out[i])) {
      *error = "\"" + w[first + i] + "\" is not a number";
      return false;
    }
  return true;
}

bool Ints(const std::vector<std::string>& w, size_t first, size_t n, long lo, long hi, int* out, std::string* error) {
  for (size_t i = 0; i < n; ++i) {
    long v = 0;
    if (!ToolIo::ParseLong(w[first + i], lo, hi, &v)) {
      *error = "\"" + w[first + i] + "\" is not a whole number from " + std::to_string(lo) + " to " +
               std::to_string(hi);
      return false;
    }
    out[i] = int(v);
  }
  return true;
}

// The result also indexes kValues in Statement, so the two must keep the same order.
int Kind(const std::string& s) {
  if (s == "line") return 0;
  if (s == "sphere") return 1;
  if (s == "box") return 2;
  return -1;
}

}  // namespace

// Returns kNotMine for an empty line or a foreign keyword, leaving *error alone so that a caller
// can try the words elsewhere. kFault comes with a reason but no file or line, which the caller
// adds.
ParticleReader::Result ParticleReader::Statement(const std::vector<std::string>& w, std::string* error) {
  if (w.empty()) return kNotMine;
  const std::string& k = w[0];
  // n includes the keyword itself: count(6) for "emitter" means a kind and four counts.
  auto count = [&](size_t n) {
    if (w.size() == n) return true;
    *error = k + ": " + std::to_string(n - 1) + " values expected, " + std::to_string(w.size() - 1) + " given";
    return false;
  };
  if (k == "particles") {
    if (!count(2)) return kFault;
    for (const ParticleArrayDesc& a : arrays_)
      if (a.name == w[1]) {
        *error = "particles: a second array named " + w[1];
        return kFault;
      }
    arrays_.push_back({w[1], {}});
    return kTaken;
  }
  if (k != "emitter" && k != "drag" && k != "gravity" && k != "bounds" && k != "position" && k != "velocity" &&
      k != "group")
    return kNotMine;
  if (arrays_.empty()) {
    *error = k + " before any \"particles\"";
    return kFault;
  }
  ParticleArrayDesc& a = arrays_.back();
  if (k == "emitter") {
    if (!count(6)) return kFault;
    EmitterDesc e;
    e.kind = Kind(w[1]);
    if (e.kind < 0) {
      *error = "emitter: unknown kind " + w[1] + " (line, sphere or box)";
      return kFault;
    }
    if (!Ints(w, 2, 4, 0, 100000, e.particleCounts, error)) return kFault;
    a.emitters.push_back(e);
    return kTaken;
  }
  if (a.emitters.empty()) {
    *error = k + " before any \"emitter\"";
    return kFault;
  }
  EmitterDesc& e = a.emitters.back();
  // count comes first so that a short line stops before Floats indexes past its end.
  if (k == "drag") return count(3) && Floats(w, 1, 2, e.dragRange, error) ? kTaken : kFault;
  if (k == "gravity") return count(4) && Floats(w, 1, 3, e.gravity, error) ? kTaken : kFault;
  if (k == "bounds") {
    if (!count(7) || !Floats(w, 1, 3, e.lower, error) || !Floats(w, 4, 3, e.upper, error)) return kFault;
    return kTaken;
  }
  if (k == "position" || k == "velocity") {
    // Parsed into a local first, so a bad number leaves the emitter's domain untouched. A repeated
    // statement replaces the earlier domain.
    GeometryDesc g;
    g.kind = w.size() > 1 ? Kind(w[1]) : -1;
    static const size_t kValues[] = {6, 4, 12};
    if (g.kind < 0) {
      *error = k + ": a kind is needed (line, sphere or box)";
      return kFault;
    }
    // "position sphere 0 0 1 0.5" has 6 words, 2 plus the 4 a sphere needs: origin 0 0 1 and
    // radius 0.5.
    if (w.size() != 2 + kValues[g.kind]) {
      *error = k + " " + w[1] + ": " + std::to_string(kValues[g.kind]) + " values expected, " +
               std::to_string(w.size() - 2) + " given";
      return kFault;
    }
    if (!Floats(w, 2, kValues[g.kind], g.v.data(), error)) return kFault;
    (k == "position" ? e.position : e.velocity) = g;
    return kTaken;
  }
  // group
  if (!count(14)) return kFault;
  // Word order: particle count, width, height, growth, blur, fade, lifetime, alpha, three colour
  // values, texture, particles per tick. A texture of "-" becomes the empty name, which the writer
  // stores as offset 0.
  GroupDesc g;
  float f[5];
  int alpha = 0;
  if (!Ints(w, 1, 1, 0, 100000, &g.numParticles, error) || !Floats(w, 2, 5, f, error) ||
      !Ints(w, 7, 1, 1, 100000, &g.maxAge, error) || !Ints(w, 8, 1, 0, 255, &alpha, error) ||
      !Ints(w, 9, 3, 0, 255, g.col, error) || !Floats(w, 13, 1, &g.particlesPerTick, error))
    return kFault;
  g.width = f[0];
  g.height = f[1];
  g.growth = f[2];
  g.blur = f[3];
  g.fade = f[4];
  g.alpha = alpha;
  g.texture = w[12] == "-" ? std::string() : w[12];
  // Check tests this limit too, but here the fault can still be tied to its line.
  if (e.groups.size() >= size_t(HyGobs::ParticleEmitterParams::kMaxEmitters)) {
    *error = "group: an emitter has at most 6 groups";
    return kFault;
  }
  e.groups.push_back(g);
  return kTaken;
}

bool ParseParticles(const std::string& text, const std::string& file, std::vector<ParticleArrayDesc>* arrays,
                    std::string* error) {
  ParticleReader reader;
  size_t start = 0;
  int line = 0;
  // With <=, a text ending in a newline yields one last empty line, which is skipped as it has no
  // words; it also makes empty text count as one line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++line;
    const std::vector<std::string> words = ToolIo::StatementWords(text.substr(start, end - start));
    std::string why;
    switch (reader.Statement(words, &why)) {
      case ParticleReader::kNotMine:
        if (!words.empty()) {
          *error = file + ":" + std::to_string(line) + ": unknown statement " + words[0];
          return false;
        }
        break;
      case ParticleReader::kFault:
        *error = file + ":" + std::to_string(line) + ": " + why;
        return false;
      case ParticleReader::kTaken:
        break;
    }
    start = end + 1;
  }
  // The bytes are thrown away; the write is run for its checks. Groups against positive counts can
  // only be judged once an emitter is complete, so these errors name the array instead of a line.
  for (const ParticleArrayDesc& a : reader.Arrays()) {
    std::vector<uint8_t> element;
    std::string why;
    if (!WriteParticleArray(a.emitters, &element, &why)) {
      *error = file + ": " + a.name + ": " + why;
      return false;
    }
  }
  *arrays = reader.Arrays();
  return true;
}

}  // namespace CommonBuild
