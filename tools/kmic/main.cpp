// kmic: compiles a text mesh description into a .kmi model.
#include <cstdio>
#include <string>
#include <vector>

#include "kmic/KmiCompiler.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: kmic MESH.txt OUT.kmi [--light X Y Z] [--ambient A] [--diffuse D] [--target ADDR]\n"
    "\n"
    "Reads MESH.txt, a mesh described as text (name, material, bone, v and t\n"
    "lines, '#' starting a comment), and writes the model OUT.kmi, its pointers\n"
    "computed for the base address ADDR (default 0). OUT.kmi's folder must exist.\n"
    "\n"
    "  --light X Y Z  bake lighting into the vertex colours, the light\n"
    "                 travelling along (X, Y, Z) (rigid models only).\n"
    "  --ambient A    the ambient part of the baked light (default 0.35).\n"
    "  --diffuse D    the diffuse part of the baked light (default 0.75).\n"
    "  --target ADDR  base address of the model's pointers (decimal or 0x...).\n"
    "  -h, --help     this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  MESH.txt cannot be read or is not a usable mesh, or OUT.kmi\n"
    "     cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("kmic", why); }

int Fail(const std::string& why) { return ToolIo::Fail("kmic", why); }

}  // namespace

int main(int argc, char** argv) {
  // Options not given on the command line keep the defaults that Kmic::Options sets.
  Kmic::Options opt;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as a number whatever it looks like, so in "--light 0 -1 0" the -1 is
    // not read as an option. Moving i past it keeps the loop from seeing it again; with no
    // argument left, i stays put and the result is false.
    auto number = [&](float* v) { return i + 1 < argc && ToolIo::ParseFloat(argv[++i], v); };
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    } else if (a == "--light") {
      float x, y, z;
      if (!number(&x) || !number(&y) || !number(&z)) return Usage("--light needs three numbers");
      // Reached only after all three numbers parsed; the || chain reads them in the order x, y, z.
      opt.light = true;
      opt.lightDir = KyrMath::Vector3(x, y, z);
    } else if (a == "--ambient") {
      if (!number(&opt.ambient)) return Usage("--ambient needs a number");
    } else if (a == "--diffuse") {
      if (!number(&opt.diffuse)) return Usage("--diffuse needs a number");
    } else if (a == "--target") {
      if (i + 1 >= argc || !ToolIo::ParseU32(argv[++i], false, &opt.target))
        return Usage("--target needs an address (decimal or 0x...)");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" has size 1 and so counts as a file name instead.
      return Usage("unknown option \"" + a + "\"");
    } else {
      files.push_back(a);
    }
  }
  // Checked after the loop, so options may stand before, between or after the two names.
  if (files.size() != 2) return Usage("give a mesh file and an output file");
  std::string text, error;
  if (!ToolIo::ReadText(files[0], &text, &error)) return Fail(error);
  Kmic::Mesh mesh;
  std::vector<uint8_t> image;
  // ParseMesh and Compile see only the text and the mesh, so the file name is put in front of
  // their reason here. The output is written only after both succeed, so a bad mesh leaves an
  // existing OUT.kmi as it was.
  if (!Kmic::ParseMesh(text, &mesh, &error) || !Kmic::Compile(mesh, opt, &image, &error))
    return Fail(files[0] + ": " + error);
  if (!ToolIo::WriteFile(files[1], image, &error)) return Fail(error);
  return ToolIo::kDone;
}
