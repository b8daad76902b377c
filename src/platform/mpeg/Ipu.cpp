#include "platform/mpeg/Ipu.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "platform/dma/Dma.h"

namespace Host::Mpeg {
namespace {

// BT.601, studio range, in 1/65536: R = 1.164(Y-16) + 1.596(Cr-128),
// G = 1.164(Y-16) - 0.392(Cb-128) - 0.813(Cr-128), B = 1.164(Y-16) + 2.017(Cb-128).
struct Tables {
  int32_t y[256], rv[256], gu[256], gv[256], bu[256];
  Tables() {
    for (int i = 0; i < 256; ++i) {
      y[i] = int32_t(1.164383 * 65536.0 * (i - 16)) + 32768;  // with the rounding half
      rv[i] = int32_t(1.596027 * 65536.0 * (i - 128));
      gu[i] = int32_t(0.391762 * 65536.0 * (i - 128));
      gv[i] = int32_t(0.812968 * 65536.0 * (i - 128));
      bu[i] = int32_t(2.017232 * 65536.0 * (i - 128));
    }
  }
};
const Tables kTab;

inline uint8_t Clamp(int32_t v) {
  v >>= 16;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Start codes that end a picture's bytes: picture, sequence header, group,
// sequence end.
inline bool EndsPicture(uint8_t code) { return code == 0x00 || code == 0xB3 || code == 0xB8 || code == 0xB7; }

}  // namespace

bool Ipu::Open() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) return false;
  ctx_ = avcodec_alloc_context3(codec);
  pkt_ = av_packet_alloc();
  if (!ctx_ || !pkt_) return false;
  ctx_->thread_count = 1;
  return avcodec_open2(ctx_, codec, nullptr) == 0;
}

Ipu::~Ipu() {
  for (AVFrame* f : out_) av_frame_free(&f);
  av_packet_free(&pkt_);
  avcodec_free_context(&ctx_);
}

void Ipu::Reset() {
  avcodec_flush_buffers(ctx_);
  for (AVFrame* f : out_) av_frame_free(&f);
  out_.clear();
  stamps_.clear();
  unit_.clear();
  scan_ = 0;
  unitPos_ = 0;
  picture_ = false;
  held_ = 0;
  seqEnd_ = drained_ = false;
}

int Ipu::Call(sceMpeg* mp, sceMpegCbType type, sceMpegCbData* data) {
  const Callback& c = cb[type];
  return c.fn ? c.fn(mp, data, c.data) : 0;
}

void Ipu::Error(sceMpeg* mp, const char* what) {
  sceMpegCbData d{};
  d.error.type = sceMpegCbError;
  d.error.errMessage = what;
  Call(mp, sceMpegCbError, &d);
}

int Ipu::GetPicture(sceMpeg* mp, void* rgb32, int mbcount) {
  for (;;) {
    while (!out_.empty()) {
      AVFrame* f = out_.front();
      out_.pop_front();
      const bool put = Put(mp, f, rgb32, mbcount);
      av_frame_free(&f);
      if (put) return 0;
    }
    if (drained_) return -1;
    if (seqEnd_) {
      Drain(mp);
      continue;
    }
    Feed(mp);
  }
}

void Ipu::Feed(sceMpeg* mp) {
  uint8_t buf[kPullBytes];
  uint32_t n = Dma::Pull(Dma::kIpuIn, buf, kPullBytes);
  if (n == 0) {
    if (!cb[sceMpegCbNodata].fn) {
      // Nobody can hand more: the stream ends here.
      seqEnd_ = true;
      if (picture_) Decode(mp, unit_.data(), unit_.size(), unitKey_);
      unit_.clear();
      return;
    }
    sceMpegCbData d{};
    d.type = sceMpegCbNodata;
    Call(mp, sceMpegCbNodata, &d);
    return;
  }
  unit_.insert(unit_.end(), buf, buf + n);
  Scan(mp);
}

void Ipu::Scan(sceMpeg* mp) {
  while (!seqEnd_ && scan_ + 4 <= unit_.size()) {
    const uint8_t* p = unit_.data() + scan_;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
      ++scan_;
      continue;
    }
    const uint8_t code = p[3];
    if (picture_ && EndsPicture(code)) {
      Decode(mp, unit_.data(), scan_, unitKey_);
      unit_.erase(unit_.begin(), unit_.begin() + ptrdiff_t(scan_));
      unitPos_ += int64_t(scan_);
      scan_ = 0;
      picture_ = false;
      continue;  // the code again, now opening the next picture's bytes
    }
    if (code == 0xB7) {
      // Bytes after the end code are not read; headers without a picture
      // before it are dropped.
      seqEnd_ = true;
      unit_.clear();
      scan_ = 0;
      return;
    }
    if (code == 0x00) {
      picture_ = true;
      unitKey_ = nextKey_++;
      sceMpegCbData d{};
      d.ts.type = sceMpegCbTimeStamp;
      d.ts.pts = d.ts.dts = -1;
      d.ts.streamPos = unitPos_ + int64_t(scan_);
      Call(mp, sceMpegCbTimeStamp, &d);
      stamps_.push_back({unitKey_, d.ts.pts, d.ts.dts});
    }
    scan_ += 4;
  }
}

