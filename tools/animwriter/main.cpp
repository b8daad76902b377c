// animwriter: writes the generated skinned test character and its animation
// data into a folder: figure.kmi (the skinned model), walk.ani, wave.ani,
// squat.ani (clip frame blocks) and circle.lan (a linear-animation record).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "animwriter/Figure.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: animwriter DIR [TARGET]\n  TARGET: base address of the model's pointers (hex)\n");
    return 2;
  }
  const std::string dir = argv[1];
  const uint32_t target = argc == 3 ? uint32_t(std::strtoul(argv[2], nullptr, 16)) : 0u;
  AnimTool::FigureFiles f;
  std::string error;
  if (!AnimTool::BuildFigureFiles(target, &f, &error)) {
    std::fprintf(stderr, "animwriter: %s\n", error.c_str());
    return 1;
  }
  const bool ok = AnimTool::WriteFile(dir + "/figure.kmi", f.kmi) && AnimTool::WriteFile(dir + "/walk.ani", f.walk) &&
                  AnimTool::WriteFile(dir + "/wave.ani", f.wave) && AnimTool::WriteFile(dir + "/squat.ani", f.squat) &&
                  AnimTool::WriteFile(dir + "/circle.lan", f.circle);
  if (!ok) {
    std::fprintf(stderr, "animwriter: cannot write to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
