// The driver's model: handles, voices, sound memory, damaged files, refused
// addresses, and the protocol as the client sees it through the SIF.
#include <random>
#include <set>

#include "platform/snddriver/SndFormat.h"

#include "DriverKit.h"

namespace {

using namespace DriverKit;

// Fixture that prepares a good bank and a good stream but does not mount them: a test first adds
// its own files, then calls Mount. `good` stays unchanged as the source for damaged copies.
class Model : public Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    good = Bank({Sound(1000, 0.1, true), Sound(440, 0.05)});
    files["SOUND/GOOD.BNK"] = good;
    std::string error;
    ASSERT_TRUE(SndPack::WriteStream(SndPack::Tone(500, 48000, 4800, kAmp), "", &files["SOUND/SONG.VPK"], &error));
  }
  std::vector<uint8_t> good;
};

// Bytes of the good bank with a 32-bit word replaced.
std::vector<uint8_t> With(std::vector<uint8_t> b, size_t at, uint32_t v) {
  // b is a copy, so the bank passed in stays intact and calls can be nested to change two words.
  // The four bytes from `at` must lie inside b.
  std::memcpy(b.data() + at, &v, 4);
  return b;
}

// Offsets follow the format's records: in the header the sound count is at 8 and the file size at
// 12; in a sound record the rate is at 0, the data offset at 4, the frames at 8, and the loop's
// start and end at 12 and 16.
TEST_F(Model, DamagedBanksAnswerZeroNamingTheFile) {
  const size_t sound1 = 16 + 28;  // second record of the table
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"SHORT.BNK", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"CUT.BNK", std::vector<uint8_t>(good.begin(), good.end() - 100)},
      {"MARK.BNK", With(good, 0, 0x58585858)},
      {"NONE.BNK", With(good, 8, 0)},                        // no sounds
      {"MANY.BNK", With(With(good, 8, 5000), 12, 0)},        // count past the table
      {"OFFSET.BNK", With(good, sound1 + 4, 0x7FFFFFF0)},    // samples outside the file
      {"FRAMES.BNK", With(good, sound1 + 8, 0x10000000)},    // samples run past the end
      {"LOOP.BNK", With(With(good, 16 + 12, 10), 16 + 16, 999999)},  // loop end past the samples
      {"RATE.BNK", With(good, sound1, 5)},
  };
  // Mount writes the map to the scratch disc, so all cases go in before the single call.
  for (const auto& c : cases) files[std::string("SOUND/") + c.name] = c.bytes;
  Mount();
  for (const auto& c : cases) {
    // Cleared for each case, so that a line left by an earlier one cannot satisfy the check on the
    // name.
    Host::Diag::Clear();
    EXPECT_EQ(LoadBank(Lsn(std::string("SOUND/") + c.name)), 0) << c.name;
    EXPECT_NE(Host::Diag::Last().find(c.name), std::string::npos) << Host::Diag::Last();
  }
  EXPECT_NE(LoadBank(Lsn("SOUND/GOOD.BNK")), 0);
  Host::Diag::Clear();
  // The bank holds 7200 samples, 14400 bytes, so its second sector is still part of the file but
  // carries samples instead of a header. The diagnostic must name the file that contains the
  // sector.
  EXPECT_EQ(LoadBank(Lsn("SOUND/GOOD.BNK") + 1), 0) << "a sector inside a file";
  EXPECT_NE(Host::Diag::Last().find("GOOD.BNK"), std::string::npos);
  EXPECT_EQ(LoadBank(999999), 0) << "no file there";
}

TEST_F(Model, DamagedStreamsAnswerZeroNamingTheFile) {
  std::vector<uint8_t> bad = files["SOUND/SONG.VPK"];
  // 4096 bytes are two whole sectors. The header still gives the old sector count, so the stream
  // would run past the end of the file.
  files["SOUND/CUT.VPK"] = std::vector<uint8_t>(bad.begin(), bad.end() - 4096);
  files["SOUND/CHAN.VPK"] = With(bad, 8, 7);
  Mount();
  // Streaming is set up first, and the good stream started at the end shows that the zeros before
  // it come from the files.
  Cmd(kInitVAGStreamingEx, {4, 4096, 1, 1});
  for (const char* name : {"SOUND/CUT.VPK", "SOUND/CHAN.VPK"}) {
    Host::Diag::Clear();
    EXPECT_EQ(Stream(Lsn(name)), 0) << name;
    // substr(6) drops "SOUND/", leaving the bare file name to look for.
    EXPECT_NE(Host::Diag::Last().find(std::string(name).substr(6)), std::string::npos) << Host::Diag::Last();
  }
  Host::Diag::Clear();
  EXPECT_EQ(Stream(Lsn("SOUND/SONG.VPK") + 1), 0) << "a sector that starts no stream";
  EXPECT_NE(Host::Diag::Last().find("SONG.VPK"), std::string::npos);
  EXPECT_NE(Stream(Lsn("SOUND/SONG.VPK")), 0);
}

