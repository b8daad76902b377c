/*
 * Writes sound to a WAV file that stays readable while it grows. Open creates the file with a
 * header for zero frames; each Write appends its samples, adds to the frame count and rewrites the
 * header from it. Any failed step sets a flag that turns later writes into no-ops.
 */
#include "platform/host/soundout/SoundOut.h"

#include <cerrno>
#include <cstring>

namespace Host::SoundOut {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = kChannels * 2;
// A WAV file's sizes are 32-bit: fields past this many frames are dropped.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - kHeaderBytes) / kFrameBytes;

// Copies in the host's byte order, which is WAV's order on a little-endian machine.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

}  // namespace

std::unique_ptr<WavFile> WavFile::Open(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb+");
  if (!f) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<WavFile> wav(new WavFile(f, path));
  wav->UpdateHeader();
  if (wav->failed_) {
    *error = "cannot write " + path;
    return nullptr;
  }
  return wav;
}

WavFile::~WavFile() {
  if (file_) std::fclose(file_);
}

void WavFile::UpdateHeader() {
  uint8_t h[kHeaderBytes];
  const uint32_t data = static_cast<uint32_t>(frames_ * kFrameBytes);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte start: 44 - 8 = 36, so 800 frames give 36 + 3200 =
  // 3236.
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, kChannels);
  Put32(h + 24, kRate);
  Put32(h + 28, kRate * kFrameBytes);
  Put16(h + 32, kFrameBytes);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
  // The last seek returns to the end so that the next field is appended, and the flush lets other
  // readers see it.
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
      std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
    failed_ = true;
}

void WavFile::Write(const int16_t* frames, int count) {
  // Returning early once failed also keeps the message below to a single line.
  if (failed_ || count <= 0 || frames_ + static_cast<uint64_t>(count) > kMaxFrames) return;
  if (std::fwrite(frames, kFrameBytes, static_cast<size_t>(count), file_) != static_cast<size_t>(count)) {
    failed_ = true;
  } else {
    frames_ += static_cast<uint64_t>(count);
    UpdateHeader();
  }
  if (failed_) std::fprintf(stderr, "riptyd: writing the sound to %s failed; the rest is discarded\n", path_.c_str());
}

}  // namespace Host::SoundOut
