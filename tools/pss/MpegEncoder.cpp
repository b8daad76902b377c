/*
 * Feeds RGBA pictures to libavcodec one at a time and collects the coded pictures as units with
 * time stamps that Mux can use. Open must succeed before Add, and Finish comes last; Add and
 * Finish both call Drain, which empties the encoder of what is ready. WriteMovie runs that whole
 * order for a movie and multiplexes the result with its sound.
 */
#include "pss/MpegEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>

namespace Pss {

// Owns the three libav objects. Their free functions accept null pointers, so an Open that stops
// halfway is cleaned up by the same destructor.
struct MpegEncoder::Codec {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  ~Codec() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
  }
};

namespace {

std::string AvError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// BT.601 studio range, coefficients scaled by 2^16.
void ToYuv420(const uint8_t* rgba, int w, int h, AVFrame* f) {
  // Rows are stepped by linesize, which may be wider than the picture. Adding 32768, half of 2^16,
  // rounds to nearest: white gives 56284 * 255 plus the offsets, shifted down to 235, and black
  // gives 16.
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = rgba + static_cast<size_t>(y) * w * 4;
    uint8_t* out = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
    for (int x = 0; x < w; ++x, p += 4)
      out[x] = Clamp8((16829 * p[0] + 33039 * p[1] + 6416 * p[2] + (16 << 16) + 32768) >> 16);
  }
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* cb = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
    uint8_t* cr = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
    for (int x = 0; x < w / 2; ++x) {
      // Each sum reaches at most 4 * 255 = 1020, so the products below fit an int. The weights of
      // each chroma row add up to 0, so any grey lands on 128. Taking 2 x 2 blocks relies on the
      // even sides that Open insists on.
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = rgba + (static_cast<size_t>(2 * y + dy) * w + 2 * x + dx) * 4;
          r += p[0], g += p[1], b += p[2];
        }
      // The sums are four pixels: divide by 4 with the scale.
      cb[x] = Clamp8((-9714 * r - 19070 * g + 28784 * b + (128 << 18) + (1 << 17)) >> 18);
      cr[x] = Clamp8((28784 * r - 24103 * g - 4681 * b + (128 << 18) + (1 << 17)) >> 18);
    }
  }
}

}  // namespace

MpegEncoder::MpegEncoder() = default;
// Defined here, where Codec is a complete type, because unique_ptr has to delete it.
MpegEncoder::~MpegEncoder() = default;

// The settings are checked before anything is allocated or replaced. Once they pass, an encoder
// already open is dropped along with its units and its picture count.
bool MpegEncoder::Open(const EncodeSettings& settings, std::string* error) {
  if (settings.width <= 0 || settings.height <= 0 || settings.width % 16 || settings.height % 16 ||
      settings.width > 720 || settings.height > 576) {
    *error = "a picture of " + std::to_string(settings.width) + " x " + std::to_string(settings.height) +
             " cannot be encoded (multiples of 16 up to 720 x 576)";
    return false;
  }
  if (settings.quantiser < 1 || settings.quantiser > 31 || settings.gop < 1) {
    *error = "the quantiser must be 1 to 31 and the group at least 1 picture";
    return false;
  }
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!encoder) {
    *error = "libavcodec has no MPEG-2 video encoder";
    return false;
  }
  // The log level belongs to libavutil as a whole, so it changes for other users of the library in
  // this process too.
  av_log_set_level(AV_LOG_ERROR);
  settings_ = settings;
  units_.clear();
  added_ = 0;
  codec_ = std::make_unique<Codec>();
  AVCodecContext* c = codec_->context = avcodec_alloc_context3(encoder);
  codec_->frame = av_frame_alloc();
  codec_->packet = av_packet_alloc();
  if (!c || !codec_->frame || !codec_->packet) {
    *error = "out of memory for the encoder";
    return false;
  }
  c->width = settings.width;
  c->height = settings.height;
  // One tick is one picture, the inverse of the frame rate, which is why Add can use a plain count
  // as the time stamp.
  c->time_base = AVRational{kRateDen, kRateNum};
  c->framerate = AVRational{kRateNum, kRateDen};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // 4:3 on the screen.
  c->sample_aspect_ratio = av_make_q(4 * settings.height, 3 * settings.width);
  c->gop_size = settings.gop;
  // Without B pictures the decode order is the display order. Drain depends on this when it stamps
  // units by their position.
  c->max_b_frames = 0;
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_CLOSED_GOP;
  // The quantiser in libavcodec's lambda units; the QSCALE flag above makes the encoder use it as
  // a fixed quality.
  c->global_quality = FF_QP2LAMBDA * settings.quantiser;
  c->bit_rate = 8000000;
  c->rc_max_rate = 15000000;
  c->rc_buffer_size = 1835008;
  // An I picture every `gop` pictures, never on a scene change.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "sc_threshold", "1000000000", 0);
  // The dictionary is freed before the result is looked at, so it does not leak when opening
  // fails.
  const int opened = avcodec_open2(c, encoder, &options);
  av_dict_free(&options);
  if (const int rc = opened; rc < 0) {
    *error = AvError("the MPEG-2 encoder does not open", rc);
    return false;
  }
  // Format and size must be set before av_frame_get_buffer, which works out the planes from them.
  AVFrame* f = codec_->frame;
  f->format = AV_PIX_FMT_YUV420P;
  f->width = settings.width;
  f->height = settings.height;
  if (const int rc = av_frame_get_buffer(f, 0); rc < 0) {
    *error = AvError("no picture buffer", rc);
    return false;
  }
  return true;
}

