// crgwriter: writes a collision-region file (".CRG") from its text
// description (the format is given in CrgWriter.h).
#include <cstdio>
#include <string>
#include <vector>

#include "common/KyrEngine/CollisionRegionFile.h"
#include "crgwriter/CrgWriter.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: crgwriter DESCRIPTION OUTPUT\n"
    "\n"
    "Reads the text description DESCRIPTION (regions: planes, spheres,\n"
    "cylinders, cubes and meshes in their frames, with their surfaces;\n"
    "see tools/crgwriter/CrgWriter.h) and writes the collision-region file\n"
    "OUTPUT. The image is checked as the game checks it before it is written.\n"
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
  if (const int status = ToolIo::Operands(argc, argv, "crgwriter", kHelp, &args); status >= 0) return status;
  return ToolIo::WriteFromDescription(
      "crgwriter", args,
      [&](const std::string& text, std::vector<uint8_t>* image, std::string* error) {
        CrgWriter::CrgDesc desc;
        return CrgWriter::ParseDescription(text, &desc, error) && CrgWriter::Write(desc, image, error);
      },
      CollisionRegionFile::Validate);
}
