// Vector units VU0 and VU1.
//
// Each unit has its data memory (VU0 4 KiB = 256 qwords, VU1 16 KiB = 1024
// qwords), its micro memory (VU0 4 KiB = 512 instructions, VU1 16 KiB = 2048
// instructions), the float registers VF0-VF31, the integer registers VI0-VI15
// and ACC, Q, P and I.
//
// The microprograms are native C++: a program registers its routines, each
// under the micro address (in 64-bit instruction units, as MSCAL and VCALLMS
// give it) of its entry, together with the name of the image it is uploaded
// as. An image is written with WriteImage: a DMA chain (CNT tag whose VIF words
// are NOP and MPG, the instructions, a NOP/MPG pair before every further
// block of 256 instructions, optionally an END tag) whose instruction words
// carry the program's identifier and each word's own micro address. MPG puts
// the image into micro memory like any other data; a call then runs the
// routine registered at that address by the program whose image is resident
// there, all of it, in full. Calling where no registered program is wholly
// resident, where it has no entry, or while an MPG upload to the unit is
// still waiting for its data, is diagnosed ("vu0:"/"vu1:") and runs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Host::Vu {

union alignas(16) Qword {
  float f[4];
  uint32_t u[4];
  int32_t i[4];
};
static_assert(sizeof(Qword) == 16);

class Unit;
using Routine = void (*)(Unit& vu);
struct Entry {
  uint32_t addr;  // micro address in instructions (the MSCAL immediate)
  Routine routine;
};

class Unit {
 public:
  Unit(int index, uint32_t dataQwords, uint32_t microInstructions);
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  ~Unit();

  int Index() const { return index_; }
  uint32_t DataQwords() const { return dataQwords_; }
  uint32_t MicroInstructions() const { return microInstructions_; }

  // Data memory by qword address; addresses wrap like the unit's own.
  Qword& Mem(uint32_t qw) { return data_[qw & (dataQwords_ - 1)]; }
  const Qword& Mem(uint32_t qw) const { return data_[qw & (dataQwords_ - 1)]; }
  Qword* Data() { return data_; }
  uint64_t* Micro() { return micro_; }

  // Register files. VF0 reads (0, 0, 0, 1) and VI0 reads 0 after Reset;
  // routines leave them so.
  Qword vf[32];
  uint16_t vi[16];
  Qword acc;
  float q = 0.0f, p = 0.0f, i = 0.0f;

  // VIF1's TOP and ITOP as the last MSCAL left them (XTOP, XITOP).
  uint32_t Top() const { return top_; }
  uint32_t Itop() const { return itop_; }

  // VU1: sends the GIF packet at qword qw of data memory on PATH1.
  void Xgkick(uint32_t qw);

  // Runs the routine at micro address addr of the resident program. For VU1
  // vi1 is set to TOP first (every entry does XTOP vi1). `via` names the
  // caller in diagnostics ("MSCAL", "VCALLMS"). False when diagnosed.
  bool Call(uint32_t addr, const char* via);
  // MSCNT: continues where the last routine said (SetContinue); diagnosed
  // when it said nothing.
  bool Continue(const char* via);
  // A routine that ends where MSCNT should resume names that address.
  void SetContinue(uint32_t addr) { continueAt_ = addr; }

  // Clears memories and registers.
  void Reset();

  // For the VIF that feeds the unit.
  void SetTop(uint32_t top) { top_ = top; }
  void SetItop(uint32_t itop) { itop_ = itop; }
  void SetUploadPending(bool pending) { uploadPending_ = pending; }
  bool UploadPending() const { return uploadPending_; }
  void NoteMicroWrite() { ++microGeneration_; }

 private:
  const char* Name() const { return index_ ? "vu1" : "vu0"; }

  int index_;
  uint32_t dataQwords_, microInstructions_;
  Qword* data_;
  uint64_t* micro_;
  uint32_t top_ = 0, itop_ = 0;
  bool uploadPending_ = false;
  uint32_t continueAt_ = ~0u;
  uint64_t microGeneration_ = 1;
  uint64_t checkedGeneration_ = 0;  // micro memory last found holding checkedProgram_ whole
  uint32_t checkedProgram_ = 0;
};

Unit& Vu0();
Unit& Vu1();

// VU0 macro mode (VCALLMS): runs the routine at micro address addr of VU0's
// resident program at once.
bool VCallMs(uint32_t addr);

// ---- Microprogram registry and images ----

// The identifier an image carries, from the program's name (never 0).
constexpr uint32_t ProgramId(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return h ? h : 1u;
}

// Registers (or replaces) a program of `instructions` instructions loaded at
// micro address 0. Entries outside the program are refused (false, diagnosed).
bool RegisterProgram(std::string_view name, uint32_t instructions, std::initializer_list<Entry> entries);
bool RegisterProgram(std::string_view name, uint32_t instructions, const Entry* entries, size_t count);
// Forgets every program (tests).
void ClearPrograms();

// Bytes of the image chain of a program of n instructions.
size_t ImageBytes(uint32_t instructions, bool endTag = true);
// Writes the image chain to out (16-byte aligned, ImageBytes long) and
// returns its length.
size_t WriteImage(void* out, std::string_view name, uint32_t instructions, bool endTag = true);

}  // namespace Host::Vu
