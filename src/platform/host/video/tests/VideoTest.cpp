// The video output with a recording back end: when it ends the program
// (--frames, a failed screenshot, Halt) and what it presents before that.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "platform/gs/Vsync.h"
#include "platform/host/video/Video.h"
#include "platform/host/video/tests/VideoTestKit.h"
#include "platform/kernel/Clock.h"
#include "support/TestPaths.h"

using namespace Host;

namespace {

// Records the frames it is given. An interactive one (a stand-in for the
// window) reports a quit request at its `quitAt`-th poll.
class Recorder final : public Video::Presenter {
 public:
  explicit Recorder(std::vector<uint64_t>* frames, int quitAt = 0) : frames_(frames), quitAt_(quitAt) {}
  void Present(const Video::PictureView& picture, uint64_t frame) override {
    EXPECT_TRUE(picture.rgba);
    frames_->push_back(frame);
  }
  bool QuitRequested() override { return quitAt_ > 0 && ++polls >= quitAt_; }
  bool Interactive() const override { return quitAt_ > 0; }
  int polls = 0;

 private:
  std::vector<uint64_t>* frames_;
  int quitAt_;
};

class VideoTest : public VideoTestKit::Fixture {
 protected:
  // Runs vertical blanks until the output ends the program; its status.
  static int RunToExit(int maxBlanks) {
    VideoTestKit::ThrowOnExit();
    try {
      for (int i = 0; i < maxBlanks; ++i) sceGsSyncV(0);
    } catch (const VideoTestKit::ExitCalled& e) {
      return e.status;
    }
    return -1;
  }
  std::vector<uint64_t> presented;
};

TEST_F(VideoTest, FrameLimitEndsAfterTheLastFrame) {
  Video::InitWith(std::make_unique<Recorder>(&presented), 3, {}, ".");
  EXPECT_EQ(RunToExit(10), 0);
  EXPECT_EQ(presented, (std::vector<uint64_t>{0, 1, 2}));
}

TEST_F(VideoTest, ZeroFramesStopsAtTheFirstBlank) {
  Video::InitWith(std::make_unique<Recorder>(&presented), 0, {}, ".");
  EXPECT_EQ(RunToExit(1), 0);
  EXPECT_TRUE(presented.empty());
}

TEST_F(VideoTest, FailedScreenshotEndsWithStatusOne) {
  auto dir = TestPaths::ScratchDir("video_screenshot_fails") / "missing";
  Video::InitWith(std::make_unique<Recorder>(&presented), -1, {1}, dir.string());
  EXPECT_EQ(RunToExit(5), 1);
  EXPECT_EQ(presented, (std::vector<uint64_t>{0}));  // frame 1 was not shown
}

TEST_F(VideoTest, HaltPresentsOnceMoreAndEnds) {
  Video::InitWith(std::make_unique<Recorder>(&presented), -1, {}, ".");
  VideoTestKit::ThrowOnExit();
  try {
    Video::Halt(3);
  } catch (const VideoTestKit::ExitCalled& e) {
    EXPECT_EQ(e.status, 3);
  }
  EXPECT_EQ(Vsync::Frame(), 1u);
  EXPECT_EQ(presented, (std::vector<uint64_t>{0}));
}

TEST_F(VideoTest, HaltKeepsAnInteractiveBackEndUpUntilTheUserQuits) {
  auto recorder = std::make_unique<Recorder>(&presented, 3);
  Recorder* r = recorder.get();
  Video::InitWith(std::move(recorder), -1, {}, ".");
  VideoTestKit::ThrowOnExit();
  try {
    Video::Halt(3);
  } catch (const VideoTestKit::ExitCalled& e) {
    EXPECT_EQ(e.status, 3);  // the halt's status, not the quit's 0
  }
  EXPECT_EQ(r->polls, 3);  // at the blank, then while waiting
  EXPECT_EQ(presented, (std::vector<uint64_t>{0}));
}

// With a window nobody closes, --frames still ends a halted program, with
// the halt's status, after presenting the halted picture up to the limit.
TEST_F(VideoTest, HaltWithAWindowStillEndsAtTheFrameLimit) {
  Video::InitWith(std::make_unique<Recorder>(&presented, 1000), 5, {}, ".");
  sceGsSyncV(0);
  VideoTestKit::ThrowOnExit();
  int status = -1;
  try {
    Video::Halt(3);
  } catch (const VideoTestKit::ExitCalled& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(presented, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
}

// A back end that ignores the picture: nothing is read out for it, except
// for a screenshot.
TEST_F(VideoTest, ThePictureIsReadOutOnlyWhenSomethingNeedsIt) {
  class Blind final : public Video::Presenter {
   public:
    void Present(const Video::PictureView&, uint64_t) override {}
    bool NeedsPicture() const override { return false; }
  };
  auto dir = TestPaths::ScratchDir("video_read_out_on_demand");
  Video::InitWith(std::make_unique<Blind>(), 4, {2}, dir.string());
  int reads = 0;
  std::vector<uint8_t> black(Video::kWidth * Video::kHeight * 4, 0);
  Video::SetPictureSource([&] {
    ++reads;
    return Video::PictureView{black.data(), false};
  });
  EXPECT_EQ(RunToExit(10), 0);
  EXPECT_EQ(reads, 1);
}

// The fast CRC gives zlib's values for every length and alignment.
TEST(VideoChecksum, Crc32MatchesZlib) {
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(Video::kWidth * Video::kHeight * 4 + 64);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  for (size_t len : {size_t{0}, size_t{1}, size_t{15}, size_t{63}, size_t{64}, size_t{65}, size_t{80}, size_t{127},
                     size_t{128}, size_t{200}, size_t{4099}})
    for (size_t off : {size_t{0}, size_t{3}}) {
      EXPECT_EQ(Video::Crc32(bytes.data() + off, len), crc32(0, bytes.data() + off, static_cast<uInt>(len)))
          << len << " bytes at +" << off;
    }
  EXPECT_EQ(Video::Checksum(bytes.data() + 1),
            crc32(0, bytes.data() + 1, static_cast<uInt>(Video::kWidth * Video::kHeight * 4)));
}

}  // namespace
