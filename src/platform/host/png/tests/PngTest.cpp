// PNG files: pixels survive a write and a read; the RGB writer drops alpha;
// failures name the file.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/host/png/Png.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

// 5 x 3 (odd width: no row padding may creep in), every byte different.
std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> px(5 * 3 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + 11);
  return px;
}

TEST(Png, WrittenPixelsReadBack) {
  auto dir = TestPaths::ScratchDir("png_roundtrip");
  const std::vector<uint8_t> px = Pixels();
  std::string error;
  ASSERT_TRUE(Png::Write((dir / "rgba.png").string(), px.data(), 5, 3, &error)) << error;
  ASSERT_TRUE(Png::WriteRgb((dir / "rgb.png").string(), px.data(), 5, 3, &error)) << error;

  std::vector<uint8_t> read;
  int w = 0, h = 0;
  ASSERT_TRUE(Png::Read((dir / "rgba.png").string(), &read, &w, &h, &error)) << error;
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(read, px);

  // The RGB file keeps the colour and reads back opaque.
  ASSERT_TRUE(Png::Read((dir / "rgb.png").string(), &read, &w, &h, &error)) << error;
  ASSERT_EQ(read.size(), px.size());
  std::vector<uint8_t> want = px;
  for (size_t i = 3; i < want.size(); i += 4) want[i] = 255;
  EXPECT_EQ(read, want);
}

TEST(Png, FailuresNameTheFile) {
  auto dir = TestPaths::ScratchDir("png_errors");
  std::ofstream(dir / "text.png") << "not a picture";
  const std::vector<uint8_t> px = Pixels();
  std::vector<uint8_t> read;
  int w = 0, h = 0;
  struct Case {
    std::string path;
    bool write;
  } cases[] = {
      {(dir / "missing.png").string(), false},
      {(dir / "text.png").string(), false},
      {(dir / "no-such-folder" / "out.png").string(), true},
  };
  for (const Case& c : cases) {
    std::string error;
    bool ok = c.write ? Png::Write(c.path, px.data(), 5, 3, &error) : Png::Read(c.path, &read, &w, &h, &error);
    EXPECT_FALSE(ok) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
  // Without a place for the message the failure is still reported.
  EXPECT_FALSE(Png::Read((dir / "missing.png").string(), &read, &w, &h, nullptr));
}

}  // namespace
