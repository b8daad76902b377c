/*
 * Synthesises a sound bank from a text recipe. Build drives the path: Parse turns the lines into
 * sounds made of layers, Layout checks them against the sound map and sorts them, Render mixes
 * each one to 16-bit PCM, and SndPack::WriteBank packs them. Layout has to run before Render,
 * since the order it sets decides each sound's number in the bank. Render sends every copy of a
 * layer through RenderLayer, which runs source, filter and envelope sample by sample. Random seeds
 * come from row ids and counters, so the same recipe repeats its result. Listen stands apart and
 * measures finished samples.
 */
#include "sndsynth/SndSynth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "common/SndEngine/SndEngine.h"
#include "toolio/ToolIo.h"

namespace SndSynth {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Splits "a,b,c" (or "a:b:c") into floats; false when a part is not a number.
bool Floats(const std::string& text, char sep, std::vector<float>* out) {
  out->clear();
  std::string part;
  std::istringstream in(text);
  // An empty part in the middle, as in "1,,2", reaches ParseFloat, but a trailing separator adds
  // no part: "1,2," gives two values.
  while (std::getline(in, part, sep)) {
    float v = 0;
    if (!ToolIo::ParseFloat(part, &v)) return false;
    out->push_back(v);
  }
  return !out->empty();
}

// "F" or "F>G": a value and an optional sweep target.
bool Sweep(const std::string& text, float* from, float* to) {
  // "800>200" gives from 800 and to 200, while "800" leaves to at 0, which RenderLayer reads as no
  // sweep. Both must be above zero because a sweep works with their ratio.
  const size_t gt = text.find('>');
  *to = 0;
  if (!ToolIo::ParseFloat(text.substr(0, gt), from) || *from <= 0) return false;
  return gt == std::string::npos || (ToolIo::ParseFloat(text.substr(gt + 1), to) && *to > 0);
}

// Applies one key=value word to the layer. A refused word may leave the layer partly changed;
// Parse gives up the whole recipe then, so nothing uses it.
bool LayerOption(const std::string& w, Layer* l, std::string* why) {
  const size_t eq = w.find('=');
  if (eq == std::string::npos) return Fail(why, "unknown layer setting " + w);
  const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
  std::vector<float> v;
  float f = 0;
  if (key == "amp" || key == "at" || key == "dur" || key == "jitter") {
    if (!ToolIo::ParseFloat(value, &f) || f < 0) return Fail(why, "bad " + w);
    (key == "amp" ? l->amp : key == "at" ? l->at : key == "dur" ? l->dur : l->jitter) = f;
  } else if (key == "repeat") {
    long n = 0;
    if (!ToolIo::ParseLong(value, 1, 1000, &n)) return Fail(why, "bad " + w + " (1 to 1000)");
    l->repeat = static_cast<int>(n);
  } else if (key == "harm") {
    // Entry k is the strength of partial k + 1: harm=1,0.5 gives the fundamental at full strength
    // and the octave at half. RenderLayer reads the list for sine layers alone.
    if (!Floats(value, ',', &l->harmonics)) return Fail(why, "bad " + w);
  } else if (key == "env") {
    const size_t colon = value.find(':');
    const std::string kind = value.substr(0, colon);
    if (colon == std::string::npos || !Floats(value.substr(colon + 1), ',', &v)) return Fail(why, "bad " + w);
    // adsr needs exactly four values and exp exactly two. The second value of exp must be above
    // zero because Envelope divides by it.
    if (kind == "adsr" && v.size() == 4) {
      l->env = EnvKind::kAdsr;
      l->envA = v[0], l->envD = v[1], l->envS = v[2], l->envR = v[3];
    } else if (kind == "exp" && v.size() == 2 && v[1] > 0) {
      l->env = EnvKind::kExp;
      l->envA = v[0], l->envD = v[1];
    } else {
      return Fail(why, "bad " + w + " (env=adsr:A,D,S,R or env=exp:A,T)");
    }
    // Catches negative times and levels for both kinds, after they have been stored.
    for (float x : v)
      if (x < 0) return Fail(why, "bad " + w);
  } else if (key == "filter") {
    // lp|hp|bp:F[>G][:Q]
    const size_t c1 = value.find(':');
    const std::string kind = value.substr(0, c1);
    if (c1 == std::string::npos) return Fail(why, "bad " + w);
    // For "lp:800>200:2" the colons are at 2 and 10, so the 7 characters between them, "800>200",
    // go to Sweep and "2" is the Q. Without a second colon, Sweep gets all the rest and q keeps
    // its value.
    const size_t c2 = value.find(':', c1 + 1);
    if (kind == "lp") l->filter = FilterKind::kLowPass;
    else if (kind == "hp") l->filter = FilterKind::kHighPass;
    else if (kind == "bp") l->filter = FilterKind::kBandPass;
    else return Fail(why, "bad " + w + " (filter=lp|hp|bp:F[>G][:Q])");
    if (!Sweep(value.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1), &l->cutoff,
               &l->cutoffTo))
      return Fail(why, "bad " + w);
    // Biquad::Set divides by q, so zero has to be kept out.
    if (c2 != std::string::npos && (!ToolIo::ParseFloat(value.substr(c2 + 1), &l->q) || l->q < 0.1f || l->q > 50))
      return Fail(why, "bad " + w + " (Q 0.1 to 50)");
  } else if (key == "am" || key == "vib") {
    if (!Floats(value, ':', &v) || v.size() != 2 || v[0] < 0 || v[1] < 0) return Fail(why, "bad " + w);
    // A depth above 1 would turn the gain in RenderLayer negative at the bottom of each cycle, so
    // it is capped.
    if (key == "am") l->amRate = v[0], l->amDepth = std::min(v[1], 1.0f);
    else l->vibRate = v[0], l->vibCents = v[1];
  } else {
    return Fail(why, "unknown layer setting " + w);
  }
  return true;
}

