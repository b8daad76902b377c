/*
 * Decides whether raw bytes form a sound bank or the start of a stream. Headers and table records
 * are copied out with memcpy, so the byte pointers need no alignment. The validators test field
 * after field and stop at the first failure, leaving its reason in *why unless why is null. For an
 * image in memory, BankSizeFromHeader supplies the length that ValidateBank then takes as its
 * size.
 */
#include "platform/snddriver/SndFormat.h"

#include <cstring>

namespace SndFormat {

// The result is the header's own claim and is not compared with `available`, so it can exceed the
// bytes at hand.
uint32_t BankSizeFromHeader(const uint8_t* header, size_t available) {
  if (!header || available < sizeof(SndBankHeader)) return 0;
  SndBankHeader h;
  std::memcpy(&h, header, sizeof h);
  if (std::memcmp(h.magic, kBankMagic, 4) != 0) return 0;
  return h.fileSize;
}

bool ValidateBank(const uint8_t* image, size_t size, std::string* why) {
  auto fail = [&](const std::string& s) {
    if (why) *why = s;
    return false;
  };
  if (!image || size < sizeof(SndBankHeader)) return fail("shorter than a bank header");
  SndBankHeader h;
  std::memcpy(&h, image, sizeof h);
  if (std::memcmp(h.magic, kBankMagic, 4) != 0) return fail("not a sound bank (no WBNK mark)");
  if (h.version != kBankVersion) return fail("bank version " + std::to_string(h.version) + " (not 1)");
  if (h.fileSize != size) return fail("header says " + std::to_string(h.fileSize) + " bytes, file has " + std::to_string(size));
  if (h.soundCount == 0 || h.soundCount > kMaxBankSounds)
    return fail("sound count " + std::to_string(h.soundCount) + " outside 1 to 1024");
  // Two sounds give 16 + 2 * 28 = 72, the lowest offset at which samples may start.
  const uint64_t tableEnd = sizeof h + uint64_t{h.soundCount} * sizeof(SndBankSound);
  if (tableEnd > size) return fail("sound table runs past the end");
  for (uint32_t i = 0; i < h.soundCount; ++i) {
    SndBankSound s;
    std::memcpy(&s, image + sizeof h + i * sizeof s, sizeof s);
    const std::string n = "sound " + std::to_string(i) + ": ";
    if (s.rate < kMinRate || s.rate > kMaxRate) return fail(n + "rate " + std::to_string(s.rate) + " outside 1000 to 96000");
    if (s.frames == 0) return fail(n + "no samples");
    // The end is computed in 64 bits: 0x80000000 frames times 2 would wrap to 0 in 32 bits and
    // pass.
    if (s.dataOffset % 2 || s.dataOffset < tableEnd || s.dataOffset + uint64_t{s.frames} * 2 > size)
      return fail(n + "samples outside the file");
    // A negative loopStart marks a one-shot, whose loopEnd is then not looked at. An empty loop
    // (start equal to end) is refused, while 0..frames, the whole sound, passes.
    if (s.loopStart >= 0 && (static_cast<uint32_t>(s.loopStart) >= s.loopEnd || s.loopEnd > s.frames))
      return fail(n + "loop " + std::to_string(s.loopStart) + ".." + std::to_string(s.loopEnd) + " outside its samples");
    if (s.volume > 1024) return fail(n + "volume above 1024");
    if (s.volGroup > 7) return fail(n + "volume group " + std::to_string(s.volGroup) + " above 7");
    if (s.reverbSend > 1024) return fail(n + "reverb send above 1024");
  }
  return true;
}

bool ValidateStreamHeader(const uint8_t* sector, uint32_t sectorsAfter, std::string* why) {
  auto fail = [&](const std::string& s) {
    if (why) *why = s;
    return false;
  };
  SndStreamHeader h;
  std::memcpy(&h, sector, sizeof h);
  if (std::memcmp(h.magic, kStreamMagic, 4) != 0) return fail("no stream starts there (no WSTR mark)");
  if (h.rate < kMinRate || h.rate > kMaxRate) return fail("stream rate " + std::to_string(h.rate) + " outside 1000 to 96000");
  if (h.channels != 1 && h.channels != 2) return fail("stream of " + std::to_string(h.channels) + " channels");
  if (h.frames == 0) return fail("stream without samples");
  const uint64_t bytes = uint64_t{h.frames} * h.channels * 2;
  // Rounds up to whole sectors: 4800 mono frames are 9600 bytes, which take 5 sectors.
  const uint64_t sectors = (bytes + kSectorSize - 1) / kSectorSize;
  if (h.dataSectors != sectors) return fail("stream sector count does not match its samples");
  if (sectors > sectorsAfter) return fail("stream runs past the end of the file");
  if (h.textBytes > kMaxTextBytes) return fail("stream text too long");
  return true;
}

}  // namespace SndFormat
