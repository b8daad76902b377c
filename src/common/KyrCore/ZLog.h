// Diagnostics: the system-wide print, loggers, the assertion hook and memory
// statistics.
#pragma once

#include <cstdint>

namespace KyrCore {

// The system's diagnostic print. It discards its text unless the host has
// switched diagnostics on (--log or RIPTYD_LOG=1), then the text goes to
// standard error.
void zprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Host switch for zprintf.
void SetDiagnosticsEnabled(bool enabled);
bool DiagnosticsEnabled();

using OutputTextProc = void (*)(const char* text);
extern OutputTextProc _outputText;
void stdOutText(const char* text);
void zprintf_directoutput(OutputTextProc routine);
// Formats into 512 bytes and writes to the kernel file fd (when fd >= 0).
void zfprintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

class ZLog {
 public:
  virtual void Clear() {}
  virtual unsigned int SetTextColor(unsigned int) { return 0xFFFFFFFFu; }
  virtual unsigned int GetTextColor() { return 0xFFFFFFFFu; }
  virtual unsigned int SetTextAttributes(unsigned int) { return 0; }
  virtual unsigned int GetTextAttributes() { return 0; }
  virtual ~ZLog() = default;
  virtual void WriteBuffer(const char* text) = 0;

  // Formats into 512 bytes (longer text is cut) and writes it.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Writes to the console (standard output).
class Ps2TtyLogger : public ZLog {
 public:
  void WriteBuffer(const char* text) override;
};

// Writes to a file opened through the kernel's file calls; a file that did not
// open takes text and discards it.
class Ps2FileLogger : public ZLog {
 public:
  explicit Ps2FileLogger(const char* path);
  ~Ps2FileLogger() override;
  void WriteBuffer(const char* text) override;
  int fd;
};

using ZAssertCallback = void (*)(const char* condition, const char* file, int line, const char* date,
                                 const char* time);
// Installs a callback and returns the one it replaces.
ZAssertCallback SetZAssertCallback(ZAssertCallback callback);
ZAssertCallback GetZAssertCallback();

struct MemStats {
  uint32_t progEnd;
  uint32_t stackLowAddr;
  uint32_t stackHighAddr;
  uint32_t stackMax;
  uint32_t topOfStack;
  int32_t heapMax;
  int32_t heapAvailable;
  int32_t heapUsed;
  int32_t heapFreed;
  int32_t heapArena;
  int32_t totalUsed;
};

void GetMemStats(MemStats* out);
// As GetMemStats, with the C heap figures given (the statistics arithmetic).
void FillMemStats(MemStats* out, int32_t heapUsed, int32_t heapFreed, int32_t heapArena);
void DumpMemStats(MemStats& stats, const char* title);
uint32_t GetCurrentStackPtr();
uint32_t GetStackLowestAddr();
uint32_t GetStackSize();
void OnNewFail();

}  // namespace KyrCore
