// The sound driver's mix of one game frame (two fields, 1,601 frames): 48
// voices and 4 streams with reverb, the most the game asks of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/cdvd/Cdvd.h"
#include "platform/sif/SndProtocol.h"
#include "platform/snddriver/Mixer.h"
#include "platform/snddriver/SndDriver.h"
#include "sndpack/SndPack.h"

namespace {

using namespace SndProtocol;

void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int32_t Cmd(int id, std::vector<int32_t> a) {
  return Host::SndDriver::Command(id, reinterpret_cast<const uint8_t*>(a.data()), static_cast<int>(a.size() * 4));
}

// A disc of one bank of 48 looping tones at mixed rates and four stereo
// streams; the driver playing all of them.
bool SetUpScene(const std::filesystem::path& dir, int reverbType) {
  std::vector<SndPack::BankSound> sounds;
  const uint32_t rates[] = {48000, 44100, 32000, 22050};
  for (int i = 0; i < 48; ++i) {
    SndPack::BankSound s;
    s.pcm = SndPack::Tone(200 + 37 * i, rates[i % 4], rates[i % 4] / 2, 3000);
    s.loopStart = 0;
    s.reverbSend = (i % 2) ? 512 : 0;
    s.volGroup = static_cast<uint8_t>(i % 7);
    sounds.push_back(std::move(s));
  }
  std::vector<uint8_t> bank, stream;
  std::string error;
  SndPack::Pcm music = SndPack::Tone(330, 48000, 48000 * 10, 3000);
  SndPack::Pcm stereo{48000, 2, {}};
  for (int16_t s : music.samples) stereo.samples.insert(stereo.samples.end(), {s, static_cast<int16_t>(-s)});
  if (!SndPack::WriteBank(sounds, &bank, &error) || !SndPack::WriteStream(stereo, "bench", &stream, &error)) {
    std::fprintf(stderr, "snddriver_bench: %s\n", error.c_str());
    return false;
  }
  Write(dir / "BENCH.BNK", bank);
  for (int i = 0; i < 4; ++i) Write(dir / ("S" + std::to_string(i) + ".VPK"), stream);
  if (!Host::Disc::Mount(dir.string())) return false;
  Host::SndDriver::Reset();
  Host::SndDriver::Start();
  const SndLoadByLoc loc{static_cast<int32_t>(Host::Disc::Find("BENCH.BNK")->lsn), 0};
  const int32_t b = Host::SndDriver::Load(kBankLoadByLoc, reinterpret_cast<const uint8_t*>(&loc), sizeof loc);
  Cmd(kInitVAGStreamingEx, {5, 12 * 4096, 1, 1});
  Cmd(kSetReverbType, {kBothCores, reverbType});
  Cmd(kSetReverbDepth, {kBothCores, 12000, 12000});
  int playing = 0;
  for (int i = 0; i < 48; ++i) playing += Cmd(kPlaySoundVolPanPMPB, {b, i, 600, i * 7, i * 10 - 240, i * 300 - 7000}) != 0;
  for (int i = 0; i < 4; ++i) {
    SndStreamPlayArgs a{};
    a.loc1 = static_cast<int32_t>(Host::Disc::Find("S" + std::to_string(i) + ".VPK")->lsn);
    a.vol = 700;
    a.pan = static_cast<int16_t>(i * 20);
    a.vol_group = 1;
    a.flags = kStreamLoop | (i % 2 ? kStreamReverb : 0);
    playing += Host::SndDriver::Command(kPlayVAGStreamByLoc, reinterpret_cast<const uint8_t*>(&a), sizeof a) != 0;
  }
  return playing == 52;
}

void BM_MixGameFrame(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("snddriver-bench-" + std::to_string(::getpid()));
  if (!SetUpScene(dir, static_cast<int>(state.range(0)))) {
    state.SkipWithError("the scene did not start");
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    frames = Host::SndDriver::MixField();
    frames += Host::SndDriver::MixField();
    benchmark::DoNotOptimize(frames);
  }
  state.counters["voices"] = Host::SndDriver::VoicesInUse();
  state.counters["frames"] = frames;
  Host::SndDriver::Reset();
  std::filesystem::remove_all(dir);
}
// The least of the repetitions: on a shared machine, the best estimate of
// what the mix costs without other work on the core.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Argument: the reverb type (5, a hall, as the game's levels use; 0 off).
BENCHMARK(BM_MixGameFrame)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);

}  // namespace

namespace {

// The mixer's inner loop alone: one mono voice over a game frame.
void BM_MixMonoVoice(benchmark::State& state) {
  std::vector<float> src(48000, 1000);
  std::vector<float> out(2 * 1601), rev(1601);
  const Host::SndDriver::GainRamp g{0.5f, 0.4f, 0.2f, 1e-6f, 1e-6f, 1e-6f};
  for (auto _ : state) {
    uint64_t pos = 0;
    Host::SndDriver::MixMono(src.data(), &pos, (uint64_t{1} << 32) * 44100 / 48000, 1601, g, out.data(),
                             state.range(0) ? rev.data() : nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixMonoVoice)->Arg(0)->Arg(1)->ComputeStatistics("min", Least);

}  // namespace