bool MpegEncoder::Add(const uint8_t* rgba, std::string* error) {
  if (!codec_ || !codec_->context) {
    *error = "the encoder is not open";
    return false;
  }
  AVFrame* f = codec_->frame;
  // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
  // buffer of its own if so, and must come before the new pixels are written.
  if (const int rc = av_frame_make_writable(f); rc < 0) {
    *error = AvError("the picture buffer is busy", rc);
    return false;
  }
  ToYuv420(rgba, settings_.width, settings_.height, f);
  f->pts = added_++;
  f->quality = codec_->context->global_quality;
  f->pict_type = AV_PICTURE_TYPE_NONE;
  if (const int rc = avcodec_send_frame(codec_->context, f); rc < 0) {
    *error = AvError("the encoder refused a picture", rc);
    return false;
  }
  return Drain(error);
}

bool MpegEncoder::Finish(std::string* error) {
  if (!codec_ || !codec_->context) {
    *error = "the encoder is not open";
    return false;
  }
  // A null frame tells the encoder that no more pictures come, so that it gives out what it still
  // holds.
  if (const int rc = avcodec_send_frame(codec_->context, nullptr); rc < 0) {
    *error = AvError("the encoder does not drain", rc);
    return false;
  }
  const bool ok = Drain(error);
  // Drain needs the codec, so it goes only now. The units stay, but Add fails from here until the
  // next Open.
  codec_.reset();
  // The stream ends with the sequence end code.
  if (ok && !units_.empty()) units_.back().bytes.insert(units_.back().bytes.end(), {0, 0, 1, 0xB7});
  return ok;
}

bool MpegEncoder::Drain(std::string* error) {
  for (;;) {
    const int rc = avcodec_receive_packet(codec_->context, codec_->packet);
    // Both are normal ends: EAGAIN means the encoder wants another picture, EOF that it is empty
    // after Finish.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      *error = AvError("the encoder failed", rc);
      return false;
    }
    VideoUnit unit;
    unit.bytes.assign(codec_->packet->data, codec_->packet->data + codec_->packet->size);
    // The stamp comes from the number of units already held, so taking them away before Finish
    // would start the count again.
    const int64_t index = static_cast<int64_t>(units_.size());
    unit.dts = kFirstDts + index * kTicksPerPicture;
    unit.pts = unit.dts + kTicksPerPicture;
    units_.push_back(std::move(unit));
    av_packet_unref(codec_->packet);
  }
}

// *pss is set only on success. A movie with no pictures still passes through the encoder and
// leaves Mux with just the sound.
bool WriteMovie(const Movie& movie, std::vector<uint8_t>* pss, std::string* error) {
  MpegEncoder encoder;
  if (!encoder.Open(movie.settings, error)) return false;
  const size_t bytes = static_cast<size_t>(movie.settings.width) * movie.settings.height * 4;
  for (const std::vector<uint8_t>& picture : movie.pictures) {
    // Add gets a bare pointer and reads width x height x 4 bytes from it, so a short picture has
    // to be caught here.
    if (picture.size() != bytes) {
      *error = "a picture of " + std::to_string(picture.size()) + " bytes where " + std::to_string(bytes) +
               " are needed";
      return false;
    }
    if (!encoder.Add(picture.data(), error)) return false;
  }
  if (!encoder.Finish(error)) return false;
  *pss = Mux(encoder.Units(), movie.stereo.empty() ? std::vector<uint8_t>{} : AudioStream(movie.stereo));
  return true;
}

}  // namespace Pss
