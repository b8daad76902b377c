// The sound synthesizer: renders a bank's text recipe (assets/sound, one
// file a bank) into the bank image the sound driver loads. A recipe names
// its bank and, sound by sound, the eSounds rows the sound serves, its
// volume group, bend range and loop, and the layers it is mixed from:
// oscillators (sine with harmonics, saw, square, triangle), white or pink
// noise, resonant filters, envelopes, pitch and filter sweeps, amplitude
// and pitch wobble, scattered grains and mixed-in WAV files.
//
// The sounds of a bank are laid out as the game's sound map expects: in
// eSounds order of the first row each sound serves, so every row finds its
// sound_id. Layout checks the recipe against the map (every row of the
// bank served once, no row of another bank, loops where the map has
// loopers); a mismatch is an error naming the row.
//
// Used by the sndsynth command (the sample disc's banks) and its tests.
// Every failure is a false return with one line saying why, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sndpack/SndPack.h"

namespace SndSynth {

enum class Wave { kSine, kSaw, kSquare, kTriangle, kWhite, kPink, kWav };
enum class FilterKind { kNone, kLowPass, kHighPass, kBandPass };
enum class EnvKind { kFlat, kAdsr, kExp };

struct Layer {
  Wave wave = Wave::kSine;
  float freq = 440.0f, freqTo = 0.0f;  // Hz; freqTo > 0 sweeps (exponentially) over the layer
  std::vector<float> harmonics;         // sine only: amplitudes of partials 1, 2, 3, ...
  float amp = 1.0f;
  float at = 0.0f, dur = 0.0f;  // seconds; dur 0 runs to the end of the sound
  EnvKind env = EnvKind::kFlat;
  float envA = 0, envD = 0, envS = 1, envR = 0;  // adsr: times and sustain level; exp: attack and time constant
  FilterKind filter = FilterKind::kNone;
  float cutoff = 1000.0f, cutoffTo = 0.0f, q = 0.707f;
  float amRate = 0, amDepth = 0;     // amplitude wobble
  float vibRate = 0, vibCents = 0;   // pitch wobble
  int repeat = 1;                    // grains: copies at scattered times
  float jitter = 0;                  // grains: +- semitones of pitch per copy
  std::string wavFile;               // kWav: mixed in from this file (mono sum, resampled)
};

struct Sound {
  std::vector<int> ids;  // eSounds rows served; the first is the sound's place in the bank
  int line = 0;
  float length = 1.0f;   // seconds (a loop's length)
  bool loop = false;
  float xfade = -1;      // loop crossfade seconds; -1: automatic, 0: none (already seamless)
  int group = 0, bend = 12, volume = 1024, reverb = 0;
  float peak = 0.7f;     // normalised peak, fraction of full scale
  uint32_t rate = 0;     // 0: the recipe's rate
  std::vector<Layer> layers;
};

struct Recipe {
  std::string bank;  // bank file name without folder or extension ("GENERAL", "ENGUSA")
  int bankId = -1;   // eBanks
  uint32_t rate = 22050;
  std::vector<Sound> sounds;
};

// The eSounds id named "cSnd..." (the enumerator's spelling), or -1.
int SoundId(const std::string& name);
// The enumerator's spelling of an eSounds id ("" outside the table).
const char* SoundName(int id);
// The eBanks value whose disc file is NAME.BNK ("GENERAL", "LV_LAKE",
// "ENGUSA"), or -1; the disc path below the root ("RIPTYD/SOUND/...").
int BankId(const std::string& name);
std::string BankDiscPath(int bankId);

// Parses a recipe; `where` names it in errors ("GENERAL.snd:12: ...").
bool Parse(const std::string& text, const std::string& where, Recipe* recipe, std::string* error);
// Orders the recipe's sounds as the sound map indexes them and checks the
// recipe against the map (see above).
bool Layout(Recipe* recipe, std::string* error);
// Renders one sound; WAV layers are read from wavDir.
bool Render(const Sound& sound, uint32_t rate, const std::string& wavDir, SndPack::BankSound* out,
            std::string* error);
// Parse, Layout, Render and write: the bank image.
bool Build(const std::string& text, const std::string& where, const std::string& wavDir,
           std::vector<uint8_t>* bank, std::string* error);

// What a listener's meter says of a sound.
struct Measure {
  double peak = 0;      // of full scale, 0..1
  double rmsDb = -200;  // dBFS of the whole sound
  double seam = 0;      // loops: the step across the loop point over the largest step near it (<= ~1.5 is smooth)
  int clipped = 0;      // samples at full scale
};
Measure Listen(const std::vector<int16_t>& samples, int32_t loopStart, uint32_t loopEnd);

}  // namespace SndSynth
