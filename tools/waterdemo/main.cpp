// waterdemo: a course's water on the host console. A point runs at 20 m/s on
// a circle across the gridlets, leaving a wake and foam; the swell and the
// ripples move, the nearest patches are simulated at the fine level and the
// ones beyond drawn coarse, with base, environment-map and animated foam
// layers, seen from a chase camera.
//
// Takes the program's host options (--headless, --frames, --screenshot ...)
// and --low-res (the two-player pools). Headless, it prints each frame's
// picture CRC and, at the end, the CRC of the LOD 0 heights and foam; the
// run is the same every time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "demokit/DemoKit.h"
#include "platform/host/video/Video.h"
#include "waterdemo/WaterDemo.h"

int main(int argc, char** argv) {
  bool lowRes = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--low-res") == 0) {
      lowRes = true;
      continue;
    }
    args.push_back(argv[i]);
  }
  DemoKit::Demo demo;
  DemoKit::Setup setup{"waterdemo", {150, 185, 215, 0}, 900,
                       "  --low-res             the water pools of a two-player game\n"};
  if (int status = DemoKit::Start(int(args.size()), args.data(), setup, &demo); status >= 0) return status;

  // The patch services and the engine's box tests run on VU0 through the
  // water library's program.
  OndelEngine::RegisterOndelVu0MicroCode();
  KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());

  static WaterDemo::Scene scene;
  std::string error;
  if (!scene.Build(demo.rc, demo.heap, lowRes, &error)) {
    std::fprintf(stderr, "waterdemo: %s\n", error.c_str());
    return 1;
  }
  Host::Video::SetExitHandler([](int status) {
    std::printf("water crc32 %08x after %d frames\n", scene.HeightsAndFoamCrc(), scene.frame);
    std::fflush(stdout);
    Host::Video::Shutdown();
    std::exit(status);
  });

  for (;;) {
    scene.Step();
    scene.AimCamera();
    scene.BeginFrame();
    DemoKit::BeginCameraFrame(demo, scene.cam);
    scene.Draw();
    DemoKit::EndFrame(demo);
  }
}
