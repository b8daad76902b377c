/*
 * Turns argv into an Options value in one pass from left to right and stops at the first bad
 * argument with a message in *error. An argument with two leading dashes is split at its equals
 * sign and then matched by name, while the need and flag helpers settle whether a value is
 * required or refused. Numbers go through ParseLong, and the check that relates two options waits
 * until the pass is over.
 */
#include "platform/host/options/Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Host {
namespace {

// Accepts a whole decimal number from min to max and otherwise leaves *out alone. The empty string
// needs its own test, since strtol would return 0 with end on the terminator and it would pass.
// For 12x, end stops at the x. Overflow is reported through errno, which strtol never clears,
// hence the reset.
bool ParseLong(const std::string& s, long min, long max, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

// A variable that is set but empty counts as unset. With neither variable the result is relative
// to the current folder.
std::string DataHome() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/riptyd";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/riptyd";
  return "riptyd-data";
}

std::string DefaultMemcardDir() { return DataHome() + "/memcard"; }

// Options are gathered in a local object and moved to *out at the end, so a failed parse leaves
// *out as it was.
bool ParseOptions(int argc, char** argv, Options* out, std::string* error) {
  Options o;
  o.memcard = DefaultMemcardDir();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    bool inlineValue = false;
    // The first equals sign splits, so --wav=a=b gives the value a=b. NAME=VALUE arguments lack
    // the dashes and stay whole.
    if (a.rfind("--", 0) == 0) {
      if (auto eq = a.find('='); eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
        inlineValue = true;
      }
    }
    // Without an inline value this takes the next argument, whatever it looks like, and advances i
    // so that the loop does not parse it again: --frames -1 reads -1, which then fails the range
    // check.
    auto need = [&](const char* what) -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) {
        *error = a + " needs " + what;
        return false;
      }
      value = argv[++i];
      return true;
    };
    auto flag = [&](bool* f) -> bool {
      if (inlineValue) { *error = a + " takes no value"; return false; }
      *f = true;
      return true;
    };
    if (a == "--disc") {
      if (!need("a folder")) return false;
      o.disc = value;
    } else if (a == "--memcard") {
      if (!need("a folder")) return false;
      o.memcard = value;
    } else if (a == "--headless") {
      if (!flag(&o.headless)) return false;
    } else if (a == "--frames") {
      if (!need("a number")) return false;
      if (!ParseLong(value, 0, 1L << 40, &o.frames)) { *error = "--frames: not a frame count: " + value; return false; }
    } else if (a == "--screenshot") {
      if (!need("frame numbers")) return false;
      size_t start = 0;
      // For 1,60,119 start moves from 0 to 2 to 5, and the last part has no comma after it, which
      // ends the loop. In 1,,2 the middle part is empty and ParseLong refuses it.
      while (true) {
        size_t comma = value.find(',', start);
        long f;
        std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ParseLong(part, 0, 1L << 40, &f)) { *error = "--screenshot: not a frame number: " + part; return false; }
        o.screenshots.push_back(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--screenshot-dir") {
      if (!need("a folder")) return false;
      o.screenshotDir = value;
    } else if (a == "--input") {
      if (!need("a file")) return false;
      o.input = value;
    } else if (a == "--wav") {
      if (!need("a file")) return false;
      o.wav = value;
    } else if (a == "--scale") {
      if (!need("a number")) return false;
      long s;
      if (!ParseLong(value, 1, 16, &s)) { *error = "--scale: expected 1 to 16: " + value; return false; }
      o.scale = static_cast<int>(s);
    } else if (a == "--fullscreen") {
      if (!flag(&o.fullscreen)) return false;
    } else if (a == "--log") {
      if (!flag(&o.log)) return false;
    } else if (a == "--no-movies") {
      if (!flag(&o.noMovies)) return false;
    } else if (a == "--stage-times") {
      if (!need("a frame range FROM-TO")) return false;
      // The first dash separates the two numbers, so a leading one leaves an empty FROM, which is
      // refused. TO is exclusive, so 9-9 would cover no frame and is an error.
      const size_t dash = value.find('-');
      if (dash == std::string::npos || !ParseLong(value.substr(0, dash), 0, 1L << 40, &o.stageFrom) ||
          !ParseLong(value.substr(dash + 1), 0, 1L << 40, &o.stageTo) || o.stageTo <= o.stageFrom) {
        *error = "--stage-times: expected FROM-TO with FROM < TO: " + value;
        return false;
      }
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a.rfind("-", 0) != 0 && a.find('=') != std::string::npos && a.find('=') > 0) {
      o.launcherArgs.push_back(a);
    } else {
      *error = "unknown option: " + a;
      return false;
    }
    // Checked after the match so that --disc= and a separate empty argument are both caught; need
    // accepts either.
    if (a == "--disc" || a == "--memcard" || a == "--screenshot-dir" || a == "--input" || a == "--wav") {
      if (value.empty()) { *error = a + " needs a non-empty value"; return false; }
    }
  }
  // A picture after the last frame would never be written.
  for (long f : o.screenshots) {
    // This waits for the end of the loop because --screenshot may come before --frames. A negative
    // count means no limit. With --frames 10, frame 9 passes and frame 10 is refused.
    if (o.frames >= 0 && f >= o.frames) {
      *error = "--screenshot " + std::to_string(f) + ": the run ends before that frame (--frames " +
               std::to_string(o.frames) + " shows frames 0 to " + std::to_string(o.frames - 1) + ")";
      return false;
    }
  }
  *out = std::move(o);
  return true;
}

// The memory-card default is worked out at the call, so the text shows the folder for the current
// environment.
std::string OptionsHelp(const char* program) {
  return std::string("Usage: ") + program + " [options] [NAME=VALUE ...]\n" +
         "\n"
         "  --disc DIR          the game disc folder (default: the sample disc of the build)\n"
         "  --memcard DIR       the memory-card folder (default: " + DefaultMemcardDir() + ")\n"
         "  --headless          no window: run on virtual time as fast as the machine allows\n"
         "  --frames N          stop after N frames with exit status 0\n"
         "  --screenshot N,...  write the pictures of these frames as PNG files\n"
         "  --screenshot-dir D  where --screenshot writes (default: the current folder)\n"
         "  --input FILE        play controller input from a script\n"
         "  --wav FILE          with --headless: write the sound to a WAV file (else it is discarded)\n"
         "  --scale N           window height as N x 448 lines, 4:3 (default: fit the screen)\n"
         "  --fullscreen        start in full screen\n"
         "  --log               print diagnostics to standard error (or set RIPTYD_LOG=1)\n"
         "  --no-movies         play no movie (the intro, victory and making-of movies are skipped)\n"
         "  --stage-times A-B   print to standard error where frames A to B-1 spent their time\n"
         "  --help              show this text\n"
         "\n"
         "Launcher arguments (NAME=VALUE), as the disc's launcher passes them:\n"
         "  mastervolumescale=0..10   master volume (default 10)\n";
}

}  // namespace Host
