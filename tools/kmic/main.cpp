// kmic: compiles a text mesh description into a .kmi model.
//   kmic <mesh.txt> <out.kmi> [--light x y z] [--ambient a] [--diffuse d] [--target 0xADDR]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "kmic/KmiCompiler.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kmic <mesh.txt> <out.kmi> [--light x y z] [--ambient a] [--diffuse d] [--target 0xADDR]\n");
    return 2;
  }
  Kmic::Options opt;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--light" && i + 3 < argc) {
      opt.light = true;
      opt.lightDir = KyrMath::Vector3(std::strtof(argv[i + 1], nullptr), std::strtof(argv[i + 2], nullptr),
                                      std::strtof(argv[i + 3], nullptr));
      i += 3;
    } else if (a == "--ambient" && i + 1 < argc) {
      opt.ambient = std::strtof(argv[++i], nullptr);
    } else if (a == "--diffuse" && i + 1 < argc) {
      opt.diffuse = std::strtof(argv[++i], nullptr);
    } else if (a == "--target" && i + 1 < argc) {
      opt.target = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else {
      std::fprintf(stderr, "kmic: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "kmic: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kmic::Mesh mesh;
  std::string error;
  std::vector<uint8_t> image;
  if (!Kmic::ParseMesh(text, &mesh, &error) || !Kmic::Compile(mesh, opt, &image, &error)) {
    std::fprintf(stderr, "kmic: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::fprintf(stderr, "kmic: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
