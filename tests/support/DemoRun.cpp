#include "support/DemoRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/host/png/Png.h"
#include "support/TestPaths.h"

namespace TestPaths {
namespace {
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

bool DemoRun::Frame(int n, std::vector<uint8_t>* rgba, int* width, int* height) const {
  char file[32];
  std::snprintf(file, sizeof file, "frame-%06d.png", n);
  return Host::Png::Read((dir / file).string(), rgba, width, height, nullptr);
}

void ExpectPixels(const std::vector<uint8_t>& rgba, int width, const std::vector<PixelProbe>& probes) {
  for (const PixelProbe& p : probes) {
    const uint8_t* c = &rgba[(static_cast<size_t>(p.y) * width + p.x) * 4];
    EXPECT_NEAR(c[0], p.r, 6) << p.what;
    EXPECT_NEAR(c[1], p.g, 6) << p.what;
    EXPECT_NEAR(c[2], p.b, 6) << p.what;
  }
}

DemoRun RunDemo(const std::string& name, const std::string& args, const std::string& scratchName) {
  return RunProgram(BinaryDir() / "demos" / name / name, args, scratchName.empty() ? name : scratchName);
}

DemoRun RunProgram(const std::filesystem::path& tool, const std::string& args, const std::string& scratchName) {
  DemoRun r;
  r.dir = ScratchDir(scratchName);
  if (!std::filesystem::exists(tool)) {
    r.err = "no program " + tool.string();
    return r;
  }
  // The program's data folder (its default memory card among it) is the
  // run's own, so that no run sees what another saved.
  const std::string cmd = "XDG_DATA_HOME=" + (r.dir / "data").string() + " " + tool.string() +
                          " --headless --screenshot-dir " + r.dir.string() + " " + args + " > " +
                          (r.dir / "out.txt").string() + " 2> " + (r.dir / "err.txt").string();
  const int raw = std::system(cmd.c_str());
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadText(r.dir / "out.txt");
  r.err = ReadText(r.dir / "err.txt");
  return r;
}

DemoRun RunInputScript(const std::filesystem::path& program, const std::string& script, int frames,
                       const std::vector<int>& shots, const std::string& scratchName) {
  std::string list;
  for (const int f : shots) list += (list.empty() ? "" : ",") + std::to_string(f);
  return RunProgram(program,
                    "--no-movies --log --frames " + std::to_string(frames) + " --input " +
                        (SourceDir() / "tests" / "input" / script).string() +
                        (list.empty() ? "" : " --screenshot " + list),
                    scratchName);
}

}  // namespace TestPaths
