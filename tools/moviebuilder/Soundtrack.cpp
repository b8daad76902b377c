/*
 * Builds the sound as floats and turns it into 16-bit samples at the end. Soundtrack adds each
 * chime from Bell and each line from Speak into one mono mix at its start time, then lowers the
 * whole if it is too loud and writes it to both channels. Speak runs espeak-ng between two pipes
 * and passes its answer to ReadSpeech, which brings it to the common sample rate. The first line
 * that fails ends the work with its reason.
 */
#include "moviebuilder/Soundtrack.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

extern char** environ;

namespace MovieBuilder {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reads n bytes, lowest first, n at most 4: the bytes 80 BB give 0xBB80, which is 48000.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A WAV as espeak-ng writes it to a pipe (its sizes may be unset): 16-bit
// PCM, the first channel, resampled to 48 kHz.
bool ReadSpeech(const std::vector<uint8_t>& wav, std::vector<float>* mono, std::string* error) {
  if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) || std::memcmp(&wav[8], "WAVE", 4)) {
    *error = "espeak-ng did not answer with a WAV";
    return false;
  }
  uint32_t rate = 0, channels = 0, bits = 0;
  size_t at = 12;
  while (at + 8 <= wav.size()) {
    const uint32_t size = Le(&wav[at + 4], 4);
    // The 24 bytes cover the chunk's header and its fields up to the bits a sample.
    if (!std::memcmp(&wav[at], "fmt ", 4) && at + 24 <= wav.size()) {
      channels = Le(&wav[at + 10], 2);
      rate = Le(&wav[at + 12], 4);
      bits = Le(&wav[at + 22], 2);
    } else if (!std::memcmp(&wav[at], "data", 4)) {
      // A data chunk ahead of the format leaves the rate at 0 and is refused, which also prevents
      // a division by zero.
      if (rate == 0 || channels == 0 || bits != 16) break;
      const size_t begin = at + 8;
      // An unset or overlong size means that the samples run to the end of the answer.
      const size_t end = std::min(wav.size(), size && begin + size <= wav.size() ? begin + size : wav.size());
      const size_t n = (end - begin) / (2 * channels);
      std::vector<float> in(n);
      for (size_t i = 0; i < n; ++i)
        in[i] = static_cast<int16_t>(Le(&wav[begin + i * 2 * channels], 2)) / 32768.0f;
      const size_t out = n * kSoundRate / rate;
      mono->assign(out, 0.0f);
      for (size_t i = 0; i < out; ++i) {
        const double src = static_cast<double>(i) * rate / kSoundRate;
        const size_t j = static_cast<size_t>(src);
        const float f = static_cast<float>(src - j);
        // Blends the two nearest input samples; at 22050 Hz, output sample 1 lies at input
        // position 0.459. The index is held at the last sample, and n is at least 1 here because
        // an empty input gives no output.
        const float a = in[std::min(j, n - 1)], b = in[std::min(j + 1, n - 1)];
        (*mono)[i] = a + (b - a) * f;
      }
      return !mono->empty() || (*error = "espeak-ng said nothing", false);
    }
    // Chunks are padded to an even length: a size of 5 moves on by 14 bytes.
    at += 8 + size + (size & 1);
    // A size of nearly 4 GB wraps the 32-bit sum above to a small step, so the walk must end here.
    if (size > wav.size()) break;
  }
  *error = "espeak-ng's WAV is not 16-bit PCM with data";
  return false;
}

}  // namespace

std::vector<float> Bell(float hz, float seconds) {
  const size_t n = static_cast<size_t>(seconds * kSoundRate);
  std::vector<float> out(n);
  struct Partial {
    double ratio, amp, decay;  // decay: seconds to fall by e
  };
  const Partial partials[] = {{1.0, 1.0, 0.9}, {2.0, 0.35, 0.5}, {3.0, 0.2, 0.3}, {4.2, 0.12, 0.2}};
  // Decays stretch with the length: the table holds for 2.5 s, and a bell of 5 s rings twice as
  // slowly.
  const double scale = seconds / 2.5;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    // A rise of 4 ms and a fall over the last 50 ms avoid clicks at the ends.
    const double attack = std::min(1.0, t / 0.004);
    const double release = std::min(1.0, (seconds - t) / 0.05);
    double v = 0;
    for (const Partial& p : partials) v += p.amp * std::exp(-t / (p.decay * scale)) * std::sin(2 * kPi * hz * p.ratio * t);
    // The amplitudes sum to 1.67, so 0.45 keeps a single bell below about 0.75.
    out[i] = static_cast<float>(0.45 * attack * release * v);
  }
  return out;
}

bool Speak(const std::string& line, std::vector<float>* mono, std::string* error) {
  int in[2], out[2];
  if (pipe(in) != 0) return (*error = std::string("no pipe: ") + std::strerror(errno), false);
  if (pipe(out) != 0) {
    close(in[0]), close(in[1]);
    return (*error = std::string("no pipe: ") + std::strerror(errno), false);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child must not keep the writing end of its own input, or it would never see that input
  // end.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>("espeak-ng"), const_cast<char*>("--stdin"), const_cast<char*>("--stdout"),
                        const_cast<char*>("-v"), const_cast<char*>("en"), const_cast<char*>("-s"),
                        const_cast<char*>("140"), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // Closed here too, or the read loop would wait for an end that cannot come.
  close(out[1]);
  if (rc != 0) {
    close(in[1]), close(out[0]);
    *error = std::string("espeak-ng does not run (is it installed?): ") + std::strerror(rc);
    return false;
  }
  const std::string text = line + "\n";
  bool wrote = write(in[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(in[1]);
  std::vector<uint8_t> wav;
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) wav.insert(wav.end(), buf, buf + n);
    else if (n == 0 || errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  // Waits only after reading everything: a WAV larger than the pipe would block the child, and
  // waiting first would then never finish.
  waitpid(pid, &status, 0);
  if (!wrote || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "espeak-ng failed on \"" + line + "\"";
    return false;
  }
  return ReadSpeech(wav, mono, error);
}

bool Soundtrack(const Description& d, size_t frames, std::vector<int16_t>* stereo, std::string* error) {
  std::vector<float> mix(frames, 0.0f);
  auto add = [&](const std::vector<float>& sound, float at, float gain) {
    const size_t start = static_cast<size_t>(at * kSoundRate);
    // Sound past the movie's end is cut off. A start of 1.5 s is sample 72000.
    for (size_t i = 0; i < sound.size() && start + i < frames; ++i) mix[start + i] += gain * sound[i];
  };
  for (const Chime& c : d.chimes) add(Bell(c.hz, c.length), c.at, 1.0f);
  for (const Line& l : d.lines) {
    std::vector<float> voice;
    if (!Speak(l.text, &voice, error)) return false;
    add(voice, l.at, 0.9f);
  }
  float peak = 0;
  for (float v : mix) peak = std::max(peak, std::fabs(v));
  // Only lowers: a peak of 1.9 halves the whole mix, while a quiet one is left alone. This also
  // keeps the samples within 16 bits.
  const float gain = peak > 0.95f ? 0.95f / peak : 1.0f;
  stereo->assign(frames * 2, 0);
  for (size_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(std::lround(mix[i] * gain * 32767.0f));
    (*stereo)[2 * i] = (*stereo)[2 * i + 1] = s;
  }
  return true;
}

}  // namespace MovieBuilder
