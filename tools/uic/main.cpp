// uic: compiles a UI source file into an asset database (.adb).
//
//   uic <source.ui> <out.adb>
#include <cstdio>
#include <fstream>

#include "uic/UiCompiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uic <source.ui> <out.adb>\n");
    return 2;
  }
  const Uic::Result r = Uic::CompileFile(argv[1]);
  if (!r.ok) {
    std::fprintf(stderr, "uic: %s\n", r.error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(r.adb.data()), static_cast<std::streamsize>(r.adb.size()));
  if (!out) {
    std::fprintf(stderr, "uic: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
