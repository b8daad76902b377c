/*
 * Plays the game's sound commands on the host. Commands and loads arrive through CommandServer and
 * LoadServer and change the state held in Driver; once per video field MixField turns that state
 * into 16-bit stereo. Voices read samples that InstallBank copied into the modelled sound memory,
 * streams read theirs from the disc during mixing, and movie sound comes from a ring in IOP
 * memory. Handles carry a serial number, so an old handle stops matching when its slot is reused.
 * Install ties Start to the module load and MixField to the vertical sync; without a driver the
 * fields are silent.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdvd/Cdvd.h"
#include "platform/diag/Diag.h"
#include "platform/gs/Vsync.h"
#include "platform/prof/Prof.h"
#include "platform/sif/Sif.h"
#include "platform/sif/SndProtocol.h"
#include "platform/snddriver/Mixer.h"
#include "platform/snddriver/SndDriver.h"
#include "platform/snddriver/SndFormat.h"

namespace Host::SndDriver {
namespace {

using namespace SndProtocol;

// Also the modulus of bank handles: InstallBank builds slot + 64 x serial and FindBank takes
// handle % 64, so both must use this one constant.
constexpr int kMaxBanks = 64;
// Bit 30 marks stream handles and leaves them positive as int32_t. Bank handles stay below it: the
// largest is 63 + 64 x 0xFFFFFF = 0x3FFFFFFF.
constexpr uint32_t kStreamHandleBit = 0x40000000u;
constexpr uint32_t kSerialMask = 0x00FFFFFFu;
constexpr uint32_t kSramAlign = 64;
constexpr float kPi = 3.14159265358979f;
// StreamFrames reads at least this many frames at a time while the piece has them, so the disc is
// not read in each field: at one source frame per output frame, 16384 frames last about 20 fields.
constexpr int kStreamWindowFrames = 16384;

// ---- small helpers ------------------------------------------------------------

int32_t Arg(const uint8_t* args, int size, int i) {
  // An argument the caller did not send reads as 0: with size 8, i = 2 would need 12 bytes. The
  // memcpy below allows unaligned data.
  if ((i + 1) * 4 > size) return 0;
  int32_t v;
  std::memcpy(&v, args + i * 4, 4);
  return v;
}

// A value with a linear ramp towards a target, in units per second.
struct Param {
  float cur = 0, target = 0, rate = 0;  // rate 0: no ramp running
  void Set(float v) { cur = target = v; rate = 0; }
  // Ramp time `ticks` (1/240 s): the time to the target, or with mode 2 the
  // time of a change over `range`.
  void Ramp(float to, int ticks, int mode, float range) {
    // Example: from 512 to 0 in 240 ticks (1 s). To-target mode gives 512 units per second and
    // takes the full second; full-range mode with range 1024 gives 1024 per second and arrives
    // after half a second.
    target = to;
    if (ticks <= 0) { cur = to; rate = 0; return; }
    const float seconds = static_cast<float>(ticks) / kTicksPerSecond;
    const float span = mode == kRampFullRange ? range : std::fabs(to - cur);
    rate = span / seconds;
    // A target equal to the current value in to-target mode gives rate 0, which is settled here as
    // a finished change.
    if (rate <= 0) { cur = to; rate = 0; }
  }
  // Advances by dt seconds; true when a ramp reached its target.
  bool Advance(float dt) {
    if (rate <= 0) return false;
    const float d = rate * dt;
    // Snaps to the target when the step would reach or pass it, so a ramp cannot swing back and
    // forth around its end. The true result comes once, since rate 0 makes later calls return
    // false.
    if (std::fabs(target - cur) <= d) { cur = target; rate = 0; return true; }
    cur += target > cur ? d : -d;
    return false;
  }
};

// Pan ramps move along the circle: dir 0 the shorter way, > 0 upwards,
// < 0 downwards (degrees).
struct PanParam {
  float cur = 0, left = 0, rate = 0, dir = 0;  // left: degrees still to go
  void Set(float v) { cur = v; left = 0; rate = 0; }
  void Ramp(float to, int d, int ticks, int mode) {
    // The distance going upwards, from which the other direction follows. From 350 to 10:
    // fmod(-340) + 360 = 20, so dir 0 goes up 20 degrees, while d < 0 goes down 340.
    float delta = std::fmod(to - cur, 360.0f);
    if (delta < 0) delta += 360.0f;  // 0..360 upwards
    if (d > 0) dir = 1;
    else if (d < 0) { dir = -1; delta = delta == 0 ? 0 : 360.0f - delta; }
    else if (delta > 180.0f) { dir = -1; delta = 360.0f - delta; }
    else dir = 1;
    left = delta;
    if (ticks <= 0 || left == 0) { cur = to; left = 0; rate = 0; return; }
    const float seconds = static_cast<float>(ticks) / kTicksPerSecond;
    // In full-range mode the time is that of a whole turn: 20 degrees at 240 ticks per turn take
    // 1/18 s.
    rate = (mode == kRampFullRange ? 360.0f : left) / seconds;
  }
  void Advance(float dt) {
    if (rate <= 0) return;
    const float d = std::min(left, rate * dt);
    // The angle is not wrapped, so 350 + 20 ends at 370. Gains takes its sine and Ramp uses fmod,
    // so 370 acts like 10.
    cur += dir * d;
    left -= d;
    if (left <= 0) rate = 0;
  }
};

// The common playing state of a voice or a stream.
struct Playing {
  Param vol;       // 0..1024 (more plays full)
  PanParam pan;    // degrees
  Param pitchMod;  // x / 1056 octaves
  Param bend;      // -32767..32767 = the bend range
  bool paused = false;
  bool fadeToEnd = false;  // a vol -4 ramp: ends when silent
  int group = 0;
  float sendLevel = 0;     // share of the voice sent to the reverb
  GainRamp last{};         // gains at the end of the last field mixed
  bool hasLast = false;
  uint64_t pos = 0;        // 32.32 frames
};

// A loaded bank's directory; the samples themselves lie in Driver::sram. Handle 0 marks a free
// slot.
struct Bank {
  uint32_t handle = 0;
  uint32_t sramAddr = 0, sramBytes = 0;
  std::vector<SndFormat::SndBankSound> sounds;
  std::vector<uint32_t> sampleAt;  // each sound's first sample in sound memory
};

struct Voice : Playing {
  uint32_t handle = 0;  // 0: free
  int bank = -1;
  uint32_t sound = 0;
  // Points into Driver::sram, so UnloadBank must stop the voice before the range is given to
  // another bank.
  const float* pcm = nullptr;
  uint32_t frames = 0, rate = 0, loopStart = 0, loopEnd = 0, bendRange = 12;
  bool looping = false;
  float soundVol = 1;
};

// One stream file position, opened and checked by OpenPiece. Its own handle finds the whole chain
// while the piece is still in it.
struct StreamPiece {
  uint32_t handle;
  uint32_t dataLsn;  // first sector of the samples
  uint32_t rate, channels, frames;
  std::string file;
};

// A chain of pieces played one after another with one shared set of volume, pan, pitch and pause
// state. chain[0] is the piece being heard, and pos counts frames within it.
struct Stream : Playing {
  uint32_t handle = 0;  // the head's handle: answers while the chain plays
  std::deque<StreamPiece> chain;
  bool loop = false;
  std::vector<float> window;  // frames [winFirst, winFirst + winFrames] of chain[0], +1 guard
  uint32_t winFirst = 0, winFrames = 0;
};

// Movie sound state. The ring is filled by the game, and frame only grows; its place in the ring
// is worked out by modulo.
struct Movie {
  bool ready = false, playing = false;
  // The ring's IOP address and its length, kept at a multiple of 1024 bytes.
  uint32_t buffer = 0, size = 0;
  uint64_t frame = 0;  // frames consumed since the start
  int vol = kFullVolume, pan = 0, group = 0;
};

// First-fit ranges of sound memory.
class Sram {
 public:
  // Walks the used ranges in address order and takes the first gap that is large enough, or the
  // space after the last range. Sizes are rounded up to 64, so 100 bytes occupy 128. Returns kNone
  // for 0 bytes or when nothing fits.
  uint32_t Alloc(uint32_t bytes) {
    bytes = (bytes + kSramAlign - 1) / kSramAlign * kSramAlign;
    if (bytes == 0 || bytes > kSoundMemoryBytes) return kNone;
    uint32_t at = 0;
    for (const auto& [a, n] : used_) {
      if (a - at >= bytes) break;
      at = a + n;
    }
    if (uint64_t{at} + bytes > kSoundMemoryBytes) return kNone;
    used_[at] = bytes;
    return at;
  }
  // Reserves a range at a fixed address. Refuses an empty range, one past the end of sound memory,
  // or one that overlaps a used range; ranges that merely touch are allowed.
  bool MarkUsed(uint32_t at, uint32_t bytes) {
    if (bytes == 0 || uint64_t{at} + bytes > kSoundMemoryBytes) return false;
    for (const auto& [a, n] : used_)
      if (at < a + n && a < at + bytes) return false;
    used_[at] = bytes;
    return true;
  }
  // Takes the exact start of a range; any other address changes nothing.
  void Free(uint32_t at) { used_.erase(at); }
  uint32_t FreeBytes() const {
    uint32_t used = 0;
    for (const auto& [a, n] : used_) used += n;
    return kSoundMemoryBytes - used;
  }
  // The largest gap before, between or after the used ranges. Less than FreeBytes when the free
  // space is split.
  uint32_t MaxFreeBlock() const {
    uint32_t best = 0, at = 0;
    for (const auto& [a, n] : used_) {
      best = std::max(best, a - at);
      at = a + n;
    }
    return std::max(best, kSoundMemoryBytes - at);
  }
  void Clear() { used_.clear(); }
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

 private:
  std::map<uint32_t, uint32_t> used_;
};

// All state of one run of the sound driver. Start makes a new one, so loading the module again
// drops banks, voices, streams and settings together.
struct Driver {
  bool running = false;
  uint32_t statusAddr = 0;
  // Sound memory's samples, held as floats for the mixer.
  std::vector<float> sram = std::vector<float>(kSoundMemoryBytes / 2);
  // Tracks byte addresses, while sram holds one float per 16-bit sample: byte address / 2 is the
  // index into sram.
  Sram sramMap;
  Bank banks[kMaxBanks];
  Voice voices[kVoices];
  Stream streams[kMaxStreams];
  int streamChannels = 0;  // 0 until streaming is initialised
  Movie movie;
  // Entries 0 to 7 are the groups and entry 8 is the master, which Gains multiplies into each
  // source.
  int groupVol[kVolumeGroups + 1];
  uint32_t groupPaused = 0;
  int playbackMode = 0;  // 1: mono output
  int reverbDepthL = 0, reverbDepthR = 0;
  Reverb reverb;
  uint32_t serial = 0;
  uint32_t tick = 0;
  int32_t lastLoadError = 0;

  Driver() { std::fill(std::begin(groupVol), std::end(groupVol), kFullVolume); }

  // One counter for banks, voices and streams. It wraps at 24 bits and skips 0, because slot 0
  // with serial 0 would give handle 0, which means none.
  uint32_t NextSerial() {
    serial = (serial + 1) & kSerialMask;
    if (serial == 0) serial = 1;
    return serial;
  }
};

// What outlives a driver: the output, the field counter and the mixing buffers. Fields are still
// counted and delivered while no driver runs.
struct Global {
  std::unique_ptr<Driver> driver;
  Output output;
  uint64_t fields = 0;
  float mix[2 * kMaxFieldFrames];
  float send[kMaxFieldFrames];
  int16_t pcm[2 * kMaxFieldFrames];
};

Global& G() {
  static Global g;
  return g;
}

Driver* D() { return G().driver.get(); }

// ---- addresses -------------------------------------------------------------------

// Main memory (EE) or IOP memory: EE addresses are at or above the program
// image, IOP ones below 2 MiB.
uint8_t* AnyPointer(uint32_t addr, uint32_t len) {
  // EE memory is tried first; an address that does not fit there with its whole length is tried as
  // an IOP address. Null when neither holds it.
  if (uint8_t* p = Host::Sif::EePointer(addr, len)) return p;
  return Host::Sif::IopPointer(addr, len);
}

// ---- banks -------------------------------------------------------------------------

Bank* FindBank(Driver& d, uint32_t handle) {
  if (handle == 0) return nullptr;
  // The remainder names the slot and the full comparison rejects stale handles. Slot 5 with serial
  // 3 is 197: 197 % 64 = 5, but once that slot is reloaded its handle carries another serial and
  // 197 finds nothing.
  Bank& b = d.banks[handle % kMaxBanks];
  return b.handle == handle ? &b : nullptr;
}

// Handle 0 is what frees the slot for PlaySound; the other fields may keep old values, since
// PlaySound replaces the whole Voice.
void StopVoice(Voice& v) {
  v.handle = 0;
  v.pcm = nullptr;
}

// Takes a validated bank image into sound memory; the bank's handle or 0.
int32_t InstallBank(Driver& d, const uint8_t* image, size_t size, const std::string& name) {
  std::string why;
  // Must come before the header and sound table are read below: the copies and the sample loop
  // rely on its checks of counts and offsets.
  if (!SndFormat::ValidateBank(image, size, &why)) {
    Host::Diag::Report("snddriver", "%s: damaged sound bank: %s", name.c_str(), why.c_str());
    return 0;
  }
  int slot = -1;
  for (int i = 0; i < kMaxBanks && slot < 0; ++i)
    if (d.banks[i].handle == 0) slot = i;
  if (slot < 0) {
    Host::Diag::Report("snddriver", "%s: no room for another bank (%d loaded)", name.c_str(), kMaxBanks);
    return 0;
  }
  SndFormat::SndBankHeader h;
  std::memcpy(&h, image, sizeof h);
  Bank b;
  b.sounds.resize(h.soundCount);
  std::memcpy(b.sounds.data(), image + sizeof h, h.soundCount * sizeof(SndFormat::SndBankSound));
  uint64_t samples = 0;
  for (const auto& s : b.sounds) samples += s.frames + 1;  // + a guard sample for interpolation
  // Capped at one byte more than the memory holds, so that a huge total cannot wrap in 32 bits to
  // a size that fits; Alloc refuses the capped value.
  b.sramBytes = static_cast<uint32_t>(std::min<uint64_t>(samples * 2, kSoundMemoryBytes + 1));
  b.sramAddr = d.sramMap.Alloc(b.sramBytes);
  if (b.sramAddr == Sram::kNone) {
    Host::Diag::Report("snddriver", "%s: %u bytes do not fit the sound memory (largest free block %u)",
                       name.c_str(), b.sramBytes, d.sramMap.MaxFreeBlock());
    return 0;
  }
  uint32_t at = b.sramAddr / 2;
  for (const auto& s : b.sounds) {
    b.sampleAt.push_back(at);
    for (uint32_t i = 0; i < s.frames; ++i) {
      int16_t v;
      std::memcpy(&v, image + s.dataOffset + size_t{i} * 2, 2);
      // Keeps the 16-bit scale (-32768 to 32767) rather than -1 to 1; MixField clamps to the same
      // range at the end.
      d.sram[at + i] = v;
    }
    // The guard sample is what interpolation reads after the last frame. A loop that runs to the
    // end continues with its first loop sample, to avoid a step at the wrap; other sounds repeat
    // their last sample.
    d.sram[at + s.frames] = s.loopStart >= 0 && s.loopEnd == s.frames ? d.sram[at + s.loopStart] : d.sram[at + s.frames - 1];
    at += s.frames + 1;
  }
  // Slot + a multiple of the bank count: the handle finds its slot, and is
  // never 0 or -1.
  b.handle = static_cast<uint32_t>(slot) + kMaxBanks * d.NextSerial();
  d.banks[slot] = std::move(b);
  return static_cast<int32_t>(d.banks[slot].handle);
}

// Finds the file whose sectors include lsn, not just one that starts there; an empty file counts
// as one sector. Null without a mounted disc.
const Host::Disc::Entry* FileAt(uint32_t lsn) {
  if (!Host::Disc::IsMounted()) return nullptr;
  for (const auto& e : Host::Disc::Entries()) {
    const uint32_t sectors = (e.size + kCdSectorSize - 1) / kCdSectorSize;
    if (lsn >= e.lsn && lsn < e.lsn + std::max<uint32_t>(sectors, 1)) return &e;
  }
  return nullptr;
}

// Reads `sectors` sectors from lsn; false when the disc refuses.
bool ReadSectors(uint32_t lsn, uint32_t sectors, std::vector<uint8_t>* out) {
  // The buffer is sized in whole sectors, so it may hold bytes past the end of a file; callers
  // limit themselves by the file size.
  out->assign(size_t{sectors} * kCdSectorSize, 0);
  if (sectors == 0) return true;
  sceCdRMode mode{};
  return sceCdRead(lsn, sectors, out->data(), &mode) == 1;
}

// Reads the whole file and installs the bank found at offset. The size passed on is what remains
// of the file itself, without the padding of its last sector. Returns the bank handle, or 0 after
// a report.
int32_t LoadBankFile(Driver& d, const Host::Disc::Entry& e, uint32_t offset) {
  const uint32_t sectors = (e.size + kCdSectorSize - 1) / kCdSectorSize;
  std::vector<uint8_t> bytes;
  if (!ReadSectors(e.lsn, sectors, &bytes)) {
    Host::Diag::Report("snddriver", "%s: the disc read failed", e.discPath.c_str());
    return 0;
  }
  if (offset >= e.size) {
    Host::Diag::Report("snddriver", "%s: bank offset %u past the end of the file", e.discPath.c_str(), offset);
    return 0;
  }
  return InstallBank(d, bytes.data() + offset, e.size - offset, e.discPath);
}

// Accepts only the first sector of a file; a position inside it is given by offset instead. A
// negative offset counts as 0.
int32_t LoadByLoc(Driver& d, int32_t loc, int32_t offset) {
  const Host::Disc::Entry* e = FileAt(static_cast<uint32_t>(loc));
  if (!e) {
    Host::Diag::Report("snddriver", "bank load: no file at sector %d", loc);
    return 0;
  }
  if (e->lsn != static_cast<uint32_t>(loc)) {
    Host::Diag::Report("snddriver", "%s: sector %d is not the start of the file", e->discPath.c_str(), loc);
    return 0;
  }
  return LoadBankFile(d, *e, static_cast<uint32_t>(std::max(offset, 0)));
}

int32_t LoadByName(Driver& d, const uint8_t* send, int size) {
  // Four offset bytes and at least the name's terminator.
  if (size < 5) return 0;
  const char* name = reinterpret_cast<const char*>(send + 4);
  const size_t room = static_cast<size_t>(size - 4);
  // Looks for the terminator within the bytes sent, because Find and the reports read the name as
  // a C string.
  if (!std::memchr(name, 0, room)) {
    Host::Diag::Report("snddriver", "bank load: the name is not terminated");
    return 0;
  }
  const Host::Disc::Entry* e = Host::Disc::IsMounted() ? Host::Disc::Find(name) : nullptr;
  if (!e) {
    Host::Diag::Report("snddriver", "%s: no such file on the disc", name);
    return 0;
  }
  return LoadBankFile(d, *e, static_cast<uint32_t>(std::max(Arg(send, size, 0), 0)));
}

int32_t LoadFromMemory(Driver& d, uint32_t addr, bool iop) {
  const char* where = iop ? "IOP memory" : "main memory";
  // Checks the range as well as converting the address. It is used twice: first for the header
  // alone, then for the full size that the header states.
  auto pointer = [&](uint32_t len) { return iop ? Host::Sif::IopPointer(addr, len) : Host::Sif::EePointer(addr, len); };
  const uint8_t* head = pointer(sizeof(SndFormat::SndBankHeader));
  char name[48];
  std::snprintf(name, sizeof name, "bank at 0x%08x in %s", addr, where);
  if (!head) {
    Host::Diag::Report("snddriver", "%s: the address is outside it", name);
    return 0;
  }
  const uint32_t size = SndFormat::BankSizeFromHeader(head, sizeof(SndFormat::SndBankHeader));
  const uint8_t* image = size ? pointer(size) : nullptr;
  if (!image) {
    Host::Diag::Report("snddriver", "%s: not a bank, or it runs past the end", name);
    return 0;
  }
  return InstallBank(d, image, size, name);
}

// Stops the voices that play from the bank before its range is freed; otherwise they would go on
// reading samples that the next bank overwrites. An unknown handle does nothing.
void UnloadBank(Driver& d, uint32_t handle) {
  Bank* b = FindBank(d, handle);
  if (!b) return;
  for (Voice& v : d.voices)
    if (v.handle && v.bank == static_cast<int>(handle % kMaxBanks)) StopVoice(v);
  d.sramMap.Free(b->sramAddr);
  *b = Bank{};
}

// ---- voices -------------------------------------------------------------------------

Voice* FindVoice(Driver& d, uint32_t handle) {
  // Stream handles are turned away first, since their remainder could land on a voice slot. The
  // full comparison then rejects voices that have ended.
  if (handle == 0 || (handle & kStreamHandleBit)) return nullptr;
  Voice& v = d.voices[handle % kVoices];
  return v.handle == handle ? &v : nullptr;
}

// Starts a bank sound on the first free voice and returns its handle. Returns 0 for an unknown
// bank, an index out of range or when all voices are busy; a playing voice is not taken over.
int32_t PlaySound(Driver& d, const uint8_t* a, int size) {
  Bank* b = FindBank(d, static_cast<uint32_t>(Arg(a, size, 0)));
  const int32_t index = Arg(a, size, 1);
  if (!b || index < 0 || static_cast<size_t>(index) >= b->sounds.size()) return 0;
  int slot = -1;
  for (int i = 0; i < kVoices && slot < 0; ++i)
    if (d.voices[i].handle == 0) slot = i;
  if (slot < 0) return 0;
  const SndFormat::SndBankSound& s = b->sounds[static_cast<size_t>(index)];
  Voice v;
  v.bank = static_cast<int>(b->handle % kMaxBanks);
  v.sound = static_cast<uint32_t>(index);
  v.pcm = &d.sram[b->sampleAt[static_cast<size_t>(index)]];
  v.frames = s.frames;
  v.rate = s.rate;
  v.looping = s.loopStart >= 0;
  v.loopStart = v.looping ? static_cast<uint32_t>(s.loopStart) : 0;
  // A one-shot uses its length as the loop end, so MixVoice has a single end test for both kinds.
  v.loopEnd = v.looping ? s.loopEnd : s.frames;
  // A bend range of 0 in the bank selects the default.
  v.bendRange = s.bendRange ? s.bendRange : SndFormat::kDefaultBendRange;
  v.soundVol = s.volume / static_cast<float>(kFullVolume);
  v.group = s.volGroup;
  v.sendLevel = s.reverbSend / static_cast<float>(kFullVolume);
  v.vol.Set(static_cast<float>(Arg(a, size, 2)));
  v.pan.Set(static_cast<float>(Arg(a, size, 3)));
  v.pitchMod.Set(static_cast<float>(Arg(a, size, 4)));
  v.bend.Set(static_cast<float>(Arg(a, size, 5)));
  v.handle = static_cast<uint32_t>(slot) + kVoices * d.NextSerial();
  d.voices[slot] = v;
  return static_cast<int32_t>(v.handle);
}

// ---- streams ------------------------------------------------------------------------

Stream* FindStream(Driver& d, uint32_t handle) {
  // Matches the chain's own handle or that of any piece still in it. The chain's handle keeps
  // working after its first piece has played out, while a later piece's handle ends when that
  // piece leaves the chain.
  if (handle == 0 || !(handle & kStreamHandleBit)) return nullptr;
  for (Stream& s : d.streams) {
    if (s.handle == 0) continue;
    if (s.handle == handle) return &s;
    for (const StreamPiece& p : s.chain)
      if (p.handle == handle) return &s;
  }
  return nullptr;
}

uint32_t StreamHandle(Driver& d) { return kStreamHandleBit | d.NextSerial(); }

// The stream that starts at sector `loc`, validated; false (with a line
// naming the file) when none does.
bool OpenPiece(Driver& d, int32_t loc, StreamPiece* piece) {
  // Unlike a bank load, loc may lie inside a file, so one file can hold several streams.
  const Host::Disc::Entry* e = loc > 0 ? FileAt(static_cast<uint32_t>(loc)) : nullptr;
  if (!e) {
    Host::Diag::Report("snddriver", "stream: no file at sector %d", loc);
    return false;
  }
  std::vector<uint8_t> sector;
  if (!ReadSectors(static_cast<uint32_t>(loc), 1, &sector)) {
    Host::Diag::Report("snddriver", "%s: the disc read failed at sector %d", e->discPath.c_str(), loc);
    return false;
  }
  const uint32_t fileSectors = (e->size + kCdSectorSize - 1) / kCdSectorSize;
  // Sectors of the file left after the header sector, the limit for the samples. A file of 10
  // sectors at 100 with loc 103 leaves 100 + 10 - 103 - 1 = 6, sectors 104 to 109.
  const uint32_t after = e->lsn + fileSectors - static_cast<uint32_t>(loc) - 1;
  std::string why;
  if (!SndFormat::ValidateStreamHeader(sector.data(), after, &why)) {
    Host::Diag::Report("snddriver", "%s: sector %d: %s", e->discPath.c_str(), loc, why.c_str());
    return false;
  }
  SndFormat::SndStreamHeader h;
  std::memcpy(&h, sector.data(), sizeof h);
  *piece = {StreamHandle(d), static_cast<uint32_t>(loc) + 1, h.rate, h.channels, h.frames, e->discPath};
  return true;
}

// Starts a stream in a free slot, or adds a piece to a playing chain when queue is set. Returns
// the new piece's handle; 0 before streaming is initialised, with no free slot, with an unknown
// queue handle or when the piece cannot be opened.
int32_t PlayStream(Driver& d, const uint8_t* a, int size) {
  SndStreamPlayArgs args{};
  std::memcpy(&args, a, std::min<size_t>(sizeof args, static_cast<size_t>(std::max(size, 0))));
  if (d.streamChannels == 0) return 0;
  StreamPiece piece;
  if (args.queue) {
    Stream* s = FindStream(d, static_cast<uint32_t>(args.queue));
    if (!s || !OpenPiece(d, args.loc1, &piece)) return 0;
    // A queued piece plays with the chain's volume, pan, group and flags; those in its own
    // arguments are not applied.
    s->chain.push_back(piece);
    return static_cast<int32_t>(piece.handle);
  }
  int slot = -1;
  // Only the slots granted by kInitVAGStreamingEx are searched, so starts fail beyond that number
  // even if kMaxStreams is larger.
  for (int i = 0; i < d.streamChannels && slot < 0; ++i)
    if (d.streams[i].handle == 0) slot = i;
  if (slot < 0 || !OpenPiece(d, args.loc1, &piece)) return 0;
  Stream s;
  s.handle = piece.handle;
  s.chain.push_back(piece);
  s.loop = args.flags & kStreamLoop;
  s.paused = args.flags & kStreamPaused;
  s.sendLevel = (args.flags & kStreamReverb) ? 1.0f : 0.0f;
  s.group = std::clamp(args.vol_group, 0, kVolumeGroups - 1);
  s.vol.Set(args.vol);
  s.pan.Set(args.pan);
  d.streams[slot] = std::move(s);
  return static_cast<int32_t>(piece.handle);
}

// Clears handle, chain and window at once. References into the chain die here, so callers must be
// done with them.
void StopStream(Stream& s) { s = Stream{}; }

// Makes frames [first, first + count] of the stream's current piece (one
// more for interpolation) available; the window's start, or null when the
// disc refuses (the stream then ends).
const float* StreamFrames(Stream& s, uint32_t first, uint32_t count) {
  const StreamPiece& p = s.chain.front();
  // Serves the request from the window when all its frames and the following one are there. The
  // window holds winFrames + 1 frames, counting the guard. The pointer is valid until the next
  // refill.
  if (first >= s.winFirst && first + count + 1 <= s.winFirst + s.winFrames + 1 && !s.window.empty())
    return &s.window[size_t{first - s.winFirst} * p.channels];
  const uint32_t framesPerSector = kCdSectorSize / (2 * p.channels);
  // Frames to read: the window and, unless the piece ends first, the frame
  // after it, which then serves as the guard.
  const uint32_t read = std::min(p.frames - first, std::max<uint32_t>(count + 2, kStreamWindowFrames));
  // With 20000 frames and first 0, 16384 are read: 16383 usable and the last as guard. A refill at
  // 16383 reads the remaining 3617, all usable, and the guard has to be made up.
  const bool toTheEnd = first + read == p.frames;
  const uint32_t want = toTheEnd ? read : read - 1;
  // Converts frames to sectors, rounding the end up. For stereo and 2048-byte sectors there are
  // 512 frames in each: frames 1000 to 17383 need sectors 1 to 33, and the first wanted frame lies
  // 488 frames into the data.
  const uint32_t sector0 = first / framesPerSector;
  const uint32_t sectorN = (first + read + framesPerSector - 1) / framesPerSector;
  std::vector<uint8_t> bytes;
  if (!ReadSectors(p.dataLsn + sector0, sectorN - sector0, &bytes)) return nullptr;
  s.winFirst = first;
  s.winFrames = want;
  s.window.assign(size_t{want + 1} * p.channels, 0);
  const uint8_t* from = bytes.data() + size_t{first - sector0 * framesPerSector} * 2 * p.channels;
  for (size_t i = 0; i < size_t{read} * p.channels; ++i) {
    int16_t v;
    std::memcpy(&v, from + i * 2, 2);
    s.window[i] = v;
  }
  // At the piece's end the guard frame repeats the last one.
  if (toTheEnd)
    for (uint32_t c = 0; c < p.channels; ++c)
      s.window[size_t{want} * p.channels + c] = s.window[size_t{want - 1} * p.channels + c];
  return s.window.data();
}

// ---- mixing ------------------------------------------------------------------------

float FrequencyRatio(const Playing& p, uint32_t rate, uint32_t bendRange) {
  // 1056 units of pitchMod are one octave; a full bend of 32767 is bendRange semitones. A sound at
  // half the output rate with pitchMod 1056 gives 0.5 x 2 = 1.
  const float octaves = p.pitchMod.cur / 1056.0f + p.bend.cur / kUnitScale * static_cast<float>(bendRange) / 12.0f;
  // The lower limit also keeps the mixers' step above 0, which they divide by.
  return std::clamp(static_cast<float>(rate) / kOutputRate * std::exp2(octaves), 1.0f / 256, 64.0f);
}

// Gains of a source for its current parameters.
GainRamp Gains(const Driver& d, const Playing& p, float extra, bool stereo) {
  // Each volume is limited to 1024 before the product, so a group set above full cannot make up
  // for a quiet source. Volume 512 with master 512 gives 0.25.
  const float vol = std::clamp(p.vol.cur, 0.0f, static_cast<float>(kFullVolume)) / kFullVolume;
  const float group = std::min(d.groupVol[p.group], kFullVolume) / static_cast<float>(kFullVolume);
  const float master = std::min(d.groupVol[kMasterGroup], kFullVolume) / static_cast<float>(kFullVolume);
  const float g = std::max(vol * group * master * extra, 0.0f);
  // The sine maps the circle to left and right: 0 and 180 are centre, 90 is right, 270 is left.
  // Taking cosine and sine of theta keeps the summed power constant across the pan.
  const float x = std::sin(p.pan.cur * kPi / 180.0f);
  const float theta = (1.0f + x) * kPi / 4.0f;
  // Centred, cosine and sine are both 0.707. For stereo sources the root of 2 brings that back to
  // 1, so a centred stream passes at its own level.
  const float k = stereo ? std::sqrt(2.0f) : 1.0f;
  return {g * k * std::cos(theta), g * k * std::sin(theta), g * p.sendLevel, 0, 0, 0};
}

// Silent sources are skipped before StepParams, so their ramps and play positions stand still and
// continue from the same point later.
bool Silent(const Driver& d, const Playing& p) { return p.paused || ((d.groupPaused >> p.group) & 1); }

// Advances the ramps over dt seconds and works out the field's gain ramp
// (from the last field's end to this one's). False when a fade to the end
// is over.
bool StepParams(const Driver& d, Playing& p, float dt, float extra, bool stereo, int n, GainRamp* g) {
  // Advance has to run whether or not fadeToEnd is set, so it stands first in the condition.
  const bool faded = p.vol.Advance(dt) && p.fadeToEnd;
  p.pan.Advance(dt);
  p.pitchMod.Advance(dt);
  p.bend.Advance(dt);
  GainRamp end = Gains(d, p, extra, stereo);
  // A source's first field starts at its final gains, without a slide up from zero. Later fields
  // start where the last one ended, which spreads a volume or pan change over the field instead of
  // a jump.
  GainRamp start = p.hasLast ? p.last : end;
  *g = start;
  g->dl = (end.l - start.l) / n;
  g->dr = (end.r - start.r) / n;
  g->dsend = (end.send - start.send) / n;
  p.last = end;
  p.hasLast = true;
  return !faded;
}

// The gain ramp seen from a later frame of the field. The mixers need it when a loop wrap or a new
// piece splits the field into several runs.
GainRamp Advanced(GainRamp g, int frames) {
  g.l += g.dl * frames;
  g.r += g.dr * frames;
  g.send += g.dsend * frames;
  return g;
}

// Adds one field of a voice to the dry mix and, if it has a send level, to the reverb input. The
// field is cut into runs that end at the loop end or the sound's end, and the voice is freed when
// it finishes.
void MixVoice(Driver& d, Voice& v, int n, float dt, float* out, float* send) {
  if (Silent(d, v)) return;
  GainRamp g;
  if (!StepParams(d, v, dt, v.soundVol, false, n, &g)) {
    StopVoice(v);
    return;
  }
  // Source frames per output frame as 32.32 fixed point: a ratio of 1.5 becomes 0x180000000.
  const uint64_t step = static_cast<uint64_t>(FrequencyRatio(v, v.rate, v.bendRange) * 4294967296.0);
  int done = 0;
  while (done < n) {
    const uint64_t end = uint64_t{v.loopEnd} << 32;
    if (v.pos >= end) {
      if (!v.looping) {
        StopVoice(v);
        return;
      }
      // Subtracts the loop length instead of jumping to loopStart, so the overshoot is kept and
      // the pitch stays even: with a loop from 2 to 10, position 12 becomes 4. loopEnd must lie
      // above loopStart for this to make progress.
      v.pos -= uint64_t{v.loopEnd - v.loopStart} << 32;
      continue;
    }
    // Output frames until the position reaches the end, rounded up: 10 source frames at step 4
    // give 3, at positions 0, 4 and 8. The next position, 12, is dealt with at the top of the
    // loop.
    const uint64_t remain = (end - v.pos + step - 1) / step;
    const int m = static_cast<int>(std::min<uint64_t>(remain, static_cast<uint64_t>(n - done)));
    MixMono(v.pcm, &v.pos, step, m, Advanced(g, done), out + 2 * done, v.sendLevel > 0 ? send + done : nullptr);
    done += m;
  }
  // Frees a one-shot in the field in which it ends, so kSoundIsStillPlaying answers 0 without
  // waiting for another field.
  if (!v.looping && v.pos >= uint64_t{v.frames} << 32) StopVoice(v);
}

// The stream counterpart of MixVoice. Runs end at the end of a piece, and the next piece starts in
// the same field, so queued pieces follow without a gap.
void MixStream(Driver& d, Stream& s, int n, float dt, float* out, float* send) {
  if (Silent(d, s)) return;
  GainRamp g;
  const bool stereo = s.chain.front().channels == 2;
  if (!StepParams(d, s, dt, 1.0f, stereo, n, &g)) {
    StopStream(s);
    return;
  }
  int done = 0;
  while (done < n && !s.chain.empty()) {
    const StreamPiece& p = s.chain.front();
    const uint64_t step = static_cast<uint64_t>(FrequencyRatio(s, p.rate, 12) * 4294967296.0);
    const uint64_t end = uint64_t{p.frames} << 32;
    // The window belongs to the piece just finished; unless it is cleared, StreamFrames would
    // serve its samples for the same frame numbers of the next one. A looping stream repeats its
    // front piece, so queued pieces wait behind it.
    if (s.pos >= end) {
      s.pos = 0;
      s.window.clear();
      if (!s.loop) s.chain.pop_front();
      continue;
    }
    const uint64_t remain = (end - s.pos + step - 1) / step;
    const int m = static_cast<int>(std::min<uint64_t>(remain, static_cast<uint64_t>(n - done)));
    const uint32_t first = static_cast<uint32_t>(s.pos >> 32);
    // The whole frame that the run's last output sample starts from. The range first to last is
    // requested, and StreamFrames adds the one after it for interpolation.
    const uint32_t last = static_cast<uint32_t>((s.pos + step * static_cast<uint64_t>(m - 1)) >> 32);
    const float* src = StreamFrames(s, first, last - first + 1);
    if (!src) {
      // Reported before StopStream, because p refers into the chain that StopStream clears.
      Host::Diag::Report("snddriver", "%s: the disc read failed while streaming", p.file.c_str());
      StopStream(s);
      return;
    }
    // The mixer counts from src, which starts at frame first, so only the offset from there is
    // passed, including the fraction. It is converted back afterwards.
    uint64_t local = s.pos - (uint64_t{first} << 32);
    (void)s.winFirst;
    const GainRamp gs = Advanced(g, done);
    if (p.channels == 2)
      MixStereo(src, &local, step, m, gs, out + 2 * done, s.sendLevel > 0 ? send + done : nullptr);
    else
      MixMono(src, &local, step, m, gs, out + 2 * done, s.sendLevel > 0 ? send + done : nullptr);
    s.pos = (uint64_t{first} << 32) + local;
    done += m;
  }
  if (s.chain.empty()) StopStream(s);
}

// Adds the movie ring to the mix at one ring frame per output frame, with no rate conversion or
// reverb. A paused group or an unreachable ring leaves frame where it is.
void MixMovie(Driver& d, int n, float* out) {
  Movie& m = d.movie;
  if (!m.playing || m.size < 1024) return;
  const uint8_t* ring = Host::Sif::IopPointer(m.buffer, m.size);
  if (!ring) return;
  // A temporary source, so that movie sound follows the same volume, pan and group pause rules as
  // the others.
  Playing p;
  p.vol.Set(static_cast<float>(m.vol));
  p.pan.Set(static_cast<float>(m.pan));
  p.group = m.group;
  if (Silent(d, p)) return;
  const GainRamp g = Gains(d, p, 1.0f, true);
  const uint64_t blocks = m.size / 1024;  // 256 frames: 512 bytes left, then 512 right
  for (int i = 0; i < n; ++i, ++m.frame) {
    // Frame 300 is frame 44 of block 1: left at byte 1024 + 88 = 1112, right 512 bytes later at
    // 1624. Past the last block the reading wraps to the ring's start.
    const uint64_t block = (m.frame / 256) % blocks, at = m.frame % 256;
    int16_t l, r;
    std::memcpy(&l, ring + block * 1024 + at * 2, 2);
    std::memcpy(&r, ring + block * 1024 + 512 + at * 2, 2);
    out[2 * i] += l * g.l;
    out[2 * i + 1] += r * g.r;
  }
}

// Where MixMovie will read next, given as the address of the left sample. For frame 300 that is
// buffer + 1112. The game can compare it with its own write position.
uint32_t MoviePosition(const Driver& d) {
  const Movie& m = d.movie;
  if (!m.ready || m.size < 1024) return m.buffer;
  const uint64_t blocks = m.size / 1024;
  return m.buffer + static_cast<uint32_t>(((m.frame / 256) % blocks) * 1024 + (m.frame % 256) * 2);
}

// ---- commands ----------------------------------------------------------------------

void ForEachInGroups(Driver& d, uint32_t mask, bool pause) {
  // Only the mask changes, not the sources. A sound started in a paused group is therefore silent
  // too, and a sound's own pause survives the group's continue.
  if (pause) d.groupPaused |= mask;
  else d.groupPaused &= ~mask;
}

int32_t SetParams(Playing& p, const uint8_t* a, int size) {
  // Bits choose the parameters: mask 5 sets volume and pan and leaves pitch and bend, with any
  // ramps they have. A parameter that is set loses its running ramp.
  const int32_t mask = Arg(a, size, 1);
  if (mask & kParamVol) p.vol.Set(static_cast<float>(Arg(a, size, 2)));
  if (mask & kParamPan) p.pan.Set(static_cast<float>(Arg(a, size, 3)));
  if (mask & kParamPitchMod) p.pitchMod.Set(static_cast<float>(Arg(a, size, 4)));
  if (mask & kParamBend) p.bend.Set(static_cast<float>(Arg(a, size, 5)));
  if (mask & kParamVol) p.fadeToEnd = false;
  return 0;
}

// The playing state a handle names (a voice, or a stream's chain).
Playing* FindPlaying(Driver& d, uint32_t handle) {
  if (Voice* v = FindVoice(d, handle)) return v;
  return FindStream(d, handle);
}

// Starts a volume ramp. The value -4 ramps to 0 and marks the source, which StepParams then
// reports as over when that ramp arrives; other negative values just ramp to 0. A new ramp
// replaces the mark.
void AutoVol(Playing& p, int32_t vol, int32_t ticks, int32_t mode) {
  p.fadeToEnd = vol == kFadeOutVolume;
  p.vol.Ramp(static_cast<float>(std::max(vol, 0)), ticks, mode, static_cast<float>(kFullVolume));
  if (p.fadeToEnd && ticks <= 0) p.vol.rate = 0;
}

// Carries out one command for both the synchronous and the batched path and returns its answer.
// Missing arguments read as 0, and handles that no longer match are ignored or answered with 0,
// since the game may name sounds that have just ended.
int32_t RunCommand(Driver& d, int id, const uint8_t* a, int size) {
  auto arg = [&](int i) { return Arg(a, size, i); };
  auto handle = [&] { return static_cast<uint32_t>(arg(0)); };
  switch (id) {
    case kStartSoundSystem: {
      const uint32_t addr = static_cast<uint32_t>(arg(0));
      if (!Host::Sif::EePointer(addr, sizeof(SndSystemStatus))) {
        Host::Diag::Report("snddriver", "start: status block at 0x%08x is outside main memory", addr);
        return 0;
      }
      // The address is kept rather than a pointer; kStreamSafeCdRead converts it again each time
      // it is used.
      d.statusAddr = addr;
      return 1;
    }
    case kStopSoundSystem:
      // Banks stay loaded and movie sound is left alone; only voices and streams end.
      for (Voice& v : d.voices) StopVoice(v);
      for (Stream& s : d.streams) StopStream(s);
      d.streamChannels = 0;
      return 0;
    case kUnloadBank: UnloadBank(d, handle()); return 0;
    case kSetMasterVolume: {
      const int32_t which = arg(0);
      if (which < 0 || which > kMasterGroup) return 0;
      // Values above 1024 are stored and read back as given; Gains applies the limit.
      d.groupVol[which] = std::max(arg(1), 0);
      return 0;
    }
    case kGetMasterVolume: return arg(0) >= 0 && arg(0) <= kMasterGroup ? d.groupVol[arg(0)] : 0;
    case kSetPlaybackMode: d.playbackMode = arg(0); return 0;
    case kGetPlaybackMode: return d.playbackMode;
    case kSetReverbType: d.reverb.SetType(std::clamp(arg(1), 0, kReverbTypes - 1)); return 0;
    case kSetReverbDepth: d.reverbDepthL = arg(1); d.reverbDepthR = arg(2); return 0;
    case kPlaySoundVolPanPMPB:
    case kPlaySoundVolPanPMPB_A: return PlaySound(d, a, size);
    case kPauseSound:
    case kContinueSound:
      if (Voice* v = FindVoice(d, handle())) v->paused = id == kPauseSound;
      return 0;
    case kStopSound:
      if (Voice* v = FindVoice(d, handle())) StopVoice(*v);
      return 0;
    case kPauseAllSoundsInGroup:
    case kContinueAllSoundsInGroup: ForEachInGroups(d, static_cast<uint32_t>(arg(0)), id == kPauseAllSoundsInGroup); return 0;
    case kStopAllSounds:
      for (Voice& v : d.voices) StopVoice(v);
      return 0;
    // A paused sound still counts as playing, because it keeps its handle.
    case kSoundIsStillPlaying: return FindPlaying(d, handle()) ? static_cast<int32_t>(handle()) : 0;
    case kIsSoundALooper: {
      Bank* b = FindBank(d, handle());
      const int32_t i = arg(1);
      return b && i >= 0 && static_cast<size_t>(i) < b->sounds.size() && b->sounds[static_cast<size_t>(i)].loopStart >= 0;
    }
    case kSetSoundVolPan:
      if (Playing* p = FindPlaying(d, handle())) {
        p->vol.Set(static_cast<float>(arg(1)));
        p->pan.Set(static_cast<float>(arg(2)));
        p->fadeToEnd = false;
      }
      return 0;
    case kGetSoundOriginalPitch: {
      Bank* b = FindBank(d, handle());
      const int32_t i = arg(1);
      return b && i >= 0 && static_cast<size_t>(i) < b->sounds.size() ? static_cast<int32_t>(b->sounds[static_cast<size_t>(i)].rate) : 0;
    }
    case kGetSoundCurrentPitch:
      if (Voice* v = FindVoice(d, handle())) return static_cast<int32_t>(v->rate);
      return 0;
    case kSetSoundPitch:
      // Sets the voice's own sample rate. The bank's value stays, so kGetSoundOriginalPitch still
      // answers with it.
      if (Voice* v = FindVoice(d, handle()); v && arg(1) > 0) v->rate = static_cast<uint32_t>(arg(1));
      return 0;
    case kSetSoundPitchBend:
      if (Playing* p = FindPlaying(d, handle())) p->bend.Set(static_cast<float>(arg(1)));
      return 0;
    case kSetSoundPitchModifier:
      if (Playing* p = FindPlaying(d, handle())) p->pitchMod.Set(static_cast<float>(arg(1)));
      return 0;
    case kSetSoundParams:
      if (Playing* p = FindPlaying(d, handle())) return SetParams(*p, a, size);
      return 0;
    case kAutoVol:
      if (Playing* p = FindPlaying(d, handle())) AutoVol(*p, arg(1), arg(2), arg(3));
      return 0;
    case kAutoPan:
      if (Playing* p = FindPlaying(d, handle())) p->pan.Ramp(static_cast<float>(arg(1)), arg(2), arg(3), arg(4));
      return 0;
    case kAutoPitch:
      // The full range of pitch and bend runs from -32767 to 32767, hence twice kUnitScale.
      if (Playing* p = FindPlaying(d, handle())) p->pitchMod.Ramp(static_cast<float>(arg(1)), arg(2), arg(3), 2.0f * kUnitScale);
      return 0;
    case kAutoPitchBend:
      if (Playing* p = FindPlaying(d, handle())) p->bend.Ramp(static_cast<float>(arg(1)), arg(2), arg(3), 2.0f * kUnitScale);
      return 0;
    case kInitVAGStreamingEx:
      d.streamChannels = std::clamp(arg(0), 0, kMaxStreams);
      return d.streamChannels > 0;
    case kPlayVAGStreamByLoc: return PlayStream(d, a, size);
    case kPauseVAGStream:
    case kContinueVAGStream:
      if (Stream* s = FindStream(d, handle())) s->paused = id == kPauseVAGStream;
      return 0;
    case kStopVAGStream:
      if (Stream* s = FindStream(d, handle())) StopStream(*s);
      return 0;
    case kGetVAGStreamQueueCount:
      // Leaves out the piece being played, so a stream with nothing queued answers 0.
      if (Stream* s = FindStream(d, handle())) return static_cast<int32_t>(s->chain.size()) - 1;
      return 0;
    case kGetVAGStreamLoc:
      // The header's sector, one before the samples, which equals the loc that the current piece
      // was started with.
      if (Stream* s = FindStream(d, handle())) return static_cast<int32_t>(s->chain.front().dataLsn - 1);
      return 0;
    case kIsVAGStreamBuffered: return FindStream(d, handle()) != nullptr;
    case kStopAllStreams:
      for (Stream& s : d.streams) StopStream(s);
      return 0;
    case kCloseVAGStreaming:
      for (Stream& s : d.streams) StopStream(s);
      d.streamChannels = 0;
      return 0;
    case kStreamSafeCheckCDIdle: return 1;
    case kStreamSafeCdRead: {
      SndSystemStatus* status = reinterpret_cast<SndSystemStatus*>(Host::Sif::EePointer(d.statusAddr, sizeof(SndSystemStatus)));
      const uint32_t lsn = static_cast<uint32_t>(arg(0)), sectors = static_cast<uint32_t>(arg(1));
      uint8_t* buf = AnyPointer(static_cast<uint32_t>(arg(2)), sectors * kCdSectorSize);
      sceCdRMode mode{};
      // Fewer than 0x10000 sectors also means the byte count above cannot wrap in 32 bits, so the
      // range checked for buf is the range read.
      const bool ok = buf && sectors > 0 && sectors < 0x10000 && sceCdRead(lsn, sectors, buf, &mode) == 1;
      if (!buf) Host::Diag::Report("snddriver", "disc read: buffer 0x%08x outside main or IOP memory", static_cast<uint32_t>(arg(2)));
      if (status) {
        // The read has finished before the command returns, so the game finds the drive idle and
        // the result in place.
        status->cd_busy = 0;
        status->cd_error = ok ? SCECdErNO : SCECdErREAD;
      }
      return 0;
    }
    case kInitMovieSound: {
      // A ring from an earlier init goes back to the IOP heap before the new one is allocated.
      if (d.movie.ready) sceSifFreeIopHeap(reinterpret_cast<void*>(uintptr_t{d.movie.buffer}));
      d.movie = Movie{};
      // Whole 1024-byte blocks only: 3000 becomes 2048. Less than one block gives no ring and the
      // answer 0.
      const uint32_t size = static_cast<uint32_t>(std::max(arg(0), 0)) / 1024 * 1024;
      void* ring = size ? sceSifAllocIopHeap(size) : nullptr;
      if (!ring) return 0;
      d.movie.ready = true;
      d.movie.buffer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ring));
      d.movie.size = size;
      d.movie.vol = arg(1);
      d.movie.pan = arg(2);
      d.movie.group = std::clamp(arg(3), 0, kVolumeGroups - 1);
      // Zeroed so that starting before the game has filled the ring plays silence.
      std::memset(Host::Sif::IopPointer(d.movie.buffer, size), 0, size);
      return static_cast<int32_t>(d.movie.buffer);
    }
    case kCloseMovieSound:
      if (d.movie.ready) sceSifFreeIopHeap(reinterpret_cast<void*>(uintptr_t{d.movie.buffer}));
      d.movie = Movie{};
      return 0;
    case kResetMovieSound:
      d.movie.playing = false;
      d.movie.frame = 0;
      return 0;
    case kStartMovieSound: {
      const uint32_t buf = static_cast<uint32_t>(arg(0)), size = static_cast<uint32_t>(std::max(arg(1), 0));
      if (!Host::Sif::IopPointer(buf, size) || size < 1024) {
        Host::Diag::Report("snddriver", "movie sound: ring 0x%08x (%u bytes) outside IOP memory", buf, size);
        return 0;
      }
      // ready stays set only for the ring that kInitMovieSound allocated, so closing does not free
      // a buffer that came from elsewhere.
      d.movie.ready = d.movie.ready && d.movie.buffer == buf;
      d.movie.buffer = buf;
      d.movie.size = size / 1024 * 1024;
      d.movie.playing = true;
      return 0;
    }
    case kPauseMovieSound: d.movie.playing = false; return 0;
    case kGetTransStatus: return static_cast<int32_t>(MoviePosition(d));
    case kSetMovieSoundVolPan: d.movie.vol = arg(0); d.movie.pan = arg(1); return 0;
    case kGetTick: return static_cast<int32_t>(d.tick);
    case kGetVoiceAllocation: {
      const int core = arg(0);
      if (core < 0 || core > 1) return 0;
      uint32_t mask = 0;
      for (int i = 0; i < kVoices / 2; ++i)
        if (d.voices[core * kVoices / 2 + i].handle) mask |= 1u << i;
      return static_cast<int32_t>(mask);
    }
    case kSRAMMalloc: {
      const uint32_t at = d.sramMap.Alloc(static_cast<uint32_t>(std::max(arg(0), 0)));
      return at == Sram::kNone ? 0 : static_cast<int32_t>(at);
    }
    case kSRAMMarkUsed: return d.sramMap.MarkUsed(static_cast<uint32_t>(arg(0)), static_cast<uint32_t>(arg(1)));
    case kSRAMFree: d.sramMap.Free(static_cast<uint32_t>(arg(0))); return 0;
    case kSRAMGetFreeMem: return static_cast<int32_t>(d.sramMap.FreeBytes());
    case kSRAMMaxFreeBlockSize: return static_cast<int32_t>(d.sramMap.MaxFreeBlock());
    case kGetLastLoadError: {
      const int32_t e = d.lastLoadError;
      // Reading the error clears it, so a second query answers 0 until another load fails.
      d.lastLoadError = 0;
      return e;
    }
    default:
      // Bank cross references, MMD, MIDI registers, excite, external calls,
      // voice locks, mixer, pan and reverb extras: nothing to model.
      return 0;
  }
}

// Runs a batch: each record's answer in order; records past a damaged one
// answer 0.
void RunBatch(Driver& d, const uint8_t* send, int ssize, uint8_t* receive, int rsize) {
  int32_t n = ssize >= 4 ? Arg(send, ssize, 0) : 0;
  if (n < 1 || n > kBatchMaxRecords) {
    Host::Diag::Report("snddriver", "batch of %d records (1 to 256)", n);
    // The count sizes the reply and bounds the loop, so it is limited even for a batch already
    // reported as wrong.
    n = std::clamp(n, 0, kBatchMaxRecords);
  }
  const int words = std::min(n + 2, rsize / 4);
  std::vector<int32_t> reply(static_cast<size_t>(n + 2), 0);
  int at = 4;
  bool damaged = false;
  for (int i = 0; i < n; ++i) {
    SndRecordHeader h{};
    if (!damaged && at + 4 <= ssize) std::memcpy(&h, send + at, 4);
    else damaged = true;
    // After a damaged record the start of the next one is unknown, so nothing further is run. The
    // loop still goes on, and those answers keep their initial 0.
    if (!damaged && (h.size < 0 || at + 4 + h.size > ssize)) {
      Host::Diag::Report("snddriver", "batch record %d (command %d, %d bytes) runs past the batch", i, h.command, h.size);
      damaged = true;
    }
    if (damaged) continue;
    reply[static_cast<size_t>(i + 1)] = RunCommand(d, h.command, send + at + 4, h.size);
    // Records follow each other at padded lengths: after the count, records with 0 and 6 argument
    // bytes start at offsets 4 and 8, and the next would start at 20.
    at += RecordLength(h.size);
  }
  reply.front() = reply.back() = kReplyDone;
  // Without room for all words nothing is written, so the client's markers stay as it set them and
  // the reply never looks complete. Three answers need 5 words, 20 bytes.
  if (words < n + 2) {
    Host::Diag::Report("snddriver", "batch reply of %d bytes has no room for %d answers", rsize, n);
    return;
  }
  // The values first, then the markers, as the IOP's transfer lands.
  std::memcpy(receive + 4, reply.data() + 1, static_cast<size_t>(n) * 4);
  std::memcpy(receive, &reply.front(), 4);
  std::memcpy(receive + 4 * (n + 1), &reply.back(), 4);
}

// Serves batched and synchronous calls. Returning true ends the call at once, which also holds
// when no driver exists; the reply is then left untouched.
bool CommandServer(const Host::Sif::Call& c) {
  Driver* d = D();
  if (!d) return true;
  if (c.fno == static_cast<unsigned int>(kBatch)) {
    RunBatch(*d, c.send, c.ssize, c.receive, c.rsize);
    return true;
  }
  const int32_t value = RunCommand(*d, static_cast<int>(c.fno), c.send, c.ssize);
  if (c.receive && c.rsize >= kSyncReplyBytes) {
    const SndSyncReply r{kReplyDone, value, kReplyDone};
    // The value goes in before the markers, because the client takes the reply as complete once
    // both read kReplyDone.
    std::memcpy(c.receive + 4, &r.value, 4);
    std::memcpy(c.receive, &r.marker0, 4);
    std::memcpy(c.receive + 8, &r.marker1, 4);
  }
  return true;
}

int32_t RunLoad(Driver& d, int fno, const uint8_t* send, int size) {
  switch (fno) {
    case kBankLoad: return LoadByName(d, send, size);
    case kBankLoadByLoc: return LoadByLoc(d, Arg(send, size, 0), Arg(send, size, 1));
    case kBankLoadFromEE: return LoadFromMemory(d, static_cast<uint32_t>(Arg(send, size, 0)), false);
    case kBankLoadFromIOP: return LoadFromMemory(d, static_cast<uint32_t>(Arg(send, size, 0)), true);
    default: return 0;  // MMD loads
  }
}

// Answers each load within the call. A failure writes 0, which differs from kLoadPending, so a
// client waiting for the word to change sees the end of the load either way.
bool LoadServer(const Host::Sif::Call& c) {
  Driver* d = D();
  if (!d) return true;
  const int32_t handle = RunLoad(*d, static_cast<int>(c.fno), c.send, c.ssize);
  d->lastLoadError = handle ? 0 : 1;
  if (c.receive && c.rsize >= 4) std::memcpy(c.receive, &handle, 4);
  return true;
}

}  // namespace

// Call once at host start-up. The driver itself begins when the game loads the module, whereas the
// sound hook mixes each field from now on, with silence until then.
void Install() {
  Host::Sif::RegisterModule("WEXLSND.IRX", [] { Start(); });
  Host::Vsync::SetSoundHook([](uint64_t, int) { MixField(); });
}

// Replaces any driver that is still there, so handles from before no longer refer to anything
// loaded.
void Start() {
  G().driver = std::make_unique<Driver>();
  Host::Sif::RegisterServer(kCommandServerId, CommandServer);
  Host::Sif::RegisterServer(kLoadServerId, LoadServer);
}

bool Running() { return D() != nullptr; }

void Stop() {
  G().driver.reset();
  Host::Sif::UnregisterServer(kCommandServerId);
  Host::Sif::UnregisterServer(kLoadServerId);
}

// Kept outside the driver, so the output survives Stop, Reset and a module reload.
void SetOutput(Output output) { G().output = std::move(output); }

int FieldFrames(uint64_t field) {
  // Cuts the exact rate of 4800000 / 5994 = 800.8 frames per field at whole frames: field 0 gets
  // 800 and field 1 gets 1601 - 800 = 801. Differences of a running total cannot drift, and 5994
  // fields make exactly 4800000 frames. The 128-bit product keeps large field numbers from
  // overflowing.
  auto at = [](uint64_t f) { return static_cast<uint64_t>(static_cast<unsigned __int128>(f) * 4800000u / 5994u); };
  return static_cast<int>(at(field + 1) - at(field));
}

uint64_t FieldsMixed() { return G().fields; }

// Mixes and delivers one field. Voices and streams add to the dry mix and the reverb input, movie
// sound adds to the dry mix, and the reverb follows once its input is complete. Returns the frame
// count.
int MixField() {
  Host::Prof::Scope scope(Host::Prof::Stage::SoundMix);
  Global& g = G();
  const int n = FieldFrames(g.fields++);
  std::fill(g.mix, g.mix + 2 * n, 0.0f);
  if (Driver* d = g.driver.get()) {
    // The driver's registers may have been replaced by a reboot.
    if (!Host::Sif::HasServer(kCommandServerId)) {
      // A reboot of the IOP removes the servers, and the driver and its sounds have to go with
      // them.
      g.driver.reset();
    } else {
      const float dt = static_cast<float>(n) / kOutputRate;
      std::fill(g.send, g.send + n, 0.0f);
      for (Voice& v : d->voices)
        if (v.handle) MixVoice(*d, v, n, dt, g.mix, g.send);
      for (Stream& s : d->streams)
        if (s.handle) MixStream(*d, s, n, dt, g.mix, g.send);
      MixMovie(*d, n, g.mix);
      d->reverb.Process(g.send, n, d->reverbDepthL / static_cast<float>(kUnitScale),
                        d->reverbDepthR / static_cast<float>(kUnitScale), g.mix);
      // Mono comes after the reverb so that the reverb's output is folded as well. Averaging the
      // two sides keeps the result within their range.
      if (d->playbackMode == 1)
        for (int i = 0; i < n; ++i) g.mix[2 * i] = g.mix[2 * i + 1] = (g.mix[2 * i] + g.mix[2 * i + 1]) * 0.5f;
      // Four ticks per field bring the counter close to 240 per second, the unit of the ramp
      // times.
      d->tick += 4;
    }
  }
  // Rounded half away from zero, inline (std::lrint is a library call).
  for (int i = 0; i < 2 * n; ++i) {
    // Limited before rounding: 32767 + 0.5 still truncates to 32767, while a larger sum would not
    // fit int16_t.
    const float v = std::clamp(g.mix[i], -32768.0f, 32767.0f);
    g.pcm[i] = static_cast<int16_t>(v + (v >= 0 ? 0.5f : -0.5f));
  }
  if (g.output) g.output(g.pcm, n);
  return n;
}

int32_t Command(int id, const uint8_t* args, int size) { return D() ? RunCommand(*D(), id, args, size) : 0; }
// Runs a load directly, without LoadServer, so kGetLastLoadError does not learn of its result.
int32_t Load(int fno, const uint8_t* send, int size) { return D() ? RunLoad(*D(), fno, send, size) : 0; }

int VoicesInUse() {
  int n = 0;
  if (D())
    for (const Voice& v : D()->voices) n += v.handle != 0;
  return n;
}

// Starts field counting again at 0, which makes the sequence of field lengths repeatable. The
// output set by SetOutput stays.
void Reset() {
  Stop();
  G().fields = 0;
}

}  // namespace Host::SndDriver
