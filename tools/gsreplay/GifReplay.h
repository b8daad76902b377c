// The GIF replay tool's reader of GIF packets as PATH3 delivers them (a
// 128-bit GIF tag followed by its data, little-endian); the GS tests link it
// too (gsreplaylib) to replay their recorded scenes:
// PACKED data (with A+D) is converted to register writes, REGLIST data is
// written as it stands and IMAGE data goes to the transfer in progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gif/GsPort.h"

namespace Host {

class GsMemory;

struct GifReplayResult {
  bool ok = true;
  std::string error;                  // why the stream was refused (ok false)
  std::vector<std::string> warnings;  // things the GS ignores
  size_t tags = 0;
};

// Sends every packet of the stream to the GS port. Stops at the first
// truncated tag or data block and reports it with its byte offset.
GifReplayResult ReplayGifPackets(GsPort& gs, const uint8_t* data, size_t size);

// The w x h region at the top-left of a buffer as RGBA bytes holding the
// stored channel values: 32-bit modes as stored, 24-bit modes with alpha 255,
// 16-bit modes with each 5-bit channel shifted up by three bits and the
// alpha bit as 0x80 or 0. fbp counts 2048-word pages, fbw 64-pixel units.
// Returns false for a mode that is not a colour or depth buffer mode.
bool ReadFrameRgba(const GsMemory& mem, uint32_t fbp, uint32_t fbw, uint32_t psm, int w, int h,
                   std::vector<uint8_t>* rgba);

}  // namespace Host
