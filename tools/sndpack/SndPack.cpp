/*
 * Turns 16-bit PCM into the byte images of banks, streams and phrase files, and converts PCM from
 * and to WAV. Everything is built in memory; writing it to disc is left to the caller. WriteBank
 * and WriteStream check their input, work out the final size, zero-fill the buffer and then copy
 * header and samples into place. WritePhraseFile appends one WriteStream image after another
 * behind its own header sector. Refusals go through Fail, while Put and the Get helpers check no
 * bounds, so sizes must be settled before they are called.
 */
#include "sndpack/SndPack.h"

#include <cmath>
#include <cstring>

#include "platform/snddriver/SndFormat.h"

namespace SndPack {
namespace {

// Copies the bytes of v as they lie in memory, so the type of v decides how many bytes are
// written. The buffer must already reach at + sizeof v.
template <class T> void Put(std::vector<uint8_t>* out, size_t at, const T& v) { std::memcpy(out->data() + at, &v, sizeof v); }

// Uses memcpy because at need not be aligned for a uint32_t. The caller makes sure that four bytes
// are there.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Returns false so that a check can set the reason and leave in one statement; a null error drops
// the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WriteBank(const std::vector<BankSound>& sounds, std::vector<uint8_t>* out, std::string* error) {
  using namespace SndFormat;
  if (sounds.empty() || sounds.size() > kMaxBankSounds) return Fail(error, "a bank holds 1 to 1024 sounds");
  // The samples start right after the header and the full table, so the first offset depends on
  // the number of sounds.
  size_t at = sizeof(SndBankHeader) + sounds.size() * sizeof(SndBankSound);
  std::vector<SndBankSound> table;
  for (size_t i = 0; i < sounds.size(); ++i) {
    const BankSound& s = sounds[i];
    const std::string n = "sound " + std::to_string(i) + ": ";
    if (s.pcm.channels != 1) return Fail(error, n + "not mono");
    if (s.pcm.samples.empty()) return Fail(error, n + "no samples");
    if (s.pcm.rate < kMinRate || s.pcm.rate > kMaxRate) return Fail(error, n + "rate outside 1000 to 96000");
    SndBankSound r{};
    r.rate = s.pcm.rate;
    r.dataOffset = static_cast<uint32_t>(at);
    r.frames = s.pcm.Frames();
    r.loopStart = s.loopStart;
    // A loop with loopEnd 0 runs to the last frame: loopStart 0 and loopEnd 0 with 100 frames are
    // stored as 0 and 100. A one-shot stores 0 whatever the caller gave.
    r.loopEnd = s.loopStart >= 0 ? (s.loopEnd ? s.loopEnd : r.frames) : 0;
    // loopEnd is exclusive, so it may equal frames but must lie above loopStart. The sign test
    // comes first because the cast would turn -1 into a huge number.
    if (s.loopStart >= 0 && (static_cast<uint32_t>(s.loopStart) >= r.loopEnd || r.loopEnd > r.frames))
      return Fail(error, n + "loop outside its samples");
    if (s.volume > 1024 || s.reverbSend > 1024 || s.volGroup > 7) return Fail(error, n + "volume, reverb send or group out of range");
    r.volume = s.volume;
    r.volGroup = s.volGroup;
    r.bendRange = s.bendRange;
    r.reverbSend = s.reverbSend;
    table.push_back(r);
    // Two bytes a sample: after a sound of 100 samples the next one starts 200 bytes further on.
    at += s.pcm.samples.size() * 2;
  }
  // The output is left alone until every sound has passed its checks.
  out->assign(at, 0);
  SndBankHeader h{};
  std::memcpy(h.magic, kBankMagic, 4);
  h.version = kBankVersion;
  h.soundCount = static_cast<uint32_t>(sounds.size());
  h.fileSize = static_cast<uint32_t>(at);
  Put(out, 0, h);
  for (size_t i = 0; i < table.size(); ++i) {
    Put(out, sizeof h + i * sizeof(SndBankSound), table[i]);
    std::memcpy(out->data() + table[i].dataOffset, sounds[i].pcm.samples.data(), sounds[i].pcm.samples.size() * 2);
  }
  return true;
}

bool WriteStream(const Pcm& pcm, const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  using namespace SndFormat;
  if (pcm.channels != 1 && pcm.channels != 2) return Fail(error, "a stream has 1 or 2 channels");
  if (pcm.Frames() == 0) return Fail(error, "a stream needs samples");
  if (pcm.rate < kMinRate || pcm.rate > kMaxRate) return Fail(error, "stream rate outside 1000 to 96000");
  // The extra byte is the terminating zero, which is stored and counted in textBytes.
  if (text.size() + 1 > kMaxTextBytes) return Fail(error, "stream text too long");
  // Counts whole frames, so a stray last sample of a stereo stream is dropped: 3 samples make 1
  // frame, or 4 bytes.
  const size_t bytes = size_t{pcm.Frames()} * pcm.channels * 2;
  // Rounds up, so a single byte past a full sector takes another whole sector.
  const size_t sectors = (bytes + kSectorSize - 1) / kSectorSize;
  // One extra sector holds the header and the text. The zero fill also pads the last data sector.
  out->assign((1 + sectors) * kSectorSize, 0);
  SndStreamHeader h{};
  std::memcpy(h.magic, kStreamMagic, 4);
  h.rate = pcm.rate;
  h.channels = pcm.channels;
  h.frames = pcm.Frames();
  h.dataSectors = static_cast<uint32_t>(sectors);
  h.textBytes = static_cast<uint32_t>(text.size() + 1);
  Put(out, 0, h);
  std::memcpy(out->data() + sizeof h, text.c_str(), text.size() + 1);
  std::memcpy(out->data() + kSectorSize, pcm.samples.data(), bytes);
  return true;
}

bool WritePhraseFile(const std::vector<Pcm>& phrases, const std::vector<std::string>& texts,
                     std::vector<uint8_t>* out, std::vector<uint32_t>* addresses, std::string* error) {
  using namespace SndFormat;
  // Reserves the header sector; it is filled in at the end, when the total size is known.
  out->assign(kSectorSize, 0);
  addresses->clear();
  uint32_t empty = 0;
  for (size_t i = 0; i < phrases.size(); ++i) {
    std::vector<uint8_t> one;
    // A phrase without a matching text gets an empty one, so texts may be shorter than phrases.
    if (!WriteStream(phrases[i], i < texts.size() ? texts[i] : std::string(), &one, error)) {
      if (error) *error = "phrase " + std::to_string(i) + ": " + *error;
      return false;
    }
    // Must run before the insert, while the size still marks where this phrase begins. The first
    // phrase gets address 0; if it takes 3 sectors, the second gets 3.
    addresses->push_back(static_cast<uint32_t>(out->size() / kSectorSize - 1));
    out->insert(out->end(), one.begin(), one.end());
  }
  const SndFileHeader h{kSectorSize, static_cast<uint32_t>(out->size() / kSectorSize), static_cast<uint32_t>(out->size()),
                        static_cast<uint32_t>(phrases.size()), empty};
  Put(out, 0, h);
  return true;
}

bool ReadWav(const std::vector<uint8_t>& b, Pcm* pcm, std::string* error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV file (no RIFF/WAVE header)");
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= b.size()) {
    const uint32_t size = Get32(b, at + 4);
    const size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap, while body +
    // size might where size_t has 32 bits.
    if (size > b.size() - body) return Fail(error, "a chunk runs past the end of the file");
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      if (size < 16) return Fail(error, "format chunk too short");
      if (Get16(b, body) != 1) return Fail(error, "not PCM");
      pcm->channels = Get16(b, body + 2);
      pcm->rate = Get32(b, body + 4);
      if (Get16(b, body + 14) != 16) return Fail(error, "not 16-bit samples");
      if (pcm->channels < 1 || pcm->channels > 2) return Fail(error, "not mono or stereo");
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      // The channel count is needed to trim the samples below, so the format has to come first.
      if (!haveFormat) return Fail(error, "samples before the format chunk");
      // Halving drops an odd last byte.
      pcm->samples.resize(size / 2);
      std::memcpy(pcm->samples.data(), b.data() + body, pcm->samples.size() * 2);
      // Keeps whole frames: 5 samples of a stereo file become 4.
      pcm->samples.resize(pcm->samples.size() / pcm->channels * pcm->channels);
      return true;
    }
    // RIFF pads odd chunks to an even length, so a chunk of 5 bytes moves at on by 8 + 5 + 1 = 14.
    at = body + size + (size & 1);
  }
  return Fail(error, "no samples (no data chunk)");
}

