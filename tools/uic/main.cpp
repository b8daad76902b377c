// uic: compiles a UI source file into an asset database (.adb).
#include <cstdio>
#include <string>
#include <vector>

#include "toolio/ToolIo.h"
#include "uic/UiCompiler.h"

namespace {

// The exit statuses listed here are a contract with callers, so a change to what main returns has
// to be matched in this text.
const char kHelp[] =
    "usage: uic SOURCE.ui OUT.adb\n"
    "\n"
    "Reads SOURCE.ui, a UI source (strings, fonts, textures, metafiles, view\n"
    "definitions ...), and the files it names (PNG images, .kti textures,\n"
    "blobs) relative to its folder, and writes the asset database OUT.adb.\n"
    "OUT.adb's folder must exist.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  SOURCE.ui or a file it names cannot be read or is not what it\n"
    "     should be, the source has an error (SOURCE:LINE: what), or OUT.adb\n"
    "     cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("uic", why); }

int Fail(const std::string& why) { return ToolIo::Fail("uic", why); }

}  // namespace

// Nothing is written until the whole source has compiled, so a source error leaves an existing
// OUT.adb as it was.
int main(int argc, char** argv) {
  std::vector<std::string> files;
  // A status of zero or more ends the run here, with that value as the exit status; a negative one
  // means carry on with the operands gathered in files.
  if (const int status = ToolIo::Operands(argc, argv, "uic", kHelp, &files); status >= 0) return status;
  if (files.size() != 2) return Usage("give a source file and an output file");
  const Uic::Result r = Uic::CompileFile(files[0]);
  // The compiler's error already carries the source name and line, so it is passed on unchanged.
  if (!r.ok) return Fail(r.error);
  std::string error;
  if (!ToolIo::WriteFile(files[1], r.adb, &error)) return Fail(error);
  return ToolIo::kDone;
}