// Damaged at random: a bank is either refused or loads and plays; nothing
// reads outside it (the sanitizers watch).
TEST_F(Model, RandomlyDamagedBanksAreRefusedOrPlaySafely) {
  // A fixed seed repeats the same damage on every run, so a failing round number can be
  // reproduced.
  std::mt19937 rng(7);
  void* iop = sceSifAllocIopHeap(static_cast<unsigned int>(good.size()));
  // The allocation is an address in IOP memory, kept in pointer form. It travels to the driver as
  // a 32-bit number, and the test itself must go through IopPointer to write there.
  const uint32_t at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(iop));
  int loaded = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> b = good;
    for (int k = 0; k < 1 + round % 4; ++k) {
      // 72 is the 16-byte header plus two 28-byte records. Damage to the samples would only change
      // the sound, not what is accepted.
      const size_t i = rng() % 72;  // the header and the table, where the damage matters
      b[i] = static_cast<uint8_t>(rng());
    }
    std::memcpy(Host::Sif::IopPointer(at, static_cast<uint32_t>(b.size())), b.data(), b.size());
    const int32_t loc = static_cast<int32_t>(at);
    const int32_t bank = Host::SndDriver::Load(kBankLoadFromIOP, reinterpret_cast<const uint8_t*>(&loc), 4);
    // In memory only the header tells the bank's length.
    const uint32_t size = SndFormat::BankSizeFromHeader(b.data(), b.size());
    // When the header claims more than was copied, the verdict would depend on whatever lies
    // behind the image, so no answer is expected. A size of 0 means no bank mark and must be
    // refused.
    if (size <= b.size()) {
      EXPECT_EQ(bank != 0, size && SndFormat::ValidateBank(b.data(), size, nullptr)) << round;
    }
    if (!bank) continue;
    ++loaded;
    // Opposite modifiers and bends step through the samples faster and slower than recorded. The
    // answers are not checked, because damage can leave a valid count of 1, and then sound 1 does
    // not exist.
    Play(bank, 0, 1024, 0, 500, 9000);
    Play(bank, 1, 1024, 0, -500, -9000);
    Fields(2);
    // Stops the bank's sounds and gives back its sound memory, so rounds do not fill it up.
    Cmd(kUnloadBank, {bank});
  }
  EXPECT_GT(loaded, 0);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> sector(SndFormat::kSectorSize);
    for (auto& byte : sector) byte = static_cast<uint8_t>(rng());
    // Without the mark, random bytes would almost surely fail the first test and the later ones
    // would go untried. The verdict does not matter here, just that the check stays within the
    // sector.
    std::memcpy(sector.data(), "WSTR", 4);
    SndFormat::ValidateStreamHeader(sector.data(), rng() % 100, nullptr);
  }
}

TEST_F(Model, HandlesAreNeverZeroOrMinusOneAndStaleOnesAreIgnored) {
  Mount();
  const int32_t bank = LoadBank(Lsn("SOUND/GOOD.BNK"));
  ASSERT_NE(bank, 0);
  ASSERT_NE(bank, -1);
  std::set<int32_t> seen;
  // 3000 plays on 48 voices reuse voices many times, so a handle has to carry more than the
  // voice's number to stay unique.
  for (int i = 0; i < 3000; ++i) {
    const int32_t h = Play(bank, 0);
    ASSERT_NE(h, 0);
    ASSERT_NE(h, -1);
    seen.insert(h);
    Cmd(kStopSound, {h});
  }
  EXPECT_EQ(seen.size(), 3000u) << "a handle is not handed out twice";
  const int32_t old = Play(bank, 0);
  Cmd(kStopSound, {old});
  const int32_t now = Play(bank, 0);  // the same voice again
  // Stop and pause through the old handle must both miss the sound that now has the voice.
  Cmd(kStopSound, {old});
  Cmd(kPauseSound, {old});
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {old}), 0);
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {now}), now) << "a stale handle touched the new sound";
  Cmd(kUnloadBank, {bank});
  EXPECT_EQ(Cmd(kSoundIsStillPlaying, {now}), 0) << "unloading stops the bank's sounds";
  EXPECT_EQ(Play(bank, 0), 0) << "a stale bank";
}

