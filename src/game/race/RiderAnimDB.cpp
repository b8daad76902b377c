// The rider animation database's check and relocation (RiderAnimDB.h).
//
// The check reads the image only through bounds-checked offsets, so a
// damaged file is refused without touching memory outside it; relocation
// runs only once the whole image has passed.
#include "game/race/RiderAnimDB.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "common/KyrCore/ZLog.h"
#include "platform/mem/Memory.h"

namespace {

// Besides the length of the header, this is the lowest offset that a section, string or clip may
// have, so a stored offset of 0 is refused as well.
constexpr uint32_t kHeaderSize = sizeof(WrapDB);
// The static asserts in RiderAnimDB.h hold all four section headers to the same 24 bytes, so the
// plain one's size serves for every section.
constexpr uint32_t kSectionHeaderSize = sizeof(WrapHyAniDB);
// The order follows the pointer and offset pairs in WrapDB, because CheckSection uses one index
// for both the name and the pair.
const char* const kSectionNames[WrapDB::kSections] = {"plain", "trick", "fall", "presentation"};

// Works on an image it never changes and stops at the first fault, whose text stays in error_. I32
// and Load do no bounds check of their own: call them only for a range that Inside has already
// accepted.
class Checker {
 public:
  // The file name is kept as a pointer, so the caller's string must outlive the checker.
  Checker(const uint8_t* image, uint32_t size, const char* fileName)
      : img_(image), size_(size), fileName_(fileName ? fileName : "(unnamed)") {}

  bool Run();
  const char* Error() const { return error_; }

 private:
  // The implicit object counts as argument 1, so the format is argument 2 and its values start at
  // 3.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Comparing len with the room left avoids the sum off + len, which could wrap. With a size of
  // 100, offset 90 and length 20 fail because 20 > 10.
  bool Inside(uint64_t off, uint64_t len) const { return off <= size_ && len <= size_ - off; }
  int32_t I32(uint64_t off) const {
    int32_t v;
    std::memcpy(&v, img_ + off, 4);
    return v;
  }

  template <class Record>
  bool CheckSection(int s, int minRecords, int32_t* count, uint32_t* first);
  bool CheckString(uint32_t word, const char* what, const char* section, int rec);
  // The clip a record's data word names; its frame count into *frames.
  bool CheckClip(uint32_t word, const char* section, int rec, int* frames);
  bool CheckHead(const Ani& head, int index, const char* section, int* frames);
  bool CheckFrame(int64_t frame, int frames, const char* field, const char* section, int rec);
  bool CheckBlend(int32_t frames, const char* field, const char* section, int rec);

  bool CheckPlain(const HyAni& r, int i);
  bool CheckTrick(const HyTrickAni& r, int i);
  bool CheckFall(const HyFallAni& r, int i);
  bool CheckPresentation(const HyPresentationAni& r, int i);

  template <class Record>
  Record Load(uint32_t off) const {
    Record r;
    std::memcpy(static_cast<void*>(&r), img_ + off, sizeof r);
    return r;
  }