// Applies one setting of a sound line. Each test joins the key with its range, so a known key with
// a bad value falls through to the last branch and shares the message for unknown ones.
bool SoundOption(const std::string& w, Sound* s, std::string* why) {
  if (w == "loop") {
    s->loop = true;
    return true;
  }
  const size_t eq = w.find('=');
  const std::string key = w.substr(0, eq), value = eq == std::string::npos ? "" : w.substr(eq + 1);
  long n = 0;
  float f = 0;
  if (key == "length" && ToolIo::ParseFloat(value, &f) && f > 0 && f <= 120) s->length = f;
  else if (key == "xfade" && ToolIo::ParseFloat(value, &f) && f >= 0) s->xfade = f;
  else if (key == "peak" && ToolIo::ParseFloat(value, &f) && f > 0 && f <= 0.98f) s->peak = f;
  else if (key == "group" && ToolIo::ParseLong(value, 0, 7, &n)) s->group = static_cast<int>(n);
  else if (key == "bend" && ToolIo::ParseLong(value, 1, 48, &n)) s->bend = static_cast<int>(n);
  else if (key == "volume" && ToolIo::ParseLong(value, 0, 1024, &n)) s->volume = static_cast<int>(n);
  else if (key == "reverb" && ToolIo::ParseLong(value, 0, 1024, &n)) s->reverb = static_cast<int>(n);
  else if (key == "rate" && ToolIo::ParseLong(value, 8000, 48000, &n)) s->rate = static_cast<uint32_t>(n);
  else return Fail(why, "unknown or out-of-range sound setting " + w);
  return true;
}

// The volume group a row's sound belongs to.
int ExpectedGroup(int id) {
  // The range tests rely on the rows of a family having consecutive ids, so a row inserted inside
  // such a range takes on its group. Rows that match nothing belong to group 0. Layout compares
  // this with the group= of the recipe.
  if (id == cSndFeSelectMusic || id == cSndFeLoadMusic) return 1;
  if (id >= cSndFeMenuNavigate && id <= cSndFeMenuError) return 6;
  if (id == cSndCameraChange) return 6;  // shares the menu select
  if (id >= cSndCraftEngBrazilIdle && id <= cSndCraftEngBasic2Rev) return 4;
  if (id >= cSndCraftAiBrazilIdle && id <= cSndCraftAiBasic2Rev) return 5;
  return 0;
}

