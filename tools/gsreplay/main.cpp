// gsreplay: runs a file of GIF packets on the host GS and writes a region of
// a frame buffer as a PNG. The tool for looking at any drawing problem.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gsreplay/GifReplay.h"
#include "platform/gs/Gs.h"
#include "platform/host/png/Png.h"

namespace {

const char kHelp[] =
    "usage: gsreplay IN OUT.png [--frame FBP,FBW,PSM,WIDTH,HEIGHT]\n"
    "\n"
    "Reads IN, a file of GIF packets exactly as PATH3 would receive them: each\n"
    "a 128-bit GIF tag followed by its data, little-endian, one after another.\n"
    "PACKED data (including A+D), REGLIST data and IMAGE data are executed on a\n"
    "software Graphics Synthesizer whose 4 MiB of local memory start zeroed.\n"
    "\n"
    "Then the WIDTH x HEIGHT region at the top-left of the buffer at page FBP\n"
    "(2048-word pages), FBW 64-pixel units wide, in storage mode PSM, is written\n"
    "to OUT.png as 8-bit RGBA holding the stored channel values:\n"
    "  PSMCT32 / PSMZ32    the four bytes as stored (alpha 128 is GS-opaque);\n"
    "  PSMCT24 / PSMZ24    the three bytes as stored, alpha 255;\n"
    "  PSMCT16(S) / PSMZ16(S)  each 5-bit channel shifted left by 3 (as the\n"
    "                      display circuit expands it), alpha 0x80 when the\n"
    "                      alpha bit is set, else 0.\n"
    "PSM is a number (decimal or 0x...) or one of the names PSMCT32, PSMCT24,\n"
    "PSMCT16, PSMCT16S, PSMZ32, PSMZ24, PSMZ16, PSMZ16S.\n"
    "Default: --frame 0,10,PSMCT32,640,448.\n"
    "\n"
    "Exit status: 0 success; 1 bad arguments; 2 truncated or malformed packet\n"
    "stream (the diagnostic names the tag and byte offset; what was drawn up to\n"
    "that point is still written to OUT.png); 3 a file could not be read or\n"
    "written. Warnings about writes the GS ignores go to standard error.\n";

bool ParsePsm(const std::string& s, uint32_t* psm) {
  static const struct { const char* name; uint32_t psm; } kNames[] = {
      {"PSMCT32", Host::PSMCT32}, {"PSMCT24", Host::PSMCT24}, {"PSMCT16", Host::PSMCT16},
      {"PSMCT16S", Host::PSMCT16S}, {"PSMZ32", Host::PSMZ32}, {"PSMZ24", Host::PSMZ24},
      {"PSMZ16", Host::PSMZ16}, {"PSMZ16S", Host::PSMZ16S}};
  for (const auto& n : kNames)
    if (strcasecmp(s.c_str(), n.name) == 0) {
      *psm = n.psm;
      return true;
    }
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(s.c_str(), &end, 0);
  if (errno || end == s.c_str() || *end) return false;
  *psm = static_cast<uint32_t>(v);
  return true;
}

bool ParseFrame(const std::string& arg, uint32_t* fbp, uint32_t* fbw, uint32_t* psm, int* w, int* h) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = arg.find(',', start);
    parts.push_back(arg.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 5) return false;
  auto num = [](const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (errno || end == s.c_str() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
  };
  long a, b, c, d;
  if (!num(parts[0], 0, 511, &a) || !num(parts[1], 1, 63, &b) || !ParsePsm(parts[2], psm) ||
      !num(parts[3], 1, 2048, &c) || !num(parts[4], 1, 2048, &d))
    return false;
  *fbp = static_cast<uint32_t>(a);
  *fbw = static_cast<uint32_t>(b);
  *w = static_cast<int>(c);
  *h = static_cast<int>(d);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pos;
  uint32_t fbp = 0, fbw = 10, psm = Host::PSMCT32;
  int w = 640, h = 448;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--frame" || a.rfind("--frame=", 0) == 0) {
      std::string v;
      if (a == "--frame") {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "gsreplay: --frame needs FBP,FBW,PSM,WIDTH,HEIGHT\n");
          return 1;
        }
        v = argv[++i];
      } else {
        v = a.substr(8);
      }
      if (!ParseFrame(v, &fbp, &fbw, &psm, &w, &h)) {
        std::fprintf(stderr, "gsreplay: bad --frame '%s' (want FBP 0-511, FBW 1-63, PSM, WIDTH and HEIGHT 1-2048)\n",
                     v.c_str());
        return 1;
      }
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "gsreplay: unknown option '%s' (see --help)\n", a.c_str());
      return 1;
    }
    pos.push_back(a);
  }
  if (pos.size() != 2) {
    std::fputs(kHelp, stderr);
    return 1;
  }
  std::ifstream in(pos[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gsreplay: cannot open %s: %s\n", pos[0].c_str(), std::strerror(errno));
    return 3;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "gsreplay: cannot read %s\n", pos[0].c_str());
    return 3;
  }
  Host::Gs gs;
  const Host::GifReplayResult res = Host::ReplayGifPackets(gs, data.data(), data.size());
  for (const std::string& warn : res.warnings) std::fprintf(stderr, "gsreplay: %s: warning: %s\n", pos[0].c_str(), warn.c_str());
  if (!res.ok) std::fprintf(stderr, "gsreplay: %s: %s\n", pos[0].c_str(), res.error.c_str());
  std::vector<uint8_t> rgba;
  if (!Host::ReadFrameRgba(gs.Memory(), fbp, fbw, psm, w, h, &rgba)) {
    std::fprintf(stderr, "gsreplay: PSM 0x%x is not a colour or depth buffer format\n", psm);
    return 1;
  }
  std::string err;
  if (!Host::Png::Write(pos[1], rgba.data(), w, h, &err)) {
    std::fprintf(stderr, "gsreplay: %s\n", err.c_str());
    return 3;
  }
  return res.ok ? 0 : 2;
}
