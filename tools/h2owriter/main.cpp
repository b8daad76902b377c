// h2owriter: writes a water file (".H2O") from its text description (the
// format is given in H2oWriter.h and docs/WATER.md).
#include <cstdio>
#include <string>
#include <vector>

#include "common/Ondel/WaterFile.h"
#include "h2owriter/H2oWriter.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: h2owriter DESCRIPTION OUTPUT\n"
    "\n"
    "Reads the text description DESCRIPTION (texture references, layers,\n"
    "patches made from control nets or from a height function over a grid;\n"
    "see docs/WATER.md) and writes the water file OUTPUT, its pointers\n"
    "computed for the description's target address. The image is checked as\n"
    "the game checks it before it is written.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  DESCRIPTION cannot be read or is wrong, or OUTPUT cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

// Parsing and building run inside ToolIo::WriteFromDescription, which is given the converter below
// and the validator.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  // A status of 0 or more ends the program with that exit code; a negative one means args is
  // filled in and the work goes on.
  if (const int status = ToolIo::Operands(argc, argv, "h2owriter", kHelp, &args); status >= 0) return status;
  return ToolIo::WriteFromDescription(
      "h2owriter", args,
      [&](const std::string& text, std::vector<uint8_t>* image, std::string* error) {
        // The description starts empty on each call. The && skips Write after a failed parse, so
        // the parser's "line N" reason stays in *error.
        H2oWriter::WaterDesc desc;
        // Write takes the finished description, since links and layer references are indexes into
        // its complete lists.
        return H2oWriter::ParseDescription(text, &desc, error) && H2oWriter::Write(desc, image, error);
      },
      OndelEngine::WaterFile::Validate);
}