// A small deterministic generator (xorshift32).
struct Rng {
  uint32_t s;
  // A zero state would stay zero for good under shifts and xors, so a zero seed is replaced.
  explicit Rng(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Keeps the top 24 bits, which a float holds exactly, so the result cannot round up to 1.
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float Signed() { return Uniform() * 2.0f - 1.0f; }
};

// Correction that smooths a jump at the phase wrap to cut aliasing. t is the phase in 0 to 1 and
// dt the phase step of one sample. It is nonzero within one step of the wrap: -1 at t = 0, rising
// to 0 at t = dt, and from 0 towards +1 just before the wrap.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Second-order filter. Set replaces the coefficients but keeps the past samples x1 to y2, so the
// cutoff can move while a sound runs without restarting the filter.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void Set(FilterKind k, double fc, double q, double rate) {
    // Keeps the cutoff below half the sample rate, where the formulas stop working; at 48000 Hz
    // the top is 21600.
    fc = std::clamp(fc, 10.0, rate * 0.45);
    const double w0 = 2 * kPi * fc / rate, c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha;
    switch (k) {
      case FilterKind::kLowPass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case FilterKind::kHighPass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      case FilterKind::kBandPass: b0 = alpha, b1 = 0, b2 = -alpha; break;
      case FilterKind::kNone: b0 = a0, b1 = 0, b2 = 0; break;
    }
    // Dividing by a0 here saves Run a division for each sample.
    b0 /= a0, b1 /= a0, b2 /= a0;
    a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The order matters: x2 and y2 must take the old values before x1 and y1 are overwritten.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Gain of a layer at t seconds from its start; dur is the length of the rendered copy and matters
// for the release of kAdsr alone.
double Envelope(const Layer& l, double t, double dur) {
  switch (l.env) {
    case EnvKind::kFlat: return 1.0;
    // Rises in a straight line over envA, then decays by a factor e for every envD. With envA 0.01
    // and envD 0.2 the gain is 1 at 0.01 s and about 0.37 at 0.21 s.
    case EnvKind::kExp: return (l.envA > 0 && t < l.envA ? t / l.envA : 1.0) * std::exp(-std::max(0.0, t - l.envA) / l.envD);
    case EnvKind::kAdsr: {
      double e;
      // With A 0.1, D 0.2 and S 0.5, the gain at 0.2 s is 1 - 0.5 * 0.1 / 0.2 = 0.75. The tests
      // for zero skip a stage and avoid dividing by it.
      if (l.envA > 0 && t < l.envA) e = t / l.envA;
      else if (l.envD > 0 && t < l.envA + l.envD) e = 1.0 - (1.0 - l.envS) * (t - l.envA) / l.envD;
      else e = l.envS;
      const double untilEnd = dur - t;
      // The release is counted back from the end and multiplies the level reached, so a copy too
      // short for its attack and decay still fades out.
      if (l.envR > 0 && untilEnd < l.envR) e *= std::max(0.0, untilEnd / l.envR);
      return e;
    }
  }
  return 1.0;
}

// A periodic rate rounded to whole cycles of a loop, so the loop joins.
float Snap(float hz, double loopSeconds) {
  // A rate of zero means the part is off and must stay so; the minimum of one cycle below would
  // switch it on.
  if (hz <= 0 || loopSeconds <= 0) return hz;
  // 441.3 Hz over a loop of 0.5 s makes 220.65 cycles, which rounds to 221 and gives 442 Hz.
  const double cycles = std::max(1.0, std::round(hz * loopSeconds));
  return static_cast<float>(cycles / loopSeconds);
}

// One copy of a layer: `n` samples at `rate`, pitch scaled by `pitch`.
void RenderLayer(const Layer& l, uint32_t rate, size_t n, double pitch, uint32_t seed, const std::vector<float>& wav,
                 std::vector<double>* out) {
  out->assign(n, 0.0);
  // Generator, filter and phase start afresh for each copy, so a copy depends on nothing but the
  // arguments.
  Rng rng(seed);
  Biquad filter;
  double phase = 0, pink[7] = {};
  const double dur = static_cast<double>(n) / rate;
  for (size_t i = 0; i < n; ++i) {
    // u runs from 0 at the first sample to 1 at the last and drives the sweeps. A single sample
    // would divide by zero, hence the test.
    const double t = static_cast<double>(i) / rate, u = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
    double f = l.freq * pitch;
    // The sweep moves by equal ratios, not equal steps: 800 to 200 Hz passes 400 Hz half way.
    if (l.freqTo > 0) f *= std::pow(l.freqTo / l.freq, u);
    // 1200 cents make an octave, so vibCents 100 swings the pitch a semitone up and down.
    if (l.vibRate > 0) f *= std::pow(2.0, l.vibCents / 1200.0 * std::sin(2 * kPi * l.vibRate * t));
    const double dt = f / rate;
    double v = 0;
    switch (l.wave) {
      case Wave::kSine:
        if (l.harmonics.empty()) {
          v = std::sin(2 * kPi * phase);
        } else {
          // Partials at or above 0.45 of the rate are left out because they would alias. At 48000
          // Hz a tone of 5000 Hz keeps partials 1 to 4 and drops the fifth at 25000 Hz.
          for (size_t k = 0; k < l.harmonics.size(); ++k)
            if (f * (k + 1) < rate * 0.45) v += l.harmonics[k] * std::sin(2 * kPi * phase * (k + 1));
        }
        break;
      // The naive saw jumps from 1 to -1 at the wrap. The correction puts it at 0 for phase 0, the
      // middle of the jump.
      case Wave::kSaw: v = 2 * phase - 1 - PolyBlep(phase, dt); break;
      case Wave::kSquare:
        // A square has two jumps, up at phase 0 and down at phase 0.5. The second correction sees
        // the phase shifted by half a cycle and has the opposite sign.
        v = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
        break;
      // Runs from 1 at phase 0 to -1 at 0.5 and back; it has no jump, so it takes no correction.
      case Wave::kTriangle: v = 4 * std::fabs(phase - 0.5) - 1; break;
      case Wave::kWhite: v = rng.Signed(); break;
      case Wave::kPink: {  // Paul Kellet's filter of white noise
        const double w = rng.Signed();
        pink[0] = 0.99886 * pink[0] + w * 0.0555179;
        pink[1] = 0.99332 * pink[1] + w * 0.0750759;
        pink[2] = 0.96900 * pink[2] + w * 0.1538520;
        pink[3] = 0.86650 * pink[3] + w * 0.3104856;
        pink[4] = 0.55000 * pink[4] + w * 0.5329522;
        pink[5] = -0.7616 * pink[5] - w * 0.0168980;
        v = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362) * 0.11;
        // Set after the sum, so this term enters the output one sample late.
        pink[6] = w * 0.115926;
        break;
      }
      // Plays the samples once from the start and is silent after them. Neither pitch nor the
      // layer's frequency changes their speed.
      case Wave::kWav: v = i < wav.size() ? wav[i] : 0.0; break;
    }
    phase += dt;
    // Taking off the floor keeps the phase in 0 to 1 even when one step passes more than a full
    // cycle.
    phase -= std::floor(phase);
    if (l.filter != FilterKind::kNone) {
      // New coefficients every 16 samples save most of the trigonometry and still follow a sweep.
      // Sample 0 is among them, so the filter is set before its first Run.
      if ((i & 15) == 0) {
        // A tuned layer's cutoff moves with the pitch of the copy, which keeps its colour; noise
        // has no pitch, so its cutoff stays as given.
        double fc = l.cutoff * (l.wave == Wave::kWhite || l.wave == Wave::kPink ? 1.0 : pitch);
        if (l.cutoffTo > 0) fc *= std::pow(l.cutoffTo / l.cutoff, u);
        filter.Set(l.filter, fc, l.q, rate);
      }
      v = filter.Run(v);
    }
    double g = l.amp * Envelope(l, t, dur);
    // The gain starts at 1 and dips to 1 - amDepth half way through each cycle: a depth of 0.5
    // swings between 1 and 0.5.
    if (l.amRate > 0) g *= 1.0 - l.amDepth * (0.5 - 0.5 * std::cos(2 * kPi * l.amRate * t));
    (*out)[i] = v * g;
  }
}

