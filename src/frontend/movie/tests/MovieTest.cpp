// The movie player on the stand-in console: movies made by the movie-file
// writer on a disc of the test's own and in its host folders, the real
// decoder, the kernel's threads on virtual time, the sound driver with its
// output captured and a test controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/SndEngine/SndEngine.h"
#include "common/fw/PadMgr.h"
#include "frontend/movie/Movie.h"
#include "frontend/movie/MovieFile.h"
#include "frontend/movie/MoviePackets.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/dma/Dma.h"
#include "platform/dma/HwRegs.h"
#include "platform/gs/Gs.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"
#include "platform/pad/PadSource.h"
#include "platform/snddriver/SndDriver.h"
#include "pss/MpegEncoder.h"
#include "pss/PssWriter.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// ---- the movies ----

constexpr int kW = 160, kH = 112;

// Picture i: four quadrants of colours that change with i.
std::vector<uint8_t> Picture(int i, int w = kW, int h = kH) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      const int q = (x >= w / 2) + 2 * (y >= h / 2);
      p[0] = static_cast<uint8_t>(40 + (q & 1) * 150);
      p[1] = static_cast<uint8_t>(40 + (q >> 1) * 150);
      p[2] = static_cast<uint8_t>((i * 30) % 240 + 10);
      p[3] = 255;
    }
  }
  return rgba;
}

// A 440 Hz tone, `seconds` long, at amplitude 8000.
std::vector<int16_t> Tone(double seconds) {
  std::vector<int16_t> s;
  const int n = static_cast<int>(seconds * 48000);
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440.0 * i / 48000)));
    s.push_back(v);
    s.push_back(v);
  }
  return s;
}

// Picture i of noise: every picture codes large, so the movie outgrows the
// player's rings many times over.
std::vector<uint8_t> Noise(int i, int w, int h) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  uint32_t seed = 12345u + static_cast<uint32_t>(i) * 7919u;
  for (uint8_t& b : rgba) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return rgba;
}

std::vector<uint8_t> MakeMovie(int pictures, bool sound, int w = kW, int h = kH, bool noise = false) {
  Pss::Movie m;
  m.settings.width = w;
  m.settings.height = h;
  for (int i = 0; i < pictures; ++i) m.pictures.push_back(noise ? Noise(i, w, h) : Picture(i, w, h));
  if (sound) m.stereo = Tone(pictures / 29.97);
  std::vector<uint8_t> pss;
  std::string error;
  EXPECT_TRUE(Pss::WriteMovie(m, &pss, &error)) << error;
  return pss;
}

// The same pictures without sound in video packets of exactly 1,024 bytes,
// which tile the player's input ring: held up, it fills to the last byte.
std::vector<uint8_t> TiledMovie(int pictures, int w, int h) {
  Pss::MpegEncoder enc;
  std::string error;
  EXPECT_TRUE(enc.Open(Pss::EncodeSettings{w, h, 3, 15}, &error)) << error;
  for (int i = 0; i < pictures; ++i) EXPECT_TRUE(enc.Add(Noise(i, w, h).data(), &error)) << error;
  EXPECT_TRUE(enc.Finish(&error)) << error;
  std::vector<uint8_t> es;
  for (const Pss::VideoUnit& u : enc.Units()) es.insert(es.end(), u.bytes.begin(), u.bytes.end());
  std::vector<uint8_t> out = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  for (size_t at = 0; at < es.size(); at += 1024) {
    const size_t n = std::min<size_t>(1024, es.size() - at);
    const size_t len = n + 3;
    const uint8_t head[9] = {0x00, 0x00, 0x01, 0xE0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len),
                             0x80, 0x00, 0x00};
    out.insert(out.end(), head, head + 9);
    out.insert(out.end(), es.begin() + static_cast<ptrdiff_t>(at), es.begin() + static_cast<ptrdiff_t>(at + n));
  }
  const uint8_t end[4] = {0x00, 0x00, 0x01, 0xB9};
  out.insert(out.end(), end, end + 4);
  return out;
}

void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
}

// ---- the console ----

// Buffers from main memory above what anything else here uses, taken again
// for every movie as the game's heap is.
uint32_t g_top;
void* Alloc(unsigned size, int alignLog2) {
  const uint32_t align = 1u << alignLog2;
  g_top = (g_top + align - 1) & ~(align - 1);
  void* p = Host::Mem::FromAddr(g_top);
  g_top += size;
  return p;
}