  const uint8_t* img_;
  uint32_t size_;
  const char* fileName_;
  // An empty text also means that no fault has been recorded yet; Fail tests the first byte for
  // this.
  char error_[256] = {};
};

// Keeps only the first message and returns false in every case, so a check can report and leave in
// one statement.
bool Checker::Fail(const char* format, ...) {
  if (error_[0]) return false;
  int n = std::snprintf(error_, sizeof error_, "%s: ", fileName_);
  // snprintf returns the length it wanted to write. A name of 254 characters or more fills the
  // buffer, and the subtraction below would then give 0 or wrap to a huge size.
  if (n < 0 || n >= int(sizeof error_)) return false;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(error_ + n, sizeof error_ - size_t(n), format, ap);
  va_end(ap);
  return false;
}

// The word is unsigned, so a negative offset shows up as a very large one and fails the upper
// bound.
bool Checker::CheckString(uint32_t word, const char* what, const char* section, int rec) {
  if (word < kHeaderSize || word >= size_)
    return Fail("%s record %d: %s offset 0x%x lies outside the file", section, rec, what, word);
  // The search ends with the file; the test above guarantees at least one byte to look at.
  if (!std::memchr(img_ + word, 0, size_ - word))
    return Fail("%s record %d: %s at 0x%x has no end before the end of the file", section, rec, what, word);
  return true;
}

bool Checker::CheckClip(uint32_t word, const char* section, int rec, int* frames) {
  // Relocation adds a base that is itself 4-byte aligned, so an aligned offset stays aligned as an
  // address.
  if (word < kHeaderSize || !Inside(word, sizeof(KyrEngine::ZAniHeader)) || (word & 3u) != 0)
    return Fail("%s record %d: clip offset 0x%x lies outside the file or is misaligned", section, rec, word);
  KyrEngine::ZAniHeader h;
  std::memcpy(&h, img_ + word, sizeof h);
  if (h.NumFrames() <= 0) return Fail("%s record %d: clip at 0x%x has no frames", section, rec, word);
  if (h.numBones == 0 || h.numBones > WrapDB::kMaxBones)
    return Fail("%s record %d: clip at 0x%x has %u bones (1 to %d allowed)", section, rec, word, h.numBones,
                WrapDB::kMaxBones);
  // The first Inside covered only the clip's header; this one covers the whole block that the
  // header claims, once its frame and bone counts are known to be in range.
  if (!Inside(word, h.BlockSize()))
    return Fail("%s record %d: clip at 0x%x of %d frames (%s packing) needs %u bytes, past the end of the file",
                section, rec, word, h.NumFrames(), h.Is16Bit() ? "16-bit" : "8-bit", h.BlockSize());
  *frames = h.NumFrames();
  return true;
}

bool Checker::CheckHead(const Ani& head, int index, const char* section, int* frames) {
  if (head.uniqueId != index)
    return Fail("%s record %d: uniqueId %d is not its position", section, index, head.uniqueId);
  if (!CheckString(head.name.addr, "name", section, index)) return false;
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too; isfinite then catches infinity.
  if (!(head.frameSpeed > 0.0f) || !std::isfinite(head.frameSpeed))
    return Fail("%s record %d: frameSpeed %g is not a positive number", section, index, double(head.frameSpeed));
  return CheckClip(head.data.addr, section, index, frames);
}

// Frames count from 1: a clip of 40 frames accepts 1 to 40 and refuses 0 and 41. The 64-bit
// argument lets a caller pass a difference of two 32-bit fields without overflow.
bool Checker::CheckFrame(int64_t frame, int frames, const char* field, const char* section, int rec) {
  if (frame < 1 || frame > frames)
    return Fail("%s record %d: %s %lld lies outside the clip's frames 1 to %d", section, rec, field,
                static_cast<long long>(frame), frames);
  return true;
}

bool Checker::CheckBlend(int32_t frames, const char* field, const char* section, int rec) {
  if (frames < 1) return Fail("%s record %d: %s %d is below 1 frame", section, rec, field, frames);
  return true;
}

bool Checker::CheckPlain(const HyAni& r, int i) {
  const char* s = kSectionNames[0];
  // Not used afterwards, but CheckClip writes the frame count without testing the pointer, so it
  // needs a target.
  int frames = 0;
  return CheckHead(r, i, s, &frames) && CheckBlend(r.transSpeedIn, "transSpeedIn", s, i) &&
         CheckBlend(r.transSpeedOut, "transSpeedOut", s, i);
}

bool Checker::CheckTrick(const HyTrickAni& r, int i) {
  const char* s = kSectionNames[1];
  int n = 0;
  if (!CheckHead(r, i, s, &n) || !CheckString(r.keyPressChordStr.addr, "chord text", s, i)) return false;
  // Pairs each frame with its field name for the message. In the last entry, a loop start of 20
  // with an offset of 5 gives frame 15 and passes, while an offset of 20 gives 0 and is refused.
  const struct {
    int64_t frame;
    const char* field;
  } frames[] = {
      {r.startAnimFm, "startAnimFm"},
      {r.earliestGracefulEntryFm, "earliestGracefulEntryFm"},
      {r.trickPointsStartFm, "trickPointsStartFm"},
      {r.animLoopStartFm, "animLoopStartFm"},
      {r.animLoopEndFm, "animLoopEndFm"},
      {r.animAltLoopStartFm, "animAltLoopStartFm"},
      {r.animAltLoopEndFm, "animAltLoopEndFm"},
      {r.earliestGracefulExitFm, "earliestGracefulExitFm"},
      {r.normalGracefulExitFm, "normalGracefulExitFm"},
      // The loop exit blends to this frame.
      {int64_t{r.animLoopStartFm} - r.apexLoopExitFrameOffset, "animLoopStartFm - apexLoopExitFrameOffset"},
  };
  for (const auto& f : frames)
    if (!CheckFrame(f.frame, n, f.field, s, i)) return false;
  const struct {
    int32_t type, start, end;
  } windows[] = {{r.fallOne, r.fallOneStartFm, r.fallOneEndFm},
                 {r.fallTwo, r.fallTwoStartFm, r.fallTwoEndFm},
                 {r.fallThree, r.fallThreeStartFm, r.fallThreeEndFm}};
  for (const auto& w : windows) {
    // An unused window holds frames 0 and 0, which the range test below would refuse, so it has to
    // be skipped first.
    if (w.type == HyTrickAni::kNoFall) continue;
    // kToTheEnd is -1 and would fail as an end before the start, so it is let through first. In a
    // clip of 60 frames, 10..-1 and 10..10 pass, 10..9 and 10..61 do not.
    if (w.start < 1 || w.start > n || (w.end != HyTrickAni::kToTheEnd && (w.end < w.start || w.end > n)))
      return Fail("%s record %d: fall window %d..%d lies outside the clip's frames 1 to %d", s, i, w.start, w.end, n);
  }
  return CheckBlend(r.transitionFmSpeed, "transitionFmSpeed", s, i);
}

// Equal fly frames pass, but both must still be frames of the clip: a fall that never flies can
// store 1 and 1, not 0 and 0.
bool Checker::CheckFall(const HyFallAni& r, int i) {
  const char* s = kSectionNames[2];
  int n = 0;
  return CheckHead(r, i, s, &n) && CheckFrame(r.flyStartFm, n, "flyStartFm", s, i) &&
         CheckFrame(r.flyEndFm, n, "flyEndFm", s, i) && CheckBlend(r.transSpeedIn, "transSpeedIn", s, i) &&
         CheckBlend(r.transSpeedOut, "transSpeedOut", s, i);
}

bool Checker::CheckPresentation(const HyPresentationAni& r, int i) {
  int n = 0;
  return CheckHead(r, i, kSectionNames[3], &n);
}

// Proves that the section header and all its records lie inside the image, which is what lets Run
// load records without further bounds checks. The outputs are set only on success.
template <class Record>
bool Checker::CheckSection(int s, int minRecords, int32_t* count, uint32_t* first) {
  const char* name = kSectionNames[s];
  // Each pair takes 8 bytes, slot first: section 2 has its slot at byte 16 and its offset at byte
  // 20.
  uint32_t slot = uint32_t(I32(8 * s));
  int32_t off = I32(8 * s + 4);
  // Relocating adds the base to the stored words, so a second pass would add it twice; a filled
  // slot gives such an image away.
  if (slot != 0) return Fail("%s section pointer slot is 0x%x, not 0: relocated before or damaged", name, slot);
  if (off < int32_t(kHeaderSize) || !Inside(uint32_t(off), kSectionHeaderSize) || (off & 3) != 0)
    return Fail("%s section offset %d lies outside the file or is misaligned", name, off);
  const WrapHyRecordDB<Record> h = Load<WrapHyRecordDB<Record>>(uint32_t(off));
  if (h.sizeOfSingleClassHeader != int32_t(sizeof(Record)))
    return Fail("%s section records are %d bytes, not %zu", name, h.sizeOfSingleClassHeader, sizeof(Record));
  // The minimum is never below 0, so this refuses negative counts before the cast to unsigned
  // below.
  if (h.numClassInstances < minRecords)
    return Fail("%s section holds %d records, fewer than %d", name, h.numClassInstances, minRecords);
  const uint64_t first64 = uint64_t(off) + kSectionHeaderSize;
  // The product needs 64 bits: 31580642 trick records of 136 bytes come to 4294967312, which would
  // wrap to 16 in 32 bits.
  if (!Inside(first64, uint64_t(h.numClassInstances) * sizeof(Record)))
    return Fail("%s section's %d records run past the end of the file", name, h.numClassInstances);
  *count = h.numClassInstances;
  *first = uint32_t(first64);
  return true;
}

bool Checker::Run() {
  if (!Inside(0, kHeaderSize)) return Fail("%u bytes, shorter than the %u-byte header", size_, kHeaderSize);
  int32_t n = 0;
  uint32_t first = 0;
  // The riding clips are found by position, so this section needs its first six records; the other
  // sections may be empty.
  if (!CheckSection<HyAni>(0, HyAni::kRidingClips, &n, &first)) return false;
  for (int i = 0; i < n; ++i)
    if (!CheckPlain(Load<HyAni>(first + uint32_t(i) * sizeof(HyAni)), i)) return false;
  if (!CheckSection<HyTrickAni>(1, 0, &n, &first)) return false;
  for (int i = 0; i < n; ++i)
    if (!CheckTrick(Load<HyTrickAni>(first + uint32_t(i) * sizeof(HyTrickAni)), i)) return false;
  if (!CheckSection<HyFallAni>(2, 0, &n, &first)) return false;
  for (int i = 0; i < n; ++i)
    if (!CheckFall(Load<HyFallAni>(first + uint32_t(i) * sizeof(HyFallAni)), i)) return false;
  if (!CheckSection<HyPresentationAni>(3, 0, &n, &first)) return false;
  for (int i = 0; i < n; ++i)
    if (!CheckPresentation(Load<HyPresentationAni>(first + uint32_t(i) * sizeof(HyPresentationAni)), i))
      return false;
  return true;
}

// Must run once per section, and only after the check has passed, since it follows the offsets as
// they stand.
template <class Record>
void RelocateSection(uint8_t* file, Ptr32<WrapHyRecordDB<Record>>& slot, int32_t offset) {
  auto* section = reinterpret_cast<WrapHyRecordDB<Record>*>(file + offset);
  slot = section;
  // Has to be set before the loop, because Get finds the records through it.
  section->objBp = reinterpret_cast<Record*>(file + offset + kSectionHeaderSize);
  const uint32_t base = Host::Mem::ToAddr(file);
  for (int i = 0; i < section->Count(); ++i) {
    Record* r = section->Get(i);
    // With the file at 0x100000, a name offset of 0x240 becomes the address 0x100240.
    r->name.addr += base;
    r->data.addr += base;
    // Only trick records have this member, so the branch must be dropped at compile time for the
    // other types.
    if constexpr (std::is_same_v<Record, HyTrickAni>) r->keyPressChordStr.addr += base;
  }
}

}  // namespace

