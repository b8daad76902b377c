// gsreplay: runs a file of GIF packets on the host GS and writes a region of
// a frame buffer as a PNG. The tool for looking at any drawing problem.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gsreplay/GifReplay.h"
#include "platform/gs/Gs.h"
#include "platform/host/png/Png.h"
#include "toolio/ToolIo.h"

namespace {

// Repeats the default frame set in main and the mode names known to ParsePsm, so a change to
// either has to be made here as well.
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
    "Default: --frame 0,10,PSMCT32,640,448. OUT.png's folder must exist.\n"
    "Warnings about writes the GS ignores go to standard error.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  IN cannot be read, or OUT.png cannot be written, or IN is a truncated\n"
    "     or malformed packet stream (one line on standard error names the file,\n"
    "     and for a bad stream the tag and byte offset; what was drawn up to that\n"
    "     point is still written to OUT.png)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("gsreplay", why); }

// For failures of the files themselves, as opposed to a wrong command line. The return value
// becomes the exit status of main.
int BadInput(const std::string& why) {
  std::fprintf(stderr, "gsreplay: %s\n", why.c_str());
  return ToolIo::kBadInput;
}

// Tries the names first, ignoring case, then a number that must use up the whole string. A number
// is not checked against the known modes here; main does that with IsBufferFormat, which lets it
// name the rejected mode.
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

// The storage modes ReadFrameRgba reads out.
bool IsBufferFormat(uint32_t psm) {
  // This list has to match the one in ReadFrameRgba. main relies on it to refuse other modes early
  // and does not look at the result of ReadFrameRgba.
  switch (psm) {
    case Host::PSMCT32: case Host::PSMCT24: case Host::PSMCT16: case Host::PSMCT16S:
    case Host::PSMZ32: case Host::PSMZ24: case Host::PSMZ16: case Host::PSMZ16S: return true;
    default: return false;
  }
}

// Wants exactly five comma-separated parts. The mode is stored as soon as it parses and the other
// four only once all are good, so after a false return the outputs may be mixed and must not be
// used.
bool ParseFrame(const std::string& arg, uint32_t* fbp, uint32_t* fbw, uint32_t* psm, int* w, int* h) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = arg.find(',', start);
    // For the last part comma is npos, and the huge count makes substr take the rest of the
    // string.
    parts.push_back(arg.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 5) return false;
  // Refuses an empty part, trailing characters and values outside lo to hi, and leaves out
  // untouched in those cases.
  auto num = [](const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (errno || end == s.c_str() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
  };
  long a, b, c, d;
  // Page 511 is the last one in 4 MiB of GS memory: 512 pages of 8192 bytes.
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

// Arguments are read in one pass, so options may stand before, between or after the two paths, and
// a later --frame replaces an earlier one. Everything wrong with the command line is reported
// before a file is opened.
int main(int argc, char** argv) {
  std::vector<std::string> pos;
  uint32_t fbp = 0, fbw = 10, psm = Host::PSMCT32;
  int w = 640, h = 448;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    }
    if (a == "--frame" || a.rfind("--frame=", 0) == 0) {
      std::string v;
      if (a == "--frame") {
        if (i + 1 >= argc) return Usage("--frame needs FBP,FBW,PSM,WIDTH,HEIGHT");
        v = argv[++i];
      } else {
        // Skips the eight characters of "--frame=".
        v = a.substr(8);
      }
      if (!ParseFrame(v, &fbp, &fbw, &psm, &w, &h))
        return Usage("bad --frame '" + v + "' (want FBP 0-511, FBW 1-63, PSM, WIDTH and HEIGHT 1-2048)");
      continue;
    }
    // A lone "-" is not an option; it counts as a path.
    if (a.size() > 1 && a[0] == '-') return Usage("unknown option '" + a + "'");
    pos.push_back(a);
  }
  if (pos.size() != 2) return Usage(pos.size() < 2 ? "needs IN and OUT.png" : "takes only IN and OUT.png");
  if (!IsBufferFormat(psm)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", psm);
    return Usage(std::string("PSM ") + hex + " is not a colour or depth buffer format");
  }
  std::vector<uint8_t> data;
  std::string err;
  if (!ToolIo::ReadFile(pos[0], &data, &err)) return BadInput(err);
  std::error_code ec;
  // Caught before the replay so that the message is specific. With the error_code form a failed
  // lookup does not throw, and the attempt to write the file then decides.
  if (std::filesystem::is_directory(pos[1], ec)) return BadInput("cannot write " + pos[1] + ": is a directory");
  Host::Gs gs;
  const Host::GifReplayResult res = Host::ReplayGifPackets(gs, data.data(), data.size());
  // Warnings are printed for a stream that ended in an error too.
  for (const std::string& warn : res.warnings) std::fprintf(stderr, "gsreplay: %s: warning: %s\n", pos[0].c_str(), warn.c_str());
  std::vector<uint8_t> rgba;
  Host::ReadFrameRgba(gs.Memory(), fbp, fbw, psm, w, h, &rgba);
  // The picture is written before res.ok is tested, because what was drawn up to a truncated
  // packet is still wanted. If the write fails as well, that error is the one reported.
  if (!Host::Png::Write(pos[1], rgba.data(), w, h, &err)) return BadInput(err);
  if (!res.ok) return BadInput(pos[0] + ": " + res.error);
  return ToolIo::kDone;
}
