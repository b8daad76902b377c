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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  // A status of 0 or more means the run is already settled, as by --help, and becomes the exit
  // code; a negative one means carry on with the operands in args.
  if (const int status = ToolIo::Operands(argc, argv, "cotwriter", kHelp, &args); status >= 0) return status;
  return ToolIo::WriteFromDescription(
      "cotwriter", args,
      [&](const std::string& text, std::vector<uint8_t>* image, std::string* error) {
        CotWriter::CotDesc desc;
        // Picture paths start at the description's own folder: "data/lake.txt" gives "data". A
        // bare file name gives no folder, so its pictures are looked up from the working
        // directory.
        const size_t slash = args[0].find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : args[0].substr(0, slash);
        // Write runs only after a successful parse, so a parse error is not overwritten. The
        // finished image then goes to the Validate function passed below.
        return CotWriter::ParseDescription(text, folder, &desc, error) && CotWriter::Write(desc, image, error);
      },
      AACollisionGridSet::Validate);
}
