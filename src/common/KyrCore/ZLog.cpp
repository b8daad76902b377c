#include "common/KyrCore/ZLog.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"

namespace KyrCore {
namespace {

bool InitialDiagnostics() {
  const char* v = std::getenv("RIPTYD_LOG");
  return v && *v && std::strcmp(v, "0") != 0;
}

bool g_diagnostics = InitialDiagnostics();
ZAssertCallback g_assertCallback = nullptr;

constexpr uint32_t kStackLow = 0x1FE0000;
constexpr uint32_t kStackSize = 0x10000;

}  // namespace

OutputTextProc _outputText = stdOutText;

void SetDiagnosticsEnabled(bool enabled) { g_diagnostics = enabled; }
bool DiagnosticsEnabled() { return g_diagnostics; }

void zprintf(const char* format, ...) {
  if (!g_diagnostics) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
}

void stdOutText(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void zprintf_directoutput(OutputTextProc routine) { _outputText = routine; }

void zfprintf(int fd, const char* format, ...) {
  if (fd < 0) return;
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  sceWrite(fd, buf, static_cast<int>(std::strlen(buf)));
}

void ZLog::Printf(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  WriteBuffer(buf);
}

void Ps2TtyLogger::WriteBuffer(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

Ps2FileLogger::Ps2FileLogger(const char* path) : fd(sceOpen(path, SCE_WRONLY | SCE_CREAT)) {}

Ps2FileLogger::~Ps2FileLogger() {
  if (fd >= 0) sceClose(fd);
}

void Ps2FileLogger::WriteBuffer(const char* text) {
  if (fd >= 0) sceWrite(fd, text, static_cast<int>(std::strlen(text)));
}

ZAssertCallback SetZAssertCallback(ZAssertCallback callback) {
  ZAssertCallback old = g_assertCallback;
  g_assertCallback = callback;
  return old;
}

ZAssertCallback GetZAssertCallback() { return g_assertCallback; }

uint32_t GetStackLowestAddr() { return kStackLow; }
uint32_t GetStackSize() { return kStackSize; }

// The host stack is not at a console address: report the depth in use mapped
// onto the console's stack range, so the statistics keep their meaning.
uint32_t GetCurrentStackPtr() {
  static uintptr_t top = [] {
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &addr, &size);
      pthread_attr_destroy(&attr);
    }
    return reinterpret_cast<uintptr_t>(addr) + size;
  }();
  uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t depth = top > sp ? top - sp : 0;
  if (depth > kStackSize) depth = kStackSize;
  return kStackLow + kStackSize - static_cast<uint32_t>(depth);
}

void FillMemStats(MemStats* out, int32_t heapUsed, int32_t heapFreed, int32_t heapArena) {
  out->heapUsed = heapUsed;
  out->heapFreed = heapFreed;
  out->heapArena = heapArena;
  out->progEnd = Host::Mem::StaticImageEnd();
  out->stackLowAddr = kStackLow;
  out->stackMax = kStackSize;
  out->stackHighAddr = kStackLow + kStackSize;
  out->topOfStack = GetCurrentStackPtr();
  out->heapMax = static_cast<int32_t>(out->stackLowAddr - out->progEnd);
  out->heapAvailable = out->heapMax - out->heapUsed;
  out->totalUsed = static_cast<int32_t>(out->progEnd + out->stackMax + static_cast<uint32_t>(out->heapUsed) + 1u);
}

void GetMemStats(MemStats* out) {
  struct mallinfo2 mi = mallinfo2();
  auto clamp = [](size_t v) { return static_cast<int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); };
  FillMemStats(out, clamp(mi.uordblks), clamp(mi.fordblks), clamp(mi.arena));
}

void DumpMemStats(MemStats& s, const char* title) {
  zprintf("\n");
  if (title) zprintf("** SystemMemory:  %s \n", title);
  zprintf("     progEnd=0x%08x, stackLowAddr=0x%08x, stackHighAddr=0x%08x\n", s.progEnd, s.stackLowAddr,
          s.stackHighAddr);
  zprintf("     heapMax=%d, stackMax=%d\n", s.heapMax, s.stackMax);
  zprintf("     heapUsed=%d, heapFreed=%d, heapArena=%d, heapAvailable=%d\n", s.heapUsed, s.heapFreed, s.heapArena,
          s.heapAvailable);
  zprintf("     topOfStack=0x%08x, numberBytes=%d\n", s.topOfStack, static_cast<int>(s.stackHighAddr - s.topOfStack + 1));
  zprintf("     totalUsed=%d\n", s.totalUsed);
  zprintf("\n");
}

void OnNewFail() {
  MemStats s;
  GetMemStats(&s);
  DumpMemStats(s, "operator new had failed");
  std::printf("\n!!! handler OnNewFail() has been called!\n");
}

}  // namespace KyrCore
