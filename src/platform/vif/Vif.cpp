#include "platform/vif/Vif.h"

#include <algorithm>
#include <cstring>

#include "platform/diag/Diag.h"
#include "platform/gif/Gif.h"
#include "platform/kernel/Intc.h"
#include "platform/vu/Vu.h"

namespace Host::Vif {
namespace {

// VIF commands (CMD without the interrupt bit).
enum : uint32_t {
  kCmdNop = 0x00, kCmdStcycl = 0x01, kCmdOffset = 0x02, kCmdBase = 0x03, kCmdItop = 0x04, kCmdStmod = 0x05, kCmdMskpath3 = 0x06,
  kCmdMark = 0x07, kCmdFlushe = 0x10, kCmdFlush = 0x11, kCmdFlusha = 0x13, kCmdMscal = 0x14, kCmdMscalf = 0x15, kCmdMscnt = 0x17,
  kCmdStmask = 0x20, kCmdStrow = 0x30, kCmdStcol = 0x31, kCmdMpg = 0x4A, kCmdDirect = 0x50, kCmdDirectHl = 0x51, kCmdUnpackFirst = 0x60
};

// UNPACK formats (the low four bits of CMD): vn in bits 2-3, vl in bits 0-1.
constexpr bool ValidFormat(unsigned f) { return (f & 3) != 3 || f == 15; }
constexpr uint32_t ElemBytes(unsigned f) {
  return f == 15 ? 2 : ((f >> 2) + 1) * (4u >> (f & 3));
}

// Component k of an element of width vl (0: 32, 1: 16, 2: 8 bits).
template <unsigned vl>
inline uint32_t Component(const uint8_t* p, unsigned k, bool usn) {
  if constexpr (vl == 0) {
    uint32_t w;
    std::memcpy(&w, p + 4 * k, 4);
    return w;
  } else if constexpr (vl == 1) {
    uint16_t h;
    std::memcpy(&h, p + 2 * k, 2);
    return usn ? uint32_t(h) : uint32_t(int32_t(int16_t(h)));
  } else {
    uint8_t b = p[k];
    return usn ? uint32_t(b) : uint32_t(int32_t(int8_t(b)));
  }
}

// Four 32-bit lanes in one vector register.
typedef uint32_t V4 __attribute__((vector_size(16)));

inline V4 Load(const void* p) {
  V4 v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void Store(void* p, V4 v) { std::memcpy(p, &v, 16); }

// Decodes one element into its four lanes.
template <unsigned kFmt>
inline V4 DecodeElem(const uint8_t* p, bool usn) {
  constexpr unsigned vn = kFmt >> 2, vl = kFmt & 3;
  if constexpr (kFmt == 15) {
    uint16_t h;
    std::memcpy(&h, p, 2);
    return V4{uint32_t(h & 0x1Fu) << 3, uint32_t((h >> 5) & 0x1Fu) << 3, uint32_t((h >> 10) & 0x1Fu) << 3,
              uint32_t(h >> 15) << 7};
  } else if constexpr (vn == 0) {
    const uint32_t x = Component<vl>(p, 0, usn);
    return V4{x, x, x, x};
  } else if constexpr (vn == 3 && vl == 0) {
    return Load(p);
  } else {
    // Lanes the format does not carry (z and w of V2, w of V3) are not
    // defined by the hardware; they are written as 0 here.
    return V4{Component<vl>(p, 0, usn), Component<vl>(p, 1, usn), vn >= 2 ? Component<vl>(p, 2, usn) : 0u,
              vn >= 3 ? Component<vl>(p, 3, usn) : 0u};
  }
}

}  // namespace

namespace {

// One write of a masked UNPACK, an UNPACK in an addition mode or a filling
// cycle: m is the mask byte of the write's cycle (0 for the plain form).
inline void WriteLanes(Vu::Qword& d, V4 v, bool hasData, uint32_t cycleRow, uint32_t m, uint32_t mode,
                       uint32_t* row, const uint32_t* col) {
  for (unsigned lane = 0; lane < 4; ++lane) {
    switch ((m >> (2 * lane)) & 3u) {
      case 0:
        if (!hasData) {
          d.u[lane] = row[lane];  // a filling cycle without data takes the row
        } else if (mode == 1) {
          d.u[lane] = v[lane] + row[lane];
        } else if (mode == 2) {
          row[lane] += v[lane];
          d.u[lane] = row[lane];
        } else {
          d.u[lane] = v[lane];
        }
        break;
      case 1: d.u[lane] = row[lane]; break;
      case 2: d.u[lane] = col[cycleRow]; break;
      default: break;  // write-protected
    }
  }
}

}  // namespace

// Carries out as many writes of the UNPACK in hand as the avail bytes at p
// allow; returns the bytes used (whole elements).
template <unsigned kFmt, bool kMasked>
size_t Vif::Unpack(const uint8_t* p, size_t avail) {
  constexpr uint32_t eb = ElemBytes(kFmt);
  const uint8_t* const start = p;
  Vu::Qword* const mem = vu_.Data();
  const uint32_t memMask = vu_.DataQwords() - 1;
  // Locals: stores into VU memory could otherwise alias the registers.
  uint32_t addr = addr_, cyc = cyc_, left = writesLeft_;
  const uint32_t cl = cl_, wl = wl_, skip = skip_, mode = mode_;
  const bool usn = usn_;
  const bool fill = wl > cl;
  if (!kMasked && mode == 0 && !fill) {
    // Every write takes an element and sets all four lanes.
    uint32_t n = uint32_t(std::min<size_t>(left, avail / eb));
    left -= n;
    if (skip == 1) {
      cyc = (cyc + n) % wl;
      if constexpr (kFmt == 12) {
        while (n) {
          uint32_t at = addr & memMask;
          uint32_t run = std::min(n, memMask + 1 - at);
          std::memcpy(static_cast<void*>(mem + at), p, size_t(run) * 16);
          p += size_t(run) * 16;
          addr += run;
          n -= run;
        }
      } else {
        for (; n; --n, p += eb, ++addr) Store(&mem[addr & memMask], DecodeElem<kFmt>(p, usn));
      }
    } else {
      for (; n; --n, p += eb) {
        Store(&mem[addr & memMask], DecodeElem<kFmt>(p, usn));
        if (++cyc == wl) {
          cyc = 0;
          addr += skip;
        } else {
          ++addr;
        }
      }
    }
  } else {
    uint32_t row[4], col[4];
    std::memcpy(row, row_, 16);
    std::memcpy(col, col_, 16);
    const uint32_t mask = kMasked ? mask_ : 0u;
    // Per cycle row, all-ones in the lanes that take the data, the row, the
    // column, or keep what memory holds.
    V4 selData[4], selRow[4], selCol[4], selKeep[4];
    for (unsigned r = 0; r < 4; ++r) {
      for (unsigned lane = 0; lane < 4; ++lane) {
        const uint32_t m = (mask >> (8 * r + 2 * lane)) & 3u;
        selData[r][lane] = m == 0 ? ~0u : 0u;
        selRow[r][lane] = m == 1 ? ~0u : 0u;
        selCol[r][lane] = m == 2 ? ~0u : 0u;
        selKeep[r][lane] = m == 3 ? ~0u : 0u;
      }
    }
    while (left) {
      V4 v = {0, 0, 0, 0};
      const bool hasData = !fill || cyc < cl;
      if (hasData) {
        if (avail < eb) break;
        v = DecodeElem<kFmt>(p, usn);
        p += eb;
        avail -= eb;
      }
      const uint32_t cr = cyc < 3 ? cyc : 3;
      Vu::Qword& d = mem[addr & memMask];
      if (mode == 2 && hasData) {
        WriteLanes(d, v, true, cr, (mask >> (8 * cr)) & 0xFFu, mode, row, col);
      } else {
        const V4 r = Load(row);
        const uint32_t c = col[cr];
        // A filling cycle without data takes the row where it would take data.
        const V4 dv = !hasData ? r : mode == 1 ? v + r : v;
        Store(&d, (dv & selData[cr]) | (r & selRow[cr]) | (V4{c, c, c, c} & selCol[cr]) | (Load(&d) & selKeep[cr]));
      }
      --left;
      if (++cyc == wl) {
        cyc = 0;
        addr += skip;
      } else {
        ++addr;
      }
    }
    if (mode == 2) std::memcpy(row_, row, 16);
  }
  addr_ = addr;
  cyc_ = cyc;
  writesLeft_ = left;
  return size_t(p - start);
}

#define KYR_UNPACK_PAIR(f) (ValidFormat(f) ? &Vif::Unpack<f, false> : nullptr)
#define KYR_UNPACK_MPAIR(f) (ValidFormat(f) ? &Vif::Unpack<f, true> : nullptr)
const Vif::UnpackFn Vif::kUnpackFns[32] = {
    KYR_UNPACK_PAIR(0),   KYR_UNPACK_PAIR(1),   KYR_UNPACK_PAIR(2),   nullptr,
    KYR_UNPACK_PAIR(4),   KYR_UNPACK_PAIR(5),   KYR_UNPACK_PAIR(6),   nullptr,
    KYR_UNPACK_PAIR(8),   KYR_UNPACK_PAIR(9),   KYR_UNPACK_PAIR(10),  nullptr,
    KYR_UNPACK_PAIR(12),  KYR_UNPACK_PAIR(13),  KYR_UNPACK_PAIR(14),  KYR_UNPACK_PAIR(15),
    KYR_UNPACK_MPAIR(0),  KYR_UNPACK_MPAIR(1),  KYR_UNPACK_MPAIR(2),  nullptr,
    KYR_UNPACK_MPAIR(4),  KYR_UNPACK_MPAIR(5),  KYR_UNPACK_MPAIR(6),  nullptr,
    KYR_UNPACK_MPAIR(8),  KYR_UNPACK_MPAIR(9),  KYR_UNPACK_MPAIR(10), nullptr,
    KYR_UNPACK_MPAIR(12), KYR_UNPACK_MPAIR(13), KYR_UNPACK_MPAIR(14), KYR_UNPACK_MPAIR(15),
};
#undef KYR_UNPACK_PAIR
#undef KYR_UNPACK_MPAIR

Vif::Vif(int index, Vu::Unit& vu) : index_(index), vu_(vu) {}

void Vif::Reset() {
  stat_ = err_ = mark_ = cycle_ = mode_ = mask_ = code_ = 0;
  itops_ = itop_ = base_ = ofst_ = tops_ = top_ = 0;
  dbf_ = false;
  std::fill(std::begin(row_), std::end(row_), 0u);
  std::fill(std::begin(col_), std::end(col_), 0u);
  state_ = kIdle;
  irq_ = false;
  carryLen_ = 0;
  vu_.SetUploadPending(false);
}

bool Vif::Fail() {
  if (state_ == kMpg) vu_.SetUploadPending(false);
  if (state_ == kDirect) Gif::ResetPath(Gif::kPath2);
  state_ = kIdle;
  irq_ = false;
  carryLen_ = 0;
  stat_ &= ~(kStatVss | kStatVfs | kStatVis | kStatInt);
  return false;
}

bool Vif::Complete() {
  state_ = kIdle;
  if (!irq_) return true;
  irq_ = false;
  stat_ |= kStatInt | kStatVis;
  Host::Intc::Raise(index_ ? INTC_VIF1 : INTC_VIF0);
  if (stat_ & (kStatVis | kStatVss | kStatVfs)) {
    Diag::Report(Name(), "interrupt (code 0x%08x, MARK 0x%04x) was not answered with FBRST.STC; stream stopped",
                 code_, mark_);
    return Fail();
  }
  return true;
}

bool Vif::RunProgram(uint32_t cmd, uint32_t imm) {
  const char* via = cmd == kCmdMscnt ? "MSCNT" : cmd == kCmdMscalf ? "MSCALF" : "MSCAL";
  itop_ = itops_;
  if (index_ == 1) {
    // The routine works on the buffer just filled (TOP); the next packet
    // goes to the other one.
    top_ = tops_;
    dbf_ = !dbf_;
    tops_ = base_ + (dbf_ ? ofst_ : 0);
    vu_.SetTop(top_);
  }
  vu_.SetItop(itop_);
  bool ok = cmd == kCmdMscnt ? vu_.Continue(via) : vu_.Call(imm, via);
  return ok ? Complete() : Fail();
}

bool Vif::StartUnpack(uint32_t code) {
  const uint32_t cmd = (code >> 24) & 0x7Fu;
  UnpackFn fn = kUnpackFns[cmd & 0x1Fu];  // a valid format (checked by the caller)
  const unsigned fmt = cmd & 0xFu;
  const uint32_t imm = code & 0xFFFFu;
  uint32_t num = (code >> 16) & 0xFFu;
  if (num == 0) num = 256;
  usn_ = (imm >> 14) & 1u;
  addr_ = imm & 0x3FFu;
  if (index_ == 1 && ((imm >> 15) & 1u)) addr_ += tops_;
  uint32_t cl = cycle_ & 0xFFu, wl = (cycle_ >> 8) & 0xFFu;
  if (wl == 0) cl = wl = 1;  // no write cycle set: contiguous writes
  cl_ = cl;
  wl_ = wl;
  skip_ = cl >= wl ? cl - wl + 1 : 1;
  uint32_t elems = cl >= wl ? num : (num / wl) * cl + std::min(num % wl, cl);
  elemBytes_ = ElemBytes(fmt);
  bytesLeft_ = (elems * elemBytes_ + 3) & ~3u;
  writesLeft_ = num;
  cyc_ = 0;
  carryLen_ = 0;
  unpackFn_ = fn;
  state_ = kUnpack;
  if (bytesLeft_ == 0) {  // filling writes only
    (this->*fn)(nullptr, 0);
    return Complete();
  }
  return true;
}

bool Vif::Command(uint32_t code, unsigned pos) {
  code_ = code;
  const uint32_t cmd = (code >> 24) & 0x7Fu, num = (code >> 16) & 0xFFu, imm = code & 0xFFFFu;
  const bool v1 = index_ == 1;
  cmd_ = cmd;
  irq_ = (code >> 31) && !(err_ & kErrMii);
  switch (cmd) {
    case kCmdNop: return Complete();
    case kCmdStcycl: cycle_ = imm; return Complete();
    case kCmdOffset:
      if (!v1) break;
      ofst_ = imm & 0x3FFu;
      dbf_ = false;
      tops_ = base_;
      return Complete();
    case kCmdBase:
      if (!v1) break;
      base_ = imm & 0x3FFu;
      return Complete();
    case kCmdItop: itops_ = imm & 0x3FFu; return Complete();
    case kCmdStmod: mode_ = imm & 3u; return Complete();
    case kCmdMskpath3:
      if (!v1) break;
      Gif::SetVifPath3Mask((imm >> 15) & 1u);
      return Complete();
    case kCmdMark:
      mark_ = imm;
      stat_ |= kStatMrk;
      return Complete();
    case kCmdFlushe: return Complete();
    case kCmdFlush:
    case kCmdFlusha:
      if (!v1) break;
      return Complete();
    case kCmdMscal:
    case kCmdMscnt: return RunProgram(cmd, imm);
    case kCmdMscalf:
      if (!v1) break;
      return RunProgram(cmd, imm);
    case kCmdStmask:
    case kCmdStrow:
    case kCmdStcol:
      opWords_ = cmd == kCmdStmask ? 1 : 4;
      opGot_ = 0;
      state_ = kOperands;
      return true;
    case kCmdMpg: {
      if (!(pos & 1u)) {
        Diag::Report(Name(), "MPG at word %u of its qword: its instructions would not be 64-bit aligned; stream stopped",
                     pos);
        return Fail();
      }
      const uint32_t microBytes = vu_.MicroInstructions() * 8;
      microOff_ = (imm * 8) % microBytes;
      bytesLeft_ = (num ? num : 256) * 8;
      vu_.SetUploadPending(true);
      vu_.NoteMicroWrite();
      state_ = kMpg;
      return true;
    }
    case kCmdDirect:
    case kCmdDirectHl:
      if (!v1) break;
      if (pos != 3) {
        Diag::Report(Name(), "DIRECT at word %u of its qword: its data would not be qword-aligned; stream stopped", pos);
        return Fail();
      }
      directLeft_ = imm ? imm : 65536u;
      carryLen_ = 0;
      state_ = kDirect;
      return true;
    default:
      if (cmd >= kCmdUnpackFirst && kUnpackFns[cmd & 0x1Fu]) return StartUnpack(code);
      break;
  }
  if (err_ & kErrMe1) return Complete();  // invalid codes masked: ignored
  stat_ |= kStatEr1;
  Diag::Report(Name(), "invalid VIF code 0x%08x; stream stopped", code);
  return Fail();
}

bool Vif::Feed(const void* words, size_t nWords, unsigned startPos) {
  const uint8_t* p = static_cast<const uint8_t*>(words);
  const uint8_t* const base = p;
  const uint8_t* const end = p + nWords * 4;
  while (p < end) {
    switch (state_) {
      case kIdle: {
        uint32_t code;
        std::memcpy(&code, p, 4);
        unsigned pos = (startPos + unsigned((p - base) >> 2)) & 3u;
        p += 4;
        if (!Command(code, pos)) return false;
        break;
      }
      case kOperands: {
        std::memcpy(&op_[opGot_++], p, 4);
        p += 4;
        if (opGot_ == opWords_) {
          if (cmd_ == kCmdStmask) {
            mask_ = op_[0];
          } else {
            std::memcpy(cmd_ == kCmdStrow ? row_ : col_, op_, 16);
          }
          if (!Complete()) return false;
        }
        break;
      }
      case kUnpack: {
        size_t avail = std::min<size_t>(size_t(end - p), bytesLeft_);
        if (carryLen_) {  // an element split across feeds
          size_t take = std::min<size_t>(elemBytes_ - carryLen_, avail);
          std::memcpy(carry_ + carryLen_, p, take);
          carryLen_ += uint32_t(take);
          p += take;
          avail -= take;
          bytesLeft_ -= uint32_t(take);
          if (carryLen_ < elemBytes_) break;
          (this->*unpackFn_)(carry_, elemBytes_);
          carryLen_ = 0;
        }
        size_t used = (this->*unpackFn_)(p, avail);
        p += used;
        avail -= used;
        bytesLeft_ -= uint32_t(used);
        if (writesLeft_ == 0) {
          size_t pad = std::min<size_t>(bytesLeft_, size_t(end - p));  // padding to a whole word
          p += pad;
          bytesLeft_ -= uint32_t(pad);
          if (bytesLeft_ == 0 && !Complete()) return false;
        } else if (avail) {
          std::memcpy(carry_, p, avail);
          carryLen_ = uint32_t(avail);
          p += avail;
          bytesLeft_ -= uint32_t(avail);
        }
        break;
      }
      case kMpg: {
        size_t n = std::min<size_t>(size_t(end - p), bytesLeft_);
        uint8_t* micro = reinterpret_cast<uint8_t*>(vu_.Micro());
        const uint32_t microBytes = vu_.MicroInstructions() * 8;
        bytesLeft_ -= uint32_t(n);
        while (n) {
          size_t run = std::min<size_t>(n, microBytes - microOff_);
          std::memcpy(micro + microOff_, p, run);
          p += run;
          n -= run;
          microOff_ = uint32_t((microOff_ + run) % microBytes);
        }
        if (bytesLeft_ == 0) {
          vu_.SetUploadPending(false);
          vu_.NoteMicroWrite();
          if (!Complete()) return false;
        }
        break;
      }
      case kDirect: {
        if (carryLen_) {
          size_t take = std::min<size_t>(16 - carryLen_, size_t(end - p));
          std::memcpy(carry_ + carryLen_, p, take);
          carryLen_ += uint32_t(take);
          p += take;
          if (carryLen_ == 16) {
            Gif::Send(Gif::kPath2, carry_, 1);
            carryLen_ = 0;
            --directLeft_;
          }
        } else {
          size_t q = std::min<size_t>(size_t(end - p) / 16, directLeft_);
          if (q) {
            Gif::Send(Gif::kPath2, p, q);
            p += 16 * q;
            directLeft_ -= uint32_t(q);
          } else {
            carryLen_ = uint32_t(end - p);
            std::memcpy(carry_, p, carryLen_);
            p = end;
          }
        }
        if (directLeft_ == 0 && !Complete()) return false;
        break;
      }
    }
  }
  return true;
}

uint32_t Vif::Read(uint32_t offset) const {
  switch (offset) {
    case kStat: return stat_ | (dbf_ ? kStatDbf : 0) | (state_ != kIdle ? kStatVpsData : 0);
    case kErr: return err_;
    case kMark: return mark_;
    case kCycle: return cycle_;
    case kMode: return mode_;
    case kMask: return mask_;
    case kCode: return code_;
    case kItops: return itops_;
    case kItop: return itop_;
    case kBase: return index_ ? base_ : 0;
    case kOfst: return index_ ? ofst_ : 0;
    case kTops: return index_ ? tops_ : 0;
    case kTop: return index_ ? top_ : 0;
    case kNum: return state_ == kUnpack ? writesLeft_ & 0xFFu : 0;
    case kR0: case kR1: case kR2: case kR3: return row_[(offset - kR0) >> 4];
    case kC0: case kC1: case kC2: case kC3: return col_[(offset - kC0) >> 4];
    default: return 0;
  }
}

void Vif::Write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kFbrst:
      if (value & kFbrstRst) Reset();
      if (value & kFbrstFbk) stat_ |= kStatVfs;
      if (value & kFbrstStp) stat_ |= kStatVss;
      if (value & kFbrstStc) stat_ &= ~(kStatVss | kStatVfs | kStatVis | kStatInt | (1u << 12) | kStatEr1);
      break;
    case kErr: err_ = value & 7u; break;
    case kMark:
      mark_ = value & 0xFFFFu;
      stat_ &= ~kStatMrk;
      break;
    case kCycle: cycle_ = value & 0xFFFFu; break;
    case kMode: mode_ = value & 3u; break;
    case kMask: mask_ = value; break;
    case kR0: case kR1: case kR2: case kR3: row_[(offset - kR0) >> 4] = value; break;
    case kC0: case kC1: case kC2: case kC3: col_[(offset - kC0) >> 4] = value; break;
    default: break;  // read-only
  }
}

Vif& Vif0() {
  static Vif vif(0, Vu::Vu0());
  return vif;
}

Vif& Vif1() {
  static Vif vif(1, Vu::Vu1());
  return vif;
}

}  // namespace Host::Vif
