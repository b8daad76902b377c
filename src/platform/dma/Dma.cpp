#include "platform/dma/Dma.h"

#include <algorithm>
#include <cstring>

#include "platform/diag/Diag.h"
#include "platform/gif/Gif.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"
#include "platform/prof/Prof.h"
#include "platform/vif/Vif.h"
#include "platform/vu/Vu.h"

namespace Host::Dma {
namespace {

alignas(16) sceDmaChan g_chan[kChannels];
bool g_running[kChannels];
uint32_t g_stat = 0, g_ctrl = 1, g_pcr = 0;
EndHook g_hook = nullptr;

constexpr uint32_t kStatClearBits = 0x3FFu | (7u << 13);
constexpr uint32_t kStatToggleBits = (0x3FFu << 16) | (3u << 29);

const char* const kTagNames[8] = {"refe", "cnt", "next", "ref", "refs", "call", "ret", "end"};

// Hands qwords (or a tag's upper half) to the channel's device; false when
// the device stopped its stream.
bool Deliver(int ch, const uint8_t* p, size_t words, unsigned pos) {
  switch (ch) {
    case 0: return Vif::Vif0().Feed(p, words, pos);
    case 1: return Vif::Vif1().Feed(p, words, pos);
    default: Gif::Send(Gif::kPath3, p, words / 4); return true;
  }
}

// Resolves len bytes at a DMA address; diagnosed null when they are not all
// in memory or the address is not on a qword.
const uint8_t* Resolve(int ch, uint32_t addr, uint32_t len, const char* what) {
  if (addr & 15u) {
    Diag::Report("dma", "channel %d: %s address 0x%08x is not on a 16-byte boundary; transfer stopped", ch, what, addr);
    return nullptr;
  }
  const uint8_t* p = Host::Mem::DmaPointer(addr, len);
  if (!p) {
    Diag::Report("dma", "channel %d: %s at 0x%08x (%u bytes) lies outside memory; transfer stopped", ch, what, addr,
                 len);
  }
  return p;
}

bool Data(int ch, sceDmaChan& c, uint32_t madr, uint32_t qwc, const char* what) {
  if (qwc) {
    const uint8_t* d = Resolve(ch, madr, qwc * 16, what);
    if (!d) return false;
    if (!Deliver(ch, d, size_t(qwc) * 4, 0)) {
      Diag::Report("dma", "channel %d: the device stopped the stream in the data at 0x%08x; transfer stopped", ch,
                   madr);
      return false;
    }
  }
  c.madr = madr + qwc * 16;
  c.qwc = 0;
  return true;
}

// One tag of a source chain, read at tadr: where its data lies and how many
// quadwords, the next tag's address, and whether the chain ends after this
// tag's data. It sets CHCR's TAG bits; call and ret push and pop the
// channel's address stack (CHCR.ASP, ASR0/ASR1). False when the tag cannot be
// read or a call finds the stack full (both diagnosed).
struct SourceTag {
  const uint8_t* bytes;
  uint32_t qwc, id, madr, next;
  bool irq, end;
};

bool ReadSourceTag(int ch, sceDmaChan& c, uint32_t tadr, SourceTag& t) {
  t.bytes = Resolve(ch, tadr, 16, "tag");
  if (!t.bytes) return false;
  uint64_t tag;
  std::memcpy(&tag, t.bytes, 8);
  t.qwc = uint32_t(tag & 0xFFFFu);
  t.id = uint32_t(tag >> 28) & 7u;
  t.irq = (tag >> 31) & 1u;
  const uint32_t addr = uint32_t(tag >> 32);
  c.chcr.TAG = uint32_t(tag >> 16) & 0xFFFFu;
  uint32_t asp = c.chcr.ASP;
  t.madr = tadr + 16;
  t.end = false;
  switch (t.id) {
    case 0: t.madr = addr; t.next = tadr + 16; t.end = true; break;  // refe
    case 1: t.next = t.madr + t.qwc * 16; break;                     // cnt
    case 2: t.next = addr; break;                                    // next
    case 3: case 4: t.madr = addr; t.next = tadr + 16; break;        // ref, refs
    case 5:                                                          // call
      if (asp >= 2) {
        Diag::Report("dma", "channel %d: call at 0x%08x with the address stack full; transfer stopped", ch, tadr);
        return false;
      }
      (asp == 0 ? c.asr0 : c.asr1) = t.madr + t.qwc * 16;
      ++asp;
      t.next = addr;
      break;
    case 6:                                                          // ret
      if (asp == 0) {
        t.next = t.madr + t.qwc * 16;
        t.end = true;
      } else {
        t.next = --asp == 1 ? c.asr1 : c.asr0;
      }
      break;
    default: t.next = t.madr + t.qwc * 16; t.end = true; break;      // end
  }
  c.chcr.ASP = asp;
  return true;
}

bool Chain(int ch, sceDmaChan& c) {
  // Data left in QWC goes first, as on the hardware.
  if ((c.qwc & 0xFFFFu) && !Data(ch, c, c.madr, c.qwc & 0xFFFFu, "data")) return false;
  uint32_t tadr = c.tadr;
  for (uint32_t n = 0;; ++n) {
    if (n == kMaxTags) {
      Diag::Report("dma", "channel %d: chain still going after %u tags (a loop?); transfer stopped", ch, kMaxTags);
      return false;
    }
    c.tadr = tadr;
    SourceTag t;
    if (!ReadSourceTag(ch, c, tadr, t)) return false;
    if (c.chcr.TTE) {
      bool ok = ch == 2 ? Deliver(ch, t.bytes, 4, 0) : Deliver(ch, t.bytes + 8, 2, 2);
      if (!ok) {
        Diag::Report("dma", "channel %d: the device stopped the stream at the %s tag at 0x%08x; transfer stopped", ch,
                     kTagNames[t.id], tadr);
        return false;
      }
    }
    if (!Data(ch, c, t.madr, t.qwc, kTagNames[t.id])) return false;
    c.tadr = t.next;
    if (!c.chcr.STR) return true;  // stopped by a register write
    if (t.end || (t.irq && c.chcr.TIE)) return true;
    tadr = t.next;
  }
}

// The reader-paced channel (to the IPU): whether the data now in MADR/QWC is
// the chain's last, and the end of a transfer.
bool g_pullLast[kChannels];

void EndPulled(int ch) {
  g_chan[ch].chcr.STR = 0;
  g_pullLast[ch] = false;
  g_stat |= 1u << ch;
  if (g_hook) g_hook(ch);
  Host::Intc::RaiseDmac(ch);
}

// Reads the tag at TADR of a paced channel: MADR/QWC take its data, TADR the
// next tag, CHCR its TAG bits and the address stack. False when it is
// malformed (diagnosed).
bool PullTag(int ch, sceDmaChan& c) {
  SourceTag t;
  if (!ReadSourceTag(ch, c, c.tadr, t)) return false;
  c.madr = t.madr;
  c.qwc = t.qwc;
  c.tadr = t.next;
  g_pullLast[ch] = t.end || (t.irq && c.chcr.TIE);
  return true;
}

}  // namespace

uint32_t Pull(int ch, uint8_t* out, uint32_t maxBytes) {
  if (ch != kIpuIn) return 0;
  sceDmaChan& c = g_chan[ch];
  maxBytes &= ~15u;
  uint32_t done = 0, emptyTags = 0;
  while (done < maxBytes && c.chcr.STR) {
    const uint32_t qwc = c.qwc & 0xFFFFu;
    if (qwc) {
      const uint32_t n = std::min(qwc, (maxBytes - done) / 16);
      const uint8_t* d = Resolve(ch, c.madr, n * 16, "data");
      if (!d) {
        EndPulled(ch);
        break;
      }
      std::memcpy(out + done, d, n * 16);
      done += n * 16;
      c.madr += n * 16;
      c.qwc = qwc - n;
      emptyTags = 0;
      // The last data read ends the transfer at once, so that a stop and a
      // restart of the registers do not read past it.
      if (qwc == n && (c.chcr.MOD != 1 || g_pullLast[ch])) EndPulled(ch);
      continue;
    }
    if (c.chcr.MOD != 1 || g_pullLast[ch]) {
      EndPulled(ch);
      break;
    }
    if (++emptyTags == kMaxTags) {
      Diag::Report("dma", "channel %d: %u tags without data (a loop?); transfer stopped", ch, kMaxTags);
      EndPulled(ch);
      break;
    }
    if (!PullTag(ch, c)) EndPulled(ch);
  }
  return done;
}

sceDmaChan& Channel(int ch) { return g_chan[ch]; }

bool DmaAddress(const void* p, uint32_t& out) {
  if (!Host::Mem::HasConsoleAddress(p)) return false;
  uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  switch (Host::Mem::Classify(a)) {
    case Host::Mem::Region::Scratchpad: out = Host::Mem::kDmaScratchBit | (a - Host::Mem::kScratchBase); return true;
    case Host::Mem::Region::Static: out = a; return true;
    case Host::Mem::Region::None: return false;
    default: out = Host::Mem::Physical(a); return true;
  }
}

bool Start(int ch) {
  Prof::Scope scope(Prof::Stage::DmaVif);
  if (ch < 0 || ch >= kChannels) return false;
  sceDmaChan& c = g_chan[ch];
  if (g_running[ch]) {
    Diag::Report("dma", "channel %d started again while its transfer runs; ignored", ch);
    return false;
  }
  if (ch == kIpuIn) {
    // Paced by the IPU's reads (Pull). A chain started with nothing left in
    // QWC begins at the tag at TADR.
    if (!c.chcr.DIR || c.chcr.MOD > 1) {
      Diag::Report("dma", "channel %d: only source normal and chain modes are supported; nothing transferred", ch);
      c.chcr.STR = 0;
      return false;
    }
    if (!(c.qwc & 0xFFFFu)) g_pullLast[ch] = false;
    c.chcr.STR = 1;
    return true;
  }
  if (ch > 2) {
    Diag::Report("dma", "channel %d has no device in this host; nothing transferred", ch);
    c.chcr.STR = 0;
    return false;
  }
  c.chcr.STR = 1;
  g_running[ch] = true;
  if (ch == 2) Gif::NoteActive(Gif::kPath3);
  bool ok;
  if (!c.chcr.DIR) {
    Diag::Report("dma", "channel %d: transfers to memory are not supported; nothing transferred", ch);
    ok = false;
  } else if (c.chcr.MOD == 0) {
    ok = Data(ch, c, c.madr, c.qwc & 0xFFFFu, "data");
  } else if (c.chcr.MOD == 1) {
    ok = Chain(ch, c);
  } else {
    Diag::Report("dma", "channel %d: interleave mode is not supported; nothing transferred", ch);
    ok = false;
  }
  c.chcr.STR = 0;
  g_running[ch] = false;
  g_stat |= 1u << ch;
  if (g_hook) g_hook(ch);
  Host::Intc::RaiseDmac(ch);
  return ok;
}

uint32_t ReadStat() { return g_stat; }
void WriteStat(uint32_t value) {
  g_stat &= ~(value & kStatClearBits);
  g_stat ^= value & kStatToggleBits;
}
uint32_t ReadCtrl() { return g_ctrl; }
void WriteCtrl(uint32_t value) { g_ctrl = value; }
uint32_t ReadPcr() { return g_pcr; }
void WritePcr(uint32_t value) { g_pcr = value; }

void SetEndHook(EndHook hook) { g_hook = hook; }

void ResetAll() {
  sceDmaReset(1);
  Vif::Vif0().Reset();
  Vif::Vif1().Reset();
  Vu::Vu0().Reset();
  Vu::Vu1().Reset();
  Gif::Reset();
}

}  // namespace Host::Dma

