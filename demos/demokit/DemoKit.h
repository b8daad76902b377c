// What the engine's demo programs share: host start-up from the program's
// options, a render context booted as the application boots it, the two
// per-frame data writers and a heap, all in console main memory; and the
// frame cycle's set-up and flip.
#pragma once

#include <string>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/RenderContext.h"
#include "platform/host/options/Options.h"

namespace KyrEngine {
class EssentialCamera;
}

namespace DemoKit {

struct Demo {
  Host::Options options;
  KyrEngine::RenderContext* rc = nullptr;
  KyrEngine::VifDmaConstructor* data = nullptr;  // two, one per frame parity
  KyrCore::StackHeap* heapRecord = nullptr;
  KyrCore::ZStackAllocator* heap = nullptr;      // 16 MiB for textures, models and the like
};

struct Setup {
  const char* name;                  // for messages and --help
  KyrEngine::RGBA8 clear;            // the draw environment's clear colour
  long defaultFrames = 600;          // when --frames is not given
  const char* extraHelp = nullptr;   // more --help lines
  bool mountDisc = false;            // mount --disc (default: the build's sample disc)
  unsigned dataWriterBytes = 0x80000;
};

// Parses the options and starts the host console and the render context.
// Returns -1 to go on, or the status the program should exit with (--help,
// bad options, no window).
int Start(int argc, char** argv, const Setup& setup, Demo* demo);

// The application's frame set-up: the main VU1 program, the double-buffered
// input area and the initial context. Returns this frame's data writer.
KyrEngine::VifDmaConstructor* BeginFrame(Demo& demo);
// BeginFrame, then the test and frame-buffer contexts and the camera's draw
// context: its four matrices and the identity model matrix.
KyrEngine::VifDmaConstructor* BeginCameraFrame(Demo& demo, const KyrEngine::EssentialCamera* cam);
// Ends the frame: the list is closed, the limiter waits, the buffers flip and
// the new parity's data writer is rewound.
void EndFrame(Demo& demo);

}  // namespace DemoKit
