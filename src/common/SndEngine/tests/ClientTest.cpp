/*
 * Drives the sound client's calls against a fake driver and checks the bytes, call counts and
 * replies that pass between them. Commands go out singly or as batches, their replies are
 * collected by a flush or by a waiting call, and completions hand each value to a plain callback
 * that stores it for the test. Replies can be held back, so a test decides when the link is busy
 * and when it frees up. The poll hook, the wait bound and the callback's target live outside the
 * fixture, so each test has to leave them as the next one expects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeDriver.h"
#include "common/SndEngine/SndClientHooks.h"
#include "common/SndEngine/SndEngine.h"

using namespace SndProtocol;

namespace {

// Counts the lines of `text` that contain `what`.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after a match, so text found twice on one line adds two.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Collected {
  std::vector<std::pair<unsigned int, unsigned long long>> calls;
};
// Completions receive just a value and a user number, so their destination has to be reachable
// through a global. It must point at a live object before a flush can run Collect.
Collected* g_collected = nullptr;
void Collect(unsigned int value, unsigned long long u) { g_collected->calls.push_back({value, u}); }

// A poll hook that releases the held command call after some polls.
FakeDriver* g_releaser = nullptr;
// Counts polls down and releases on the one that reaches zero. With 3 the third poll releases;
// later polls go negative and do nothing more.
int g_releaseAfter = 0;
void ReleaseLater() {
  if (g_releaser && --g_releaseAfter == 0) g_releaser->Release();
}

class Client : public ::testing::Test {
 protected:
  // The fake driver is a member and so exists before the start call needs it. The start command is
  // checked and then dropped from both records, so tests can count calls from zero.
  void SetUp() override {
    g_collected = &collected;
    SndClient::SetPollHook(nullptr);
    SndClient::SetWaitBound(1000);
    ASSERT_EQ(snd_StartSoundSystem(), 1);
    ASSERT_EQ(driver.Of(kStartSoundSystem).size(), 1u);
    driver.Take();
    driver.calls.clear();
  }
  // The hook and bound would carry over into the next test, and g_releaser would point at a
  // destroyed driver.
  void TearDown() override {
    SndClient::SetPollHook(nullptr);
    SndClient::SetWaitBound(SndClient::kDefaultWaitBound);
    g_releaser = nullptr;
  }
  FakeDriver driver;
  Collected collected;
};

// A record is a 4-byte header plus its arguments rounded up to a multiple of four: 6 bytes become
// 8, making 12. The header keeps the unpadded size, 6.
TEST_F(Client, RecordsArePaddedToWholeWordsAndTheSendSizeCountsThem) {
  snd_StartCaching();
  const int32_t six[2] = {0x44332211, 0x6655};
  snd_SendIOPCommandNoWait(24, 0, nullptr, Collect, 7);       // 0 bytes: a 4-byte record
  snd_SendIOPCommandNoWait(9, 6, six, nullptr, 0);            // 6 bytes: a 12-byte record
  EXPECT_TRUE(driver.calls.empty());                          // caching holds them
  snd_SendCache();
  ASSERT_EQ(driver.calls.size(), 1u);
  const FakeCall& call = driver.calls[0];
  EXPECT_EQ(call.fno, unsigned{kBatch});
  // The count word, the empty record and the padded one: 20 bytes.
  EXPECT_EQ(call.ssize, 4 + 4 + 12);
  // One 4-byte value for each of the two commands, plus 8 further bytes.
  EXPECT_EQ(call.rsize, 2 * 4 + 8);
  const uint8_t expected[] = {2, 0, 0, 0,                      // num_commands
                              24, 0, 0, 0,                     // command 24, size 0
                              9, 0, 6, 0,                      // command 9, size 6
                              0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0};
  ASSERT_EQ(call.send.size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(call.send.data(), expected, sizeof expected));
  snd_FlushSoundCommands();
  // Command 9 was queued with a null completion, so its reply reaches no callback.
  ASSERT_EQ(collected.calls.size(), 1u);
  EXPECT_EQ(collected.calls[0].second, 7u);
}

TEST_F(Client, FirstCommandLeavesAloneLaterOnesGatherUntilItsReplyAndCompletionsRunInOrder) {
  driver.holdCommands = true;
  const int32_t h[1] = {5};
  snd_SendIOPCommandNoWait(25, 4, h, Collect, 1);
  ASSERT_EQ(driver.calls.size(), 1u);  // idle link: a batch of one at once
  for (int i = 2; i <= 4; ++i) snd_SendIOPCommandNoWait(25, 4, h, Collect, static_cast<unsigned long long>(i));
  EXPECT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(snd_FlushSoundCommands(), 1);  // still awaited
  // The lambda is mutable so that n survives between commands: the three gathered commands get 10,
  // 11 and 12.
  driver.answer = [n = 10](const FakeCommand&) mutable { return n++; };
  driver.Release();  // the first batch's value was fixed when it arrived (0)
  // Still 1, because the batch it has just sent is now the one awaited.
  EXPECT_EQ(snd_FlushSoundCommands(), 1);  // collects it, sends the other three
  ASSERT_EQ(driver.calls.size(), 2u);
  EXPECT_EQ(driver.Take().size(), 4u);
  driver.Release();
  EXPECT_EQ(snd_FlushSoundCommands(), 0);
  ASSERT_EQ(collected.calls.size(), 4u);
  // Each pair is the driver's value and then the user number given with the command.
  const std::pair<unsigned int, unsigned long long> want[] = {{0, 1}, {10, 2}, {11, 3}, {12, 4}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(collected.calls[static_cast<size_t>(i)], want[i]) << i;
}

// An idle link lets such a command skip the batch format: its own function number, no argument
// bytes and the short synchronous reply.
TEST_F(Client, ACommandWithoutArgumentsOrCompletionLeavesAsItsOwnCallWhenIdle) {
  snd_StopAllSounds();
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].fno, unsigned{kStopAllSounds});
  EXPECT_EQ(driver.calls[0].ssize, 0);
  EXPECT_EQ(driver.calls[0].rsize, kSyncReplyBytes);
  // Not idle: the same command is batched behind the awaited reply.
  driver.holdCommands = true;
  // Of these two commands one has left in a batch by the next check, and the other stays queued
  // until the flush after the release.
  snd_StopAllSounds();
  snd_StopAllSounds();
  ASSERT_EQ(driver.calls.size(), 2u);
  EXPECT_EQ(driver.calls[1].fno, unsigned{kBatch});
  driver.Release();
  snd_FlushSoundCommands();
  ASSERT_EQ(driver.calls.size(), 3u);
  EXPECT_EQ(driver.calls[2].fno, unsigned{kBatch});
}

TEST_F(Client, The257thRecordAndOneThatDoesNotFitWaitForTheReplyWithOneMessage) {
  struct Case {
    const char* what;
    int records;    // queued while the first batch is held
    int size;       // argument bytes of each
  };
  // The first row hits the limit on the number of records, the second the limit on bytes. A
  // 60-byte argument makes a 64-byte record, so 63 of them and the count word take 4036 bytes and
  // the 64th would need 4100.
  const Case cases[] = {{"257th record", 257, 4}, {"record that does not fit", 64, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts a new driver, so its call list begins with that driver's start call.
    FakeDriver d;
    ASSERT_EQ(snd_StartSoundSystem(), 1);
    d.Take();
    d.holdCommands = true;
    const int32_t first[1] = {0};
    snd_SendIOPCommandNoWait(21, 4, first, nullptr, 0);  // in flight, held
    int32_t args[16] = {};
    testing::internal::CaptureStderr();
    // Stops one short of c.records, leaving the record that overflows for the captured call below.
    for (int i = 1; i < c.records; ++i) {
      args[0] = i;
      snd_SendIOPCommandNoWait(21, c.size, args, nullptr, 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // all fit so far
    // The hook is set up just before the send that has to wait. Without it nothing would release
    // the held reply during that wait.
    g_releaser = &d;
    g_releaseAfter = 5;
    SndClient::SetPollHook(ReleaseLater);
    testing::internal::CaptureStderr();
    args[0] = c.records;
    snd_SendIOPCommandNoWait(21, c.size, args, nullptr, 0);  // waits for the held reply
    const std::string out = testing::internal::GetCapturedStderr();
    SndClient::SetPollHook(nullptr);
    EXPECT_EQ(Count(out, "BUFFER 1 FULL("), 1) << out;
    EXPECT_EQ(Count(out, "continueing ("), 1) << out;
    EXPECT_TRUE(SndClient::DriverPresent());
    // The full buffer left as one batch; the last record waits in the other.
    ASSERT_EQ(d.calls.size(), 3u);  // start, the first record, the full buffer
    // The held first record plus the c.records - 1 queued ones: 1 + 256 = 257, or 1 + 63 = 64.
    EXPECT_EQ(d.Take().size(), static_cast<size_t>(c.records));
    d.holdCommands = false;
    d.Release();
    // The first flush collects the full buffer's reply and sends the last record, and the second
    // collects that record's reply.
    snd_FlushSoundCommands();
    snd_FlushSoundCommands();
    const std::vector<FakeCommand> last = d.Take();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].args[0], c.records);
  }
}

TEST_F(Client, OnlyTheFirstMarkerSetIsNotAReply) {
  driver.firstMarkerOnly = true;
  const int32_t h[1] = {5};
  testing::internal::CaptureStderr();
  snd_SendIOPCommandNoWait(25, 4, h, Collect, 1);
  // Both flushes still count the call as awaited, yet they print the message once between them.
  EXPECT_EQ(snd_FlushSoundCommands(), 1);
  EXPECT_EQ(snd_FlushSoundCommands(), 1);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(out, "Sif says RPC isn't busy, but we still don't have returns"), 1) << out;
  EXPECT_TRUE(collected.calls.empty());
}

TEST_F(Client, SynchronousCommandsWaitForTheirValueAndThenSendWhatWasQueued) {
  driver.answer = [](const FakeCommand& c) { return c.command == kSRAMGetFreeMem ? 123456 : 0; };
  snd_StartCaching();
  snd_SetMasterVolume(1, 512);
  snd_SendCache();  // in flight
  driver.holdCommands = true;
  snd_SetMasterVolume(2, 256);  // goes out and is held
  // New calls are answered at once from here, while the volume command already held waits for the
  // hook's third poll.
  driver.holdCommands = false;
  g_releaser = &driver;
  g_releaseAfter = 3;
  SndClient::SetPollHook(ReleaseLater);
  EXPECT_EQ(snd_SRAMGetFreeMem(), 123456);
  // The query comes last: it does not overtake volume commands queued earlier, even though it
  // needs its value at once.
  EXPECT_EQ(driver.TakeText(), "9(1,512) 9(2,256) 74()");
}

TEST_F(Client, ASecondLoadWhileOneRunsIsRefusedAndChangesNothing) {
  driver.holdLoads = true;
  snd_BankLoadByLoc_CB(40, 0, Collect, 1);
  ASSERT_EQ(driver.calls.size(), 1u);
  const std::vector<uint8_t> sent = driver.calls[0].send;
  testing::internal::CaptureStderr();
  // The refused load's completion does not run: user number 2 is absent from the collected calls
  // below.
  snd_BankLoadByLoc_CB(99, 1, Collect, 2);
  EXPECT_EQ(snd_BankLoadByLoc(98, 0), 0);
  EXPECT_EQ(snd_BankLoad("GENERAL.BNK", 0), 0);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(out, "snd_BankLoadByLoc_CB: Load already in progress!"), 1) << out;
  EXPECT_EQ(Count(out, "snd_BankLoadByLoc: Load already in progress!"), 1) << out;
  EXPECT_EQ(Count(out, "snd_BankLoad: Load already in progress!"), 1) << out;
  EXPECT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(std::memcmp(driver.calls[0].send.data(), sent.data(), 8), 0);
  EXPECT_EQ(snd_FlushSoundCommands(), 1);
  driver.ReleaseLoad();
  EXPECT_EQ(snd_FlushSoundCommands(), 0);
  ASSERT_EQ(collected.calls.size(), 1u);
  EXPECT_EQ(collected.calls[0], (std::pair<unsigned int, unsigned long long>{1, 1}));
  // The load server is free again.
  driver.holdLoads = false;
  // Handles count up from 1, and the refused loads used none, so this one gets 2.
  EXPECT_EQ(snd_BankLoadByLoc(41, 0), 2);
}

TEST_F(Client, ByNameLoadsSendTheNameAndRefuseNamesThatDoNotFit) {
  EXPECT_EQ(snd_BankLoad("SFX.BNK", 3), 1);
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0].fno, unsigned{kBankLoad});
  // Four bytes ahead of the name, seven letters and the terminating null.
  EXPECT_EQ(driver.calls[0].ssize, 7 + 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(driver.calls[0].send.data() + 4), "SFX.BNK");
  // With those 5 extra bytes, 251 letters make a 256-byte message and 252 would make 257.
  const std::string longest(251, 'A'), tooLong(252, 'A');
  EXPECT_EQ(snd_BankLoad(longest.c_str(), 0), 2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(snd_BankLoad(tooLong.c_str(), 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
  EXPECT_EQ(driver.calls.size(), 2u);
}

TEST_F(Client, AFailedLoadCallIsError262ReportedOnce) {
  Host::Sif::UnregisterServer(kLoadServerId);  // bound earlier: the call now fails
  testing::internal::CaptureStderr();
  EXPECT_EQ(snd_BankLoadByLoc(40, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("RPC call has failed inside snd_BankLoadByLoc"),
            std::string::npos);
  driver.answer = [](const FakeCommand& c) { return c.command == kGetLastLoadError ? 7 : 0; };
  // The client's own error is handed out first and then cleared, so the second query returns the
  // driver's answer.
  EXPECT_EQ(snd_GetLastLoadError(), 262);
  EXPECT_EQ(snd_GetLastLoadError(), 7);  // then the driver's own
}

TEST_F(Client, DopplerPitchModifier) {
  struct Case {
    int mph, mod;
  };
  // The rows fit mph * 1524 / 741 cut toward zero: 10 gives 20.57 and so 20, and -10 gives -20
  // where rounding down would give -21.
  for (const Case c : {Case{10, 20}, Case{-10, -20}, Case{0, 0}, Case{1, 2}, Case{-1, -2}, Case{741, 1524}})
    EXPECT_EQ(snd_GetDopplerPitchMod(c.mph), c.mod) << c.mph;
}

TEST(ClientWithoutDriver, CommandsAreDroppedAndCompletionsAnswerZero) {
  Host::Sif::Reset();  // no servers
  testing::internal::CaptureStderr();
  EXPECT_EQ(snd_StartSoundSystem(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("error: sceSifBindRpc in"), std::string::npos);
  EXPECT_FALSE(SndClient::DriverPresent());
  Collected c;
  g_collected = &c;
  unsigned int handle = 0xFFFFFFFFu;
  snd_PlaySoundVolPanPMPB_CB(1, 2, 1024, 0, 0, 0, SndEngine::StoreReply, reinterpret_cast<uintptr_t>(&handle));
  // If the completion ran while the command was being queued, this line would overwrite its zero
  // and leave the handle pending for good. The check for 0 after the flush shows that completions
  // wait for the flush.
  handle = 0xFFFFFFFFu;  // as the engine marks it pending after queueing
  snd_SoundIsStillPlaying_CB(5, Collect, 9);
  EXPECT_EQ(snd_FlushSoundCommands(), 0);
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(c.calls.size(), 1u);
  EXPECT_EQ(c.calls[0], (std::pair<unsigned int, unsigned long long>{0, 9}));
  EXPECT_EQ(snd_PlaySoundVolPanPMPB(1, 2, 1024, 0, 0, 0), 0u);
  EXPECT_EQ(snd_BankLoadByLoc(40, 0), 0);
  snd_BankLoadByLoc_CB(40, 0, Collect, 3);
  snd_FlushSoundCommands();
  ASSERT_EQ(c.calls.size(), 2u);
  EXPECT_EQ(c.calls[1], (std::pair<unsigned int, unsigned long long>{0, 3}));
  g_collected = nullptr;
}

// Without the fixture, this test shortens the wait bound itself and puts it back at the end.
TEST(ClientLosingTheDriver, AReplyThatNeverComesEndsTheWaitAndLaterCommandsAreDropped) {
  FakeDriver d;
  SndClient::SetWaitBound(50);
  ASSERT_EQ(snd_StartSoundSystem(), 1);
  d.holdCommands = true;  // never released
  testing::internal::CaptureStderr();
  EXPECT_EQ(snd_SRAMGetFreeMem(), 0);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("does not answer"), std::string::npos) << out;
  EXPECT_FALSE(SndClient::DriverPresent());
  // Taken after the driver is given up, so an unchanged count proves that later commands never
  // reach it.
  const size_t calls = d.calls.size();
  snd_StopAllSounds();
  snd_SetMasterVolume(0, 0);
  snd_FlushSoundCommands();
  EXPECT_EQ(d.calls.size(), calls);
  SndClient::SetWaitBound(SndClient::kDefaultWaitBound);
}

}  // namespace
