// What the graphics interface (GIF) delivers to the Graphics Synthesizer:
// writes of its general-purpose registers (0x00-0x63, PACKED data already
// converted to register form) and image data of host-to-local transfers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Host {

struct GifPackedLoop;

class GsPort {
 public:
  virtual ~GsPort() = default;
  virtual void WriteRegister(uint32_t reg, uint64_t value) = 0;
  // Image data (IMAGE mode, or HWREG writes), a multiple of 8 bytes.
  virtual void WriteImage(const void* data, size_t bytes) = 0;
  // Local-to-host transfers read back through the FIFO; returns bytes read.
  virtual size_t ReadImage(void* out, size_t bytes) { (void)out; (void)bytes; return 0; }
  // PACKED data: up to n qwords of a tag's loops (see GifPacked.h), each
  // converted to its register write; returns the qwords consumed. The
  // default makes each write through WriteRegister and WriteImage; a GS may
  // decode into its own state directly, with the same writes in the same
  // order.
  virtual size_t WritePacked(GifPackedLoop& loop, const uint8_t* qwords, size_t n);
};

}  // namespace Host
