// speechbuild OUTDIR SOURCE...: speaks each speech source into its speech
// database (NAME.sdb) and phrase file (SDF.SDF) in OUTDIR.
#include <cstdio>
#include <string>
#include <vector>

#include "speechbuild/SpeechBuild.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: speechbuild OUTDIR SOURCE.speech...\n"
    "\n"
    "Reads each speech source (key paths and sentences, see\n"
    "tools/speechbuild/SpeechBuild.h), speaks every distinct phrase with\n"
    "espeak-ng and writes OUTDIR/NAME.sdb and OUTDIR/SDF.SDF. Without\n"
    "espeak-ng it says so and writes them silent (no sentences).\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  a source is bad, espeak-ng failed or a file cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

// Sources are handled one by one and the first failure ends the run. Files already written for
// earlier sources stay.
int main(int argc, char** argv) {
  std::vector<std::string> operands;
  // A status of zero or more means the run is over, as after --help; a negative one means go on
  // with the operands.
  if (const int status = ToolIo::Operands(argc, argv, "speechbuild", kHelp, &operands); status >= 0) return status;
  if (operands.size() < 2) return ToolIo::Usage("speechbuild", "an output folder and a source are needed");
  std::string why;
  if (!ToolIo::MakeFolder(operands[0], &why)) return ToolIo::Fail("speechbuild", why);
  // Asked once before the loop, so the notice appears once and all sources are treated alike.
  const bool speak = SpeechBuild::HaveEspeak();
  if (!speak) std::fprintf(stderr, "speechbuild: espeak-ng cannot be run; the speech is written silent\n");
  for (size_t i = 1; i < operands.size(); ++i) {
    std::string text;
    SpeechBuild::Source source;
    SpeechBuild::Output out;
    // The chain stops at the first step that fails, so why holds that step's reason. Parsing comes
    // first even for silent output, because the file names come from the source and a bad source
    // must still fail. The comma expression assigns the silent output and counts as success.
    if (!ToolIo::ReadText(operands[i], &text, &why) || !SpeechBuild::Parse(text, operands[i], &source, &why) ||
        !(speak ? SpeechBuild::Build(source, SpeechBuild::Espeak, &out, &why) : (out = SpeechBuild::Silent(), true)) ||
        !ToolIo::WriteFile(operands[0] + "/" + source.database + ".sdb", out.sdb, &why) ||
        !ToolIo::WriteFile(operands[0] + "/" + source.sdf + ".SDF", out.sdf, &why))
      return ToolIo::Fail("speechbuild", why);
  }
  return 0;
}
