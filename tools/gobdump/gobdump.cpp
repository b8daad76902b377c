// gobdump FILE: prints a gob archive as the archive dump lists it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/gob/Gob.h"
#include "common/gob/GobDump.h"
#include "common/w/Log.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: gobdump FILE\n"
    "\n"
    "Reads FILE, a gob archive (.gob), checks it as the game does when it\n"
    "opens one, and prints its header and every node and element to standard\n"
    "output. Writes no file.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  listed (or this text, for --help)\n"
    "  1  FILE cannot be read or is not a valid archive\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int Usage(const std::string& why) { return ToolIo::Usage("gobdump", why); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  if (const int status = ToolIo::Operands(argc, argv, "gobdump", kHelp, &files); status >= 0) return status;
  if (files.size() != 1 || files[0].empty()) return Usage("give one archive file");
  const char* path = files[0].c_str();
  std::vector<uint8_t> image;
  std::string error;
  if (!ToolIo::ReadFile(path, &image, &error)) {
    std::fprintf(stderr, "gobdump: %s\n", error.c_str());
    return ToolIo::kBadInput;
  }

  Gobs::Gob gob;
  char diagnostic[512];
  if (!gob.Open(image.data(), image.size(), BaseName(path), diagnostic, sizeof diagnostic)) {
    std::fprintf(stderr, "gobdump: %s\n", diagnostic);
    return ToolIo::kBadInput;
  }
  W::Log log(stdout);
  Gobs::GobDump dump(&gob, log);
  dump.Traverse(BaseName(path));
  log.Flush();
  if (std::ferror(stdout)) {
    std::fprintf(stderr, "gobdump: cannot write the listing to standard output\n");
    return ToolIo::kBadInput;
  }
  return ToolIo::kDone;
}
