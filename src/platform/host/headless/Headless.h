// Headless back end: no display. Prints one line per presented picture,
// "frame N crc32 XXXXXXXX", to a stream (standard output by default).
#pragma once

#include <cstdio>

#include "platform/video/Video.h"

namespace Host::Video {

class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(std::FILE* out = stdout) : out_(out) {}
  void Present(const PictureView& picture, uint64_t frame) override;

 private:
  std::FILE* out_;
};

}  // namespace Host::Video
