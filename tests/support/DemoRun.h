// Runs one of the build's demo programs headless, as the picture tests do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestPaths {

struct DemoRun {
  int status = -1;            // the program's exit status (-1: it did not exit normally)
  std::filesystem::path dir;  // where its screenshots went
  std::string out, err;       // its standard output and error

  // Reads the screenshot of frame n; false when there is none.
  bool Frame(int n, std::vector<uint8_t>* rgba, int* width, int* height) const;
};

// A pixel a picture test expects: its place and colour, each channel within 6.
struct PixelProbe {
  const char* what;
  int x, y;
  int r, g, b;
};
// Checks every probe against an RGBA picture `width` pixels wide.
void ExpectPixels(const std::vector<uint8_t>& rgba, int width, const std::vector<PixelProbe>& probes);

// The pixels of the box x0..x1, y0..y1 (inclusive) of an RGBA picture
// `width` pixels wide that pass test(r, g, b).
template <class Test>
int CountPixels(const std::vector<uint8_t>& rgba, int width, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      n += test(int(p[0]), int(p[1]), int(p[2])) ? 1 : 0;
    }
  return n;
}

// Runs demos/NAME/NAME of the build tree with --headless, --screenshot-dir
// set to a fresh folder and the given arguments.
DemoRun RunDemo(const std::string& name, const std::string& args, const std::string& scratchName = "");
// The same for any program of the build.
DemoRun RunProgram(const std::filesystem::path& program, const std::string& args, const std::string& scratchName);
// The game without movies, logging, on the input script tests/input/SCRIPT
// for `frames` fields, with the screenshots of `shots`.
DemoRun RunInputScript(const std::filesystem::path& program, const std::string& script, int frames,
                       const std::vector<int>& shots, const std::string& scratchName);

}  // namespace TestPaths
