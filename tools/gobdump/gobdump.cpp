// gobdump FILE: prints a gob archive as the archive dump lists it.
//
// Exit status: 0 listed, 1 not a valid archive, 2 usage or unreadable file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/gob/Gob.h"
#include "common/gob/GobDump.h"
#include "common/w/Log.h"

namespace {

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: gobdump FILE\n");
    return 2;
  }
  const char* path = argv[1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gobdump: cannot open %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "gobdump: cannot read %s\n", path);
    return 2;
  }

  Gobs::Gob gob;
  char diagnostic[512];
  if (!gob.Open(image.data(), image.size(), BaseName(path), diagnostic, sizeof diagnostic)) {
    std::fprintf(stderr, "gobdump: %s\n", diagnostic);
    return 1;
  }
  W::Log log(stdout);
  Gobs::GobDump dump(&gob, log);
  dump.Traverse(BaseName(path));
  log.Flush();
  return std::ferror(stdout) ? 2 : 0;
}