using namespace Host::Dma;
namespace Diag = Host::Diag;

namespace {
int ChannelIndex(const sceDmaChan* chan) {
  if (!chan) return -1;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (&Channel(ch) == chan) return ch;
  }
  return -1;
}
}  // namespace

int sceDmaReset(int mode) {
  (void)mode;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!g_running[ch]) std::memset(static_cast<void*>(&g_chan[ch]), 0, sizeof(sceDmaChan));
  }
  g_stat = 0;
  g_ctrl = 1;
  g_pcr = 0;
  return 0;
}

sceDmaChan* sceDmaGetChan(int id) { return id >= 0 && id < kChannels ? &Channel(id) : nullptr; }

int sceDmaSend(sceDmaChan* chan, const void* addr) {
  int ch = ChannelIndex(chan);
  uint32_t a;
  if (ch < 0) {
    Diag::Report("dma", "sceDmaSend: not a DMA channel");
    return -1;
  }
  if (!DmaAddress(addr, a)) {
    Diag::Report("dma", "sceDmaSend: channel %d: %p is not console memory; nothing sent", ch, addr);
    return -1;
  }
  chan->tadr = a;
  chan->qwc = 0;
  chan->chcr.DIR = 1;
  chan->chcr.MOD = 1;
  return Start(ch) ? 0 : -1;
}

int sceDmaSendN(sceDmaChan* chan, const void* addr, int qwc) {
  int ch = ChannelIndex(chan);
  uint32_t a;
  if (ch < 0) {
    Diag::Report("dma", "sceDmaSendN: not a DMA channel");
    return -1;
  }
  if (!DmaAddress(addr, a) || qwc < 0 || qwc > 0xFFFF) {
    Diag::Report("dma", "sceDmaSendN: channel %d: %p (%d qwords) cannot be sent", ch, addr, qwc);
    return -1;
  }
  chan->madr = a;
  chan->qwc = uint32_t(qwc);
  chan->chcr.DIR = 1;
  chan->chcr.MOD = 0;
  return Start(ch) ? 0 : -1;
}

int sceDmaSync(sceDmaChan* chan, int mode, int timeout) {
  (void)mode;
  (void)timeout;
  return chan && !chan->chcr.STR ? 0 : -1;
}
