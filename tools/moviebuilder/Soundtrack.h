// A movie's soundtrack: its chimes (a struck bell: the pitch as the strongest
// partial, with weaker overtones at 2, 3 and 4.2 times it, each dying away)
// and its spoken lines (espeak-ng, run without a shell, the line given on its
// standard input), mixed into 48 kHz stereo of the movie's length.
//
// Who calls it: the moviebuilder command; its tests (the chime's pitch).
// How it fails: false with the reason (espeak-ng missing or failing, its
// output not a WAV); nothing is thrown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "moviebuilder/MovieDescription.h"

namespace MovieBuilder {

constexpr uint32_t kSoundRate = 48000;

// The bell, mono at 48 kHz, `seconds` long.
std::vector<float> Bell(float hz, float seconds);

// A line spoken by espeak-ng, mono at 48 kHz.
bool Speak(const std::string& line, std::vector<float>* mono, std::string* error);

// The soundtrack of the description: interleaved stereo, `frames` frames.
bool Soundtrack(const Description& d, size_t frames, std::vector<int16_t>* stereo, std::string* error);

}  // namespace MovieBuilder
