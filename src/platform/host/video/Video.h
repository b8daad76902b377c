// Video output: at each vertical blank the display picture (640 x 448, as the
// GS's read circuits produce it) is handed to a back end, a Presenter: the
// window (platform/host/window, SDL) or headless (platform/host/headless: no
// display, prints a checksum of each picture). Chosen frames are also written
// as PNG files, and the output ends the program after a number of frames.
//
// The program's start-up (platform/console) picks the back end from the
// command line and wires it:
//   Host::Video::InitWith(presenter, frames, screenshots, dir);  // before the first sceGsSyncV
//   Host::Video::SetPictureSource([] { ... });                   // where pictures come from
// Frames are counted in vertical blanks (59.94 a second); frame 0 is the
// picture presented at the first one. Nothing here needs SDL or a display:
// the engine halts through it and tests drive it with their own presenter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host::Video {

constexpr int kWidth = 640;
constexpr int kHeight = 448;

// A display picture: kWidth x kHeight pixels, bytes R, G, B, A in memory
// order (alpha is not shown). Null pixels show black. widescreen: the game
// draws for a 16:9 screen (shown 16:9 instead of 4:3).
struct PictureView {
  const uint8_t* rgba = nullptr;
  bool widescreen = false;
};
using PictureSource = std::function<PictureView()>;

// A back end.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows one picture (rgba never null here) as frame `frame`.
  virtual void Present(const PictureView& picture, uint64_t frame) = 0;
  // True when the user asked to end the program (a closed window).
  virtual bool QuitRequested() { return false; }
  // True for a back end a user looks at (a window): it stays up after Halt.
  virtual bool Interactive() const { return false; }
  // False when Present ignores the picture: then it is not read out (and
  // Present not called) unless the frame is also a screenshot.
  virtual bool NeedsPicture() const { return true; }
};

// Sets up the output with a back end: frameLimit (--frames; -1 runs on),
// the frames written as screenshots (--screenshot) into screenshotDir
// (--screenshot-dir, which must exist). Installs the vertical-blank hook.
void InitWith(std::unique_ptr<Presenter> presenter, long frameLimit, std::vector<long> screenshots,
              std::string screenshotDir);
void SetPictureSource(PictureSource source);

// Presents the picture of frame `frame` now (the vertical-blank hook does this).
void PresentFrame(uint64_t frame);

// How the program ends when --frames is reached or the window is closed
// (status 0), or after Halt. The default shuts the output down and calls
// std::exit. The handler must not return.
void SetExitHandler(std::function<void(int status)> handler);
// Stops the program for good after an assertion screen: presents the current
// picture at one more vertical blank; a window stays open and drawn (a blank
// at a time) until the user closes it or the frame limit is reached; then the
// program ends with `status`.
[[noreturn]] void Halt(int status);

// Drops the back end (closing the window, if any) and removes the
// vertical-blank hook.
void Shutdown();

// The back end (null before InitWith).
Presenter* GetPresenter();

// CRC-32 of a picture's bytes, as the headless output prints it.
uint32_t Checksum(const uint8_t* rgba);
// CRC-32 (zlib's polynomial and values) of any bytes; carry-less multiplies
// where the CPU has them.
uint32_t Crc32(const uint8_t* data, size_t bytes);
// The file name of a frame's screenshot in a folder: DIR/frame-000123.png.
std::string ScreenshotPath(const std::string& dir, uint64_t frame);

}  // namespace Host::Video
