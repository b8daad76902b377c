// The sound driver's data formats on the disc: sound banks (.BNK) and
// streams (music .VPK, and the phrases inside a phrase file .SDF). Written by
// tools/sndpack, read and validated by the driver stand-in (SndDriver.h);
// docs/AUDIO.md describes them for people. All integers little-endian.
//
// Bank: a SndBankHeader, `soundCount` SndBankSound records, then the sounds'
// 16-bit mono PCM, each sound's samples at its `dataOffset`.
// Stream: a header sector (SndStreamHeader at its start, the rest zero) and
// then `frames` frames of 16-bit PCM (interleaved when stereo), padded with
// zeros to whole sectors. A phrase file is a file header sector
// (SndFileHeader) followed by phrases, each a stream: the phrase with address
// a starts at the file's sector 1 + a.
//
// The validators accept an image only when every count, offset and loop
// point lies inside it; on refusal they say what is wrong in *why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace SndFormat {

constexpr uint32_t kSectorSize = 2048;

// ---- banks ------------------------------------------------------------------
constexpr char kBankMagic[4] = {'W', 'B', 'N', 'K'};
constexpr uint32_t kBankVersion = 1;
constexpr uint32_t kMaxBankSounds = 1024;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 96000;
constexpr uint16_t kDefaultBendRange = 12;  // semitones for a bend of +-1

struct SndBankHeader {
  char magic[4];        // kBankMagic
  uint32_t version;     // kBankVersion
  uint32_t soundCount;  // 1 to kMaxBankSounds
  uint32_t fileSize;    // bytes of the whole bank
};
static_assert(sizeof(SndBankHeader) == 16);

struct SndBankSound {
  uint32_t rate;        // sample rate, Hz
  uint32_t dataOffset;  // from the start of the bank, even
  uint32_t frames;      // samples (16-bit mono), at least 1
  int32_t loopStart;    // first sample of the loop, -1 for a one-shot
  uint32_t loopEnd;     // one past the loop's last sample (<= frames)
  uint16_t volume;      // 0 to 1024 (1024 = as recorded)
  uint8_t volGroup;     // volume group 0 to 7
  uint8_t bendRange;    // semitones of a full bend (0 = kDefaultBendRange)
  uint16_t reverbSend;  // 0 to 1024 of the voice sent to the reverb
  uint16_t reserved;
};
static_assert(sizeof(SndBankSound) == 28);

// Validates a bank image of `size` bytes.
bool ValidateBank(const uint8_t* image, size_t size, std::string* why);
// The bank's size as its header gives it (0 when the header is not a bank's);
// for images in memory, whose length only the header tells.
uint32_t BankSizeFromHeader(const uint8_t* header, size_t available);

// ---- streams -------------------------------------------------------------------
constexpr char kStreamMagic[4] = {'W', 'S', 'T', 'R'};
constexpr uint32_t kMaxTextBytes = kSectorSize - 24;

struct SndStreamHeader {
  char magic[4];         // kStreamMagic
  uint32_t rate;         // Hz
  uint32_t channels;     // 1 or 2
  uint32_t frames;       // at least 1
  uint32_t dataSectors;  // sectors of PCM after the header sector
  uint32_t textBytes;    // bytes of text that follow, NUL included
  // then the text (what is said or played), NUL-terminated
};
static_assert(sizeof(SndStreamHeader) == 24);

// Validates a stream's header sector, given the sectors of the file that
// follow it (the stream must end inside the file).
bool ValidateStreamHeader(const uint8_t* sector, uint32_t sectorsAfter, std::string* why);

// The phrase file's first sector.
struct SndFileHeader {
  uint32_t sectorSize;        // kSectorSize
  uint32_t numberSectors;     // of the whole file
  uint32_t numberBytes;       // of the whole file
  uint32_t numberSounds;      // phrases
  uint32_t numberEmptySounds; // phrases without samples
};

}  // namespace SndFormat