// A controller whose Start button the test presses from a picture on.
class Controller : public Host::Pad::Source {
 public:
  int pressAtPicture = -1;  // -1: never
  int64_t pressedAtField = -1;
  Host::Pad::Sample Get(int pad, uint64_t, bool) override {
    Host::Pad::Sample s;
    s.connected = pad == 0;
    if (s.connected && pressAtPicture >= 0 && LastMovieReport().pictures >= pressAtPicture) {
      s.buttons = Host::Pad::kStart;
      if (pressedAtField < 0) pressedAtField = static_cast<int64_t>(Host::Vsync::Frame());
    }
    Host::Pad::DigitalPressure(&s);
    return s;
  }
};

struct Sound {
  int64_t frames = 0;
  int peak = 0;
};
Sound g_sound;

class MoviePlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Console::ConnectDevices();
    disc = TestPaths::ScratchDir("movie-disc");
    host = TestPaths::ScratchDir("movie-host");
    Write(disc / "MOVIES" / "SHORT.PSS", MakeMovie(12, true));
    Write(disc / "MOVIES" / "FULL.PSS", MakeMovie(8, false, 640, 448));
    Write(disc / "MOVIES" / "LONG.PSS", MakeMovie(70, true));
    Write(disc / "MOVIES" / "NOISE.PSS", MakeMovie(90, true, 320, 224, true));
    Write(disc / "MOVIES" / "TILED.PSS", TiledMovie(90, 320, 224));
    std::vector<uint8_t> bad = MakeMovie(12, true);
    // The sound header's rate: 44,100 Hz instead of 48,000.
    const auto at = std::search(bad.begin(), bad.end(), std::begin("SShd"), std::end("SShd") - 1);
    EXPECT_NE(at, bad.end());
    at[12] = 0x44;
    at[13] = 0xAC;
    Write(disc / "MOVIES" / "BADSOUND.PSS", bad);
    Write(host / "movie.pss", MakeMovie(12, true));
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    Host::FileIo::SetDataRoot(disc.string());
    Host::FileIo::SetOutputRoot(host.string());
    Host::SndDriver::Start();
    Host::SndDriver::SetOutput([](const int16_t* f, int n) {
      g_sound.frames += n;
      for (int i = 0; i < 2 * n; ++i) g_sound.peak = std::max(g_sound.peak, std::abs(static_cast<int>(f[i])));
    });
    ASSERT_EQ(snd_StartSoundSystem(), 1);
    controller = std::make_shared<Controller>();
    Host::Pad::SetSource(controller);
    gPadMgr.Start(1);
  }
  static void TearDownTestSuite() {
    Host::Pad::SetSource(nullptr);
    Host::SndDriver::SetOutput(nullptr);
  }
  void SetUp() override {
    *controller = Controller{};
    g_sound = Sound{};
  }

  // Plays a movie; the fields it took.
  static int64_t Play(const char* path, int volume = 90, int bypass = 30) {
    g_top = Host::Mem::kMainBase + 0x4000000;
    const uint64_t before = Host::Vsync::Frame();
    PlayMovieWith(Alloc, path, volume, bypass);
    return static_cast<int64_t>(Host::Vsync::Frame() - before);
  }

  static inline fs::path disc, host;
  static inline std::shared_ptr<Controller> controller;
};

TEST(MoviePath, DiscPathsAreUpperCasedWithBackslashesAndAVersionOthersKeepOrGetTheirDevice) {
  const struct {
    const char* path;
    bool onDisc;
    const char* name;
  } cases[] = {
      {"cdrom0:/riptyd/movies/orbn.pss", true, "\\RIPTYD\\MOVIES\\ORBN.PSS;1"},
      {"cdrom0:\\MOVIES\\USA.PSS;1", true, "\\MOVIES\\USA.PSS;1"},
      {"cdrom0:/movies/usa.pss;2", true, "\\MOVIES\\USA.PSS;2"},
      {"movies/usa.pss", false, "host0:movies/usa.pss"},
      {"host:movies/usa.pss", false, "host:movies/usa.pss"},
      {"a/b:c.pss", false, "host0:a/b:c.pss"},
  };
  for (const auto& c : cases) {
    const Movie::MoviePath p = Movie::ResolveMoviePath(c.path);
    EXPECT_EQ(p.onDisc, c.onDisc) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
  }
}