void Ipu::Decode(sceMpeg* mp, const uint8_t* data, size_t size, int64_t key) {
  if (av_new_packet(pkt_, int(size)) < 0) {
    Error(mp, "mpeg: out of memory for a picture's data");
    return;
  }
  std::memcpy(pkt_->data, data, size);
  pkt_->pts = key;
  int r = avcodec_send_packet(ctx_, pkt_);
  av_packet_unref(pkt_);
  if (r < 0) {
    Error(mp, "mpeg: damaged picture data");
  } else {
    ++held_;
  }
  Receive(mp);
}

void Ipu::Receive(sceMpeg* mp) {
  for (;;) {
    AVFrame* f = av_frame_alloc();
    int r = f ? avcodec_receive_frame(ctx_, f) : AVERROR(ENOMEM);
    if (r < 0) {
      av_frame_free(&f);
      if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) Error(mp, "mpeg: picture could not be decoded");
      return;
    }
    if (held_ > 0) --held_;
    out_.push_back(f);
  }
}

void Ipu::Drain(sceMpeg* mp) {
  avcodec_send_packet(ctx_, nullptr);
  Receive(mp);
  avcodec_flush_buffers(ctx_);
  held_ = 0;
  drained_ = true;
}

bool Ipu::Put(sceMpeg* mp, AVFrame* f, void* rgb32, int mbcount) {
  const int w = f->width, h = f->height;
  const int mbw = (w + 15) / 16, mbh = (h + 15) / 16;
  int64_t pts = -1, dts = -1;
  while (!stamps_.empty() && stamps_.front().key <= f->pts) {
    if (stamps_.front().key == f->pts) {
      pts = stamps_.front().pts;
      dts = stamps_.front().dts;
    }
    stamps_.pop_front();
  }
  while (stamps_.size() > kMaxStamps) stamps_.pop_front();  // pictures that never came out
  if (w > kMaxWidth || h > kMaxHeight || w <= 0 || h <= 0) {
    Error(mp, "mpeg: picture larger than 720 x 480 refused");
    return false;
  }
  if (int64_t(mbw) * mbh > mbcount || !rgb32) {
    Error(mp, "mpeg: picture larger than the output; refused");
    return false;
  }
  int xs, ys;
  switch (f->format) {
    case AV_PIX_FMT_YUV420P: xs = 1; ys = 1; break;
    case AV_PIX_FMT_YUV422P: xs = 1; ys = 0; break;
    case AV_PIX_FMT_YUV444P: xs = 0; ys = 0; break;
    default: Error(mp, "mpeg: picture in an unknown sampling refused"); return false;
  }

  sceMpegCbData d{};
  d.type = sceMpegCbStopDMA;
  Call(mp, sceMpegCbStopDMA, &d);
  uint8_t* o = static_cast<uint8_t*>(rgb32);
  for (int my = 0; my < mbh; ++my) {
    for (int mx = 0; mx < mbw; ++mx) {
      for (int row = 0; row < 16; ++row) {
        const int y = std::min(my * 16 + row, h - 1);
        const uint8_t* Y = f->data[0] + ptrdiff_t(y) * f->linesize[0];
        const uint8_t* U = f->data[1] + ptrdiff_t(y >> ys) * f->linesize[1];
        const uint8_t* V = f->data[2] + ptrdiff_t(y >> ys) * f->linesize[2];
        for (int col = 0; col < 16; ++col, o += 4) {
          const int x = std::min(mx * 16 + col, w - 1);
          const int32_t yy = kTab.y[Y[x]];
          const int u = U[x >> xs], v = V[x >> xs];
          o[0] = Clamp(yy + kTab.rv[v]);
          o[1] = Clamp(yy - kTab.gu[u] - kTab.gv[v]);
          o[2] = Clamp(yy + kTab.bu[u]);
          o[3] = kAlpha;
        }
      }
    }
  }
  d.type = sceMpegCbRestartDMA;
  Call(mp, sceMpegCbRestartDMA, &d);

  mp->width = w;
  mp->height = h;
  mp->pts = pts;
  mp->dts = dts;
  ++mp->frameCount;
  return true;
}

}  // namespace Host::Mpeg
