#include "platform/gif/Gif.h"

#include <cstring>

#include "platform/diag/Diag.h"
#include "platform/gif/GifPacked.h"
#include "platform/gif/GsPort.h"
#include "platform/prof/Prof.h"

namespace Host::Gif {
namespace {

constexpr uint32_t kOne = 0x3F800000u;  // 1.0f, the Q a tag starts with

using GifPacked::Dword;
using GifPacked::kDescAd;
using GifPacked::kRegPrim;

struct PathState {
  enum Phase : uint8_t { kTag, kPacked, kReglist, kImage } phase = kTag;
  bool eop = false;
  uint32_t nloop = 0;   // IMAGE: qwords left
  uint32_t nreg = 0;
  uint32_t reg = 0;     // REGLIST: register index within the loop
  uint64_t regs = 0;
  uint32_t left64 = 0;  // REGLIST: 64-bit words of data left
  GifPackedLoop packed;  // PACKED: the loops' counters and Q
  bool open = false;    // a packet has begun and its EOP tag's data has not all arrived
};

PathState g_path[4];
GsPort* g_gs = nullptr;
uint32_t g_mode = 0;
bool g_vifMask = false;
int g_latch = kPathIdle;

inline void Reg(uint32_t reg, uint64_t value) {
  if (g_gs) g_gs->WriteRegister(reg, value);
}

// Where PACKED data goes when no GS is attached: nowhere.
class DropPort final : public GsPort {
 public:
  void WriteRegister(uint32_t, uint64_t) override {}
  void WriteImage(const void*, size_t) override {}
};

// REGLIST: one 64-bit value for descriptor d (A+D and NOP write nothing).
inline void Reglist(unsigned d, uint64_t v) {
  if (d < kDescAd && d != 0xB) Reg(d, v);
}

// Decodes up to n qwords; stops after the data of an EOP tag when stopAtEop.
// Returns the qwords consumed; ended tells whether an EOP packet closed.
size_t Decode(PathState& s, const uint8_t* p, size_t n, bool stopAtEop, bool& ended) {
  ended = false;
  size_t i = 0;
  auto finishTag = [&]() {
    s.phase = PathState::kTag;
    if (s.eop) {
      ended = true;
      s.open = false;
    }
  };
  while (i < n) {
    const uint8_t* q = p + 16 * i;
    switch (s.phase) {
      case PathState::kTag: {
        uint64_t lo = Dword(q, 0);
        s.regs = Dword(q, 1);
        s.nloop = uint32_t(lo & 0x7FFFu);
        s.eop = (lo >> 15) & 1u;
        bool pre = (lo >> 46) & 1u;
        uint32_t flg = uint32_t(lo >> 58) & 3u;
        s.nreg = uint32_t(lo >> 60);
        if (s.nreg == 0) s.nreg = 16;
        s.reg = 0;
        s.packed = GifPackedLoop{s.regs, s.nreg, 0, s.nloop, kOne};
        s.open = true;
        ++i;
        if (pre && flg < 2) Reg(kRegPrim, (lo >> 47) & 0x7FFu);
        if (s.nloop == 0) {
          finishTag();
        } else if (flg == 0) {
          s.phase = PathState::kPacked;
        } else if (flg == 1) {
          s.left64 = s.nloop * s.nreg;
          s.phase = PathState::kReglist;
        } else {
          s.phase = PathState::kImage;  // IMAGE, and the disabled format treated as IMAGE
        }
        break;
      }
      case PathState::kPacked: {
        // The tag's loops while data lasts, decoded by the GS (the GS never
        // writes the GIF's state back).
        static DropPort drop;
        GsPort& gs = g_gs ? *g_gs : drop;
        i += gs.WritePacked(s.packed, p + 16 * i, n - i);
        if (s.packed.nloop == 0) finishTag();
        break;
      }
      case PathState::kReglist:
        for (int half = 0; half < 2 && s.left64; ++half) {
          Reglist(unsigned(s.regs >> (4 * s.reg)) & 0xFu, Dword(q, half));
          if (++s.reg == s.nreg) s.reg = 0;
          --s.left64;
        }
        ++i;  // an odd count leaves the upper half of the last qword as padding
        if (s.left64 == 0) finishTag();
        break;
      case PathState::kImage: {
        size_t k = n - i < s.nloop ? n - i : s.nloop;
        if (g_gs) g_gs->WriteImage(q, 16 * k);
        i += k;
        s.nloop -= uint32_t(k);
        if (s.nloop == 0) finishTag();
        break;
      }
    }
    if (ended && stopAtEop) break;
  }
  return i;
}

bool ValidPath(int path) { return path >= kPath1 && path <= kPath3; }

}  // namespace

void SetGs(GsPort* gs) { g_gs = gs; }
GsPort* Gs() { return g_gs; }

void Send(int path, const void* qwords, size_t count) {
  if (!ValidPath(path)) {
    Diag::Report("gif", "send on unknown path %d dropped", path);
    return;
  }
  Prof::Scope scope(Prof::Stage::Gs);
  g_latch = path;
  bool ended;
  Decode(g_path[path], static_cast<const uint8_t*>(qwords), count, false, ended);
}

bool Kick(const void* mem, uint32_t memQwords, uint32_t start) {
  Prof::Scope scope(Prof::Stage::Gs);
  g_latch = kPath1;
  PathState& s = g_path[kPath1];
  const uint8_t* base = static_cast<const uint8_t*>(mem);
  uint32_t at = start & (memQwords - 1);
  uint32_t done = 0;
  while (done < memQwords) {
    uint32_t run = memQwords - at;
    if (run > memQwords - done) run = memQwords - done;
    bool ended;
    size_t used = Decode(s, base + 16 * size_t(at), run, true, ended);
    if (ended) return true;
    done += uint32_t(used);
    at = (at + uint32_t(used)) & (memQwords - 1);
  }
  Diag::Report("gif", "PATH1 packet from VU1 qword %u has no end of packet within %u qwords; dropped", start,
               memQwords);
  s = PathState{};
  return false;
}

bool PacketOpen(int path) {
  if (!ValidPath(path)) return false;
  return g_path[path].open;
}

void ResetPath(int path) {
  if (ValidPath(path)) g_path[path] = PathState{};
}

void WriteCtrl(uint32_t value) {
  if (value & 1u) Reset();
}
void WriteMode(uint32_t value) { g_mode = value & (kModeM3R | kModeIMT); }
uint32_t ReadMode() { return g_mode; }

uint32_t ReadStat() {
  uint32_t v = (g_mode & kModeM3R ? kStatM3R : 0) | (g_vifMask ? kStatM3P : 0) | (g_mode & kModeIMT ? kStatIMT : 0) |
               uint32_t(g_latch) << kStatApathShift;
  g_latch = kPathIdle;
  return v;
}

void SetVifPath3Mask(bool masked) { g_vifMask = masked; }
void NoteActive(int path) {
  if (ValidPath(path)) g_latch = path;
}

void Reset() {
  for (auto& s : g_path) s = PathState{};
  g_mode = 0;
  g_vifMask = false;
  g_latch = kPathIdle;
}

}  // namespace Host::Gif

namespace Host {

size_t GsPort::WritePacked(GifPackedLoop& loop, const uint8_t* qwords, size_t n) {
  return GifPacked::Loops(
      loop, qwords, n, [this](uint32_t reg, uint64_t v) { WriteRegister(reg, v); },
      [this](uint32_t reg, uint64_t v) { WriteRegister(reg, v); },
      [this](const void* data, size_t bytes) { WriteImage(data, bytes); });
}

}  // namespace Host
