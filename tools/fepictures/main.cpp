// fepictures OUTDIR: draws the front end's pictures as the disc builder
// does and writes them as PNG images, to look at.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "coursebuild/CourseBuild.h"
#include "fepictures/FePictures.h"
#include "platform/host/png/Png.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: fepictures OUTDIR\n"
    "\n"
    "Draws the pictures listed in assets/ui/pictures.txt (built in as\n"
    KYR_ASSETS_DIR ") as the sample disc gets them: team pictures in the\n"
    "colours of assets/riders/teams.txt, track previews and loading pictures\n"
    "from the plan views of the courses in assets/courses (a title card for a\n"
    "track without a course), and writes each as OUTDIR/<asset>.png.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status: 0 written; 1 a source cannot be read or a picture not drawn\n"
    "or written (one line on standard error says why); 2 bad usage.\n";

constexpr const char* kTool = "fepictures";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (const int status = ToolIo::Operands(argc, argv, kTool, kHelp, &args); status >= 0) return status;
  if (args.size() != 1 || args[0].empty()) return ToolIo::Usage(kTool, "give the output folder");
  std::string error;
  std::map<std::string, FePictures::Plan> plans;
  std::vector<std::string> sources;
  for (const auto& e : std::filesystem::directory_iterator(KYR_ASSETS_DIR "/courses"))
    if (e.path().extension() == ".course") sources.push_back(e.path().string());
  std::sort(sources.begin(), sources.end());
  for (const std::string& source : sources) {
    std::string text;
    CourseBuild::CourseDesc desc;
    std::vector<CourseBuild::Output> built;
    if (!ToolIo::ReadText(source, &text, &error) || !CourseBuild::Parse(text, source, &desc, &error) ||
        !CourseBuild::Build(desc, &built, &error))
      return ToolIo::Fail(kTool, source + ": " + error);
    if (desc.frontEnd) continue;
    FePictures::Plan plan;
    if (!CourseBuild::DrawBuiltPlan(desc, built, &plan.rgba, &plan.width, &plan.height, &error) && !error.empty())
      return ToolIo::Fail(kTool, source + ": " + error);
    plans[desc.name] = std::move(plan);
  }
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, FePictures::Image> images;
  if (!FePictures::MakePictures(KYR_ASSETS_DIR, plans, &files, &images, &error)) return ToolIo::Fail(kTool, error);
  if (!ToolIo::MakeFolder(args[0], &error)) return ToolIo::Fail(kTool, error);
  for (const auto& [name, im] : images) {
    std::vector<uint8_t> rgba;
    for (const FePictures::Rgba& t : im.texels) rgba.insert(rgba.end(), {t.r, t.g, t.b, t.a});
    const std::string path = args[0] + "/" + name.substr(name.find('/') + 1);
    if (!Host::Png::Write(path, rgba.data(), im.width, im.height, &error)) return ToolIo::Fail(kTool, error);
  }
  return ToolIo::kDone;
}