TEST_F(MoviePlayer, EveryPathFormPlaysTheWholeMovieWithItsSound) {
  for (const char* path : {"cdrom0:/movies/short.pss", "cdrom0:\\MOVIES\\SHORT.PSS;1", "movie.pss",
                           "host:MOVIES/SHORT.PSS"}) {
    SCOPED_TRACE(path);
    g_sound = Sound{};
    const int64_t fields = Play(path);
    const MovieReport& r = LastMovieReport();
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.pictures, 12);
    EXPECT_EQ(r.shown, 12);
    EXPECT_TRUE(r.sound);
    EXPECT_GT(r.soundBytes, 0);
    EXPECT_EQ(r.soundBytes, r.soundTaken) << "the sound ring drains";
    EXPECT_GT(g_sound.peak, 1000);
    // Two fields a picture, and a few to start and end.
    EXPECT_GE(fields, 24);
    EXPECT_LE(fields, 24 + 12);
  }
}

// Mean difference of two 640 x 448 RGBA pictures over R, G and B.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return sum / (static_cast<double>(a.size()) * 3 / 4);
}

// A full-screen movie fills the screen: each field draws its lines of the
// picture, so once both fields of a picture are up the screen is that
// picture, and the pictures come in order, two fields each.
TEST_F(MoviePlayer, AFullScreenPictureFillsTheScreenInBothFieldsInOrder) {
  std::vector<std::vector<uint8_t>> shots;
  Host::Vsync::SetHook([&](uint64_t, int) { shots.push_back(Host::Gs::Instance().Picture()); });
  Play("cdrom0:/movies/full.pss", 0);
  Host::Vsync::SetHook(nullptr);
  ASSERT_EQ(LastMovieReport().shown, 8);
  std::vector<int> seen;  // the picture each clean screen shows
  for (const auto& shot : shots) {
    for (int i = 0; i < 8; ++i) {
      if (MeanDifference(shot, Picture(i, 640, 448)) < 6) {
        if (seen.empty() || seen.back() != i) seen.push_back(i);
        break;
      }
    }
  }
  // Every picture but the last (its slot frees as its upload starts).
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// The chains alone: a picture of one colour per macroblock lands in the
// texture area at its macroblocks' places, and each field buffer holds its
// lines, centred.
TEST(MovieChains, EveryMacroblockLandsInPlaceAndEachFieldGetsItsLines) {
  Host::Console::ConnectDevices();
  constexpr int w = 64, h = 32;  // 4 x 2 macroblocks
  auto colour = [](int mx, int my) { return 0x80000000u | uint32_t(mx * 60 + 10) | uint32_t(my * 90 + 20) << 8; };
  g_top = Host::Mem::kMainBase + 0x4000000;
  auto* pic = static_cast<uint32_t*>(Alloc(w * h * 4, 6));
  for (int my = 0; my < h / 16; ++my)
    for (int mx = 0; mx < w / 16; ++mx)
      for (int i = 0; i < 256; ++i) pic[(my * (w / 16) + mx) * 256 + i] = colour(mx, my) | uint32_t(i % 16 == 0) << 16;
  auto* tag = static_cast<Movie::VoTag*>(Alloc(sizeof(Movie::VoTag), 6));
  ASSERT_TRUE(Movie::dispSetTags(tag, pic, w, h, 0, 96));
  auto* env = static_cast<Movie::Qw*>(Alloc(16 * 16, 6));
  const int qwc = static_cast<int>((Movie::setDrawEnv(env, 0) - env) / 2);
  Host::Hw::D2_QWC = static_cast<uint32_t>(qwc);
  Host::Hw::D2_MADR = Host::Mem::ToAddr(env);
  Host::Hw::D2_CHCR = Host::Dma::kChcrDir | Host::Dma::kChcrStr;
  for (int field = 0; field < 2; ++field) {
    Host::Hw::D2_QWC = 0;
    Host::Hw::D2_TADR = Host::Mem::ToAddr(tag->v[field]);
    Host::Hw::D2_CHCR = Host::Dma::kChcrDir | Host::Dma::kChcrModChain | Host::Dma::kChcrStr;
  }
  const auto& m = Host::Gs::Instance().Memory();
  for (int my = 0; my < 2; ++my)
    for (int mx = 0; mx < 4; ++mx) {
      EXPECT_EQ(m.ReadPixel(0, Movie::kTexBlock, 12, mx * 16 + 3, my * 16 + 5) & 0xFFFFFF, colour(mx, my) & 0xFFFFFF);
      // Field lines: picture lines 2j (field 0) and 2j + 1 (field 1) at line (480 - h) / 4 + j.
      for (int field = 0; field < 2; ++field)
        EXPECT_EQ(m.ReadPixel(0, field * 96 * 32, 12, (720 - w) / 2 + mx * 16 + 3, (480 - h) / 4 + my * 8 + 2) & 0xFFFFFF,
                  colour(mx, my) & 0xFFFFFF)
            << mx << " " << my << " field " << field;
    }
}

TEST_F(MoviePlayer, AMissingFileReturnsAtOnce) {
  for (const char* path : {"cdrom0:/movies/none.pss", "none.pss"}) {
    EXPECT_LE(Play(path), 1) << path;
    EXPECT_FALSE(LastMovieReport().opened);
    EXPECT_EQ(LastMovieReport().pictures, 0);
  }
}

TEST_F(MoviePlayer, VolumeIsClampedAndZeroTakesNoSound) {
  Play("cdrom0:/movies/short.pss", 100);
  const int full = g_sound.peak;
  g_sound = Sound{};
  Play("cdrom0:/movies/short.pss", 150);
  EXPECT_EQ(g_sound.peak, full);
  g_sound = Sound{};
  Play("cdrom0:/movies/short.pss", 50);
  EXPECT_NEAR(g_sound.peak, full / 2, full / 10);
  g_sound = Sound{};
  Play("cdrom0:/movies/short.pss", 0);
  EXPECT_EQ(g_sound.peak, 0);
  EXPECT_FALSE(LastMovieReport().sound);
  EXPECT_EQ(LastMovieReport().soundTaken, 0) << "no sound callback";
  EXPECT_EQ(LastMovieReport().pictures, 12);
}

TEST_F(MoviePlayer, ABadSoundHeaderPlaysTheMovieSilently) {
  Play("cdrom0:/movies/badsound.pss");
  EXPECT_FALSE(LastMovieReport().sound);
  EXPECT_EQ(LastMovieReport().pictures, 12);
  EXPECT_EQ(g_sound.peak, 0);
}

TEST_F(MoviePlayer, AStartBeforeTheBypassPictureDoesNothingAfterItEndsTheMovieWithinSixFields) {
  controller->pressAtPicture = 20;
  Play("cdrom0:/movies/long.pss", 90, 30);
  EXPECT_FALSE(LastMovieReport().skipped);
  EXPECT_EQ(LastMovieReport().pictures, 70);

  *controller = Controller{};
  controller->pressAtPicture = 32;
  Play("cdrom0:/movies/long.pss", 90, 30);
  EXPECT_TRUE(LastMovieReport().skipped);
  EXPECT_LT(LastMovieReport().pictures, 40);
  ASSERT_GE(controller->pressedAtField, 0);
  EXPECT_LE(static_cast<int64_t>(Host::Vsync::Frame()) - controller->pressedAtField, 6);
}

// A skip at any moment ends the movie: at its first picture, with the input
// ring full to its last byte (the decoder has ended, so nothing will make
// room for the end code), and when the whole file has been read (the
// reading loop is over: the tap is not seen, and the movie plays out).
TEST_F(MoviePlayer, ASkipAtTheStartWithTheRingFullOrAtTheEndNeverHangs) {
  const struct {
    const char* path;
    int picture, volume;
    bool skips;
  } cases[] = {
      {"cdrom0:/movies/noise.pss", 1, 90, true},  {"cdrom0:/movies/tiled.pss", 40, 0, true},
      {"cdrom0:/movies/noise.pss", 40, 90, true}, {"cdrom0:/movies/noise.pss", 89, 90, false},
      {"cdrom0:/movies/tiled.pss", 90, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " picture " << c.picture << " volume " << c.volume);
    *controller = Controller{};
    controller->pressAtPicture = c.picture;
    const int64_t fields = Play(c.path, c.volume, 0);
    EXPECT_EQ(LastMovieReport().skipped, c.skips);
    EXPECT_LE(fields, 2 * 90 + 12);
    if (c.skips) EXPECT_LE(static_cast<int64_t>(Host::Vsync::Frame()) - controller->pressedAtField, 6);
    else EXPECT_EQ(LastMovieReport().pictures, 90);
  }
}

}  // namespace
