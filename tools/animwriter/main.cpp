// animwriter: writes the generated skinned test character and its animation
// data into a folder: figure.kmi (the skinned model), walk.ani, wave.ani,
// squat.ani (clip frame blocks) and circle.lan (a linear-animation record).
#include <cstdio>
#include <string>
#include <vector>

#include "animwriter/Figure.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: animwriter DIR [TARGET]\n"
    "\n"
    "Reads nothing. Writes the generated test character into the folder DIR,\n"
    "creating it (and its parents) when missing: figure.kmi (the skinned\n"
    "model, its pointers computed for the base address TARGET, hex, default 0),\n"
    "walk.ani, wave.ani and squat.ani (its clips) and circle.lan (the path it\n"
    "walks).\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  DIR cannot be made or a file in it cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("animwriter", why); }

int Fail(const std::string& why) { return ToolIo::Fail("animwriter", why); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (const int status = ToolIo::Operands(argc, argv, "animwriter", kHelp, &args); status >= 0) return status;
  if (args.empty() || args.size() > 2 || args[0].empty()) return Usage("give the output folder and at most a target");
  uint32_t target = 0;
  if (args.size() == 2 && !ToolIo::ParseU32(args[1], true, &target))
    return Usage("the target \"" + args[1] + "\" is not a hex address");
  const std::string& dir = args[0];
  AnimTool::FigureFiles f;
  std::string error;
  if (!AnimTool::BuildFigureFiles(target, &f, &error)) return Fail(error);
  if (!ToolIo::MakeFolder(dir, &error)) return Fail(error);
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
  } outputs[] = {{"figure.kmi", f.kmi}, {"walk.ani", f.walk}, {"wave.ani", f.wave}, {"squat.ani", f.squat},
                 {"circle.lan", f.circle}};
  for (const auto& o : outputs)
    if (!ToolIo::WriteFile(dir + "/" + o.name, o.bytes, &error)) return Fail(error);
  return ToolIo::kDone;
}
