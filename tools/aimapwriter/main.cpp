// aimapwriter: writes a course's AI path map (.mp) and zone map (.mpz) from
// its text source, or checks map images.
#include <cstdio>
#include <string>
#include <vector>

#include "aimapwriter/AiMapWriter.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: aimapwriter SOURCE DIR\n"
    "       aimapwriter --check FILE...\n"
    "\n"
    "The first form reads the course source SOURCE (.aimap text: map, grid,\n"
    "runout, node, segment, path, point and pylon lines) and writes NAME.mp\n"
    "(the path map) and NAME.mpz (the zone map) into the folder DIR, creating\n"
    "it when missing; NAME is the source's map name. The second form checks\n"
    "each map image as the game's loader does and names the first one refused\n"
    "and its fault.\n"
    "\n"
    "  --check      check map images instead of writing them.\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written, or every image passed (or this text, for --help)\n"
    "  1  a file cannot be read or written, the source is not a valid course,\n"
    "     or an image is refused (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("aimapwriter", why); }

int Fail(const std::string& why) { return ToolIo::Fail("aimapwriter", why); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    }
    if (a == "--check") {
      check = true;
      continue;
    }
    if (a.size() > 1 && a[0] == '-') return Usage("unknown option \"" + a + "\"");
    args.push_back(a);
  }
  std::string error;
  if (check) {
    if (args.empty()) return Usage("give the map files to check");
    for (const std::string& path : args) {
      std::vector<uint8_t> bytes;
      if (!ToolIo::ReadFile(path, &bytes, &error)) return Fail(error);
      AI::MapCheck result;
      if (!AI::CheckMapImage(bytes.data(), static_cast<uint32_t>(bytes.size()), result))
        return Fail(path + ": refused: " + result.message);
    }
    return ToolIo::kDone;
  }
  if (args.size() != 2 || args[0].empty() || args[1].empty()) return Usage("give the course source and the output folder");
  std::string text;
  if (!ToolIo::ReadText(args[0], &text, &error)) return Fail(error);
  AiMapWriter::Course course;
  if (!AiMapWriter::ParseCourse(text, &course, &error)) return Fail(args[0] + ": " + error);
  std::vector<uint8_t> pathMap, zoneMap;
  if (!AiMapWriter::BuildMaps(course, &pathMap, &zoneMap, &error)) return Fail(args[0] + ": " + error);
  const std::string& dir = args[1];
  if (!ToolIo::MakeFolder(dir, &error)) return Fail(error);
  if (!ToolIo::WriteFile(dir + "/" + course.name + ".mp", pathMap, &error) ||
      !ToolIo::WriteFile(dir + "/" + course.name + ".mpz", zoneMap, &error))
    return Fail(error);
  return ToolIo::kDone;
}