namespace {

bool Refuse(const char* msg, char* why, size_t whySize) {
  KyrCore::zprintf("<< err: animation database %s\n", msg);
  if (why && whySize) std::snprintf(why, whySize, "%s", msg);
  return false;
}

}  // namespace

bool WrapDB::Check(const void* file, uint32_t fileSize, const char* fileName, char* why, size_t whySize) {
  if (!file || (reinterpret_cast<uintptr_t>(file) & 3u) != 0) {
    char msg[300];
    std::snprintf(msg, sizeof msg, "%s: the image is missing or misaligned", fileName ? fileName : "(unnamed)");
    return Refuse(msg, why, whySize);
  }
  Checker check(static_cast<const uint8_t*>(file), fileSize, fileName);
  // Error() points into the local checker; Refuse copies the text before the checker goes out of
  // scope.
  if (!check.Run()) return Refuse(check.Error(), why, whySize);
  if (why && whySize) why[0] = 0;
  return true;
}

WrapDB* WrapDB::Relocate(void* file, uint32_t fileSize, const char* fileName, char* why, size_t whySize) {
  // A null file skips this test and is refused by Check with its own message. A size of 0 is asked
  // about as 1 byte and then fails in Check as shorter than the header.
  if (file && !Host::Mem::HasConsoleAddress(file, fileSize ? fileSize : 1)) {
    char msg[300];
    std::snprintf(msg, sizeof msg, "%s: the image lies outside console memory", fileName ? fileName : "(unnamed)");
    Refuse(msg, why, whySize);
    return nullptr;
  }
  // Nothing has been written up to here, so a refused image keeps its original bytes.
  if (!Check(file, fileSize, fileName, why, whySize)) return nullptr;
  auto* db = static_cast<WrapDB*>(file);
  auto* bytes = static_cast<uint8_t*>(file);
  // The offset words in the header stay as they are; only the pointer slots beside them are
  // filled. The returned database is the image itself, not a copy.
  RelocateSection(bytes, db->wrapHyAniDB, db->oWrapHyAniDB);
  RelocateSection(bytes, db->wrapHyTrickAniDB, db->oWrapHyTrickAniDB);
  RelocateSection(bytes, db->wrapHyFallAniDB, db->oWrapHyFallAniDB);
  RelocateSection(bytes, db->wrapHyPresentationAniDB, db->oWrapHyPresentationAniDB);
  return db;
}
