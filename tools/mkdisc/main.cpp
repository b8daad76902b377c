// mkdisc OUTDIR: builds the sample disc folder from this project's own
// generated content.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "mkdisc/DiscContent.h"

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
  std::string error;
  const std::vector<Mkdisc::DiscFile> files = Mkdisc::StartupFiles(&error);
  if (!error.empty()) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  for (const Mkdisc::DiscFile& f : files) {
    const fs::path path = out / f.path;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    if (!file) {
      std::fprintf(stderr, "mkdisc: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  std::printf("mkdisc: sample disc in %s\n", out.c_str());
  return 0;
}
