#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/diag/Diag.h"
#include "platform/mpeg/libmpeg.h"

namespace {

// Program-stream pieces, byte by byte.
struct Ps {
  std::vector<uint8_t> b;
  Ps& Bytes(std::initializer_list<int> v) {
    for (int x : v) b.push_back(uint8_t(x));
    return *this;
  }
  Ps& Raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // MPEG-2 pack header with `stuffing` bytes.
  Ps& Pack(int stuffing = 0) {
    Bytes({0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8 | stuffing});
    for (int i = 0; i < stuffing; ++i) b.push_back(0xFF);
    return *this;
  }
  Ps& System() { return Bytes({0, 0, 1, 0xBB, 0, 6, 0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF}); }
  Ps& Padding(int n) {
    Bytes({0, 0, 1, 0xBE, n >> 8, n & 0xFF});
    b.insert(b.end(), size_t(n), 0xFF);
    return *this;
  }
  static void Stamp(std::vector<uint8_t>& v, int prefix, int64_t t) {
    v.push_back(uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1));
    v.push_back(uint8_t(t >> 22));
    v.push_back(uint8_t(((t >> 14) & 0xFE) | 1));
    v.push_back(uint8_t(t >> 7));
    v.push_back(uint8_t(((t << 1) & 0xFE) | 1));
  }
  // A PES packet of stream id with PTS/DTS (-1: none) and payload.
  Ps& Pes(int id, const std::vector<uint8_t>& payload, int64_t pts = -1, int64_t dts = -1) {
    std::vector<uint8_t> h;
    if (pts >= 0 && dts >= 0) {
      Stamp(h, 3, pts);
      Stamp(h, 1, dts);
    } else if (pts >= 0) {
      Stamp(h, 2, pts);
    }
    const int flags = pts < 0 ? 0 : dts < 0 ? 0x80 : 0xC0;
    const size_t len = 3 + h.size() + payload.size();
    Bytes({0, 0, 1, id, int(len >> 8), int(len & 0xFF), 0x81, flags, int(h.size())});
    return Raw(h).Raw(payload);
  }
  Ps& Pcm(int sub, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> p{uint8_t(sub), 0, 0, 0};
    p.insert(p.end(), data.begin(), data.end());
    return Pes(0xBD, p);
  }
};

std::vector<uint8_t> Fill(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

struct Got {
  sceMpegStrType type;
  int ch;
  std::vector<uint8_t> data;
  int64_t pts, dts;
};

// The demultiplexer with recording callbacks over a ring of any size.
class DemuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sceMpegInit();
    ASSERT_EQ(sceMpegCreate(&mp, nullptr, 0), &mp);
    sceMpegAddStrCallback(&mp, sceMpegStrM2V, 0, Record, this);
    sceMpegAddStrCallback(&mp, sceMpegStrPCM, 0, Record, this);
    Host::Diag::Clear();
  }
  void TearDown() override { sceMpegDelete(&mp); }

  static int Record(sceMpeg*, sceMpegCbData* d, void* self) {
    auto* t = static_cast<DemuxTest*>(self);
    if (t->refuse > 0) {
      --t->refuse;
      return 0;
    }
    Got g{d->str.strType, d->str.ch, {}, d->str.pts, d->str.dts};
    // Copy with the ring's wrap.
    size_t at = size_t(d->str.data - t->ring.data());
    for (uint32_t i = 0; i < d->str.len; ++i) g.data.push_back(t->ring[(at + i) % t->ring.size()]);
    t->got.push_back(g);
    return 1;
  }

  // Puts the stream in a ring of ringSize bytes at offset and demultiplexes
  // it in one call.
  int Demux(const std::vector<uint8_t>& s, size_t ringSize, size_t offset, int64_t fileRemaining = -1) {
    ring.assign(ringSize, 0xEE);
    for (size_t i = 0; i < s.size(); ++i) ring[(offset + i) % ringSize] = s[i];
    return sceMpegDemuxPssRing(&mp, ring.data() + offset, int(s.size()), ring.data(), int(ringSize),
                               fileRemaining);
  }

  sceMpeg mp{};
  std::vector<uint8_t> ring;
  std::vector<Got> got;
  int refuse = 0;  // packets to refuse before taking again
};

