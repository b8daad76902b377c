// The program-stream demultiplexer of sceMpegDemuxPssRing (layout in
// libmpeg.h).
#include <algorithm>
#include <cstdint>

#include "platform/diag/Diag.h"
#include "platform/mpeg/Ipu.h"
#include "platform/mpeg/libmpeg.h"

namespace {

// The size bytes at offset off of a ring, read with the wrap.
struct RingView {
  const uint8_t* ring;
  int64_t ringSize, off, size;
  uint8_t operator[](int64_t i) const { return ring[(off + i) % ringSize]; }
  const uint8_t* At(int64_t i) const { return ring + (off + i) % ringSize; }
  bool StartCode(int64_t i) const { return (*this)[i] == 0 && (*this)[i + 1] == 0 && (*this)[i + 2] == 1; }
  // The next start code at or after i, or -1.
  int64_t NextStartCode(int64_t i) const {
    for (; i + 3 <= size; ++i) {
      if (StartCode(i)) return i;
    }
    return -1;
  }
};

int64_t Stamp(const RingView& r, int64_t i) {
  return (int64_t(r[i] & 0x0E) << 29) | (int64_t(r[i + 1]) << 22) | (int64_t(r[i + 2] & 0xFE) << 14) |
         (int64_t(r[i + 3]) << 7) | (int64_t(r[i + 4]) >> 1);
}

enum class Step { Done, Wait, Garbage, Stop };

}  // namespace

int sceMpegDemuxPssRing(sceMpeg* mp, uint8_t* addr, int size, uint8_t* ring, int ringSize, int64_t fileRemaining) {
  auto* ipu = mp ? static_cast<Host::Mpeg::Ipu*>(mp->sys) : nullptr;
  if (!ipu || !addr || !ring || ringSize <= 0 || size <= 0 || size > ringSize || addr < ring ||
      addr >= ring + ringSize) {
    return 0;
  }
  const RingView r{ring, ringSize, addr - ring, size};
  const bool tail = fileRemaining >= 0 && size >= fileRemaining;
  int64_t pos = 0;

  // One unit at pos: its length in len, or why it cannot be taken.
  auto unit = [&](int64_t& len) -> Step {
    const int64_t avail = size - pos;
    if (avail < 4) return Step::Wait;
    if (!r.StartCode(pos)) return Step::Garbage;
    const uint8_t code = r[pos + 3];
    if (code == 0xB9) {  // program end
      len = 4;
      return Step::Done;
    }
    if (code == 0xBA) {  // pack header
      if (avail < 5) return Step::Wait;
      if ((r[pos + 4] >> 6) == 1) {
        if (avail < 14) return Step::Wait;
        len = 14 + (r[pos + 13] & 7);
      } else if ((r[pos + 4] >> 4) == 2) {
        len = 12;
      } else {
        return Step::Garbage;
      }
      return avail < len ? Step::Wait : Step::Done;
    }
    if (code < 0xBB) return Step::Garbage;  // not a program-stream code
    if (avail < 6) return Step::Wait;
    len = 6 + ((int64_t(r[pos + 4]) << 8) | r[pos + 5]);
    if (len > ringSize) return Step::Garbage;  // could never be whole here
    if (avail < len) return Step::Wait;
    const bool video = code >= 0xE0 && code <= 0xEF;
    if (!video && code != 0xBD) return Step::Done;  // system header, padding, others: skipped

    // A PES packet (MPEG-2 header).
    if (len < 9 || (r[pos + 6] >> 6) != 2) return Step::Garbage;
    const uint8_t flags = r[pos + 7];
    const int64_t hlen = r[pos + 8];
    int64_t payload = 9 + hlen;
    if (payload > len) return Step::Garbage;
    int64_t pts = -1, dts = -1;
    if (flags & 0x80) {
      if (hlen < 5) return Step::Garbage;
      pts = dts = Stamp(r, pos + 9);
      if ((flags & 0xC0) == 0xC0) {
        if (hlen < 10) return Step::Garbage;
        dts = Stamp(r, pos + 14);
      }
    }
    sceMpegStrType type = sceMpegStrM2V;
    int ch = code - 0xE0;
    if (!video) {
      if (len - payload < 4) return Step::Done;  // no sub-header: nothing to give
      ch = r[pos + payload] - 0xA0;
      type = sceMpegStrPCM;
      payload += 4;
      if (ch < 0 || ch >= Host::Mpeg::kStreams) return Step::Done;  // another sub-stream
    }
    const Host::Mpeg::Callback& cb = ipu->str[type][ch];
    if (!cb.fn) return Step::Done;
    sceMpegCbData d{};
    d.str.type = sceMpegCbStr;
    d.str.strType = type;
    d.str.ch = ch;
    d.str.data = r.At(pos + payload);
    d.str.len = uint32_t(len - payload);
    d.str.pts = pts;
    d.str.dts = dts;
    return cb.fn(mp, &d, cb.data) ? Step::Done : Step::Stop;
  };

  while (pos < size) {
    int64_t len = 0;
    const Step s = unit(len);
    if (s == Step::Done) {
      pos += len;
    } else if (s == Step::Stop) {
      break;
    } else if (s == Step::Wait) {
      if (tail) {
        Host::Diag::Report("mpeg", "the last %lld bytes of the stream are not a whole packet; dropped",
                           static_cast<long long>(size - pos));
        pos = size;
      }
      break;
    } else {
      // Skip to the next start code; without one, keep the last two bytes,
      // which may open it (at the end of the file, drop them too).
      int64_t next = r.NextStartCode(pos + 1);
      int64_t to = next >= 0 ? next : (tail ? size : std::max<int64_t>(pos, size - 2));
      if (to > pos) {
        Host::Diag::Report("mpeg", "%lld bytes that are not a packet skipped", static_cast<long long>(to - pos));
      }
      if (to == pos) break;
      pos = to;
    }
  }
  return int(pos);
}