// Builds the plain 44-byte header by hand and puts the samples behind it. Each field's width comes
// from the type given to Put, so the casts and the uint16_t and uint32_t wrappers must stay.
std::vector<uint8_t> WriteWav(const Pcm& pcm) {
  const uint32_t data = static_cast<uint32_t>(pcm.samples.size() * 2);
  std::vector<uint8_t> out(44 + data);
  std::memcpy(out.data(), "RIFF", 4);
  Put(&out, 4, 36 + data);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  Put(&out, 16, uint32_t{16});
  Put(&out, 20, uint16_t{1});
  Put(&out, 22, static_cast<uint16_t>(pcm.channels));
  Put(&out, 24, pcm.rate);
  // Bytes a second: 48000 Hz stereo gives 192000, with 4 bytes a frame in the next field.
  Put(&out, 28, pcm.rate * pcm.channels * 2);
  Put(&out, 32, static_cast<uint16_t>(pcm.channels * 2));
  Put(&out, 34, uint16_t{16});
  std::memcpy(out.data() + 36, "data", 4);
  Put(&out, 40, data);
  std::memcpy(out.data() + 44, pcm.samples.data(), data);
  return out;
}

// The phase starts at 0, so the first sample is 0. An amplitude above 32767 would not fit the
// 16-bit samples.
Pcm Tone(double hz, uint32_t rate, uint32_t frames, double amplitude) {
  Pcm p;
  p.rate = rate;
  p.channels = 1;
  p.samples.resize(frames);
  const double w = 2.0 * 3.14159265358979323846 * hz / rate;
  for (uint32_t i = 0; i < frames; ++i) p.samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(w * i)));
  return p;
}

}  // namespace SndPack
