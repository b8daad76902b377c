// cotwriter: writes a terrain collision file (".COT") from its text
// description (the format is given in CotWriter.h).
#include <cstdio>
#include <string>
#include <vector>

#include "common/KyrEngine/AACollisionGrid.h"
#include "cotwriter/CotWriter.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: cotwriter DESCRIPTION OUTPUT\n"
    "\n"
    "Reads the text description DESCRIPTION (the cover of cells, and cells\n"
    "of ground from flat heights, slopes, listed samples or grey PNG\n"
    "pictures, with their surfaces; see tools/cotwriter/CotWriter.h) and\n"
    "writes the terrain collision file OUTPUT. The image is checked as the\n"
    "game checks it before it is written.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  DESCRIPTION cannot be read or is wrong, or OUTPUT cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("cotwriter", why); }
int Fail(const std::string& why) { return ToolIo::Fail("cotwriter", why); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (const int status = ToolIo::Operands(argc, argv, "cotwriter", kHelp, &args); status >= 0) return status;
  if (args.size() != 2 || args[0].empty() || args[1].empty()) return Usage("give the description and the output");
  std::string text, error;
  if (!ToolIo::ReadText(args[0], &text, &error)) return Fail(error);
  CotWriter::CotDesc desc;
  const size_t slash = args[0].find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : args[0].substr(0, slash);
  if (!CotWriter::ParseDescription(text, folder, &desc, &error)) return Fail(args[0] + ": " + error);
  std::vector<uint8_t> image;
  if (!CotWriter::Write(desc, &image, &error)) return Fail(args[0] + ": " + error);
  char diagnostic[256];
  if (!AACollisionGridSet::Validate(image.data(), image.size(), args[1].c_str(), diagnostic, sizeof diagnostic))
    return Fail(diagnostic);
  if (!ToolIo::WriteFile(args[1], image, &error)) return Fail(error);
  return ToolIo::kDone;
}
