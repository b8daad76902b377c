/*
 * Writes a checksum line for each picture; with a null stream it returns before any checksum is
 * computed.
 */
#include "platform/host/headless/Headless.h"

#include <cinttypes>

#include "platform/prof/Prof.h"

namespace Host::Video {

void HeadlessPresenter::Present(const PictureView& picture, uint64_t frame) {
  Prof::Scope scope(Prof::Stage::Checksum);
  if (!out_) return;
  std::fprintf(out_, "frame %" PRIu64 " crc32 %08x\n", frame, Checksum(picture.rgba));
}

}  // namespace Host::Video
