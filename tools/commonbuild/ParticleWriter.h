// The particle-array writer: particle emitter descriptions in, the stored
// form of HyGobs::ParticleEmitterParamsArray out (the element a level's
// "Particles" node or the common "JetSprayParticles" node holds). Used by
// the common-archive builder and the course builder.
//
// An element is the 1004-byte table (record offsets, count) followed, for
// each record in order, by the record (100 bytes), its position and
// velocity geometry, its sub-emitters (56 bytes each) and their texture
// names; every pointer is a byte offset from the element's start, 0 for
// none, everything 4-byte aligned. HyGobs' Inflate reads it as it lies.
//
// Text form (ParticleReader), one statement a line, '#' a comment:
//   particles NAME                 starts an element named NAME
//   emitter line|sphere|box C0 C1 C2 C3   starts a record: its kind and
//                                  four group counts (a group for each
//                                  positive count)
//   drag D0 D1                     drag range
//   gravity X Y Z                  acceleration
//   bounds X0 Y0 Z0 X1 Y1 Z1       bounding box, lower then upper corner
//   position|velocity line X0 Y0 Z0 X1 Y1 Z1
//   position|velocity sphere X Y Z RADIUS
//   position|velocity box X Y Z AX AY AZ BX BY BZ CX CY CZ
//                                  start-position or start-velocity domain
//   group N WIDTH HEIGHT GROWTH BLUR FADE MAXAGE ALPHA R G B TEXTURE RATE
//                                  a sub-emitter; TEXTURE '-' for none (the
//                                  engine's soft dot), RATE in tenths of a
//                                  particle a tick
//
// How it fails: false with one line naming what is wrong (in the reader
// "FILE:LINE: ..."); refused are more than 250 records, more than 6
// sub-emitters, more sub-emitters than positive group counts, counts or
// colours out of range. The same descriptions always give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace CommonBuild {

// A start-position or start-velocity domain; kind -1 for none.
struct GeometryDesc {
  int kind = -1;                 // 0 line, 1 sphere, 2 box
  std::array<float, 12> v{};     // line: start, end; sphere: origin, radius; box: origin, three axes
};

struct GroupDesc {
  int numParticles = 0;
  float width = 0.1f, height = 0.1f, growth = 0.0f, blur = 1.0f, fade = 0.0f;
  int maxAge = 60;
  int alpha = 128;
  int col[3] = {255, 255, 255};
  std::string texture;           // empty: none
  float particlesPerTick = 10.0f;
};

struct EmitterDesc {
  int kind = 0;                  // as authored: 0 line, 1 sphere, 2 box
  int particleCounts[4] = {};
  float dragRange[2] = {};
  float gravity[3] = {};
  float lower[3] = {}, upper[3] = {};  // bounding box
  GeometryDesc position, velocity;
  std::vector<GroupDesc> groups;
};

struct ParticleArrayDesc {
  std::string name;
  std::vector<EmitterDesc> emitters;
};

// The stored element of one array.
bool WriteParticleArray(const std::vector<EmitterDesc>& emitters, std::vector<uint8_t>* element, std::string* error);

// Reads the text form statement by statement, so that another description
// can carry particle statements among its own.
class ParticleReader {
 public:
  enum Result { kNotMine, kTaken, kFault };
  // One statement's words (ToolIo::StatementWords); kFault with *error.
  Result Statement(const std::vector<std::string>& words, std::string* error);
  const std::vector<ParticleArrayDesc>& Arrays() const { return arrays_; }

 private:
  std::vector<ParticleArrayDesc> arrays_;
};

// A whole text of particle statements; `file` names it in errors.
bool ParseParticles(const std::string& text, const std::string& file, std::vector<ParticleArrayDesc>* arrays,
                    std::string* error);

}  // namespace CommonBuild
