// coursebuild: makes a course's files from its description.
#include <string>
#include <vector>

#include "coursebuild/CourseBuild.h"
#include "platform/host/png/Png.h"
#include "toolio/ToolIo.h"

namespace {

const char kTool[] = "coursebuild";
const char kHelp[] =
    "usage: coursebuild DESCRIPTION --out FOLDER [--plan PNG]\n"
    "Makes a course's scene (.KSI), terrain grids (.COT), water of each difficulty\n"
    "(.H2O), collision regions (.CRG), models (.KMI), camera paths (.INL) and\n"
    "animated objects (.AOS) in FOLDER (created when missing) from the course\n"
    "description, each named after the course, and the course's archives:\n"
    "NAME.GOB (scene, terrain, regions, models, cameras, animated objects),\n"
    "NAMEP.GOB (fog, textures), NAMEC/T/R.GOB (each race type's own scene,\n"
    "regions, animated objects and textures) and NAMEE/M/D.GOB (each\n"
    "difficulty's water and its texture); a front-end level (the line\n"
    "\"frontend\") has one water, NAME.H2O, kept in NAME.GOB, and the first two\n"
    "archives alone. With --plan also a plan view of the terrain and regions\n"
    "as written, read back from FOLDER.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  DESCRIPTION cannot be read or is wrong, a file cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

// Works in stages that each end the run at the first failure: arguments, reading and parsing,
// building in memory, writing, then the optional plan. Nothing is put in the output folder until
// the description has been parsed and the course files and archives built, so a refused
// description does not even create it.
int main(int argc, char** argv) {
  std::string description, out, plan;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Arguments are judged left to right, so a bad one before the help option is reported instead
    // of the help.
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    }
    if (a == "--out" || a == "--plan") {
      // Stepping i here consumes the value, so the loop does not go on to judge it as an option or
      // description. A repeated option keeps its last value.
      if (i + 1 >= argc) return ToolIo::Usage(kTool, a + " needs a value");
      (a == "--out" ? out : plan) = argv[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // A lone "-" does not come here; it counts as a description.
      return ToolIo::Usage(kTool, "unknown option " + a);
    } else if (description.empty()) {
      description = a;
    } else {
      return ToolIo::Usage(kTool, "one description only");
    }
  }
  // Empty strings count as missing, so --out "" ends here too.
  if (description.empty() || out.empty()) return ToolIo::Usage(kTool, "a description and --out FOLDER are needed");

  std::string text, error;
  if (!ToolIo::ReadText(description, &text, &error)) return ToolIo::Fail(kTool, error);
  CourseBuild::CourseDesc desc;
  // Parse puts the file name in its messages itself, as in "bad.course:2: ...", while the errors
  // of Build and Archives get it added below.
  if (!CourseBuild::Parse(text, description, &desc, &error)) return ToolIo::Fail(kTool, error);
  std::vector<CourseBuild::Output> outputs;
  if (!CourseBuild::Build(desc, &outputs, &error)) return ToolIo::Fail(kTool, description + ": " + error);
  // Kept apart from outputs because Archives reads that list while filling this one.
  std::vector<CourseBuild::Output> archives;
  if (!CourseBuild::Archives(desc, outputs, &archives, &error)) return ToolIo::Fail(kTool, description + ": " + error);
  outputs.insert(outputs.end(), archives.begin(), archives.end());
  if (!ToolIo::MakeFolder(out, &error)) return ToolIo::Fail(kTool, error);
  // A failed write leaves the files before it in the folder.
  for (const CourseBuild::Output& o : outputs)
    if (!ToolIo::WriteFile(out + "/" + o.name, o.bytes, &error)) return ToolIo::Fail(kTool, error);
  if (!plan.empty()) {
    std::vector<uint8_t> terrain, regions, rgba;
    // Reading the files back makes the plan show what was written, not what is in memory. A
    // failure from here on gives status 1 although the course files are already in place.
    if (!ToolIo::ReadFile(out + "/" + desc.name + ".COT", &terrain, &error) ||
        !ToolIo::ReadFile(out + "/" + desc.name + ".CRG", &regions, &error))
      return ToolIo::Fail(kTool, error);
    int w = 0, h = 0;
    // The callback below holds this by reference, so it must outlive the DrawPlan call.
    const CourseBuild::HeightField ground = CourseBuild::MakeHeightField(desc);
    if (!CourseBuild::DrawPlan(terrain, regions, [&ground](float x, float y) { return ground.PlanSurface(x, y); },
                               &rgba, &w, &h, &error))
      return ToolIo::Fail(kTool, error);
    // The plan's path is used as given, not placed under the output folder: "--out a --plan a.png"
    // writes a.png beside a.
    if (!Host::Png::Write(plan, rgba.data(), w, h, &error)) return ToolIo::Fail(kTool, error);
  }
  return ToolIo::kDone;
}
