// MPEG library stand-in (libmpeg) over the host's image processing unit.
//
// Who calls it: the movie player. It owns one decoder per sceMpeg record and
// nothing else: the file ring, the video input ring with its DMA tags and the
// output pictures belong to the caller.
//
// Two halves:
//   * sceMpegDemuxPssRing splits a program stream (".PSS") held in the
//     caller's ring into its elementary streams and hands each packet's
//     payload to the stream callback registered for it (sceMpegAddStrCallback).
//   * sceMpegGetPicture decodes MPEG-2 video. The decoder reads its input only
//     through DMA channel 4 (to the IPU), as it needs it: the caller points the
//     channel at its video input ring (source chain mode) and starts it; when
//     the channel has ended and the decoder wants more, it calls the no-data
//     callback, which hands further blocks to the channel (or yields until it
//     can) and returns. Pictures come out as RGBA32 macroblocks.
//
// Input channel (DMA channel 4, registers D4_CHCR, D4_MADR, D4_QWC, D4_TADR
// in platform/dma/HwRegs.h): a source chain with the tags of Dma.h. The
// caller writes D4_QWC 0, D4_TADR its first tag and D4_CHCR with DIR, chain
// mode, STR (and TIE to end at a tag with IRQ). Starting it moves nothing: the
// decoder pulls qwords as it parses, walking the tags, and MADR, QWC and TADR
// show how far it has read. The channel ends (STR clears, D_STAT bit 4, the
// DMA-end hook) after the data of a refe or end tag, or of a tag with IRQ
// while TIE is set. Writing CHCR without STR holds it; starting it with QWC
// non-zero reads the rest of the current block first, then goes on at TADR
// or ends as CHCR.TAG (the last tag's ID and IRQ) says. Bytes once pulled
// stay in the decoder, so saving and restoring the channel's registers is
// all a stop and restart need. When the decoder wants bytes and the channel
// is not running, it calls the no-data callback and tries again, for as long
// as it takes; without a no-data callback an empty channel ends the stream as
// the end code would. The stop-DMA and restart-DMA callbacks are called
// around each picture's colour conversion (the decoder pulls nothing between
// them); the time-stamp callback when a picture start code (00 00 01 00) has
// been read from the channel.
//
// Program stream (what the demultiplexer takes):
//   * pack header 00 00 01 BA (MPEG-2: 14 bytes plus its stuffing; MPEG-1: 12),
//     system header 00 00 01 BB, padding 00 00 01 BE, program end 00 00 01 B9;
//     other system streams (BC, BF, F0-FF) are skipped by their length;
//   * PES packets (MPEG-2 header): video 0xE0 + stream number (sceMpegStrM2V),
//     private stream 1 (0xBD) for PCM (sceMpegStrPCM) whose payload opens with
//     a 4-byte sub-header: byte 0 is 0xA0 + stream number, bytes 1-3 are not
//     read; the callback gets the payload less the sub-header.
//   * A packet's time stamps (PTS, DTS; DTS = PTS when only PTS is present;
//     -1 when absent, 90 kHz units) go to the stream callback with it.
//   Bytes that are none of these (garbage, a packet whose header does not
//   parse) are skipped to the next start code 00 00 01. A packet that is not
//   wholly in the ring waits for the next call, unless the caller has said
//   that the ring holds the whole rest of the file (fileRemaining): then the
//   unparseable tail is consumed and dropped, so a read loop that runs while
//   bytes remain always ends. The demultiplexer keeps no state between calls.
//
// Picture output (sceMpegGetPicture): the picture's macroblocks of 16 x 16
// pixels, row by row of macroblocks (index = my * ceil(width / 16) + mx), each
// 1,024 bytes: its 16 rows of 16 pixels, top row first, 4 bytes a pixel in the
// order R, G, B, A with A = 0x80. Colours are converted from Y'CbCr (studio
// range, 4:2:0, each chroma sample covering 2 x 2 pixels) with the BT.601
// matrix, as the IPU does, rounded and clamped to 0-255. Macroblocks of an
// edge that the picture only partly covers repeat its last column or row.
// width, height, pts and dts of the sceMpeg record describe the picture out.
//
// Failures: a picture wider than 720 or taller than 480 pixels, or with more
// macroblocks than the caller's output holds, is refused: the error callback
// is called and nothing is written; decoding goes on with the next picture.
// Damaged video is reported through the error callback and decoding goes on.
// The error callback's return value is not read. Nothing here ends the
// program; misuse (a null record, a decoder not created) returns -1.
#pragma once

#include <cstdint>

// The decoder. width, height, frameCount, pts and dts are set by
// sceMpegGetPicture for the picture it has put out; sys is the decoder's own.
struct sceMpeg {
  int width;           // pixels of the last picture out
  int height;
  int frameCount;      // pictures put out since sceMpegCreate or sceMpegReset
  int64_t pts;         // time stamps of the last picture out (from the
  int64_t dts;         //   time-stamp callback; -1 when it gave none)
  void* sys;
};