TEST_F(Model, FortyEightVoicesThenPlaysAnswerZero) {
  Mount();
  const int32_t bank = LoadBank(Lsn("SOUND/GOOD.BNK"));
  // Sound 0 loops and no field is mixed in between, so no voice can fall free during the 48 plays.
  for (int i = 0; i < 48; ++i) ASSERT_NE(Play(bank, 0), 0) << i;
  EXPECT_EQ(Play(bank, 0), 0);
  EXPECT_EQ(Play(bank, 7), 0) << "no such sound";
  // The answer is a mask of one half of the voices: 24 bits set, 0xFFFFFF, for each of the two
  // halves.
  EXPECT_EQ(static_cast<uint32_t>(Cmd(kGetVoiceAllocation, {0})), 0xFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(Cmd(kGetVoiceAllocation, {1})), 0xFFFFFFu);
  Cmd(kStopAllSounds);
  EXPECT_EQ(Host::SndDriver::VoicesInUse(), 0);
}

TEST_F(Model, SoundMemoryHoldsEightMegabytes) {
  // A bank of about 5 MiB fits once, not twice.
  files["SOUND/BIG.BNK"] = Bank({Sound(100, 2.6 * 1024 * 1024 / 48000.0)});
  Mount();
  EXPECT_EQ(Cmd(kSRAMGetFreeMem), 8 * 1024 * 1024);
  const int32_t big = LoadBank(Lsn("SOUND/BIG.BNK"));
  ASSERT_NE(big, 0);
  // 2.6 * 1024 * 1024 samples of two bytes are 5.2 MiB, which leaves about 2.8 MiB, too little for
  // a second copy.
  EXPECT_LT(Cmd(kSRAMGetFreeMem), 3 * 1024 * 1024 + 100);
  Host::Diag::Clear();
  EXPECT_EQ(LoadBank(Lsn("SOUND/BIG.BNK")), 0);
  EXPECT_NE(Host::Diag::Last().find("BIG.BNK"), std::string::npos);
  Cmd(kUnloadBank, {big});
  // The largest block is the whole memory again, so freed space must be joined up and not just
  // counted.
  EXPECT_EQ(Cmd(kSRAMMaxFreeBlockSize), 8 * 1024 * 1024);
}

TEST_F(Model, AddressesOutsideMainAndIopMemoryAreRefused) {
  Mount();
  EXPECT_EQ(Cmd(kStartSoundSystem, {0x1000}), 0);
  EXPECT_EQ(Cmd(kStartSoundSystem, {0x08000100}), 1);
  const int32_t bad = 0x7000000;
  EXPECT_EQ(Host::SndDriver::Load(kBankLoadFromEE, reinterpret_cast<const uint8_t*>(&bad), 4), 0);
  // A bank image in IOP memory loads from there.
  void* iop = sceSifAllocIopHeap(static_cast<unsigned int>(good.size()));
  std::memcpy(Host::Sif::IopPointer(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(iop)), static_cast<uint32_t>(good.size())),
              good.data(), good.size());
  // The load gets the address alone, as four bytes; the bank's length comes from its header.
  const int32_t at = static_cast<int32_t>(reinterpret_cast<uintptr_t>(iop));
  EXPECT_NE(Host::SndDriver::Load(kBankLoadFromIOP, reinterpret_cast<const uint8_t*>(&at), 4), 0);
  EXPECT_EQ(Cmd(kStartMovieSound, {0x3000000, 4096, 0}), 0);
}

