// The sound engine's frame step as a race drives it: 150 bank emitters (40
// looping 3-D sounds within hearing, 110 switched off out of range), a music
// stream and three speakers, the listener turning so that every audible
// emitter's pan changes each frame. The driver is the host's, reached through
// the SIF layer, so the figure includes the client's batching, the RPC calls
// and the driver's command handling, not its mixing (bench/snddriver).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/SndEngine/SndEngine.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"
#include "platform/snddriver/SndDriver.h"
#include "sndpack/SndPack.h"

namespace {

using KyrMath::Vector3;

void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
}

SndBankDef g_bank[1] = {{0, "\\BENCH.BNK;1", 0, 0}};
SndBankMap g_map[8] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}};

void EngineFrame(benchmark::State& state) {
  Host::Mem::Init();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sndengine-bench-" + std::to_string(getpid()));
  std::vector<SndPack::BankSound> sounds(8);
  for (int i = 0; i < 8; ++i) {
    sounds[static_cast<size_t>(i)].pcm = SndPack::Tone(100 + 50 * i, 48000, 24000, 3000);
    sounds[static_cast<size_t>(i)].loopStart = 0;
  }
  std::vector<uint8_t> bank, stream;
  std::string error;
  if (!SndPack::WriteBank(sounds, &bank, &error) ||
      !SndPack::WriteStream(SndPack::Tone(330, 48000, 48000 * 600, 3000), "bench", &stream, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Write(dir / "BENCH.BNK", bank);
  Write(dir / "MUSIC.VPK", stream);
  Write(dir / "WEXLSND.IRX", {'m'});
  Host::Disc::Mount(dir.string());
  Host::SndDriver::Install();
  Host::SndDriver::Reset();
  sceSifLoadModule("cdrom0:\\WEXLSND.IRX;1", 0, nullptr);

  SndEngine engine;
  engine.InitSoundSystem(150, 4, 2);
  engine.InitStreaming(5, 12);
  engine.InitSoundBanks(g_bank, 1);
  engine.InitSoundBankMap(g_map, 8);
  engine.LoadBankGroup(0);
  SndListener* ear = engine.GetListener(0);
  for (int i = 0; i < 150; ++i) {
    SndBankEmitter* em = engine.AllocBankEmitter()->em;
    em->SetSound(i % 8);
    em->SetType(SndBankEmitter::c3DPoint);
    em->SetListener(ear);
    const float a = 0.04f * static_cast<float>(i), r = i < 40 ? 20.0f + static_cast<float>(i) : 500.0f;
    em->SetPosition(Vector3(r * std::cos(a), r * std::sin(a), 0.0f));
    em->SetVelocity(Vector3(3.0f, 0.0f, 0.0f));
    em->Play(1.0f, 0);
  }
  const int music = static_cast<int>(Host::Disc::Find("MUSIC.VPK")->lsn);
  SndStreamMusic piece;
  piece.left_track = music;
  engine.AllocStreamEmitter()->em->PlayMusic(piece, nullptr);
  for (int s = 0; s < 3; ++s) {
    SndStreamDialog sentence;
    sentence.loc[0] = music;
    sentence.nPhrases = 1;
    engine.AllocStreamEmitter()->em->PlayDialog(sentence);
  }
  for (int i = 0; i < 4; ++i) engine.Process();  // everything started

  float turn = 0.0f;
  for (auto _ : state) {
    turn += 0.05f;
    ear->Process(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(std::sin(turn), std::cos(turn), 0));
    engine.Process();
  }
  state.counters["voices"] = Host::SndDriver::VoicesInUse();
  engine.StopAllSounds();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
