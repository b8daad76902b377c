// sounddemo: a scripted scene for the ear, through the real sound engine and
// the IOP sound driver. A craft with a humming engine passes the listener
// from left to right (its pan sweeps, its distance volume rises and falls,
// Doppler raises its pitch while it approaches and lowers it as it leaves),
// rapids murmur along a line ahead, a bell rings on the left, and a speaker
// says two sentences, the first of three phrases played back to back. Its
// sounds are made at start-up (sndpack's writers) on a small disc of its own
// in a temporary folder. Hear it in the window, or headless with --wav FILE.
// The picture is the cleared frame buffer, its colour following the craft.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/SndEngine/SndEngine.h"
#include "demokit/DemoKit.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/sif/Sif.h"
#include "sndpack/SndPack.h"

using KyrMath::Vector3;

namespace {

constexpr int kRate = 48000;
constexpr float kFrameSeconds = 2 * 1001.0f / 60000.0f;  // a frame is two fields

// The demo's bank: its sounds in this order.
enum DemoSound { kHum, kBell, kRapids, kDemoSounds };

std::filesystem::path g_discFolder;

void RemoveDisc() {
  std::error_code ec;
  if (!g_discFolder.empty()) std::filesystem::remove_all(g_discFolder, ec);
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

int16_t Clip(double v) { return static_cast<int16_t>(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v)))); }

// An engine's hum: a 110 Hz tone with its harmonics, a whole number of
// cycles long so that it loops without a click.
SndPack::Pcm Hum() {
  SndPack::Pcm p;
  p.rate = kRate;
  const int frames = kRate / 110 * 110;  // 1 s at 110 Hz: whole cycles
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate, w = 2.0 * M_PI * 110.0 * t;
    p.samples.push_back(Clip(9000 * std::sin(w) + 5000 * std::sin(2 * w) + 3000 * std::sin(3 * w) +
                             1500 * std::sin(5 * w)));
  }
  return p;
}

// A bell: 880 Hz and its partials, fading over a second.
SndPack::Pcm Bell() {
  SndPack::Pcm p;
  p.rate = kRate;
  for (int i = 0; i < kRate; ++i) {
    const double t = static_cast<double>(i) / kRate, w = 2.0 * M_PI * 880.0 * t;
    p.samples.push_back(Clip(std::exp(-4.0 * t) * (12000 * std::sin(w) + 5000 * std::sin(2.76 * w))));
  }
  return p;
}

// Rapids: smoothed noise of a fixed generator, two seconds, looped.
SndPack::Pcm Rapids() {
  SndPack::Pcm p;
  p.rate = kRate;
  uint32_t seed = 12345;
  double low = 0.0;
  for (int i = 0; i < 2 * kRate; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double white = static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
    low += 0.08 * (white - low);
    p.samples.push_back(Clip(20000 * low));
  }
  return p;
}

// A spoken phrase stands in as a little tune: notes of a tenth of a second.
SndPack::Pcm Phrase(std::initializer_list<double> notes) {
  SndPack::Pcm p;
  p.rate = kRate;
  for (double hz : notes) {
    const int n = kRate / 10;
    for (int i = 0; i < n; ++i) {
      const double env = std::sin(M_PI * i / n);
      p.samples.push_back(Clip(10000 * env * std::sin(2.0 * M_PI * hz * i / kRate)));
    }
  }
  return p;
}

// Makes the demo's disc: the driver's module, the bank and the phrase file.
bool MakeDisc(const std::filesystem::path& folder, std::vector<uint32_t>* phraseAddresses, std::string* error) {
  std::vector<SndPack::BankSound> sounds(kDemoSounds);
  sounds[kHum].pcm = Hum();
  sounds[kHum].loopStart = 0;
  sounds[kHum].volGroup = 4;  // engine
  sounds[kBell].pcm = Bell();
  sounds[kBell].reverbSend = 400;
  sounds[kRapids].pcm = Rapids();
  sounds[kRapids].loopStart = 0;
  std::vector<uint8_t> bank, phrases;
  if (!SndPack::WriteBank(sounds, &bank, error)) return false;
  const std::vector<SndPack::Pcm> pcm = {Phrase({392, 440, 494}), Phrase({523, 494}), Phrase({440, 392, 330, 392}),
                                         Phrase({330, 392, 523})};
  if (!SndPack::WritePhraseFile(pcm, {"ready", "steady", "go go go", "again"}, &phrases, phraseAddresses, error))
    return false;
  const std::string module = "sound driver module (placeholder)\n";
  return WriteFile(folder / "RIPTYD" / "MODULES" / "WEXLSND.IRX", {module.begin(), module.end()}) &&
         WriteFile(folder / "RIPTYD" / "SOUND" / "DEMO.BNK", bank) &&
         WriteFile(folder / "RIPTYD" / "SOUND" / "DEMO.SDF", phrases);
}

