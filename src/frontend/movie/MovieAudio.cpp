/*
 * Carries PCM sound from the demultiplexer's ring to the sound driver's ring in IOP memory through
 * a ring of its own. audioDecPut collects the 40 header bytes, then appends payload and raises
 * count; audioDecSendToIOP takes whole blocks off the other end and lowers it. audioDecReset must
 * come first, since it supplies both rings. The functions here move the state from 0 to 1, but not
 * to 2.
 */
#include "frontend/movie/MovieAudio.h"

#include <algorithm>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/SndEngine/SndEngine.h"
#include "platform/kernel/Kernel.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"

namespace Movie {
namespace {

constexpr int kBlock = 1024;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// One SIF DMA transfer of n bytes from main memory to IOP memory, waited for.
void sendToIOP(uint32_t iopAddr, const uint8_t* src, int n) {
  // The data cache has to be written back first, because the DMA reads main memory and would
  // otherwise send stale bytes.
  FlushCache(0);
  sceSifDmaData d{Host::Mem::ToAddr(src), iopAddr, static_cast<unsigned>(n), 0};
  const unsigned id = sceSifSetDma(&d, 1);
  if (id == 0) {  // refused: nothing is moving, so there is nothing to wait for
    KyrCore::zprintf("movie: SIF DMA of %d bytes to IOP 0x%08x refused\n", n, iopAddr);
    return;
  }
  // sceSifDmaStat turns negative when the transfer is done; until then the source bytes must not
  // be overwritten.
  while (sceSifDmaStat(id) >= 0) {
  }
}

}  // namespace

void copy2area(uint8_t* dst, uint8_t* dstStart, uint8_t* dstEnd, const uint8_t* src, const uint8_t* srcStart,
               const uint8_t* srcEnd, int n) {
  while (n > 0) {
    // Pointers at or past an end are folded back before measuring, so each pass copies at least
    // one byte. With 100 bytes to copy, 30 left in the source and 50 in the destination, the
    // pieces are 30, 20 and 50, if neither ring wraps again.
    if (src >= srcEnd) src = srcStart + (src - srcEnd);
    if (dst >= dstEnd) dst = dstStart + (dst - dstEnd);
    const int m = static_cast<int>(std::min<ptrdiff_t>({n, srcEnd - src, dstEnd - dst}));
    std::memcpy(dst, src, static_cast<size_t>(m));
    src += m;
    dst += m;
    n -= m;
  }
}

void audioDecReset(AudioDec* a, uint8_t* data, int size, uint32_t iopBuff, int iopBuffSize) {
  *a = AudioDec{};
  a->data = data;
  a->size = size;
  a->iopBuff = iopBuff;
  a->iopBuffSize = iopBuffSize;
}

bool audioDecHeaderOk(const AudioDec& a) {
  if (a.hdrCount < kAudioHeaderBytes) return false;
  return std::memcmp(a.sshd, "SShd", 4) == 0 && Le32(a.sshd + 8) == 1 && Le32(a.sshd + 12) == 48000 &&
         Le32(a.sshd + 16) == 2 && Le32(a.sshd + 20) == 512 && std::memcmp(a.ssbd, "SSbd", 4) == 0;
}

bool audioDecPut(AudioDec* a, const uint8_t* from, int len, const uint8_t* ring, int ringSize) {
  const uint8_t* end = ring + ringSize;
  auto at = [&](int i) { return from + i < end ? from[i] : ring[from + i - end]; };
  int i = 0;
  if (a->state == 0) {
    // Header bytes first; a packet holds at least them.
    for (; i < len && a->hdrCount < kAudioHeaderBytes; ++i, ++a->hdrCount) {
      if (a->hdrCount < 32) a->sshd[a->hdrCount] = at(i);
      else a->ssbd[a->hdrCount - 32] = at(i);
    }
    if (a->hdrCount < kAudioHeaderBytes) return true;
    a->silent = !audioDecHeaderOk(*a);
    if (a->silent) KyrCore::zprintf("movie: the sound's header is not 48 kHz 16-bit stereo: silent\n");
    a->state = 1;
  }
  const int n = len - i;
  // A silent stream's packets count as taken, so the demultiplexer is not held up by sound nobody
  // will play.
  if (a->silent || n <= 0) return true;
  // A packet goes in whole or not at all.
  if (n > a->size - a->count) return false;
  const uint8_t* src = from + i;
  if (src >= end) src = ring + (src - end);
  copy2area(a->data + a->put, a->data, a->data + a->size, src, ring, end, n);
  a->put = (a->put + n) % a->size;
  a->count += n;
  a->totalBytes += n;
  return true;
}

int audioDecSendToIOP(AudioDec* a) {
  if (a->state == 0 || a->silent || a->iopBuffSize < kBlock) return 0;
  int room;
  if (a->state == 1) {
    // While preloading, the room is what remains of one full pass over the IOP ring.
    room = static_cast<int>(std::max<int64_t>(0, a->iopBuffSize - a->totalBytesSent));
  } else {
    const int pos = static_cast<int>((snd_GetTransStatus() & 0xFFFFFFu) - a->iopBuff);
    // The distance from the write position forward to the driver's read position, less one block
    // so that the writer never catches up. In an 8,192-byte ring with pos 1,024 and iopLastPos
    // 6,144 the distance is 3,072 and the room 2,048. Equal positions give -1,024, which sends
    // nothing.
    room = ((pos - a->iopLastPos) % a->iopBuffSize + a->iopBuffSize) % a->iopBuffSize - kBlock;
  }
  room = room / kBlock * kBlock;
  const int have = a->count / kBlock * kBlock;
  const int n = std::min(room, have);
  if (n < kBlock) return 0;
  // Up to three transfers: the pieces between the two rings' wraps.
  int get = ((a->put - a->count) % a->size + a->size) % a->size;
  for (int left = n; left > 0;) {
    const int m = std::min({left, a->size - get, a->iopBuffSize - a->iopLastPos});
    sendToIOP(a->iopBuff + static_cast<uint32_t>(a->iopLastPos), a->data + get, m);
    get = (get + m) % a->size;
    a->iopLastPos = (a->iopLastPos + m) % a->iopBuffSize;
    left -= m;
  }
  // Lowered only after the transfers have finished, because this is what lets audioDecPut reuse
  // the space.
  a->count -= n;
  a->totalBytesSent += n;
  return n;
}

}  // namespace Movie
