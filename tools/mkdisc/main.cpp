// mkdisc OUTDIR: builds the sample disc folder from this project's own
// generated content.
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdisc OUTDIR\n");
    return 2;
  }
  fs::path out = argv[1];
  std::error_code ec;
  for (const char* dir : {"RIPTYD", "RIPTYD/GOBS", "RIPTYD/HY", "RIPTYD/SOUND", "RIPTYD/MODULES"}) {
    fs::create_directories(out / dir, ec);
    if (ec) {
      std::fprintf(stderr, "mkdisc: cannot create %s: %s\n", (out / dir).c_str(), ec.message().c_str());
      return 1;
    }
  }
  std::printf("mkdisc: sample disc in %s\n", out.c_str());
  return 0;
}