// The client's view: the module from the disc, then the servers over RPC.
TEST_F(Model, TheModuleRegistersTheServersThatAnswerTheProtocol) {
  // One byte is enough, since the test needs the module's file to be found, not its code to run.
  files["MODULES/WEXLSND.IRX"] = {1};
  Mount();
  // SetUp has already started the driver. Stopping it removes the servers, so the binds below
  // succeed through the module load alone.
  Host::SndDriver::Stop();
  Host::SndDriver::Install();
  ASSERT_GT(sceSifLoadModule("cdrom0:\\MODULES\\WEXLSND.IRX;1", 0, nullptr), 0);
  sceSifClientData cmd{}, load{};
  sceSifBindRpc(&cmd, kCommandServerId, 0);
  sceSifBindRpc(&load, kLoadServerId, 0);
  ASSERT_NE(cmd.serve, nullptr);
  ASSERT_NE(load.serve, nullptr);

  // Synchronous: the value between two -1 markers.
  SndSyncReply sync{0, 0, 0};
  // sync starts as zeros, so both -1 markers must have been written by the call.
  ASSERT_EQ(sceSifCallRpc(&cmd, kSRAMGetFreeMem, SIF_RPCM_NOWAIT, nullptr, 0, &sync, sizeof sync, nullptr, nullptr), 0);
  EXPECT_EQ(sceSifCheckStatRpc(&cmd), 0);
  EXPECT_EQ(sync.marker0, -1);
  EXPECT_EQ(sync.value, 8 * 1024 * 1024);
  EXPECT_EQ(sync.marker1, -1);

  // A load by location: one word.
  SndLoadByLoc loc{Lsn("SOUND/GOOD.BNK"), 0};
  // Preset to the pending value, so that a change proves the answer has arrived.
  int32_t bank = kLoadPending;
  sceSifCallRpc(&load, kBankLoadByLoc, SIF_RPCM_NOWAIT, &loc, sizeof loc, &bank, 4, nullptr, nullptr);
  ASSERT_NE(bank, kLoadPending);
  ASSERT_NE(bank, 0);

  // A batch of records of 0, 6 and 24 argument bytes: values in order.
  alignas(4) SndCommandBuffer batch{};
  int at = 0;
  // Appends one record: a 4-byte header, then its arguments. RecordLength pads to whole words, so
  // 6 argument bytes take 4 + 6 = 10, rounded up to 12, and the next record starts aligned.
  auto record = [&](int id, const std::vector<int32_t>& args, int size) {
    const SndRecordHeader h{static_cast<int16_t>(id), static_cast<int16_t>(size)};
    std::memcpy(batch.records + at, &h, 4);
    if (size) std::memcpy(batch.records + at + 4, args.data(), static_cast<size_t>(size));
    at += RecordLength(size);
    ++batch.num_commands;
  };
  record(kSRAMMaxFreeBlockSize, {}, 0);
  record(kGetMasterVolume, {kMasterGroup, 0}, 6);
  record(kPlaySoundVolPanPMPB, {bank, 0, 1024, 0, 0, 0}, 24);
  EXPECT_EQ(at, 4 + 12 + 28);
  int32_t reply[264] = {};
  // Sends just the filled part of the buffer. The receive size is three values plus two markers,
  // 20 bytes, while reply is larger, so that a write beyond that size would show in reply[5].
  sceSifCallRpc(&cmd, kBatch, SIF_RPCM_NOWAIT, &batch, 4 + at, reply, (3 + 2) * 4, nullptr, nullptr);
  EXPECT_EQ(reply[0], -1);
  EXPECT_LT(reply[1], 8 * 1024 * 1024) << "the bank took sound memory";
  EXPECT_EQ(reply[2], 1024);
  EXPECT_NE(reply[3], 0);
  EXPECT_EQ(reply[4], -1);
  EXPECT_EQ(reply[5], 0) << "nothing past the receive size";

  // Every id answers; the ones not modelled answer 0.
  for (int id : {4, 7, 40, 43, 57, 76, 90, 200}) {
    // The value is preset to 5, so reading 0 afterwards means that the driver answered and did not
    // leave the field alone.
    sync = {0, 5, 0};
    sceSifCallRpc(&cmd, static_cast<unsigned int>(id), SIF_RPCM_NOWAIT, nullptr, 0, &sync, sizeof sync, nullptr, nullptr);
    EXPECT_EQ(sync.marker1, -1) << id;
    EXPECT_EQ(sync.value, 0) << id;
  }
}

}  // namespace