SndBankDef g_banks[1] = {{0, "\\RIPTYD\\SOUND\\DEMO.BNK;1", 0, cBankGroupPermanent}};
SndBankMap g_map[kDemoSounds] = {{kHum, 0, 1}, {kBell, 0, 0}, {kRapids, 0, 1}};

}  // namespace

int main(int argc, char** argv) {
  DemoKit::Demo demo;
  if (int status = DemoKit::Start(argc, argv, {"sounddemo", {0, 0, 0, 0}}, &demo); status >= 0) return status;

  g_discFolder = std::filesystem::temp_directory_path() / ("sounddemo-" + std::to_string(getpid()));
  std::atexit(RemoveDisc);
  std::vector<uint32_t> phrase;
  std::string error;
  if (!MakeDisc(g_discFolder, &phrase, &error) || !Host::Disc::Mount(g_discFolder.string())) {
    std::fprintf(stderr, "sounddemo: cannot make its disc in %s: %s\n", g_discFolder.c_str(), error.c_str());
    return 1;
  }
  sceCdlFILE sdf{};
  sceCdSearchFile(&sdf, "\\RIPTYD\\SOUND\\DEMO.SDF;1");
  auto loc = [&](int i) { return static_cast<int>(sdf.lsn + 1 + phrase[static_cast<size_t>(i)]); };

  if (sceSifLoadModule("cdrom0:\\RIPTYD\\MODULES\\WEXLSND.IRX;1", 0, nullptr) < 0)
    std::fprintf(stderr, "sounddemo: the sound driver's module did not load\n");
  SndEngine engine;
  engine.InitSoundSystem(8, 2, 1, demo.heap);
  engine.InitStreaming(5, 12);
  engine.InitSoundBanks(g_banks, 1);
  engine.InitSoundBankMap(g_map, kDemoSounds);
  engine.LoadBankGroup(cBankGroupPermanent);
  engine.SetGroupVol(8, 1.0f);
  engine.SetReverbType(4);
  engine.SetReverbDepth(6000);

  SndListener* ear = engine.GetListener(0);
  ear->Process(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));  // facing +y, z up

  // The craft: from 120 m to the left to 120 m to the right, 15 m ahead.
  SndBankEmitter* craft = engine.AllocBankEmitter()->em;
  craft->SetSound(kHum);
  craft->SetType(SndBankEmitter::c3DPoint);
  craft->SetListener(ear);
  craft->SetMinMaxDist(5.0f, 150.0f);
  craft->SetLabel("craft");
  const Vector3 craftVel(24.0f, 0.0f, 0.0f);
  craft->SetVelocity(craftVel);
  // The rapids: a line ahead.
  SndBankEmitter* rapids = engine.AllocBankEmitter()->em;
  rapids->SetSound(kRapids);
  rapids->SetType(SndBankEmitter::c3DLine);
  rapids->SetListener(ear);
  rapids->SetPosition(Vector3(-40, 60, 0), Vector3(40, 60, 0));
  rapids->SetMinMaxDist(5.0f, 90.0f);
  rapids->SetVolume(0.5f);
  rapids->SetLabel("rapids");
  // The bell: plain stereo, on the left.
  SndBankEmitter* bell = engine.AllocBankEmitter()->em;
  bell->SetSound(kBell);
  bell->SetPan(270.0f);
  bell->SetLabel("bell");
  // The speaker.
  SndStreamEmitter* speaker = engine.AllocStreamEmitter()->em;
  speaker->SetLabel("speaker");

  KyrEngine::RenderContext* rc = demo.rc;
  for (uint32_t n = 0;; ++n) {
    const float t = static_cast<float>(n) * kFrameSeconds;
    craft->SetPosition(Vector3(-120.0f, 15.0f, 0.0f) + craftVel * t);
    if (n == 0) {
      craft->Play(1.0f, 0);
      rapids->Play(1.0f, 0);
    }
    if (n == 75) bell->Play(1.0f, 0);
    if (n == 30 || n == 35) {
      SndStreamDialog sentence;
      if (n == 30) {
        for (int i = 0; i < 3; ++i) sentence.loc[i] = loc(i);
        sentence.nPhrases = 3;
      } else {
        sentence.loc[0] = loc(3);
        sentence.nPhrases = 1;
        sentence.delay = 10;
      }
      speaker->PlayDialog(sentence);
    }
    engine.Process();

    const float x = std::fmin(1.0f, std::fmax(0.0f, (craft->pos.x + 120.0f) / 240.0f));
    const uint8_t r = static_cast<uint8_t>(40 + 160 * x), b = static_cast<uint8_t>(200 - 160 * x);
    for (auto& env : rc->dbDrawEnv) KyrEngine::RenderContext::SetupClear(env, 640, 448, {r, 40, b, 0});
    KyrEngine::VifDmaConstructor* d = DemoKit::BeginFrame(demo);
    rc->AddTestContext(d, true);
    rc->AddFrameBufferContext(d, true);
    DemoKit::EndFrame(demo);
  }
}
