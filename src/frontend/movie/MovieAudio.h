// The movie's sound: the PCM packets the demultiplexer hands over are kept
// in a ring on the main processor and sent by SIF DMA into the sound
// driver's movie-sound ring in IOP memory. Internal to the movie library.
//
// The stream opens with a 40-byte header: "SShd" (32 bytes: id, size, type
// 1 = 16-bit little-endian PCM, 48,000 Hz, 2 channels, 512-byte interleave,
// two loop words) and "SSbd" (id, data bytes). A header that says anything
// else makes the movie silent: its sound is taken and dropped. A full ring
// takes nothing, so the demultiplexer stops and offers the packet again.
#pragma once

#include <cstdint>

namespace Movie {

struct AudioDec {
  int state = 0;         // 0 reading the header, 1 preloading, 2 playing
  uint8_t sshd[32] = {};
  uint8_t ssbd[8] = {};
  int hdrCount = 0;      // header bytes received
  bool silent = false;   // the header is not one the driver plays
  uint8_t* data = nullptr;
  int put = 0;
  int count = 0;
  int size = 0;
  int64_t totalBytes = 0;      // sound bytes taken into the ring
  uint32_t iopBuff = 0;        // the driver's ring in IOP memory
  int iopBuffSize = 0;
  int iopLastPos = 0;          // next write position in the IOP ring
  int iopPausePos = 0;
  int64_t totalBytesSent = 0;
};

constexpr int kAudioHeaderBytes = 40;

// Empties the ring (data, size bytes) and forgets the header.
void audioDecReset(AudioDec* a, uint8_t* data, int size, uint32_t iopBuff, int iopBuffSize);
// Takes one packet's payload: len bytes at `from`, which lies in the ring
// [ring, ring + ringSize) and may run past its end. False when the ring has
// no room for it (nothing is taken).
bool audioDecPut(AudioDec* a, const uint8_t* from, int len, const uint8_t* ring, int ringSize);
// True once a header is complete and the driver plays its format.
bool audioDecHeaderOk(const AudioDec& a);
// Sends what the IOP ring has room for, in whole 1,024-byte blocks (state 1:
// until the IOP ring is full once; state 2: behind the driver's read
// position, a block clear of it). Returns the bytes sent.
int audioDecSendToIOP(AudioDec* a);

// Copies n bytes from a ring piece that may wrap at srcEnd (to srcStart)
// into one that may wrap at dstEnd (to dstStart).
void copy2area(uint8_t* dst, uint8_t* dstStart, uint8_t* dstEnd, const uint8_t* src, const uint8_t* srcStart,
               const uint8_t* srcEnd, int n);

}  // namespace Movie
