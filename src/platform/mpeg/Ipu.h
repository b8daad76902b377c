// The host IPU behind libmpeg's decoder (libmpeg.h says what callers see).
//
// It reads the video elementary stream from DMA channel 4 in small pieces,
// gathers one picture's bytes at a time (a picture runs from its picture
// start code, with the sequence and group headers before it, to the next of
// those or the sequence end code), hands each to libavcodec's MPEG-2 decoder
// (one thread, so the same input gives the same pictures) and converts the
// pictures that come out to RGBA32 macroblocks as the IPU's colour conversion
// does. Owned by one sceMpeg record (its sys); callbacks are the record's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/mpeg/libmpeg.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace Host::Mpeg {

constexpr int kMaxWidth = 720, kMaxHeight = 480;
constexpr int kMbBytes = 16 * 16 * 4;
constexpr uint8_t kAlpha = 0x80;
constexpr uint32_t kPullBytes = 64;  // read from the channel at a time
constexpr int kStreams = 16;
constexpr size_t kMaxStamps = 64;  // stamps kept for pictures not yet out

struct Callback {
  sceMpegCallback fn = nullptr;
  void* data = nullptr;
};

class Ipu {
 public:
  // False (and nothing usable) when libavcodec has no MPEG-2 decoder.
  bool Open();
  ~Ipu();

  // sceMpegGetPicture, sceMpegIsEnd, sceMpegIsRefBuffEmpty, sceMpegReset.
  int GetPicture(sceMpeg* mp, void* rgb32, int mbcount);
  bool IsEnd() const { return drained_ && out_.empty(); }
  bool IsRefBuffEmpty() const { return out_.empty() && held_ == 0; }
  void Reset();

  Callback cb[6];                           // by sceMpegCbType
  Callback str[2][kStreams];                // by sceMpegStrType and stream number

 private:
  struct Stamp {
    int64_t key, pts, dts;
  };

  int Call(sceMpeg* mp, sceMpegCbType type, sceMpegCbData* data);
  void Error(sceMpeg* mp, const char* what);
  // Moves input on: pulls from the channel (or asks for data; with nobody
  // to ask, ends the stream) and cuts pictures out of what it has.
  void Feed(sceMpeg* mp);
  void Scan(sceMpeg* mp);
  void Decode(sceMpeg* mp, const uint8_t* data, size_t size, int64_t key);
  void Receive(sceMpeg* mp);
  void Drain(sceMpeg* mp);
  bool Put(sceMpeg* mp, AVFrame* f, void* rgb32, int mbcount);

  AVCodecContext* ctx_ = nullptr;
  AVPacket* pkt_ = nullptr;
  std::vector<uint8_t> unit_;  // bytes of the picture being gathered
  size_t scan_ = 0;            // where the start-code search goes on in unit_
  int64_t unitPos_ = 0;        // stream offset of unit_[0]
  bool picture_ = false;       // unit_ holds a picture start code
  int64_t unitKey_ = 0;        // stamp key of that picture
  int64_t nextKey_ = 0;
  std::deque<Stamp> stamps_;   // of pictures sent, not yet out
  std::deque<AVFrame*> out_;   // decoded, not yet put out
  int held_ = 0;               // pictures sent to the codec, not yet out of it
  bool seqEnd_ = false;        // the end code has been read
  bool drained_ = false;       // and the codec has given everything
};

}  // namespace Host::Mpeg
