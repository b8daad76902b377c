/*
 * Brings up the console for the given options: connects the devices, then opens video, input and
 * sound in that order, and last hands the video output a source for its pictures. Each step fills
 * *error and returns false on failure, which ends the start at once and leaves the earlier steps
 * in place. The memory card is opened by a separate call that shares the folder check.
 */
#include "platform/console/Console.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/console/devices/Devices.h"
#include "platform/gs/Gs.h"
#include "platform/host/headless/Headless.h"
#include "platform/host/options/Options.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/host/sdlinput/SdlInput.h"
#include "platform/host/sdlsound/SdlSound.h"
#include "platform/host/soundout/SoundOut.h"
#include "platform/host/video/Video.h"
#include "platform/host/window/Window.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/mc/McCard.h"
#include "platform/mem/Memory.h"
#include "platform/pad/PadSource.h"
#include "platform/prof/Prof.h"
#include "platform/snddriver/SndDriver.h"

namespace Host::Console {
namespace {

// Makes the folder an option names (when it is not there yet) and checks
// that a file can be written into it; false with the reason in *error.
bool MakeWritableFolder(const char* option, const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Tested first so that a plain file in the way gets its own message.
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    *error = std::string(option) + ": " + dir + " is not a folder";
    return false;
  }
  fs::create_directories(dir, ec);
  // Looks at the outcome instead of the return value of create_directories, which is false for a
  // folder that was already there.
  if (!fs::is_directory(dir, ec)) {
    *error = std::string(option) + ": cannot make the folder " + dir + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Only creating a file proves that the folder takes files; /proc, for example, exists but
  // refuses them. The probe is removed again below.
  const fs::path probe = fs::path(dir) / ".riptyd-write-check";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) {
    *error = std::string(option) + ": cannot write into the folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  fs::remove(probe, ec);
  return true;
}

bool OpenVideo(const Options& o, std::string* error) {
  // The folder is needed only when screenshots are asked for, so otherwise it is neither made nor
  // checked.
  if (!o.screenshots.empty() && !MakeWritableFolder("--screenshot-dir", o.screenshotDir, error)) return false;
  std::unique_ptr<Video::Presenter> presenter;
  if (o.headless) {
    // Virtual time starts from cycle 0, whatever mode and time the clock had before.
    Clock::SetMode(Clock::Mode::Virtual);
    Clock::Set(0);
    presenter = std::make_unique<Video::HeadlessPresenter>(stdout);
  } else {
    Video::WindowPresenter::Settings s;
    s.scale = o.scale;
    s.fullscreen = o.fullscreen;
    s.log = o.log;
    presenter = Video::WindowPresenter::Open(s, error);
    if (!presenter) return false;
  }
  Video::InitWith(std::move(presenter), o.frames, o.screenshots, o.screenshotDir);
  return true;
}

bool OpenInput(const Options& o, std::string* error) {
  // A script comes before the headless test, so it replaces the keyboard and controllers in a
  // windowed run too.
  if (!o.input.empty()) {
    std::unique_ptr<Pad::ScriptSource> script = Pad::ScriptSource::Load(o.input, error);
    if (!script) return false;
    // Must come before the move below, which leaves script null.
    Mc::Schedule(script->CardControls());
    Pad::SetSource(std::move(script));
    return true;
  }
  if (o.headless) {
    // A source with no script loaded serves as the idle pad.
    Pad::SetSource(std::make_shared<Pad::ScriptSource>());
    return true;
  }
  std::shared_ptr<Pad::SdlSource> sdl = Pad::SdlSource::Start(o.log, error);
  if (!sdl) return false;
  Pad::SetSource(std::move(sdl));
  return true;
}

// The sound driver's output: --wav FILE, else discarded when headless, else
// the audio device, or discarded (with one line) when there is none.
bool OpenSound(const Options& o, std::string* error) {
  std::shared_ptr<SoundOut::Output> out;
  if (!o.wav.empty()) {
    out = SoundOut::WavFile::Open(o.wav, error);
    if (!out) {
      *error = "--wav: " + *error;
      return false;
    }
  } else if (!o.headless) {
    // Kept apart from *error because a missing audio device does not fail the start.
    std::string why;
    out = SoundOut::SdlSound::Open(&why);
    if (!out) std::fprintf(stderr, "riptyd: %s; the sound is discarded\n", why.c_str());
  }
  if (!out) out = std::make_shared<SoundOut::Discard>();
  // The lambda's copy of the shared pointer keeps the output alive for as long as the driver holds
  // the callback.
  SndDriver::SetOutput([out](const int16_t* frames, int count) { out->Write(frames, count); });
  return true;
}

}  // namespace

bool OpenMemcard(const Options& options, std::string* error) {
  // Checked before mounting, so a bad folder is reported with the option's name and the reason.
  if (!MakeWritableFolder("--memcard", options.memcard, error)) return false;
  if (!Mc::Mount(options.memcard, error)) {
    *error = "--memcard: " + *error;
    return false;
  }
  Mc::SetFrameCounter(&Vsync::Frame);
  return true;
}

bool Start(const Options& options, std::string* error) {
  // Main memory's pages are allocated at their first write: the program's
  // heaps are cleared with Mem::ZeroFill, which leaves the untouched pages
  // alone, so a phase pays only for the memory it uses.
  ConnectDevices();
  if (!OpenVideo(options, error)) return false;
  if (!OpenInput(options, error)) return false;
  if (!OpenSound(options, error)) return false;
  // Arms only for a range that is not empty and does not start below 0, which also makes the casts
  // to unsigned keep their values.
  if (options.stageTo > options.stageFrom && options.stageFrom >= 0) {
    Prof::Arm(static_cast<uint64_t>(options.stageFrom), static_cast<uint64_t>(options.stageTo));
  }
  Video::SetPictureSource([] {
    // Static, so the pixels outlive the call that returns a pointer to them; four bytes for each
    // pixel.
    static std::vector<uint8_t> picture(Video::kWidth * Video::kHeight * 4);
    static Gs::PictureKey shown;  // what `picture` holds
    const Gs::PictureKey key = Gs::Instance().CurrentPictureKey();
    // An unchanged valid key reuses the last picture; an invalid key draws again each time.
    if (!key.valid || !(key == shown)) {
      Gs::Instance().RenderPicture(picture.data());
      shown = key;
    }
    return Video::PictureView{picture.data(), false};
  });
  return true;
}

}  // namespace Host::Console
