/*
 * Plays 16-bit sound by queueing it on an SDL audio device. Open starts SDL audio and opens the
 * device through Sdl::Call; each Write then measures what is still queued to decide whether to
 * drop, pad or just append. The destructor closes the device only while SDL still runs.
 */
#include "platform/host/sdlsound/SdlSound.h"

#include <SDL.h>

#include <vector>

#include "platform/host/sdl/SdlContext.h"

namespace Host::SoundOut {
namespace {

// The longest field is 801 frames, 801 * 2 * 2 = 3204 bytes, so the limits below are 6408 and
// 19224 bytes queued.
constexpr uint32_t kFieldBytes = 801 * kChannels * 2;
constexpr uint32_t kLowFields = 2;
constexpr uint32_t kHighFields = 6;

}  // namespace

std::unique_ptr<SdlSound> SdlSound::Open(std::string* error) {
  if (!Sdl::Start(SDL_INIT_AUDIO, error)) return nullptr;
  SDL_AudioDeviceID device = 0;
  std::string why;
  Sdl::Call([&] {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 1024;
    want.callback = nullptr;  // queued
    SDL_AudioSpec got{};
    // Allowing no changes makes SDL convert to the device's format itself, so the byte counts in
    // Write hold.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device == 0) why = SDL_GetError();
    else SDL_PauseAudioDevice(device, 0);
  });
  if (device == 0) {
    *error = "no audio device: " + why;
    return nullptr;
  }
  return std::unique_ptr<SdlSound>(new SdlSound(device));
}

SdlSound::~SdlSound() {
  const unsigned int device = device_;
  if (Sdl::Running()) Sdl::Call([device] { SDL_CloseAudioDevice(device); });
}

void SdlSound::Write(const int16_t* frames, int count) {
  if (count <= 0) return;
  const uint32_t queued = SDL_GetQueuedAudioSize(device_);
  if (queued > kHighFields * kFieldBytes) return;
  if (queued < kLowFields * kFieldBytes) {
    static const std::vector<uint8_t> silence(kFieldBytes, 0);
    SDL_QueueAudio(device_, silence.data(), static_cast<uint32_t>(silence.size()));
  }
  SDL_QueueAudio(device_, frames, static_cast<uint32_t>(count) * kChannels * 2);
}

}  // namespace Host::SoundOut