// Loads a WAV as mono floats at the given rate, by averaging the channels and interpolating in a
// straight line between neighbouring frames.
bool ReadWavMono(const std::string& path, uint32_t rate, std::vector<float>* out, std::string* error) {
  std::vector<uint8_t> bytes;
  SndPack::Pcm pcm;
  std::string why;
  if (!ToolIo::ReadFile(path, &bytes, &why)) return Fail(error, why);
  if (!SndPack::ReadWav(bytes, &pcm, &why)) return Fail(error, path + ": " + why);
  const uint32_t frames = pcm.Frames();
  if (frames == 0) return Fail(error, path + ": no samples");
  // Keeps the duration: 1000 frames at 24000 Hz become 2000 samples at 48000 Hz.
  const size_t n = static_cast<size_t>(static_cast<double>(frames) * rate / pcm.rate);
  out->assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const double src = static_cast<double>(i) * pcm.rate / rate;
    // For that WAV, sample 1 falls at source position 0.5, half way between frames 0 and 1. The
    // clamps repeat the last frame instead of reading past it.
    const size_t a = std::min<size_t>(static_cast<size_t>(src), frames - 1), b = std::min<size_t>(a + 1, frames - 1);
    const double w = src - static_cast<double>(a);
    double va = 0, vb = 0;
    for (uint32_t c = 0; c < pcm.channels; ++c) {
      va += pcm.samples[a * pcm.channels + c];
      vb += pcm.samples[b * pcm.channels + c];
    }
    (*out)[i] = static_cast<float>((va * (1 - w) + vb * w) / (pcm.channels * 32768.0));
  }
  return true;
}

}  // namespace

