#include "platform/vu/Vu.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/diag/Diag.h"
#include "platform/gif/Gif.h"
#include "platform/prof/Prof.h"

namespace Host::Vu {
namespace {

// An image's instruction word: the program identifier in the low 32 bits,
// kWordMark and the word's own micro address in the high 32 bits.
constexpr uint32_t kWordMark = 0xB5000000u;
constexpr uint32_t kWordAddrMask = 0x00FFFFFFu;
constexpr uint32_t kBlock = 256;  // instructions per MPG block

inline uint64_t ImageWord(uint32_t id, uint32_t addr) { return uint64_t(kWordMark | addr) << 32 | id; }

struct Program {
  std::string name;
  uint32_t instructions = 0;
  std::vector<Routine> byAddr;
};

std::unordered_map<uint32_t, Program>& Programs() {
  static std::unordered_map<uint32_t, Program> programs;
  return programs;
}

}  // namespace

Unit::Unit(int index, uint32_t dataQwords, uint32_t microInstructions)
    : index_(index), dataQwords_(dataQwords), microInstructions_(microInstructions) {
  data_ = new Qword[dataQwords_];
  micro_ = new uint64_t[microInstructions_];
  Reset();
}

Unit::~Unit() {
  delete[] data_;
  delete[] micro_;
}

void Unit::Reset() {
  std::memset(static_cast<void*>(data_), 0, sizeof(Qword) * dataQwords_);
  std::memset(micro_, 0, sizeof(uint64_t) * microInstructions_);
  std::memset(static_cast<void*>(vf), 0, sizeof vf);
  std::memset(vi, 0, sizeof vi);
  std::memset(static_cast<void*>(&acc), 0, sizeof acc);
  vf[0].f[3] = 1.0f;
  q = p = i = 0.0f;
  top_ = itop_ = 0;
  uploadPending_ = false;
  continueAt_ = ~0u;
  ++microGeneration_;
  checkedGeneration_ = 0;
  checkedProgram_ = 0;
}

void Unit::Xgkick(uint32_t qw) {
  if (index_ != 1) {
    Diag::Report(Name(), "XGKICK exists on VU1 only; ignored");
    return;
  }
  Gif::Kick(data_, dataQwords_, qw);
}

bool Unit::Call(uint32_t addr, const char* via) {
  Prof::Scope scope(Prof::Stage::VuPrograms);
  if (uploadPending_) {
    Diag::Report(Name(), "%s %u while a microprogram upload (MPG) waits for its data; not run", via, addr);
    return false;
  }
  if (addr >= microInstructions_) {
    Diag::Report(Name(), "%s %u: beyond micro memory (%u instructions); not run", via, addr, microInstructions_);
    return false;
  }
  uint64_t w = micro_[addr];
  uint32_t hi = uint32_t(w >> 32);
  if ((hi & ~kWordAddrMask) != kWordMark || (hi & kWordAddrMask) != addr) {
    Diag::Report(Name(), "%s %u: no microprogram image is resident there; not run", via, addr);
    return false;
  }
  uint32_t id = uint32_t(w);
  auto it = Programs().find(id);
  if (it == Programs().end()) {
    Diag::Report(Name(), "%s %u: the resident image (id 0x%08x) is not a registered program; not run", via, addr, id);
    return false;
  }
  const Program& prog = it->second;
  if (checkedGeneration_ != microGeneration_ || checkedProgram_ != id) {
    if (prog.instructions > microInstructions_) {
      Diag::Report(Name(), "%s %u: program \"%s\" does not fit micro memory; not run", via, addr, prog.name.c_str());
      return false;
    }
    for (uint32_t a = 0; a < prog.instructions; ++a) {
      if (micro_[a] != ImageWord(id, a)) {
        Diag::Report(Name(), "%s %u: program \"%s\" is only partly resident (instruction %u overwritten); not run",
                     via, addr, prog.name.c_str(), a);
        return false;
      }
    }
    checkedGeneration_ = microGeneration_;
    checkedProgram_ = id;
  }
  Routine r = addr < prog.byAddr.size() ? prog.byAddr[addr] : nullptr;
  if (!r) {
    Diag::Report(Name(), "%s %u: program \"%s\" has no entry there; not run", via, addr, prog.name.c_str());
    return false;
  }
  if (index_ == 1) vi[1] = uint16_t(top_);
  continueAt_ = ~0u;
  r(*this);
  return true;
}

bool Unit::Continue(const char* via) {
  if (continueAt_ == ~0u) {
    Diag::Report(Name(), "%s: the last routine left no place to continue; not run", via);
    return false;
  }
  return Call(continueAt_, via);
}

Unit& Vu0() {
  static Unit unit(0, 256, 512);
  return unit;
}

Unit& Vu1() {
  static Unit unit(1, 1024, 2048);
  return unit;
}

bool VCallMs(uint32_t addr) { return Vu0().Call(addr, "VCALLMS"); }

bool RegisterProgram(std::string_view name, uint32_t instructions, const Entry* entries, size_t count) {
  Program prog;
  prog.name = std::string(name);
  prog.instructions = instructions;
  prog.byAddr.assign(instructions, nullptr);
  for (size_t k = 0; k < count; ++k) {
    if (entries[k].addr >= instructions || !entries[k].routine) {
      Diag::Report("vu", "program \"%s\": entry %u lies outside its %u instructions or has no routine; not registered",
                   prog.name.c_str(), entries[k].addr, instructions);
      return false;
    }
    prog.byAddr[entries[k].addr] = entries[k].routine;
  }
  Programs()[ProgramId(name)] = std::move(prog);
  return true;
}

bool RegisterProgram(std::string_view name, uint32_t instructions, std::initializer_list<Entry> entries) {
  return RegisterProgram(name, instructions, entries.begin(), entries.size());
}

void ClearPrograms() { Programs().clear(); }

size_t ImageBytes(uint32_t instructions, bool endTag) {
  uint32_t blocks = (instructions + kBlock - 1) / kBlock;
  size_t body = size_t(instructions) * 8 + (blocks > 1 ? size_t(blocks - 1) * 8 : 0);
  body = (body + 15) & ~size_t(15);
  return 16 + body + (endTag ? 16 : 0);
}

size_t WriteImage(void* out, std::string_view name, uint32_t instructions, bool endTag) {
  uint8_t* base = static_cast<uint8_t*>(out);
  size_t total = ImageBytes(instructions, endTag);
  std::memset(base, 0, total);
  const uint32_t id = ProgramId(name);
  size_t bodyBytes = total - 16 - (endTag ? 16 : 0);
  auto put32 = [](uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); };
  auto mpg = [](uint32_t n, uint32_t addr) { return 0x4A000000u | (n & 0xFFu) << 16 | addr; };
  // CNT tag covering the body; its VIF words are NOP and the first MPG.
  uint64_t tag = uint64_t(bodyBytes / 16) | uint64_t(1) << 28;
  std::memcpy(base, &tag, 8);
  uint8_t* at = base + 16;
  for (uint32_t first = 0; first < instructions; first += kBlock) {
    uint32_t n = instructions - first < kBlock ? instructions - first : kBlock;
    if (first == 0) {
      put32(base + 12, mpg(n, first));
    } else {
      put32(at + 4, mpg(n, first));  // NOP, MPG: the block's data stays 64-bit aligned
      at += 8;
    }
    for (uint32_t k = 0; k < n; ++k, at += 8) {
      uint64_t w = ImageWord(id, first + k);
      std::memcpy(at, &w, 8);
    }
  }
  if (endTag) {
    uint64_t end = uint64_t(7) << 28;  // END, QWC 0
    std::memcpy(base + total - 16, &end, 8);
  }
  return total;
}

}  // namespace Host::Vu
