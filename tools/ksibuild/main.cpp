// ksibuild: packs .kmi models into a .ksi scene.
//   ksibuild <out.ksi> <model.kmi>... [--target 0xADDR]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ksibuild/KsiBuilder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ksibuild <out.ksi> <model.kmi>... [--target 0xADDR]\n");
    return 2;
  }
  uint32_t target = 0;
  std::vector<std::vector<uint8_t>> models;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--target" && i + 1 < argc) {
      target = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
      continue;
    }
    std::ifstream in(a, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ksibuild: cannot read %s\n", a.c_str());
      return 1;
    }
    models.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<uint8_t> scene;
  std::string error;
  if (!Ksi::Build(models, target, &scene, &error)) {
    std::fprintf(stderr, "ksibuild: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(scene.data()), static_cast<std::streamsize>(scene.size()));
  return out ? 0 : 1;
}
