// The rider animation database as the writer makes it and the game takes
// it: relocation in place, damaged images refused by name, random damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/race/RaceGameplay.h"
#include "platform/mem/Memory.h"
#include "riderwriter/RiderWriter.h"
#include "support/TestPaths.h"

namespace {

// Checks that rider databases built from the source assets survive relocation in place, and that
// bad images are turned away. The tests take the parsed sources from here, have the writer make an
// image of them, copy it to one fixed spot in main memory and hand it to WrapDB::Relocate. Good
// images are then compared with the sources they came from, damaged ones with the message they
// should give. The sources are parsed once, on the first call, and shared by the tests, so a load
// error shows up in the test that asks first. A new placement overwrites the previous image, so
// records of an earlier one must not be read after it.
const RiderWriter::Content& Sources() {
  static const RiderWriter::Content content = [] {
    RiderWriter::Sources s;
    RiderWriter::Content c;
    std::string error;
    const std::string folder = (TestPaths::SourceDir() / "assets/riders").string();
    if (!RiderWriter::ReadSources(folder, &s, &error) || !RiderWriter::Parse(s, &c, &error))
      ADD_FAILURE() << error;
    return c;
  }();
  return content;
}

// An unknown name or a failed write is reported but does not stop the caller, because ADD_FAILURE
// is not fatal. Callers therefore assert that the image is not empty before they use it.
std::vector<uint8_t> Database(const char* name) {
  std::vector<uint8_t> image;
  std::string error;
  const RiderWriter::DatabaseDesc* db = Sources().Database(name);
  if (!db || !RiderWriter::WriteDatabase(Sources(), *db, &image, &error)) ADD_FAILURE() << name << ": " << error;
  return image;
}

// The image copied into main memory, where a loaded file lies.
uint8_t* Place(const std::vector<uint8_t>& image) {
  // The address is the same on each call, and only the image's own length is written. After a
  // shorter image the tail of the one before still lies behind it, so the size passed to Relocate
  // is what marks the end.
  uint8_t* at = Host::Mem::MainMemory() + 0x02000000u;
  std::memcpy(at, image.data(), image.size());
  return at;
}

// Reads and writes the words of an unrelocated image by file offset.
struct Image {
  // Offsets are taken from the start of this vector and are not checked against its size, so a
  // damage step that shortens the image must not read or write past the cut afterwards.
  std::vector<uint8_t> bytes;
  int32_t Get(uint32_t at) const {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  void Set(uint32_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  void SetFloat(uint32_t at, float v) { std::memcpy(bytes.data() + at, &v, 4); }
  // The header holds two words for each section, the pointer slot at 8 * s and the file offset at
  // 8 * s + 4. For the fall section (2) that is slot 16 and offset word 20.
  uint32_t Section(int s) const { return uint32_t(Get(8 * uint32_t(s) + 4)); }
  // Records start behind the 24-byte section head and have a fixed size in each section. Plain
  // record 2 lies at section + 24 + 2 * 36 = section + 96, trick record 1 at section + 24 + 136 =
  // section + 160. The sizes must follow the record structs if those change.
  uint32_t Record(int s, int i) const {
    static const uint32_t kSize[4] = {36, 136, 56, 40};
    return Section(s) + 24 + uint32_t(i) * kSize[s];
  }
  // The fourth word of a record in any section is the file offset of its clip. It holds an offset
  // only until relocation.
  uint32_t Clip(int s, int i) const { return uint32_t(Get(Record(s, i) + 12)); }
  // The first half word of the clip, as stored. It carries the packing as well as the count, so it
  // equals the number of frames only for a clip in the 8-bit packing.
  uint16_t Frames(int s, int i) const {
    uint16_t n;
    std::memcpy(&n, bytes.data() + Clip(s, i), 2);
    return n;
  }
  void SetHalf(uint32_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
};

// The values are the order of the sections in the header and also index the record sizes in
// Image::Record, so neither can be reordered alone.
constexpr int kPlain = 0, kTrick = 1, kFall = 2, kPres = 3;

TEST(RiderAnimDB, WrittenThenRelocatedHoldsEveryRecordItsNameAndItsClip) {
  for (const char* name : {"HyAnimG", "HyAnimFe"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> image = Database(name);
    ASSERT_FALSE(image.empty());
    // The dereference relies on the assertion above: a name the sources don't know gives an empty
    // image, and the test has ended by then.
    const RiderWriter::DatabaseDesc& desc = *Sources().Database(name);
    uint8_t* file = Place(image);
    // Filled beforehand so that the empty string expected below proves that a success clears the
    // message, and not merely that nothing was written.
    char why[256] = "unchanged";
    WrapDB* db = WrapDB::Relocate(file, uint32_t(image.size()), "HyAnimG.AS", why, sizeof why);
    ASSERT_EQ(db, reinterpret_cast<WrapDB*>(file)) << why;
    EXPECT_STREQ(why, "");

    // Section pointers: file start + offset; records at section + 24.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(db->wrapHyAniDB.get()), file + db->oWrapHyAniDB);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(db->wrapHyTrickAniDB.get()), file + db->oWrapHyTrickAniDB);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(db->wrapHyFallAniDB.get()), file + db->oWrapHyFallAniDB);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(db->wrapHyPresentationAniDB.get()), file + db->oWrapHyPresentationAniDB);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(db->wrapHyAniDB->objBp.get()), file + db->oWrapHyAniDB + 24);
    // The counts are asserted, not just expected, because the loops below use the database's count
    // to index the writer's lists.
    ASSERT_EQ(db->NumAnis(), int(desc.plain.size()));
    ASSERT_EQ(db->NumTrickAnis(), int(desc.tricks.size()));
    ASSERT_EQ(db->NumFallAnis(), int(desc.falls.size()));
    ASSERT_EQ(db->NumPresentationAnis(), int(desc.pres.size()));
    // One past the last record and one before the first both have to give null.
    EXPECT_EQ(db->GetAni(db->NumAnis()), nullptr);
    EXPECT_EQ(db->GetTrickAni(-1), nullptr);

    // Every pointer word now names its string or clip inside the file; the
    // other words are the writer's.
    auto inside = [&](const void* p) {
      // Tests only where a pointer starts, not how far its data reaches.
      return static_cast<const uint8_t*>(p) >= file && static_cast<const uint8_t*>(p) < file + image.size();
    };
    // The assertion in here leaves only the lambda. The test goes on with the next record, but the
    // clip header behind a bad pointer is not read.
    auto checkClip = [&](const Ani& a, int clip) {
      ASSERT_TRUE(inside(a.data.get()));
      EXPECT_EQ(a.data->NumFrames(), Sources().clips[size_t(clip)].Frames());
      EXPECT_EQ(a.data->Is16Bit(), Sources().clips[size_t(clip)].pack16);
      EXPECT_EQ(int(a.data->numBones), int(Sources().bones.size()));
    };
    for (int i = 0; i < db->NumAnis(); ++i) {
      const HyAni& r = *db->GetAni(i);
      const HyAni& w = desc.plain[size_t(i)].rec;
      EXPECT_EQ(r.uniqueId, i);
      EXPECT_STREQ(r.name.get(), desc.plain[size_t(i)].name.c_str());
      // The comparison skips the first four words (uniqueId, name, frameSpeed, clip), as
      // relocation turns the name and clip offsets into pointers. Of a 36-byte plain record the
      // remaining 20 bytes must match.
      EXPECT_EQ(std::memcmp(&r.riderId, &w.riderId, sizeof(HyAni) - 16), 0);
      checkClip(r, desc.plain[size_t(i)].clip);
    }
    for (int i = 0; i < db->NumTrickAnis(); ++i) {
      const HyTrickAni& r = *db->GetTrickAni(i);
      EXPECT_STREQ(r.name.get(), desc.tricks[size_t(i)].name.c_str());
      EXPECT_STREQ(r.keyPressChordStr.get(), desc.tricks[size_t(i)].chord.c_str());
      // Trick records have a fifth word in front, the chord text pointer, so 20 bytes are skipped
      // here and 136 - 20 = 116 compared.
      EXPECT_EQ(std::memcmp(&r.keyPressChord, &desc.tricks[size_t(i)].rec.keyPressChord, sizeof(HyTrickAni) - 20), 0);
      checkClip(r, desc.tricks[size_t(i)].clip);
    }
    for (int i = 0; i < db->NumFallAnis(); ++i) {
      const HyFallAni& r = *db->GetFallAni(i);
      EXPECT_STREQ(r.name.get(), desc.falls[size_t(i)].name.c_str());
      EXPECT_EQ(std::memcmp(&r.fallType, &desc.falls[size_t(i)].rec.fallType, sizeof(HyFallAni) - 16), 0);
      checkClip(r, desc.falls[size_t(i)].clip);
    }
    for (int i = 0; i < db->NumPresentationAnis(); ++i) {
      const HyPresentationAni& r = *db->GetPresentationAni(i);
      EXPECT_STREQ(r.name.get(), desc.pres[size_t(i)].name.c_str());
      EXPECT_EQ(std::memcmp(&r.riderId, &desc.pres[size_t(i)].rec.riderId, sizeof(HyPresentationAni) - 16), 0);
      checkClip(r, desc.pres[size_t(i)].clip);
    }
  }
}

// The riding clip's frames come back from the packed block as the key poses
// made them: the hips where the pose puts them, bone turns within the 8-bit
// packing's step.
TEST(RiderAnimDB, ClipFramesHoldTheKeyPoses) {
  const std::vector<uint8_t> image = Database("HyAnimG");
  ASSERT_FALSE(image.empty());
  uint8_t* file = Place(image);
  WrapDB* db = WrapDB::Relocate(file, uint32_t(image.size()), "HyAnimG.AS");
  ASSERT_NE(db, nullptr);
  const HyAni& riding = *db->GetAni(HyAni::kRiding);
  const KyrEngine::ZAniHeader& h = *riding.data.get();
  // The bones are read as 8-bit packed quaternions below, which would be meaningless for a clip in
  // the 16-bit packing.
  ASSERT_FALSE(h.Is16Bit());
  // Stays -1 when no pose has the name, and the assertion after the loop stops the test before it
  // is used as an index.
  int pose = -1;
  for (size_t i = 0; i < Sources().poses.size(); ++i)
    if (Sources().poses[i].name == "ride") pose = int(i);
  ASSERT_GE(pose, 0);
  const AnimTool::ClipFrame want = RiderWriter::PoseFrame(Sources(), Sources().poses[size_t(pose)]);
  const auto* frame = reinterpret_cast<const KyrEngine::ZAniFrameHeader*>(h.Frame(0));
  EXPECT_FLOAT_EQ(frame->rootOffset.z, want.rootOffset.z);
  EXPECT_FLOAT_EQ(frame->rootOffset.y, want.rootOffset.y);
  // The packed bone turns follow directly behind the frame's header, one for each bone.
  const auto* bones = reinterpret_cast<const KyrMath::Pack8Quaternion*>(h.Frame(0) + h.FrameHeaderSize());
  for (int b = 0; b < h.numBones; ++b) {
    // Packing rounds the components, so the length is brought back to 1 before the dot product is
    // taken as a measure of the angle.
    const KyrMath::Quaternion got = KyrMath::Quaternion(bones[b]).Normalized();
    // q and -q are the same turn.
    EXPECT_GT(std::fabs(got.Dot(want.bones[size_t(b)])), 0.999f) << "bone " << b;
  }
}

// Each fault the check looks for, made in a good image: refused with the
// file's name and the fault, the image left as it was.
TEST(RiderAnimDB, DamagedImagesAreRefusedByNameAndLeftAlone) {
  const std::vector<uint8_t> good = Database("HyAnimG");
  ASSERT_FALSE(good.empty());
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
    // A part of the message, not the whole, so offsets that depend on the assets can be left out.
    const char* says;
  };
  // Offsets used by the cases: a section head has its record size at 0 and its count at 4. A
  // record has uniqueId at 0, the name at 4, frameSpeed at 8 and the clip at 12, and a trick
  // record its chord text at 16. A clip starts with two half words, frames and then bones. Each
  // case plants its fault in an otherwise good image, so the message must come from that fault.
  const Case cases[] = {
      {"truncated header", [](Image& m) { m.bytes.resize(20); }, "shorter than the 32-byte header"},
      {"section past the end", [](Image& m) { m.Set(12, int32_t(m.bytes.size())); }, "trick section offset"},
      {"section in the header", [](Image& m) { m.Set(4, 8); }, "plain section offset 8"},
      {"section misaligned", [](Image& m) { m.Set(20, m.Get(20) + 2); }, "fall section offset"},
      {"relocated before", [](Image& m) { m.Set(24, 0x08000000); }, "presentation section pointer slot"},
      {"record size", [](Image& m) { m.Set(m.Section(kFall), 52); }, "fall section records are 52 bytes"},
      {"five plain records", [](Image& m) { m.Set(m.Section(kPlain) + 4, 5); }, "holds 5 records, fewer than 6"},
      {"negative count", [](Image& m) { m.Set(m.Section(kTrick) + 4, -1); }, "holds -1 records"},
      {"records past the end", [](Image& m) { m.Set(m.Section(kFall) + 4, 0x7fffffff); }, "run past the end"},
      {"name outside", [](Image& m) { m.Set(m.Record(kPlain, 2) + 4, int32_t(m.bytes.size())); },
       "plain record 2: name offset"},
      {"name in the header", [](Image& m) { m.Set(m.Record(kFall, 0) + 4, 4); }, "fall record 0: name offset 0x4"},
      {"name without its end",
       [](Image& m) {
         // The file's last byte is made a letter and the name is pointed at it. The offset lies
         // inside the file, so only the missing terminator can be the reason to refuse it.
         m.bytes.back() = 'x';
         m.Set(m.Record(kTrick, 1) + 4, int32_t(m.bytes.size() - 1));
       },
       "trick record 1: name at"},
      {"chord text outside", [](Image& m) { m.Set(m.Record(kTrick, 0) + 16, -4); }, "trick record 0: chord text"},
      {"clip outside", [](Image& m) { m.Set(m.Record(kFall, 3) + 12, int32_t(m.bytes.size() - 2)); },
       "fall record 3: clip offset"},
      {"clip misaligned", [](Image& m) { m.Set(m.Record(kPlain, 0) + 12, int32_t(m.Clip(kPlain, 0) + 2)); },
       "misaligned"},
      {"clip of no frames", [](Image& m) { m.SetHalf(m.Clip(kPlain, 1), 0); }, "plain record 1: clip at"},
      // 0x1000 itself is a frame count of the 8-bit packing; above it, 16-bit.
      {"0x1000 frames", [](Image& m) { m.SetHalf(m.Clip(kPlain, 1), 0x1000); }, "4096 frames (8-bit packing)"},
      {"86 bones", [](Image& m) { m.SetHalf(m.Clip(kTrick, 2) + 2, 86); }, "86 bones (1 to 85 allowed)"},
      {"no bones", [](Image& m) { m.SetHalf(m.Clip(kTrick, 2) + 2, 0); }, "0 bones"},
      {"frames past the end", [](Image& m) { m.SetHalf(m.Clip(kFall, 0), 60000); }, "past the end of the file"},
      {"16-bit packing past the end",
       [](Image& m) {
         // The last clip in the file, read as 16-bit packed, needs more room.
         uint32_t last = 0;
         // Remembers whose clip has the highest offset, so that the frame count read below belongs
         // to the same clip.
         int which = 0;
         for (int i = 0; i < m.Get(m.Section(kFall) + 4); ++i)
           if (m.Clip(kFall, i) > last) last = m.Clip(kFall, i), which = i;
         // Adding 0x1000 keeps the number of frames and switches the packing: 16 frames become
         // 0x1010, which is 16 frames of the larger kind.
         m.SetHalf(last, uint16_t(0x1000 + m.Frames(kFall, which)));
       },
       "16-bit packing"},
      {"trick loop past the clip",
       [](Image& m) { m.Set(m.Record(kTrick, 0) + 40, m.Frames(kTrick, 0) + 1); }, "animLoopEndFm"},
      {"trick start frame 0", [](Image& m) { m.Set(m.Record(kTrick, 4) + 24, 0); }, "startAnimFm 0 lies outside"},
      {"loop exit before the clip", [](Image& m) { m.Set(m.Record(kTrick, 0) + 80, 100000); },
       "animLoopStartFm - apexLoopExitFrameOffset"},
      {"loop exit offset overflowing", [](Image& m) { m.Set(m.Record(kTrick, 0) + 80, INT32_MIN); },
       "animLoopStartFm - apexLoopExitFrameOffset"},
      {"fall window past the clip",
       [](Image& m) { m.Set(m.Record(kTrick, 3) + 92, m.Frames(kTrick, 3) + 1); }, "fall window"},
      {"fall window backward", [](Image& m) { m.Set(m.Record(kTrick, 3) + 92, 2); }, "fall window 8..2"},
      {"fly frame past the clip", [](Image& m) { m.Set(m.Record(kFall, 1) + 48, m.Frames(kFall, 1) + 1); },
       "flyEndFm"},
      {"frameSpeed 0", [](Image& m) { m.SetFloat(m.Record(kPlain, 3) + 8, 0.0f); }, "frameSpeed 0 is not"},
      {"frameSpeed negative", [](Image& m) { m.SetFloat(m.Record(kTrick, 1) + 8, -30.0f); }, "frameSpeed -30"},
      {"frameSpeed not a number", [=](Image& m) { m.SetFloat(m.Record(kFall, 2) + 8, kNaN); }, "frameSpeed nan"},
      {"plain blend of 0 frames", [](Image& m) { m.Set(m.Record(kPlain, 6) + 28, 0); }, "transSpeedIn 0 is below 1"},
      {"trick blend of 0 frames", [](Image& m) { m.Set(m.Record(kTrick, 0) + 72, 0); }, "transitionFmSpeed 0"},
      {"fall blend of -1 frames", [](Image& m) { m.Set(m.Record(kFall, 0) + 40, -1); }, "transSpeedOut -1"},
      {"uniqueId not the position", [](Image& m) { m.Set(m.Record(kFall, 2), 7); }, "uniqueId 7 is not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that damage does not add up from one to the next.
    Image m{good};
    c.damage(m);
    uint8_t* file = Place(m.bytes);
    char why[256] = {};
    EXPECT_EQ(WrapDB::Relocate(file, uint32_t(m.bytes.size()), "HyAnimG.AS", why, sizeof why), nullptr);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the file's name.
    EXPECT_EQ(std::string(why).rfind("HyAnimG.AS: ", 0), 0u) << why;
    EXPECT_NE(std::string(why).find(c.says), std::string::npos) << why;
    // Holds only if the checks are finished before the first pointer is written; relocating record
    // by record while checking would leave a refused image half changed.
    EXPECT_EQ(std::memcmp(file, m.bytes.data(), m.bytes.size()), 0);
  }
  // Where the image itself lies.
  char why[256] = {};
  // An intact image in ordinary host memory: its content is good, so only its address can be
  // refused.
  std::vector<uint8_t> host = good;
  EXPECT_EQ(WrapDB::Relocate(host.data(), uint32_t(host.size()), "HyAnimFe.AS", why, sizeof why), nullptr);
  EXPECT_NE(std::string(why).find("HyAnimFe.AS: the image lies outside console memory"), std::string::npos) << why;
  EXPECT_EQ(WrapDB::Relocate(nullptr, 0, "HyAnimFe.AS", why, sizeof why), nullptr);
  EXPECT_NE(std::string(why).find("HyAnimFe.AS: the image is missing"), std::string::npos) << why;
  // Moves the whole image up by one byte. Source and target overlap, hence memmove. The content
  // stays complete, and the odd address is the only thing wrong with it.
  uint8_t* odd = Place(good) + 1;
  std::memmove(odd, odd - 1, good.size());
  EXPECT_EQ(WrapDB::Relocate(odd, uint32_t(good.size()), "HyAnimFe.AS", why, sizeof why), nullptr);
  EXPECT_NE(std::string(why).find("misaligned"), std::string::npos) << why;
}

// Random damage is refused or, when taken, leaves every pointer inside the
// file and every clip's frames within it.
TEST(RiderAnimDB, RandomDamageNeverCrashes) {
  const std::vector<uint8_t> good = Database("HyAnimFe");
  ASSERT_FALSE(good.empty());
  // The fixed seed makes the generator give the same sequence on each run, so a failing round can
  // be repeated.
  std::mt19937 rng(29);
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> img = good;
    // Damage lands in the header, sections and records, where the words are.
    const uint32_t span = uint32_t(std::min<size_t>(img.size(), 4096));
    // Flips one to three single bits. Two flips can hit the same bit and cancel out, so an
    // accepted image is no error in itself.
    for (int k = 1 + int(rng() % 3); k > 0; --k) img[rng() % span] ^= uint8_t(1u << (rng() % 8));
    // About one round in eight also cuts the image to a random length from 0 to one byte less than
    // it had. The size given to Relocate shrinks with it.
    if (rng() % 8 == 0) img.resize(rng() % img.size());
    uint8_t* file = Place(img);
    const WrapDB* db = WrapDB::Relocate(file, uint32_t(img.size()), "HyAnimFe.AS");
    if (!db) {
      ++refused;
      continue;
    }
    const uint8_t* end = file + img.size();
    // The range may end exactly at the end of the file, so a block that fills the last bytes still
    // counts as inside.
    auto within = [&](const void* p, size_t n) {
      auto* b = static_cast<const uint8_t*>(p);
      return b >= file && b + n <= end;
    };
    for (int i = 0; i < db->NumAnis(); ++i) {
      const HyAni* r = db->GetAni(i);
      // BlockSize comes from the clip's own header, which may be damaged too, so this checks the
      // size that a player of the clip would go by.
      ASSERT_TRUE(within(r->data.get(), r->data->BlockSize()));
      // The added 1 counts the terminator, which has to lie inside the file as well.
      ASSERT_TRUE(within(r->name.get(), std::strlen(r->name.get()) + 1));
    }
    for (int i = 0; i < db->NumPresentationAnis(); ++i) {
      const HyPresentationAni* r = db->GetPresentationAni(i);
      ASSERT_TRUE(within(r->data.get(), r->data->BlockSize()));
      ASSERT_TRUE(within(r->name.get(), std::strlen(r->name.get()) + 1));
    }
  }
  // Guards the test itself: if no round were refused, either the damage or the check would have no
  // effect.
  EXPECT_GT(refused, 0);
}

}  // namespace