// Reads one statement a line into the recipe. Any word that is not bank, rate or sound has to be a
// wave name, and the layer it starts belongs to the latest sound line above it. The first error
// stops the reading, with the place and line number in the message.
bool Parse(const std::string& text, const std::string& where, Recipe* recipe, std::string* error) {
  *recipe = Recipe{};
  std::istringstream in(text);
  std::string line;
  auto at = [&](int n) { return where + ":" + std::to_string(n) + ": "; };
  for (int n = 1; std::getline(in, line); ++n) {
    const std::vector<std::string> w = ToolIo::StatementWords(line);
    if (w.empty()) continue;
    std::string why;
    if (w[0] == "bank") {
      if (w.size() != 2 || (recipe->bankId = BankId(w[1])) < 0)
        return Fail(error, at(n) + "bank wants one of the bank table's file names (GENERAL, ENGUSA, LV_LAKE, ...)");
      recipe->bank = w[1];
    } else if (w[0] == "rate") {
      long r = 0;
      if (w.size() != 2 || !ToolIo::ParseLong(w[1], 8000, 48000, &r)) return Fail(error, at(n) + "rate 8000 to 48000");
      recipe->rate = static_cast<uint32_t>(r);
    } else if (w[0] == "sound") {
      Sound s;
      s.line = n;
      // Zero marks the length as not given; the check after the loop allows that when a WAV layer
      // can supply it.
      s.length = 0;
      for (size_t i = 1; i < w.size(); ++i) {
        // Words starting with cSnd name the rows this sound serves and all others are settings, so
        // the two may be mixed in any order.
        if (w[i].rfind("cSnd", 0) == 0) {
          const int id = SoundId(w[i]);
          if (id < 0) return Fail(error, at(n) + "no sound row is called " + w[i]);
          s.ids.push_back(id);
        } else if (!SoundOption(w[i], &s, &why)) {
          return Fail(error, at(n) + why);
        }
      }
      if (s.ids.empty()) return Fail(error, at(n) + "a sound names the rows it serves (cSnd...)");
      recipe->sounds.push_back(std::move(s));
    } else {
      Layer l;
      static const std::map<std::string, Wave> kWaves = {
          {"sine", Wave::kSine}, {"saw", Wave::kSaw},     {"square", Wave::kSquare}, {"triangle", Wave::kTriangle},
          {"white", Wave::kWhite}, {"pink", Wave::kPink}, {"wav", Wave::kWav}};
      const auto wave = kWaves.find(w[0]);
      if (wave == kWaves.end()) return Fail(error, at(n) + "unknown statement " + w[0]);
      if (recipe->sounds.empty()) return Fail(error, at(n) + "a layer before any sound");
      l.wave = wave->second;
      // Index of the first option word. It moves to 2 when word 1 is a file name or a frequency;
      // noise has neither.
      size_t first = 1;
      if (l.wave == Wave::kWav) {
        if (w.size() < 2) return Fail(error, at(n) + "wav wants a file name");
        l.wavFile = w[1];
        first = 2;
      } else if (l.wave != Wave::kWhite && l.wave != Wave::kPink) {
        if (w.size() < 2 || !Sweep(w[1], &l.freq, &l.freqTo))
          return Fail(error, at(n) + "an oscillator wants its frequency (F or F>G, Hz)");
        first = 2;
      }
      for (size_t i = first; i < w.size(); ++i)
        if (!LayerOption(w[i], &l, &why)) return Fail(error, at(n) + why);
      recipe->sounds.back().layers.push_back(std::move(l));
    }
  }
  // These checks wait for the end of the text because the bank line may stand anywhere and layers
  // follow their sound line.
  if (recipe->bankId < 0) return Fail(error, where + ": no bank line");
  for (Sound& s : recipe->sounds) {
    if (s.layers.empty()) return Fail(error, at(s.line) + "a sound without layers");
    const bool hasWav = std::any_of(s.layers.begin(), s.layers.end(), [](const Layer& l) { return l.wave == Wave::kWav; });
    if (s.length <= 0 && !hasWav) return Fail(error, at(s.line) + "a sound wants its length=SECONDS");
  }
  return true;
}

