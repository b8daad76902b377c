// hcpwriter: writes a contact hull (".HCP") from its text description (the
// format is given in HcpWriter.h).
#include <cstdio>
#include <string>
#include <vector>

#include "common/Ondel/WaterCraft.h"
#include "hcpwriter/HcpWriter.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: hcpwriter DESCRIPTION OUTPUT\n"
    "\n"
    "Reads the text description DESCRIPTION (contact points with their\n"
    "normals, the edges between them, rings of points; see\n"
    "tools/hcpwriter/HcpWriter.h) and writes the contact hull OUTPUT. The\n"
    "image is checked as the game checks it before it is written.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  DESCRIPTION cannot be read or is wrong, or OUTPUT cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

// The text is turned into an image in memory by the converter handed to
// ToolIo::WriteFromDescription, along with the validator for the result.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  // A negative status means that args holds the operands and the work can start; 0 or more is the
  // exit code to return at once.
  if (const int status = ToolIo::Operands(argc, argv, "hcpwriter", kHelp, &args); status >= 0) return status;
  return ToolIo::WriteFromDescription(
      "hcpwriter", args,
      [&](const std::string& text, std::vector<uint8_t>* image, std::string* error) {
        // Each call parses into a new, empty hull, as ParseDescription appends to what it is
        // given. If parsing fails, Write is skipped and *error keeps the parser's reason.
        HcpWriter::HullDesc desc;
        return HcpWriter::ParseDescription(text, &desc, error) && HcpWriter::Write(desc, image, error);
      },
      OndelEngine::ContactPointArray::Validate);
}
