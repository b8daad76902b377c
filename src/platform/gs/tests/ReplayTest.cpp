#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gsreplay/GifReplay.h"
#include "platform/gs/Gs.h"
#include "platform/host/png/Png.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path Data(const char* name) {
  return TestPaths::SourceDir() / "src/platform/gs/tests/data" / name;
}

// The packet files (written by data/make_packets.py) replayed and compared
// with their golden pictures, a difference of 2 per channel allowed.
TEST(GsReplay, PacketFilesRenderTheirGoldenPictures) {
  struct Case { const char* gif; const char* png; uint32_t fbp, fbw, psm; int w, h; };
  const Case cases[] = {{"scene_ct32.gif", "scene_ct32.png", 0, 10, PSMCT32, 640, 448},
                        {"scene_ct16s.gif", "scene_ct16s.png", 0, 2, PSMCT16S, 128, 128}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> gif = ReadFile(Data(c.gif));
    ASSERT_FALSE(gif.empty()) << c.gif;
    Gs gs;
    const GifReplayResult r = ReplayGifPackets(gs, gif.data(), gif.size());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    std::vector<uint8_t> got, want;
    ASSERT_TRUE(ReadFrameRgba(gs.Memory(), c.fbp, c.fbw, c.psm, c.w, c.h, &got));
    int w = 0, h = 0;
    std::string err;
    ASSERT_TRUE(Png::Read(Data(c.png).string(), &want, &w, &h, &err)) << err;
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    int worst = 0;
    size_t bad = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(static_cast<int>(got[i]) - static_cast<int>(want[i]));
      worst = std::max(worst, d);
      bad += d > 2;
    }
    EXPECT_EQ(bad, 0u) << c.gif << ": worst channel difference " << worst;
  }
}

TEST(GsReplay, TruncatedAndOddStreamsAreReported) {
  const std::vector<uint8_t> gif = ReadFile(Data("scene_ct32.gif"));
  ASSERT_GT(gif.size(), 200u);
  {
    Gs gs;
    const GifReplayResult r = ReplayGifPackets(gs, gif.data(), gif.size() - 8);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("truncated"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("byte"), std::string::npos) << r.error;
  }
  {
    Gs gs;
    const GifReplayResult r = ReplayGifPackets(gs, gif.data(), 10);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("truncated GIF tag"), std::string::npos) << r.error;
  }
  {
    // A+D to register NOP (0x7F) is silent; to 0x70 it warns; both are ignored.
    uint64_t pkt[6] = {2 | (uint64_t{1} << 15) | (uint64_t{1} << 60), 0xE, 1, 0x7F, 2, 0x70};
    Gs gs;
    const GifReplayResult r = ReplayGifPackets(gs, reinterpret_cast<uint8_t*>(pkt), sizeof pkt);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.warnings.size(), 1u);
  }
}

TEST(GsReplay, ToolWritesThePngAndFailsOnBadInput) {
  const std::filesystem::path tool = TestPaths::BinaryDir() / "tools/gsreplay/gsreplay";
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
  const auto dir = TestPaths::ScratchDir("gsreplay");
  const std::string out = (dir / "out.png").string();
  const std::string cmd = tool.string() + " " + Data("scene_ct16s.gif").string() + " " + out +
                          " --frame 0,2,PSMCT16S,128,128";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(Png::Read(out, &px, &w, &h, nullptr));
  EXPECT_EQ(w, 128);
  // A truncated stream and a missing file are bad input: status 1.
  const std::vector<uint8_t> gif = ReadFile(Data("scene_ct16s.gif"));
  {
    std::ofstream cut(dir / "cut.gif", std::ios::binary);
    cut.write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size() - 24));
  }
  const int rc = std::system((tool.string() + " " + (dir / "cut.gif").string() + " " + out + " 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  const int rc2 = std::system((tool.string() + " " + (dir / "missing.gif").string() + " " + out + " 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(rc2), 1);
}

}  // namespace
