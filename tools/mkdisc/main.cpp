// mkdisc OUTDIR: builds the sample disc folder from this project's own
// generated content.
#include <cstdio>
#include <string>
#include <vector>

#include "mkdisc/DiscContent.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: mkdisc OUTDIR\n"
    "\n"
    "Reads the project's assets (the font atlases in assets/fonts, the UI\n"
    "sources in assets/ui, the AI map sources in assets/ai and the rider\n"
    "sources in assets/riders, built in as\n"
    KYR_ASSETS_DIR ") and writes the sample disc into the folder OUTDIR,\n"
    "creating it (and its parents) when missing: RIPTYD/GOBS/CFG.GOB, the\n"
    "courses' AI maps RIPTYD/GOBS/<course>.mp and .mpz, the rider animation\n"
    "databases RIPTYD/GOBS/HyAnimG.AS and HyAnimFe.AS, the teams' rider\n"
    "archives RIPTYD/GOBS/TEAMS/<team>/<prefix>CH01IN.GOB and CH01PR.GOB,\n"
    "the UI databases and\n"
    "fonts in RIPTYD/HY, placeholder IOP modules in RIPTYD/MODULES (the host\n"
    "stands in for what they do), the folder RIPTYD/SOUND and the movie\n"
    "folders RIPTYD/MOVIES and MOVIES (the build fills them with the sound\n"
    "banks and music of tools/sndsynth and tools/music and the movies of\n"
    "tools/moviebuilder). Files already there are replaced.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  an asset cannot be read or converted, or a folder or file cannot\n"
    "     be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("mkdisc", why); }

int Fail(const std::string& why) { return ToolIo::Fail("mkdisc", why); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (const int status = ToolIo::Operands(argc, argv, "mkdisc", kHelp, &args); status >= 0) return status;
  if (args.size() != 1 || args[0].empty()) return Usage("give the output folder");
  const std::string out = args[0];
  std::string error;
  if (!ToolIo::MakeFolder(out, &error)) return Fail(error);
  for (const char* dir : {"RIPTYD", "RIPTYD/GOBS", "RIPTYD/HY", "RIPTYD/SOUND", "RIPTYD/MODULES", "RIPTYD/MOVIES", "MOVIES"})
    if (!ToolIo::MakeFolder(out + "/" + dir, &error)) return Fail(error);
  const std::vector<Mkdisc::DiscFile> files = Mkdisc::StartupFiles(&error);
  if (!error.empty()) return Fail(error);
  for (const Mkdisc::DiscFile& f : files) {
    // Files below the fixed folders (the teams' archives) bring their own.
    const size_t slash = f.path.rfind('/');
    if (slash != std::string::npos && !ToolIo::MakeFolder(out + "/" + f.path.substr(0, slash), &error))
      return Fail(error);
    if (!ToolIo::WriteFile(out + "/" + f.path, f.bytes, &error)) return Fail(error);
  }
  std::printf("mkdisc: sample disc in %s\n", out.c_str());
  return ToolIo::kDone;
}