// Checks that sounds and map rows of this bank match one to one or many rows to one sound, then
// sorts the sounds into bank order. It changes the recipe: both the ids within a sound and the
// sounds themselves are moved.
bool Layout(Recipe* recipe, std::string* error) {
  std::vector<int> servedBy(cSndNumSounds, -1);
  for (size_t i = 0; i < recipe->sounds.size(); ++i) {
    Sound& s = recipe->sounds[i];
    // Puts the lowest row first. The sort below, and the name and seed in Render, take ids[0].
    std::sort(s.ids.begin(), s.ids.end());
    const std::string at = recipe->bank + ":" + std::to_string(s.line) + ": ";
    for (int id : s.ids) {
      if (sSndBankMap[id].bank_id != recipe->bankId)
        return Fail(error, at + SoundName(id) + " plays from another bank");
      // This also catches a row named twice on the same line, since the first mention has already
      // filled its entry.
      if (servedBy[id] >= 0) return Fail(error, at + SoundName(id) + " has two sounds");
      servedBy[id] = static_cast<int>(i);
      if ((sSndBankMap[id].looper != 0) != s.loop)
        return Fail(error, at + SoundName(id) + (s.loop ? " is a one-shot in the sound map" : " loops in the sound map"));
      if (ExpectedGroup(id) != s.group)
        return Fail(error, at + SoundName(id) + " belongs to volume group " + std::to_string(ExpectedGroup(id)));
    }
  }
  // The reverse check: every row the map assigns to this bank needs a sound.
  for (int id = 0; id < cSndNumSounds; ++id)
    if (sSndBankMap[id].bank_id == recipe->bankId && servedBy[id] < 0)
      return Fail(error, recipe->bank + ": no sound for " + SoundName(id));
  // From here on the indexes in servedBy no longer fit, because the sounds have moved.
  std::stable_sort(recipe->sounds.begin(), recipe->sounds.end(),
                   [](const Sound& a, const Sound& b) { return a.ids[0] < b.ids[0]; });
  // A sound's place after the sort becomes its number in the bank. Sounds whose lowest rows are
  // 12, 15 and 20 become 0, 1 and 2, and the map must give those same numbers for all of their
  // rows.
  for (size_t i = 0; i < recipe->sounds.size(); ++i)
    for (int id : recipe->sounds[i].ids)
      if (sSndBankMap[id].sound_id != static_cast<int>(i))
        return Fail(error, recipe->bank + ": " + SoundName(id) + " would be sound " + std::to_string(i) +
                               " of the bank but the sound map plays sound " + std::to_string(sSndBankMap[id].sound_id) +
                               " (rows sharing a sound are named on one sound line)");
  return true;
}