enum sceMpegCbType {
  sceMpegCbError = 0,      // damaged data or a refused picture
  sceMpegCbNodata = 1,     // the input channel has nothing for the decoder
  sceMpegCbStopDMA = 2,    // before the IPU is taken for colour conversion
  sceMpegCbRestartDMA = 3, // after it: the input channel may go on
  sceMpegCbTimeStamp = 4,  // a picture starts: the callback gives its stamps
  sceMpegCbStr = 5,        // a demultiplexed packet (stream callbacks)
};

enum sceMpegStrType {
  sceMpegStrM2V = 0,  // MPEG-2 video, PES stream 0xE0 + stream number
  sceMpegStrPCM = 1,  // PCM in private stream 1, sub-stream 0xA0 + number
};

// The record a callback gets (one of the members, by type).
struct sceMpegCbDataError {
  sceMpegCbType type;
  const char* errMessage;  // what is wrong, for a log line
};
// Filled by the time-stamp callback; both are -1 (none) on the way in.
// streamPos: where the picture start code's first byte lies in the bytes read
// through the channel since sceMpegCreate or sceMpegReset (tags not counted),
// so its place in a ring the channel reads in order is streamPos modulo the
// ring's size: the stamps of the packet that brought that byte are the
// picture's.
struct sceMpegCbDataTimeStamp {
  sceMpegCbType type;
  int64_t pts;
  int64_t dts;
  int64_t streamPos;
};
// One packet's payload. data lies in the caller's ring and may run past its
// end: the bytes from ring + ringSize on continue at the ring's start (the
// callback copies with the wrap). pts and dts: the packet's, or -1.
struct sceMpegCbDataStr {
  sceMpegCbType type;
  sceMpegStrType strType;
  int ch;               // stream number
  const uint8_t* data;  // inside [ring, ring + ringSize)
  uint32_t len;
  int64_t pts;
  int64_t dts;
};
union sceMpegCbData {
  sceMpegCbType type;
  sceMpegCbDataError error;
  sceMpegCbDataTimeStamp ts;
  sceMpegCbDataStr str;
};

// A callback; anyData is the value given when it was added. A stream callback
// returns non-zero when it has taken the packet and 0 when it has taken
// nothing (its buffer is full): the demultiplexer then stops before that
// packet, to give it again on the next call. Other callbacks' values are not
// read.
using sceMpegCallback = int (*)(sceMpeg* mp, sceMpegCbData* cbdata, void* anyData);

// Once per program; 0.
int sceMpegInit();
// Makes a decoder in mp. work (size bytes) is the caller's work area; the
// host decoder keeps its state on the host heap and leaves it untouched.
// Returns mp, or null (mp null, or the decoder could not be made).
sceMpeg* sceMpegCreate(sceMpeg* mp, uint8_t* work, int size);
// Sets the callback of one kind (replacing an earlier one); 0, or -1.
int sceMpegAddCallback(sceMpeg* mp, sceMpegCbType type, sceMpegCallback callback, void* anyData);
// Sets the callback of one stream (type and stream number 0-15, replacing an
// earlier one); 0, or -1.
int sceMpegAddStrCallback(sceMpeg* mp, sceMpegStrType type, int ch, sceMpegCallback callback, void* anyData);
// Demultiplexes the size bytes at addr, which lie in the ring [ring, ring +
// ringSize) and may wrap to its start. Packets of streams without a callback
// are consumed unread. Returns the bytes consumed (0 to size): everything up
// to the first packet that is not wholly there or that a callback did not
// take. fileRemaining: the bytes of the file not yet consumed, counting those
// at addr, when the caller knows it (-1 when not); when size covers it, what
// cannot be parsed at the end is consumed too.
int sceMpegDemuxPssRing(sceMpeg* mp, uint8_t* addr, int size, uint8_t* ring, int ringSize,
                        int64_t fileRemaining = -1);
// Decodes until one picture is out and writes it to rgb32 (mbcount
// macroblocks of 1,024 bytes at most; 64-byte aligned memory of any kind).
// Returns 0 when a picture was written, -1 when none will come (the sequence
// end code 00 00 01 B7 has been read and every picture is out: sceMpegIsEnd
// is then 1).
int sceMpegGetPicture(sceMpeg* mp, void* rgb32, int mbcount);
// 1 once the sequence has ended and its last picture is out, else 0.
int sceMpegIsEnd(sceMpeg* mp);
// 1 when the decoder holds no decoded picture that it has not put out.
int sceMpegIsRefBuffEmpty(sceMpeg* mp);
// Forgets the stream: pictures held, input not yet decoded, the end; the
// callbacks stay. 0, or -1.
int sceMpegReset(sceMpeg* mp);
// Frees the decoder; mp may be created again. 0, or -1.
int sceMpegDelete(sceMpeg* mp);
