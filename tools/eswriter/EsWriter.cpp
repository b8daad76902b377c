#include "eswriter/EsWriter.h"

#include <cmath>
#include <cstdio>

#include "common/SndEngine/SndEngine.h"
#include "game/audio/EnvSound.h"

namespace EsWriter {

namespace {

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void Number(std::string* out, float v) {
  char text[32];
  std::snprintf(text, sizeof text, " %.9g", double(v));
  *out += text;
}

}  // namespace

bool Check(const File& file, std::string* error) {
  if (file.row < 0 || file.row >= EnvSound::kNumLevelRows) {
    *error = "the level row " + std::to_string(file.row) + " is not 0 to 7";
    return false;
  }
  if (file.sounds.size() > size_t(EnvSound::cMaxNumEnvSounds) ||
      file.zones.size() > size_t(EnvSound::cMaxNumEnvReverbs)) {
    *error = "more than 75 sounds or 100 reverb zones";
    return false;
  }
  for (size_t i = 0; i < file.sounds.size(); ++i) {
    const Sound& s = file.sounds[i];
    const std::string which = "sound " + std::to_string(i + 1);
    if (s.kind < kGlobal || s.kind > kLine) {
      *error = which + ": the kind is not global, point or line";
      return false;
    }
    if (EnvSound::LevelSound(file.row, s.index) == cSndNone) {
      *error = which + ": index " + std::to_string(s.index) + " names no sound of row " + std::to_string(file.row);
      return false;
    }
    if (!Finite(s.a, 3) || !Finite(s.b, 3) || !std::isfinite(s.min) || !std::isfinite(s.max) || s.min < 0.0f ||
        !(s.min < s.max)) {
      *error = which + ": the distances must be 0 <= MIN < MAX and every number finite";
      return false;
    }
  }
  for (size_t i = 0; i < file.zones.size(); ++i) {
    const Zone& z = file.zones[i];
    const std::string which = "reverb zone " + std::to_string(i + 1);
    if (!Finite(&z.corners[0][0], 12)) {
      *error = which + ": a corner is not finite";
      return false;
    }
    TriggerPlane plane;
    auto v = [&](int k) { return KyrMath::Vector3(z.corners[k][0], z.corners[k][1], z.corners[k][2]); };
    plane.InitPlane(v(0), v(1), v(2), v(3));
    if (!plane.Spans()) {
      *error = which + ": its first three corners span no plane";
      return false;
    }
  }
  return true;
}

std::string Write(const File& file) {
  std::string out = "<ES v1.1>\n";
  out += std::to_string(file.sounds.size()) + "\n" + std::to_string(file.row) + "\n";
  for (const Sound& s : file.sounds) {
    out += std::to_string(s.kind) + " " + std::to_string(s.index);
    Number(&out, s.min);
    Number(&out, s.max);
    for (float v : s.a) Number(&out, v);
    if (s.kind == kLine)
      for (float v : s.b) Number(&out, v);
    out += "\n";
  }
  out += std::to_string(file.zones.size()) + "\n";
  for (const Zone& z : file.zones) {
    out += std::to_string(z.depth);
    for (const auto& corner : z.corners)
      for (float v : corner) Number(&out, v);
    out += "\n";
  }
  return out;
}

}  // namespace EsWriter