// Mixes all layers into one buffer, closes the loop or fades the end, then scales to the wanted
// peak. Needs at least one id and, for a steady row name and seed, the ids as sorted by Layout.
bool Render(const Sound& s, uint32_t recipeRate, const std::string& wavDir, SndPack::BankSound* out,
            std::string* error) {
  const uint32_t rate = s.rate ? s.rate : recipeRate;
  const std::string name = SoundName(s.ids[0]);
  // WAV layers first: they may give the length.
  std::vector<std::vector<float>> wavs(s.layers.size());
  double length = s.length;
  for (size_t k = 0; k < s.layers.size(); ++k) {
    if (s.layers[k].wave != Wave::kWav) continue;
    std::string why;
    if (!ReadWavMono(wavDir + "/" + s.layers[k].wavFile, rate, &wavs[k], &why)) return Fail(error, name + ": " + why);
    // Without a given length the sound lasts until its latest WAV ends: one of 1 s starting at 0.5
    // s makes 1.5 s.
    if (s.length <= 0) length = std::max(length, s.layers[k].at + static_cast<double>(wavs[k].size()) / rate);
  }
  const size_t L = std::max<size_t>(1, static_cast<size_t>(std::lround(length * rate)));
  const double loopSeconds = static_cast<double>(L) / rate;
  size_t X = 0;
  // A negative xfade stands for the default: 0.15 s or a quarter of the loop, whichever is
  // shorter. At 48000 Hz that is at most 7200 samples. One-shots keep X at 0.
  if (s.loop) X = s.xfade >= 0 ? static_cast<size_t>(s.xfade * rate) : std::min<size_t>(rate * 3 / 20, L / 4);
  X = std::min(X, L / 2);
  // A loop is rendered X samples past its end; that tail is what gets folded into the head.
  const size_t N = L + X;
  // Grains of a loop go into wrapped, apart from mix, because they already run round the loop
  // point and must not pass through the crossfade.
  std::vector<double> mix(N, 0.0), wrapped(L, 0.0), part;
  // Starting from the lowest row id gives each sound its own noise, the same on every run.
  const uint32_t seedBase = 0x51F15EEDu ^ (static_cast<uint32_t>(s.ids[0]) * 2654435761u);
  for (size_t k = 0; k < s.layers.size(); ++k) {
    // A copy, since the rates are changed below while the sound itself is const.
    Layer l = s.layers[k];
    // Swept layers are left out because their pitch at the end differs from the start; repeated
    // ones join by wrapping instead.
    if (s.loop && l.repeat == 1 && l.freqTo <= 0) {
      // Periodic parts join at the loop point.
      l.freq = Snap(l.freq, loopSeconds);
      l.amRate = Snap(l.amRate, loopSeconds);
      l.vibRate = Snap(l.vibRate, loopSeconds);
    }
    // A layer that starts beyond the buffer is clamped to N and renders no samples.
    const size_t start = std::min(N, static_cast<size_t>(l.at * rate));
    // One generator serves all copies of the layer, drawing first the pitch and then the position,
    // so changing that order changes the sound. jitter is in semitones each way: 12 spans half to
    // double the pitch.
    Rng scatter(seedBase + 977u * static_cast<uint32_t>(k));
    for (int c = 0; c < l.repeat; ++c) {
      const uint32_t seed = seedBase + static_cast<uint32_t>(k) * 7919u + static_cast<uint32_t>(c) * 104729u;
      if (l.repeat == 1) {
        // Without a dur the layer runs to the end of the buffer, the tail of a loop included.
        const size_t n = l.dur > 0 ? std::min(N - start, static_cast<size_t>(l.dur * rate)) : N - start;
        RenderLayer(l, rate, n, 1.0, seed, wavs[k], &part);
        for (size_t i = 0; i < n; ++i) mix[start + i] += part[i];
        continue;
      }
      // A grain: scattered over the sound (round the loop for a loop).
      const double pitch = std::pow(2.0, l.jitter * scatter.Signed() / 12.0);
      // A grain without a dur lasts 0.1 s.
      const size_t n = std::max<size_t>(1, static_cast<size_t>((l.dur > 0 ? l.dur : 0.1) * rate));
      RenderLayer(l, rate, n, pitch, seed, wavs[k], &part);
      if (s.loop) {
        // Loop grains may start anywhere, whatever the layer's at. The modulo carries a grain that
        // crosses the end over to the start.
        const size_t pos = static_cast<size_t>(scatter.Uniform() * L);
        for (size_t i = 0; i < n; ++i) wrapped[(pos + i) % L] += part[i];
      } else {
        // Leaves room for the whole grain before the end: 48000 samples, a start of 0 and a grain
        // of 4800 give 43200 places. A grain too long for that begins at start and is cut off at
        // L.
        const size_t span = L > start + n ? L - start - n : 0;
        const size_t pos = start + static_cast<size_t>(scatter.Uniform() * span);
        for (size_t i = 0; i < n && pos + i < L; ++i) mix[pos + i] += part[i];
      }
    }
  }
  // A loop: its tail is faded into its head, so the last sample leads into the first.
  for (size_t i = 0; i < X; ++i) {
    // At i = 0 the tail has nearly all the weight, so the first sample is close to mix[L], the
    // natural successor of mix[L - 1]. The squares of the two weights add up to 1, which holds the
    // level of noise steady through the fade.
    const double w = (static_cast<double>(i) + 0.5) / X;
    mix[i] = mix[i] * std::sin(w * kPi / 2) + mix[L + i] * std::cos(w * kPi / 2);
  }
  mix.resize(L);
  for (size_t i = 0; i < L; ++i) mix[i] += wrapped[i];
  if (!s.loop) {  // a one-shot ends without a click
    // The last 5 ms, 240 samples at 48000 Hz, or the whole sound when it is shorter. The final
    // sample is multiplied by 0.
    const size_t fade = std::min<size_t>(L, rate / 200);
    for (size_t i = 0; i < fade; ++i) mix[L - 1 - i] *= static_cast<double>(i) / fade;
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::fabs(v));
  // Scaling by a peak near zero would divide by it or blow up rounding noise.
  if (peak < 1e-6) return Fail(error, name + ": the sound is silent");
  // Measured after all fades, so the loudest sample comes out at s.peak of full scale; with peak
  // 0.98 at most, the rounding below stays inside 16 bits.
  const double scale = s.peak * 32767.0 / peak;
  out->pcm.rate = rate;
  out->pcm.channels = 1;
  out->pcm.samples.resize(L);
  for (size_t i = 0; i < L; ++i) out->pcm.samples[i] = static_cast<int16_t>(std::lround(mix[i] * scale));
  out->loopStart = s.loop ? 0 : -1;
  out->loopEnd = s.loop ? static_cast<uint32_t>(L) : 0;
  out->volume = static_cast<uint16_t>(s.volume);
  out->volGroup = static_cast<uint8_t>(s.group);
  out->bendRange = static_cast<uint8_t>(s.bend);
  out->reverbSend = static_cast<uint16_t>(s.reverb);
  return true;
}

