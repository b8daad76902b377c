// commonbuild: makes the common archives and the team craft archives from
// their sources.
#include <cstdio>
#include <string>
#include <vector>

#include "commonbuild/CommonBuild.h"
#include "toolio/ToolIo.h"

namespace {

const char kTool[] = "commonbuild";
const char kHelp[] =
    "usage: commonbuild COMMON_FOLDER CRAFT_FOLDER OUT_FOLDER\n"
    "Makes COMMON.GOB (foam frames, turbo meter, craft tweaks), COMMONP.GOB (craft\n"
    "spray tuning, craft particles, particle textures) and, for every craft of the\n"
    "roster, TEAMS/<team>/<prefix>CR01IN.GOB (models, texture sets, contact hull) and\n"
    "the presentation craft's <prefix>CR01PR.GOB (high resolution alone) in\n"
    "OUT_FOLDER (created when missing) from spray.txt, particles.txt and look.txt in\n"
    "COMMON_FOLDER and roster.txt in CRAFT_FOLDER.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  a source cannot be read or is wrong, a file cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  // A status of zero or more ends the run with that exit code, such as 0 after --help; a negative
  // one means the operands are filled in and the work goes on.
  if (const int status = ToolIo::Operands(argc, argv, kTool, kHelp, &operands); status >= 0) return status;
  if (operands.size() != 3) return ToolIo::Usage(kTool, "a common folder, a craft folder and an output folder are needed");
  std::vector<CommonBuild::Source> sources;
  CommonBuild::CommonDesc desc;
  std::vector<CommonBuild::Output> outputs;
  std::string error;
  // The stages stop at the first that fails, so error holds that stage's own line. Build leaves
  // every archive in memory before the loop below writes the first, so a wrong source changes
  // nothing in the output folder.
  if (!CommonBuild::ReadSources(operands[0], operands[1], &sources, &error) ||
      !CommonBuild::Parse(sources, &desc, &error) || !CommonBuild::Build(desc, &outputs, &error))
    return ToolIo::Fail(kTool, error);
  for (const CommonBuild::Output& o : outputs) {
    const std::string path = operands[2] + "/" + o.name;
    // o.name may carry folders of its own, so the folder is cut from the joined path: with output
    // folder "out", "COMMON.GOB" needs just "out". The joining "/" means rfind always finds one. A
    // failure here leaves the files already written in place.
    if (!ToolIo::MakeFolder(path.substr(0, path.rfind('/')), &error) || !ToolIo::WriteFile(path, o.bytes, &error))
      return ToolIo::Fail(kTool, error);
  }
  return ToolIo::kDone;
}
