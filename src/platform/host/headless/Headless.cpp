#include "platform/host/headless/Headless.h"

#include <cinttypes>

namespace Host::Video {

void HeadlessPresenter::Present(const PictureView& picture, uint64_t frame) {
  if (!out_) return;
  std::fprintf(out_, "frame %" PRIu64 " crc32 %08x\n", frame, Checksum(picture.rgba));
}

}  // namespace Host::Video