// Goes from recipe text to bank image. sounds keeps the order set by Layout, because WriteBank
// numbers the entries by their position and the sound map refers to those numbers.
bool Build(const std::string& text, const std::string& where, const std::string& wavDir, std::vector<uint8_t>* bank,
           std::string* error) {
  Recipe r;
  if (!Parse(text, where, &r, error) || !Layout(&r, error)) return false;
  std::vector<SndPack::BankSound> sounds(r.sounds.size());
  for (size_t i = 0; i < r.sounds.size(); ++i) {
    std::string why;
    if (!Render(r.sounds[i], r.rate, wavDir, &sounds[i], &why)) return Fail(error, where + ": " + why);
  }
  return SndPack::WriteBank(sounds, bank, error);
}

// Measures peak, loudness, clipping and the smoothness of the loop joint. Empty input returns the
// defaults of Measure.
Measure Listen(const std::vector<int16_t>& x, int32_t loopStart, uint32_t loopEnd) {
  Measure m;
  if (x.empty()) return m;
  double sum = 0;
  int peak = 0;
  for (int16_t v : x) {
    // Widened to int first, since the magnitude of -32768 does not fit 16 bits.
    const int a = std::abs(static_cast<int>(v));
    peak = std::max(peak, a);
    m.clipped += a >= 32767;
    sum += static_cast<double>(v) * v;
  }
  m.peak = peak / 32767.0;
  const double rms = std::sqrt(sum / x.size()) / 32767.0;
  // An rms of 0.1 gives -20 dB; silence gets -200 because its logarithm has no finite value.
  m.rmsDb = rms > 0 ? 20 * std::log10(rms) : -200;
  // A one-shot, a loop of two samples or fewer, or one that ends past the samples leaves seam at
  // its default.
  if (loopStart >= 0 && loopEnd > static_cast<uint32_t>(loopStart) + 2 && loopEnd <= x.size()) {
    const size_t a = static_cast<size_t>(loopStart), b = loopEnd - 1;
    const double step = std::fabs(static_cast<double>(x[a]) - x[b]);
    // Starting at 1 keeps the division below defined when the samples around the joint are flat.
    double local = 1;
    // Finds the largest step between neighbours in up to 32 pairs after the loop start and before
    // its end. The tests keep both walks inside the loop.
    for (size_t i = 0; i < 32; ++i) {
      if (a + i + 1 <= b) local = std::max(local, std::fabs(static_cast<double>(x[a + i + 1]) - x[a + i]));
      if (b >= a + i + 1) local = std::max(local, std::fabs(static_cast<double>(x[b - i]) - x[b - i - 1]));
    }
    // Jump at the joint relative to the steps around it: a jump of 300 among steps of up to 200
    // gives 1.5. At 1 or below, the joint is no rougher than its surroundings.
    m.seam = step / local;
  }
  return m;
}

}  // namespace SndSynth