TEST_F(DemuxTest, PacksSystemHeaderAndPaddingAreSkippedAndPacketsDelivered) {
  const auto v1 = Fill(300, 1), v2 = Fill(40, 2), a1 = Fill(64, 3), other = Fill(20, 4);
  Ps s;
  s.Pack(3).System().Pes(0xE0, v1, 0x1FFFFFFFFLL, 90000).Padding(17).Pack().Pcm(0xA0, a1)
      .Pcm(0xA1, other)   // a sub-stream nobody asked for
      .Pes(0xE1, other)   // a video stream nobody asked for
      .Pes(0xC0, other)   // an MPEG audio stream: skipped
      .Pes(0xE0, v2, 3003).Bytes({0, 0, 1, 0xB9});
  EXPECT_EQ(Demux(s.b, 4096, 0), int(s.b.size()));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, sceMpegStrM2V);
  EXPECT_EQ(got[0].data, v1);
  EXPECT_EQ(got[0].pts, 0x1FFFFFFFFLL);
  EXPECT_EQ(got[0].dts, 90000);
  EXPECT_EQ(got[1].type, sceMpegStrPCM);
  EXPECT_EQ(got[1].data, a1) << "the PCM payload less its 4-byte sub-header";
  EXPECT_EQ(got[1].pts, -1);
  EXPECT_EQ(got[2].data, v2);
  EXPECT_EQ(got[2].pts, 3003);
  EXPECT_EQ(got[2].dts, 3003) << "DTS is the PTS when only the PTS is given";
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(DemuxTest, PacketsAcrossTheRingWrap) {
  const auto v = Fill(200, 5), a = Fill(100, 6);
  Ps s;
  s.Pack().Pes(0xE0, v, 1000).Pcm(0xA0, a).Pack();
  // Each offset puts the wrap somewhere else: in a header, a time stamp, the
  // PCM sub-header, a payload.
  for (size_t offset : {150u, 230u, 241u, 245u, 350u, 400u}) {
    got.clear();
    EXPECT_EQ(Demux(s.b, 512, offset), int(s.b.size())) << offset;
    ASSERT_EQ(got.size(), 2u) << offset;
    EXPECT_EQ(got[0].data, v) << offset;
    EXPECT_EQ(got[0].pts, 1000) << offset;
    EXPECT_EQ(got[1].data, a) << offset;
  }
}

// Bytes that cannot be taken: skipped to the next start code, or kept until
// more come, or dropped at the end of the file.
TEST_F(DemuxTest, GarbageCutPacketsAndTheEndOfTheFile) {
  const auto v = Fill(100, 7);
  Ps good;
  good.Pack().Pes(0xE0, v);
  Ps garbage;
  garbage.Bytes({1, 2, 3, 0, 0, 0, 1, 0xB3, 9, 9}).Raw(good.b);  // junk and a video code out of place
  Ps badPes;
  badPes.Bytes({0, 0, 1, 0xE0, 0, 3, 0x40, 0, 0}).Raw(good.b);  // not an MPEG-2 PES header
  Ps overlong;
  overlong.Bytes({0, 0, 1, 0xE0, 0, 10, 0x81, 0x80, 20, 0, 0, 0, 0, 0, 0, 0}).Raw(good.b);  // header past its end
  Ps pes;
  pes.Pes(0xE0, v);
  std::vector<uint8_t> cut(pes.b.begin(), pes.b.end() - 30);
  Ps cutThenGood;
  cutThenGood.Raw(good.b).Raw(cut);

  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    int64_t fileRemaining;
    int consumed;   // -1: everything
    size_t packets;
    bool diagnosed;
  } cases[] = {
      {"garbage before a packet", garbage.b, -1, -1, 1, true},
      {"a PES header that does not parse", badPes.b, -1, -1, 1, true},
      {"a header longer than its packet", overlong.b, -1, -1, 1, true},
      {"a cut packet waits for more", cutThenGood.b, -1, int(good.b.size()), 1, false},
      {"a cut last packet is dropped", cutThenGood.b, int64_t(cutThenGood.b.size()), -1, 1, true},
      {"garbage only, mid-file, keeps two bytes", {5, 6, 7, 8, 9, 0, 0}, -1, 5, 0, true},
      {"garbage only at the end is dropped", {5, 6, 7, 8, 9, 0, 0}, 7, -1, 0, true},
      {"three bytes wait", {0, 0, 1}, -1, 0, 0, false},
      {"three bytes at the end are dropped", {0, 0, 1}, 3, -1, 0, true},
  };
  for (const Case& c : cases) {
    got.clear();
    Host::Diag::Clear();
    const int want = c.consumed < 0 ? int(c.stream.size()) : c.consumed;
    EXPECT_EQ(Demux(c.stream, 4096, 4000, c.fileRemaining), want) << c.name;
    EXPECT_EQ(got.size(), c.packets) << c.name;
    if (!got.empty()) {
      EXPECT_EQ(got[0].data, v) << c.name;
    }
    EXPECT_EQ(Host::Diag::Count() > 0, c.diagnosed) << c.name;
  }
}

TEST_F(DemuxTest, ACallbackThatTakesNothingStopsTheDemuxBeforeItsPacket) {
  const auto v1 = Fill(50, 8), a = Fill(60, 9), v2 = Fill(70, 10);
  Ps head;
  head.Pack().Pes(0xE0, v1);
  Ps s = head;
  s.Pcm(0xA0, a).Pes(0xE0, v2);
  // The video packet is taken, the PCM packet refused: consumed stops there.
  refuse = 0;
  struct Full {
    static int Cb(sceMpeg*, sceMpegCbData*, void*) { return 0; }
  };
  sceMpegAddStrCallback(&mp, sceMpegStrPCM, 0, Full::Cb, nullptr);
  EXPECT_EQ(Demux(s.b, 1024, 0), int(head.b.size()));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, v1);
  // Once it takes, the rest follows from where the last call stopped.
  sceMpegAddStrCallback(&mp, sceMpegStrPCM, 0, Record, this);
  got.clear();
  const int rest = int(s.b.size() - head.b.size());
  EXPECT_EQ(sceMpegDemuxPssRing(&mp, ring.data() + head.b.size(), rest, ring.data(), 1024), rest);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, a);
  EXPECT_EQ(got[1].data, v2);
}

}  // namespace
