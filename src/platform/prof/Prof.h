// Stage times: where the host's time goes, for the race benchmark and
// `riptyd --stage-times FROM-TO`. The devices of the host layer open a Scope
// around their work (DMA and VIF, the vector-unit programs, the GS's
// register decode and rasterization, the display read-out, the frame
// checksum line, sound mixing); time outside every scope is the game's own
// code. Scopes nest and time is exclusive: a GS kick inside a VU program
// inside a DMA transfer counts as the GS's, and the transfer's own time
// resumes after it.
//
// Off by default: a closed Scope then costs one test of a flag. While on,
// each scope edge reads the time-stamp counter (a few nanoseconds). The
// counters are the process's: threads of the program run one at a time, and
// each thread keeps its own stack of open scopes. A stretch of fields is
// armed with Arm; the vertical blank (OnField) starts it and, at its end,
// writes the report to stderr.
#pragma once

#include <cstdint>
#include <cstdio>

namespace Host::Prof {

enum class Stage : uint8_t { Game, DmaVif, VuPrograms, Gs, ReadOut, Checksum, SoundMix, kCount };
constexpr int kStages = static_cast<int>(Stage::kCount);
const char* StageName(Stage s);

extern bool g_on;

void Enter(Stage s);
void Leave();

class Scope {
 public:
  explicit Scope(Stage s) : open_(g_on) {
    if (open_) Enter(s);
  }
  ~Scope() {
    if (open_) Leave();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  bool open_;
};

// Starts counting from zero (every stage) / stops counting.
void Start();
void Stop();

// Counted so far: seconds per stage (time-stamp ticks scaled by the
// stretch's wall time), the stretch's wall time and the process's CPU time.
struct Report {
  double stage[kStages] = {};
  double wall = 0;
  double cpu = 0;
  uint64_t fields = 0;
};
Report Read();
// Prints a report as lines "stage-times NAME SECONDS" (and "fields", "wall",
// "cpu"), the form bench/race reads.
void Print(const Report& r, std::FILE* out);

// Arms a stretch: counting starts at the vertical blank of field `from` and
// the report is printed at the blank of field `to` (to > from).
void Arm(uint64_t from, uint64_t to);
// Called at every vertical blank with the field's number.
void OnField(uint64_t field);

}  // namespace Host::Prof
