// Writes a course's environment-sound file (".ES", read by the game's
// environment sounds, src/game/audio/EnvSound.h, which describes the
// format): the level's row of sounds, the placed sounds (global, point,
// line) and the reverb zones with their trigger planes' corners.
//
// Who calls it: the course builder (tools/coursebuild) for a course that
// describes its sounds, and the audio's tests for their fixtures.
//
// How it fails: Check refuses, with one line saying which record is wrong, a
// row outside 0..7, an index that names no sound in the row, a distance
// range that is not 0 <= MIN < MAX, numbers that are not finite, more sounds
// or zones than the game keeps, and zone corners that span no plane. Write
// writes what it is given (the tests make damaged files with it).
#pragma once

#include <string>
#include <vector>

namespace EsWriter {

enum Kind { kGlobal = 0, kPoint = 1, kLine = 2 };

struct Sound {
  int kind = kPoint;
  int index = 0;  // entry of the level's row
  float min = 0.0f, max = 0.0f;
  float a[3] = {}, b[3] = {};  // b: a line's second end
};

struct Zone {
  int depth = 0;
  float corners[4][3] = {};
};

struct File {
  int row = 0;
  std::vector<Sound> sounds;
  std::vector<Zone> zones;
};

bool Check(const File& file, std::string* error);
// The file's text: the header line, then one record a line.
std::string Write(const File& file);

}  // namespace EsWriter
