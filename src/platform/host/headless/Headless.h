// Headless back end of the video output: no display. Prints one line per
// presented picture, "frame N crc32 XXXXXXXX", to a stream (standard output
// by default). `--headless` runs and every test and CI run use it, so the
// checksums are what tells two runs apart.
#pragma once

#include <cstdio>

#include "platform/host/video/Video.h"

namespace Host::Video {

class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(std::FILE* out = stdout) : out_(out) {}
  void Present(const PictureView& picture, uint64_t frame) override;
  bool NeedsPicture() const override { return out_ != nullptr; }

 private:
  std::FILE* out_;
};

}  // namespace Host::Video
