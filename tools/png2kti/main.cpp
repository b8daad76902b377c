// png2kti: turns PNG images into a .kti texture file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ktiwriter/KtiWriter.h"
#include "platform/host/png/Png.h"
#include "toolio/ToolIo.h"

namespace {

// Reads the command line in full, then loads each PNG as RGBA texels, hands it to one KtiWriter,
// and writes the built file at the end. One pixel format and one set of options serve all the
// inputs, wherever they stand among the arguments. Since the output is written only after the last
// image has been added, an input that fails leaves an existing OUT as it was.
const char kHelp[] =
    "usage: png2kti [--format F] [--mips N] [--clut ct32|ct16] [--name NAME] -o OUT.kti IN.png [IN.png ...]\n"
    "\n"
    "Converts each PNG into one texture of OUT.kti, named after its file name\n"
    "without the extension (or NAME, for a single input; at most 63\n"
    "characters). Sides must be powers of two from 1 to 1024 texels.\n"
    "\n"
    "  --format F   pixel format: ct32 (default), ct24, ct16, t8, t4 (a PSM\n"
    "               prefix is allowed: PSMT8). ct32 halves alpha to the GS\n"
    "               scale (255 -> 128); ct16 keeps one alpha bit (set from 128);\n"
    "               t8 and t4 make a CLUT of 256 or 16 colours, reducing the\n"
    "               image's colours by median cut when it has more.\n"
    "  --mips N     also write mip levels 1 to N (at most 6, and at most log2\n"
    "               of the smaller side), each a 2 x 2 box filter of the last.\n"
    "  --clut C     CLUT format of t8 and t4: ct32 (default) or ct16.\n"
    "  --name NAME  texture name (one input only).\n"
    "  -o OUT       the file to write (its folder must exist).\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  an image cannot be read or converted, or OUT cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("png2kti", why); }

// Accepts a whole decimal number from 0 to 6 and leaves *out alone otherwise. An empty string
// fails on *s, "3x" on the leftover *end, and a number too large for long is clamped by strtol and
// fails the range.
bool ParseCount(const char* s, unsigned* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < 0 || v > 6) return false;
  *out = static_cast<unsigned>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  KyrEngine::KyrPixelFormat psm = KyrEngine::cTexPSMCT32;
  KtiTool::TextureOptions options;
  std::string out, name;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not see it as an
    // input. It is null when the option comes last. The value is not examined here: "-o -x" names
    // the file -x.
    auto value = [&](const char* opt) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)opt;
      return argv[++i];
    };
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    } else if (a == "--format") {
      const char* v = value("--format");
      // A null v must be tested first, since ParseFormat and the message read it. T8H is turned
      // away because this tool does not offer it.
      if (!v || !KtiTool::ParseFormat(v, &psm) || psm == KyrEngine::cTexPSMT8H)
        return Usage(std::string("--format needs one of ct32, ct24, ct16, t8, t4") + (v ? std::string(", not \"") + v + "\"" : ""));
    } else if (a == "--mips") {
      const char* v = value("--mips");
      if (!v || !ParseCount(v, &options.maxMip)) return Usage("--mips needs a number from 0 to 6");
    } else if (a == "--clut") {
      const char* v = value("--clut");
      KyrEngine::KyrPixelFormat c;
      // c has no value until ParseFormat succeeds; the order of the || tests keeps it from being
      // read before that.
      if (!v || !KtiTool::ParseFormat(v, &c) || (c != KyrEngine::cTexPSMCT32 && c != KyrEngine::cTexPSMCT16))
        return Usage("--clut needs ct32 or ct16");
      options.clutPsm = c;
    } else if (a == "--name") {
      const char* v = value("--name");
      if (!v || !*v) return Usage("--name needs a name");
      name = v;
    } else if (a == "-o") {
      const char* v = value("-o");
      if (!v || !*v) return Usage("-o needs a file name");
      out = v;
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" ends here too: there is no reading from standard input.
      return Usage("unknown option \"" + a + "\"");
    } else {
      inputs.push_back(a);
    }
  }
  // These checks wait until the loop is over because options and inputs may come in any order. A
  // repeated option keeps its last value.
  if (out.empty()) return Usage("no output file (-o OUT.kti)");
  if (inputs.empty()) return Usage("no input image");
  if (!name.empty() && inputs.size() != 1) return Usage("--name goes with a single input");

  KtiTool::KtiWriter writer;
  for (const std::string& in : inputs) {
    KtiTool::Image image;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    std::vector<uint8_t> file;
    if (!ToolIo::ReadFile(in, &file, &error)) {  // a folder or a missing file, said plainly
      std::fprintf(stderr, "png2kti: %s\n", error.c_str());
      return ToolIo::kBadInput;
    }
    if (!Host::Png::Read(in, &rgba, &w, &h, &error)) {
      std::fprintf(stderr, "png2kti: %s is not a PNG image: %s\n", in.c_str(), error.c_str());
      return ToolIo::kBadInput;
    }
    image.width = static_cast<uint32_t>(w);
    image.height = static_cast<uint32_t>(h);
    // Four bytes make one texel, and the copy keeps their order.
    image.texels.resize(rgba.size() / 4);
    std::memcpy(image.texels.data(), rgba.data(), image.texels.size() * 4);
    // stem drops the folder and the last extension only: art/rock.big.png becomes rock.big.
    const std::string texName = name.empty() ? std::filesystem::path(in).stem().string() : name;
    if (!writer.AddTexture(texName, psm, image, options, &error)) {
      std::fprintf(stderr, "png2kti: %s: %s\n", in.c_str(), error.c_str());
      return ToolIo::kBadInput;
    }
  }
  std::string error;
  if (!ToolIo::WriteFile(out, writer.Build(), &error)) {
    std::fprintf(stderr, "png2kti: %s\n", error.c_str());
    return ToolIo::kBadInput;
  }
  return ToolIo::kDone;
}
