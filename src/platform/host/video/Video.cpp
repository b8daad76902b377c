#include "platform/host/video/Video.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/gs/Vsync.h"
#include "platform/host/png/Png.h"

namespace Host::Video {
namespace {

std::unique_ptr<Presenter> g_presenter;
PictureSource g_source;
long g_frameLimit = -1;
std::vector<long> g_screenshots;  // sorted
std::string g_screenshotDir = ".";
std::function<void(int)> g_exit;
int g_haltStatus = -1;  // after Halt: the status the program ends with

const uint8_t* Black() {
  static const std::vector<uint8_t> black = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (size_t i = 3; i < v.size(); i += 4) v[i] = 255;
    return v;
  }();
  return black.data();
}

[[noreturn]] void Exit(int status) {
  if (g_exit) g_exit(status);
  Shutdown();
  std::fflush(stdout);
  std::exit(status);
}

// The status of an ordinary end (--frames reached, the window closed): 0,
// or the halt's status once halted.
int EndStatus() { return g_haltStatus >= 0 ? g_haltStatus : 0; }

void OnBlank(uint64_t frame, int) {
  if (g_frameLimit >= 0 && frame >= static_cast<uint64_t>(g_frameLimit)) Exit(EndStatus());
  if (g_presenter && g_presenter->QuitRequested()) Exit(EndStatus());
  PresentFrame(frame);
  if (g_frameLimit >= 0 && frame + 1 >= static_cast<uint64_t>(g_frameLimit)) Exit(EndStatus());
}

#if defined(__x86_64__)
// The CRC-32 register (not inverted) after `bytes` more bytes, a multiple of
// 16 and at least 64, by folding 128-bit blocks with carry-less multiplies:
// the same polynomial and bit order as zlib's crc32, so the same values, at
// several times its speed. The constants are x^n mod P for the folding
// distances (512, 128, 96 and 64 bits, bit-reflected) and the Barrett pair.
#define KYR_CLMUL __attribute__((target("pclmul,sse4.1")))
KYR_CLMUL inline __m128i Load16(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
// x multiplied by the two halves of k, the products added to next.
KYR_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

KYR_CLMUL uint32_t FoldCrc(uint32_t crc, const uint8_t* p, size_t bytes) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i mask32 = _mm_setr_epi32(-1, 0, 0, 0);
  __m128i x1 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load16(p + 16), x3 = Load16(p + 32), x4 = Load16(p + 48);
  p += 64;
  bytes -= 64;
  for (; bytes >= 64; bytes -= 64, p += 64) {
    x1 = Fold(x1, k1k2, Load16(p));
    x2 = Fold(x2, k1k2, Load16(p + 16));
    x3 = Fold(x3, k1k2, Load16(p + 32));
    x4 = Fold(x4, k1k2, Load16(p + 48));
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  for (; bytes >= 16; bytes -= 16, p += 16) x1 = Fold(x1, k3k4, Load16(p));
  // 128 bits to 64, then to 32, then the Barrett reduction.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), _mm_srli_si128(x1, 4));
  const __m128i t = _mm_clmulepi64_si128(_mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10),
                                                        mask32),
                                         poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x1), 1));
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#undef KYR_CLMUL
#endif

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t bytes) {
  uint32_t crc = 0;
#if defined(__x86_64__)
  if (bytes >= 64 && HasClmul()) {
    const size_t head = bytes & ~size_t{15};
    crc = ~FoldCrc(~crc, data, head);
    data += head;
    bytes -= head;
  }
#endif
  return static_cast<uint32_t>(crc32_z(crc, data, bytes));
}

uint32_t Checksum(const uint8_t* rgba) { return Crc32(rgba, static_cast<size_t>(kWidth) * kHeight * 4); }

std::string ScreenshotPath(const std::string& dir, uint64_t frame) {
  char name[48];
  std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", frame);
  return (std::filesystem::path(dir) / name).string();
}

void InitWith(std::unique_ptr<Presenter> presenter, long frameLimit, std::vector<long> screenshots,
              std::string screenshotDir) {
  g_presenter = std::move(presenter);
  g_frameLimit = frameLimit;
  g_screenshots = std::move(screenshots);
  std::sort(g_screenshots.begin(), g_screenshots.end());
  g_screenshotDir = std::move(screenshotDir);
  g_haltStatus = -1;
  Vsync::SetHook(OnBlank);
}

void SetPictureSource(PictureSource source) { g_source = std::move(source); }

void PresentFrame(uint64_t frame) {
  // The picture is read out only for a back end that shows or checks it, or
  // for a screenshot.
  const bool screenshot = std::binary_search(g_screenshots.begin(), g_screenshots.end(), static_cast<long>(frame));
  if (!screenshot && !(g_presenter && g_presenter->NeedsPicture())) return;
  PictureView v;
  if (g_source) v = g_source();
  if (!v.rgba) v.rgba = Black();
  if (screenshot) {
    std::string error;
    if (!Png::WriteRgb(ScreenshotPath(g_screenshotDir, frame), v.rgba, kWidth, kHeight, &error)) {
      std::fprintf(stderr, "riptyd: screenshot of frame %" PRIu64 " failed: %s\n", frame, error.c_str());
      Exit(1);
    }
  }
  if (g_presenter) g_presenter->Present(v, frame);
}

void SetExitHandler(std::function<void(int)> handler) { g_exit = std::move(handler); }

void Halt(int status) {
  g_haltStatus = status;
  sceGsSyncV(0);
  // A window stays up, presenting the halted picture at every blank, until
  // the user closes it or --frames is reached (both end with the halt's
  // status at the blank).
  if (g_presenter && g_presenter->Interactive()) {
    while (!g_presenter->QuitRequested()) sceGsSyncV(0);
  }
  Exit(status);
}

void Shutdown() {
  Vsync::SetHook(nullptr);
  g_presenter.reset();
}

Presenter* GetPresenter() { return g_presenter.get(); }

}  // namespace Host::Video
