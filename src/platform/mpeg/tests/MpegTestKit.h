// Test kit of the decoder tests: pictures with one colour per macroblock,
// their MPEG-2 elementary stream, and a feeder that hands the stream to the
// decoder through DMA channel 4 over a ring of tagged 2,048-byte blocks, the
// way the movie player does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dma/Dma.h"
#include "platform/dma/HwRegs.h"
#include "platform/mem/Memory.h"
#include "platform/mpeg/libmpeg.h"
#include "pss/MpegEncoder.h"

namespace MpegTest {

using Rgba = std::vector<uint8_t>;  // w * h * 4, row by row

// A picture whose every macroblock has its own colour (seed varies them).
inline Rgba Blocks(int w, int h, int seed) {
  Rgba p(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int mx = x / 16, my = y / 16;
      uint8_t* o = &p[(size_t(y) * w + x) * 4];
      o[0] = uint8_t(24 + (mx * 37 + seed * 11) % 208);
      o[1] = uint8_t(24 + (my * 53 + mx * 7 + seed * 29) % 208);
      o[2] = uint8_t(24 + ((mx + my) * 71 + seed * 5) % 208);
      o[3] = 0x80;
    }
  }
  return p;
}

// The MPEG-2 elementary stream of RGBA pictures, from the movie writer's
// encoder (I and P pictures, fixed quality, BT.601 studio range).
inline std::vector<uint8_t> Encode(const std::vector<Rgba>& pictures, int w, int h) {
  std::vector<uint8_t> es;
  Pss::MpegEncoder enc;
  Pss::EncodeSettings set;
  set.width = w;
  set.height = h;
  std::string error;
  bool ok = enc.Open(set, &error);
  for (size_t i = 0; ok && i < pictures.size(); ++i) ok = enc.Add(pictures[i].data(), &error);
  ok = ok && enc.Finish(&error);
  EXPECT_TRUE(ok) << error;
  for (const Pss::VideoUnit& u : enc.Units()) es.insert(es.end(), u.bytes.begin(), u.bytes.end());
  return es;
}

// Makes the sequence headers of a stream claim another picture size.
inline void ClaimSize(std::vector<uint8_t>& es, int w, int h) {
  for (size_t i = 0; i + 7 <= es.size(); ++i) {
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0xB3) {
      es[i + 4] = uint8_t(w >> 4);
      es[i + 5] = uint8_t((w & 15) << 4 | h >> 8);
      es[i + 6] = uint8_t(h);
    }
  }
}

// What the player's flush appends: the sequence end code, then zeros to the
// end of the 2,048-byte block.
inline void Flush(std::vector<uint8_t>& es) {
  es.insert(es.end(), {0, 0, 1, 0xB7});
  es.resize((es.size() + 2047) / 2048 * 2048, 0);
}

// Hands a stream to DMA channel 4 through a ring of kBlocks tagged blocks in
// console memory (ref tags, the last one a next tag back to the first), a
// ring's worth at a time once the channel has read the last: the decoder's
// no-data, stop-DMA and restart-DMA callbacks.
class Feeder {
 public:
  static constexpr int kBlocks = 3, kBlock = 2048;

  explicit Feeder(std::vector<uint8_t> stream) : stream_(std::move(stream)) {
    uint8_t* base = Host::Mem::MainMemory() + 0x00200000u;
    data_ = base;
    tags_ = base + kBlocks * kBlock;
    std::memset(data_, 0, kBlocks * kBlock + (kBlocks + 1) * 16);
    for (int i = 0; i <= kBlocks; ++i) {
      const bool link = i == kBlocks;
      Tag(i, link ? 2 : 3, link ? 0 : 128, link ? Dma(tags_) : Dma(data_ + i * kBlock), false);
    }
    Host::Dma::Channel(Host::Dma::kIpuIn) = sceDmaChan{};
  }

  void Attach(sceMpeg* mp) {
    sceMpegAddCallback(mp, sceMpegCbNodata, Nodata, this);
    sceMpegAddCallback(mp, sceMpegCbStopDMA, Stop, this);
    sceMpegAddCallback(mp, sceMpegCbRestartDMA, Restart, this);
  }

  int nodataCalls = 0, stops = 0, restarts = 0;
  bool hung = false;  // asked again and again with nothing left to give

 private:
  static uint32_t Dma(const void* p) {
    uint32_t a = 0;
    EXPECT_TRUE(Host::Dma::DmaAddress(p, a));
    return a;
  }
  void Tag(int i, uint64_t id, uint64_t qwc, uint32_t addr, bool irq) {
    const uint64_t t = qwc | id << 28 | uint64_t(irq) << 31 | uint64_t(addr) << 32;
    std::memcpy(tags_ + i * 16, &t, 8);
  }

  static int Nodata(sceMpeg* mp, sceMpegCbData*, void* self) {
    auto* f = static_cast<Feeder*>(self);
    ++f->nodataCalls;
    EXPECT_EQ(Host::Hw::D4_CHCR & Host::Dma::kChcrStr, 0u) << "asked for data while the channel runs";
    if (f->sent_ >= f->stream_.size()) {
      if (f->nodataCalls > 1000) {
        f->hung = true;
        sceMpegAddCallback(mp, sceMpegCbNodata, nullptr, nullptr);  // lets the decoder end
      }
      return 1;
    }
    const int first = f->next_;
    int last = first;
    for (int k = 0; k < kBlocks && f->sent_ < f->stream_.size(); ++k) {
      const size_t n = std::min<size_t>(kBlock, f->stream_.size() - f->sent_);
      std::memset(f->data_ + f->next_ * kBlock, 0, kBlock);
      std::memcpy(f->data_ + f->next_ * kBlock, f->stream_.data() + f->sent_, n);
      f->sent_ += n;
      f->Tag(f->next_, 3, 128, Dma(f->data_ + f->next_ * kBlock), false);
      last = f->next_;
      f->next_ = (f->next_ + 1) % kBlocks;
    }
    f->Tag(last, 3, 128, Dma(f->data_ + last * kBlock), true);
    Host::Hw::D4_QWC = 0;
    Host::Hw::D4_TADR = Dma(f->tags_ + first * 16);
    Host::Hw::D4_CHCR = Host::Dma::kChcrDir | Host::Dma::kChcrModChain | Host::Dma::kChcrTie | Host::Dma::kChcrStr;
    return 1;
  }
  static int Stop(sceMpeg*, sceMpegCbData*, void* self) {
    auto* f = static_cast<Feeder*>(self);
    ++f->stops;
    f->saved_ = {Host::Hw::D4_CHCR, Host::Hw::D4_MADR, Host::Hw::D4_QWC, Host::Hw::D4_TADR};
    Host::Hw::D4_CHCR = f->saved_[0] & ~Host::Dma::kChcrStr;
    return 1;
  }
  static int Restart(sceMpeg*, sceMpegCbData*, void* self) {
    auto* f = static_cast<Feeder*>(self);
    ++f->restarts;
    Host::Hw::D4_MADR = f->saved_[1];
    Host::Hw::D4_QWC = f->saved_[2];
    Host::Hw::D4_TADR = f->saved_[3];
    Host::Hw::D4_CHCR = f->saved_[0];
    return 1;
  }

  std::vector<uint8_t> stream_;
  size_t sent_ = 0;
  int next_ = 0;
  uint8_t* data_;
  uint8_t* tags_;
  std::vector<uint32_t> saved_;
};

}  // namespace MpegTest
