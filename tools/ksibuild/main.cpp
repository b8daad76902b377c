// ksibuild: packs .kmi models into a .ksi scene.
#include <cstdio>
#include <string>
#include <vector>

#include "common/KyrEngine/ZModel.h"
#include "ksibuild/KsiBuilder.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: ksibuild OUT.ksi MODEL.kmi... [--target ADDR]\n"
    "\n"
    "Reads the models MODEL.kmi (as kmic writes them), checks each as the game's\n"
    "model loader does, and writes them back to back as the scene OUT.ksi, each\n"
    "moved to the address it will have when the scene is loaded at ADDR\n"
    "(default 0). OUT.ksi's folder must exist.\n"
    "\n"
    "  --target ADDR  base address of the scene (decimal or 0x...).\n"
    "  -h, --help     this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  a model cannot be read or is not a model, or OUT.ksi cannot be\n"
    "     written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("ksibuild", why); }

int Fail(const std::string& why) { return ToolIo::Fail("ksibuild", why); }

}  // namespace

int main(int argc, char** argv) {
  uint32_t target = 0;
  // Names in the order given: the output first, then the models, whose order becomes their order
  // in the scene.
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    } else if (a == "--target") {
      // The || tests for a missing argument first, so argv is not read past its end; the ++i
      // consumes the address.
      if (i + 1 >= argc || !ToolIo::ParseU32(argv[++i], false, &target))
        return Usage("--target needs an address (decimal or 0x...)");
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option \"" + a + "\"");
    } else {
      files.push_back(a);
    }
  }
  // files[0] is the output, so two names are the least that make a scene; the check waits for the
  // loop's end because --target may stand anywhere.
  if (files.size() < 2) return Usage("give the output file and at least one model");
  std::vector<std::vector<uint8_t>> models;
  std::string error;
  for (size_t k = 1; k < files.size(); ++k) {
    std::vector<uint8_t> image;
    if (!ToolIo::ReadFile(files[k], &image, &error)) return Fail(error);
    char why[200];
    // Ksi::Build runs the same check but knows a model only by its index; checking here lets the
    // message name the file.
    if (!KyrEngine::CheckKmiFileImage(image.data(), image.size(), why, sizeof why))
      return Fail(files[k] + " is not a model (.kmi): " + why);
    models.push_back(std::move(image));
  }
  std::vector<uint8_t> scene;
  // Can still fail for models that passed above: their size must be a multiple of 16 and their
  // pointers must move to the new base. Nothing is written until the whole scene is built.
  if (!Ksi::Build(models, target, &scene, &error)) return Fail(error);
  if (!ToolIo::WriteFile(files[0], scene, &error)) return Fail(error);
  return ToolIo::kDone;
}
