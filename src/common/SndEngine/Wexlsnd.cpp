// The sound-driver client: batches, synchronous and immediate commands, loads
// and the stream-safe disc wait over SIF RPC (SndEngine.h tells the whole).

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/SndEngine/SndClientHooks.h"
#include "common/SndEngine/SndEngine.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/kernel/Kernel.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"
#include "platform/sif/SndProtocol.h"

using namespace SndProtocol;

namespace {

// A batch reply holds one value word per record between two marker words, so a batch of 3 records
// fills words 0 to 4.
constexpr int kReplyWords = kBatchReplyBytes / 4;
constexpr int kBindRetries = 100;
constexpr int kBindBusyWait = 10001;

// Completion procedure and user data of one queued record (client side only).
struct SndCommandReturnDef {
  // May be null: the record's value is then dropped when the batch finishes.
  SndCompletionProc done;
  unsigned long long u_data;
};

// Records are packed from the front of `buffer`, so the next one is written at kBatchBufferBytes -
// bytesAvailable. Record i keeps its completion in returns[i] and gets its value in reply[i + 1];
// the two must stay in step.
struct alignas(64) BatchBuffer {
  SndCommandBuffer buffer;
  int bytesAvailable;
  int count;
  SndCommandReturnDef returns[kBatchMaxRecords];
  alignas(64) int32_t reply[kReplyWords];
};

struct ReturnDefAndValue {
  SndCommandReturnDef def;
  unsigned int value;
};

// The whole client state: static, so every buffer the driver reads or writes
// has a console address.
struct Client {
  BatchBuffer batches[2];
  // Index, 0 or 1, of the batch that takes new records. SendBatch flips it, so while a batch reply
  // is awaited, the sent batch is fill ^ 1.
  int fill;
  // One command-server reply is awaited at a time; it points either at a batch's reply or at
  // syncReply. Nothing may be sent to that server until it is null again.
  volatile int32_t* busy;  // the reply awaited, or null
  int awaitedCount;
  bool busyIsBatch;
  bool missingReported;  // the "no returns" message of the awaited reply
  // While set, flushes still collect replies but leave the filling batch unsent, so that commands
  // gather into one call.
  bool caching;
  alignas(64) uint8_t syncSend[kSyncSendBytes];
  alignas(64) int32_t syncReply[16];
  // Set for asynchronous loads only; a synchronous load waits inside Load and leaves it false.
  bool loadBusy;
  // Holds kLoadPending while a load is outstanding, then the handle. Both kinds of load share this
  // word, so a second load may not start before the first is collected.
  alignas(64) volatile int32_t loadReply;
  SndCommandReturnDef loadReturn;
  alignas(64) int32_t loadParams[2];
  alignas(64) SndLoadByName loadName;
  int localLoadError;
  // The driver is given this address at start. Its cd_busy field is what snd_StreamSafeCdSync
  // watches while streaming is on.
  alignas(64) SndSystemStatus status;
  bool streamingStarted;
  sceSifClientData commandServer;
  sceSifClientData loadServer;
  bool started;  // snd_StartSoundSystem ran
  bool driver;   // a driver answers
};

Client g_client;

// The client's console messages. They go to standard error: a headless run's
// standard output carries only its frame checksums.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
// The hook and the wait bound live outside Client, so the memset in snd_StartSoundSystem leaves
// them as the caller set them.
SndClient::PollHook g_pollHook = nullptr;
int g_waitBound = SndClient::kDefaultWaitBound;

void Poll() {
  if (g_pollHook) g_pollHook();
}

// Old records and completions stay in memory; a count of 0 is what puts them out of use.
void EmptyBuffer(BatchBuffer& b) {
  b.count = 0;
  b.bytesAvailable = kBatchRecordRoom;
}

// Fills an awaited reply as a finished one with every value 0: what the
// client answers for itself when there is no driver.
void AnswerLocally(volatile int32_t* reply, int count) {
  reply[0] = kReplyDone;
  for (int i = 1; i <= count; ++i) reply[i] = 0;
  // ReplyComplete wants both markers, so the closing one is needed too. For a count of 1 the words
  // become done, 0, done.
  reply[count + 1] = kReplyDone;
}

// Gives the driver up after a failed call or a wait that ran out: what is
// outstanding finishes with 0 at the next flush, later commands are dropped.
void LoseDriver() {
  Client& c = g_client;
  // Makes repeated calls harmless: the message appears once and replies are answered once. Wait
  // loops rely on this, as they may call here on several passes.
  if (!c.driver) return;
  c.driver = false;
  Say("Wexlsnd: the IOP sound driver does not answer; sound commands are dropped\n");
  // The reply is filled in rather than forgotten, so the usual path through ReplyComplete still
  // runs the completion procedures, each with value 0.
  if (c.busy) AnswerLocally(c.busy, c.awaitedCount);
  if (c.loadBusy && c.loadReply == kLoadPending) c.loadReply = 0;
  // No driver is left to clear this flag, and a blocking snd_StreamSafeCdSync would otherwise
  // never see it fall.
  c.status.cd_busy = 0;
}

// Waits while a server is still busy with an earlier call, flushing between
// tries when asked. False when the wait ran out (the driver is then given up).
bool WaitServerIdle(sceSifClientData& server, bool flush) {
  bool reported = false;
  for (int polls = 0; sceSifCheckStatRpc(&server); ++polls) {
    if (!reported) {
      Say("Wexlsnd: RPC collision!\n");
      reported = true;
    }
    if (polls >= g_waitBound) {
      LoseDriver();
      return false;
    }
    Poll();
    // Flushing keeps commands moving while a load waits for its server. The command-server path
    // passes false, because it is itself reached from snd_FlushSoundCommands in the middle of a
    // send.
    if (flush) snd_FlushSoundCommands();
  }
  return true;
}

// Starts awaiting `reply` with `count` value words, its markers cleared.
void Await(int32_t* reply, int count, bool batch) {
  Client& c = g_client;
  c.busy = reply;
  c.awaitedCount = count;
  c.busyIsBatch = batch;
  c.missingReported = false;
  // The reply buffers are reused, so markers left from an earlier reply would make this one look
  // finished. With a count of 3, words 0 and 4 are cleared; the values between need no clearing.
  reply[0] = 0;
  reply[count + 1] = 0;
}

// Calls the command server, or answers locally without a driver.
void CallCommandServer(unsigned int fno, void* send, int ssize, int32_t* reply, int rsize) {
  // Await must have run first: the local answer goes to c.busy and c.awaitedCount, not to the
  // `reply` argument.
  Client& c = g_client;
  if (c.driver && WaitServerIdle(c.commandServer, false) &&
      sceSifCallRpc(&c.commandServer, fno, SIF_RPCM_NOWAIT, send, ssize, reply, rsize, nullptr, nullptr) < 0)
    LoseDriver();
  // Covers three cases at once: no driver from the start, a wait that ran out, and a call that
  // failed, since the last two have cleared c.driver by now.
  if (!c.driver) AnswerLocally(c.busy, c.awaitedCount);
}

// Completion test of the awaited reply; nothing awaited counts as complete.
bool ReplyComplete() {
  Client& c = g_client;
  // The reply is written from outside the CPU, so the cache is flushed before the words are
  // tested.
  FlushCache(0);
  if (!c.busy) return true;
  if (c.driver && sceSifCheckStatRpc(&c.commandServer)) return false;
  // Testing the first and last words guards against taking a partly arrived reply as whole.
  if (c.busy[0] == kReplyDone && c.busy[c.awaitedCount + 1] == kReplyDone) {
    // Completion is reported once. When a batch is awaited, whoever sees this true result must run
    // its completion procedures, as snd_FlushSoundCommands does; a call from elsewhere at that
    // moment would lose them.
    c.busy = nullptr;
    return true;
  }
  if (!c.missingReported) {
    Say("Wexlsnd: Sif says RPC isn't busy, but we still don't have returns from the IOP!\n");
    c.missingReported = true;
  }
  return false;
}

// Sends the fill buffer as one batch and switches to the other buffer.
void SendBatch() {
  // Call only with no reply awaited, because Await overwrites c.busy. The callers test this first
  // or have just seen the reply complete.
  Client& c = g_client;
  BatchBuffer& b = c.batches[c.fill];
  b.buffer.num_commands = b.count;
  Await(b.reply, b.count, true);
  const int sendSize = kBatchBufferBytes - b.bytesAvailable;
  // The switch comes before the call, so `fill ^ 1` already names the sent batch when its reply
  // arrives, even one answered locally. The other buffer can be emptied because its reply was
  // collected before this send.
  c.fill ^= 1;
  EmptyBuffer(c.batches[c.fill]);
  // The reply size is the values plus two 4-byte markers: 3 records give 3 * 4 + 8 = 20 bytes.
  CallCommandServer(kBatch, &b.buffer, sendSize, b.reply, b.count * 4 + 8);
}

// Binds one server, retrying a bounded number of times while it is absent.
bool Bind(sceSifClientData& client, unsigned int id, int line) {
  std::memset(&client, 0, sizeof client);
  for (int tries = 0;; ++tries) {
    if (sceSifBindRpc(&client, id, 0) < 0) break;
    // A bind can succeed as a call and still find no server; only a non-null `serve` shows that
    // one is registered. With 100 retries, up to 101 binds are made with a pause between them.
    if (client.serve) return true;
    if (tries >= kBindRetries) break;
    // Volatile keeps the compiler from removing the empty delay loop.
    volatile int spin = kBindBusyWait;
    while (spin > 0) {
      spin = spin - 1;
    }
  }
  Say("error: sceSifBindRpc in %s, at line %d\n", "Wexlsnd.cpp", line);
  return false;
}

// Starts a load-server call with the reply word pending; without a driver
// (or when the server stays busy) the word is answered 0 at once. False when
// the call itself failed.
bool CallLoadServer(unsigned int fno, void* send, int ssize) {
  Client& c = g_client;
  // Set before the call goes out, so that a handle arriving quickly is not overwritten by the
  // pending mark.
  c.loadReply = kLoadPending;
  if (c.driver && WaitServerIdle(c.loadServer, true) &&
      sceSifCallRpc(&c.loadServer, fno, SIF_RPCM_NOWAIT, send, ssize, const_cast<int32_t*>(&c.loadReply), 4,
                    nullptr, nullptr) < 0)
    return false;
  if (!c.driver) c.loadReply = 0;
  return true;
}

// Polls the load reply of a synchronous load until it arrives.
int WaitLoadReply() {
  Client& c = g_client;
  for (int polls = 0;; ++polls) {
    FlushCache(0);
    if (c.loadReply != kLoadPending) break;
    if (polls >= g_waitBound) {
      LoseDriver();
      // LoseDriver answers the load word only for an asynchronous load, so a synchronous one has
      // to clear it here.
      c.loadReply = 0;
      break;
    }
    Poll();
  }
  const int handle = c.loadReply;
  c.loadReply = 0;
  return handle;
}

// The common path of every load. `who` names the operation in its messages;
// fill() writes the request (after the checks) and returns its size, or a
// negative value to refuse it.
template <class Fill>
int Load(const char* who, unsigned int fno, bool checkDisc, bool async, SndCompletionProc cb,
         unsigned long long user_data, Fill fill) {
  Client& c = g_client;
  if (!c.started) return 0;
  // Each new load forgets the previous local error, even if the load is then refused.
  c.localLoadError = 0;
  const char* form = async ? "_CB" : "";
  // Refuses synchronous loads as well, since the request buffers, the reply word and the server
  // are shared with the load still running.
  if (c.loadBusy) {
    Say("%s%s: Load already in progress!\n", who, form);
    return 0;
  }
  // Mode 1 only asks whether the disc is busy and does not wait.
  if (checkDisc && snd_StreamSafeCdSync(1)) {
    Say("%s%s: CD BUSY!\n", who, form);
    return 0;
  }
  void* send = nullptr;
  // The request is written only after the checks, because the static buffers may still belong to
  // an earlier load until then.
  const int size = fill(send);
  if (size < 0) return 0;
  // Recorded before the call, so a failed call still reaches the completion procedure with handle
  // 0. No flush may come between this and CallLoadServer marking the word pending, or the load
  // would be finished at once with a stale word.
  if (async) {
    c.loadReturn = {cb, user_data};
    c.loadBusy = true;
  }
  if (!CallLoadServer(fno, send, size)) {
    Say("Wexlsnd: RPC call has failed inside %s\n", who);
    c.localLoadError = 262;
    c.loadReply = 0;  // an asynchronous load reports handle 0 at the next flush
    return 0;
  }
  return async ? 0 : WaitLoadReply();
}

// Request fillers of the by-location and by-name loads.
auto ByLoc(int loc, int offset) {
  return [loc, offset](void*& send) {
    g_client.loadParams[0] = loc;
    g_client.loadParams[1] = offset;
    send = g_client.loadParams;
    return static_cast<int>(sizeof g_client.loadParams);
  };
}

// The name and its NUL must fit the request's 252 name bytes.
auto ByName(const char* who, const char* name, int offset) {
  return [who, name, offset](void*& send) {
    const size_t n = name ? std::strlen(name) : 0;
    // Counting the NUL, 251 characters fit and 252 are refused. A null name is refused as well.
    if (!name || n + 1 > sizeof g_client.loadName.name) {
      Say("%s: bank name missing or too long; load refused\n", who);
      return -1;
    }
    g_client.loadName.offset = offset;
    std::memcpy(g_client.loadName.name, name, n + 1);
    send = &g_client.loadName;
    // Only the used part of the request is sent: 4 bytes of offset, the characters and the NUL. A
    // 4-character name gives 9 bytes.
    return static_cast<int>(n) + 5;
  };
}

void Queue(int command, const void* data, int size) { snd_SendIOPCommandNoWait(command, size, data, nullptr, 0); }

// The braced list fixes N, and with it the data size: {which, vol} makes two words, 8 bytes. An
// empty list cannot form an array, so commands without arguments call snd_SendIOPCommandNoWait
// directly.
template <size_t N>
void Queue(int command, const int32_t (&args)[N]) {
  Queue(command, args, static_cast<int>(sizeof args));
}

template <size_t N>
void QueueCB(int command, const int32_t (&args)[N], SndCompletionProc cb, unsigned long long u) {
  snd_SendIOPCommandNoWait(command, static_cast<int>(sizeof args), args, cb, u);
}

template <size_t N>
int Wait(int command, const int32_t (&args)[N]) {
  return snd_SendIOPCommandAndWait(command, static_cast<int>(sizeof args), args);
}

// Braced int32_t lists reject an unsigned variable as a narrowing conversion, so handles and masks
// pass through here; the bits reach the driver unchanged.
int32_t I(unsigned int v) { return static_cast<int32_t>(v); }

// Offsets, volume and pan travel as 16-bit values and must lie within -32768 to 32767; the
// locations, group, queue and flags keep 32 bits.
SndStreamPlayArgs StreamArgs(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                             unsigned int queue, unsigned int flags) {
  SndStreamPlayArgs a;
  a.loc1 = loc1;
  a.loc2 = loc2;
  a.offset1 = static_cast<int16_t>(offset1);
  a.vol = static_cast<int16_t>(vol);
  a.offset2 = static_cast<int16_t>(offset2);
  a.pan = static_cast<int16_t>(pan);
  a.vol_group = vol_group;
  a.queue = I(queue);
  a.flags = I(flags);
  return a;
}

// Waits until no load is busy and no stream-safe read runs (streaming set-up).
void SettleLoadsAndReads() {
  // The flush result also covers command replies, so loadBusy is tested separately: only an
  // unfinished load keeps this loop going.
  for (int polls = 0; snd_FlushSoundCommands() && g_client.loadBusy; ++polls) {
    if (polls >= g_waitBound) {
      LoseDriver();
      // LoseDriver has just answered the load with 0; this flush collects it and runs its
      // completion procedure.
      snd_FlushSoundCommands();
      break;
    }
    Poll();
  }
  snd_StreamSafeCdSync(0);
}

}  // namespace

namespace SndClient {
bool DriverPresent() { return g_client.driver; }
void SetPollHook(PollHook hook) { g_pollHook = hook; }
// A bound below 1 is raised to 1.
void SetWaitBound(int polls) { g_waitBound = polls < 1 ? 1 : polls; }
}  // namespace SndClient

// ---- start, stop, flush ------------------------------------------------------

int snd_StartSoundSystem() {
  Client& c = g_client;
  std::memset(&c, 0, sizeof c);
  c.started = true;
  // The memset left bytesAvailable at 0, which means a full buffer, so both batches must be
  // emptied before the first command.
  EmptyBuffer(c.batches[0]);
  EmptyBuffer(c.batches[1]);
  sceSifInitRpc(0);
  // The second bind is tried only if the first succeeds. Without a driver `started` stays true, so
  // commands are still accepted and finish locally with value 0.
  c.driver = Bind(c.commandServer, kCommandServerId, __LINE__) && Bind(c.loadServer, kLoadServerId, __LINE__);
  c.status.cd_busy = 0;
  c.status.cd_error = 0;
  if (!c.driver) return 0;
  const int32_t args[] = {I(Host::Mem::ToAddr(&c.status))};
  Wait(kStartSoundSystem, args);
  // Read again, because the wait just above may have given the driver up.
  return c.driver ? 1 : 0;
}

int snd_StopSoundSystem() {
  if (!g_client.started) return 0;
  snd_SendIOPCommandAndWait(kStopSoundSystem, 0, nullptr);
  // Sends later snd_StreamSafeCdSync calls back to sceCdSync instead of the driver's status.
  g_client.streamingStarted = false;
  return 1;
}

// Collects a finished batch, then a finished asynchronous load, then sends the filling batch if
// nothing is awaited. It returns 1 while a reply or load is outstanding; 0 does not mean that
// nothing is queued, since cached commands do not count.
int snd_FlushSoundCommands() {
  Client& c = g_client;
  if (!c.started) return 0;
  if (c.busy) {
    const bool batch = c.busyIsBatch;
    if (ReplyComplete() && batch) {
      // Copy first: a completion procedure may queue commands into the
      // buffers being read.
      const BatchBuffer& sent = c.batches[c.fill ^ 1];
      ReturnDefAndValue done[kBatchMaxRecords];
      int n = 0;
      for (int i = 0; i < sent.count; ++i)
        if (sent.returns[i].done) done[n++] = {sent.returns[i], static_cast<unsigned int>(sent.reply[i + 1])};
      // c.busy is already null here, so a command queued by a completion procedure can be sent at
      // once from its own nested flush.
      for (int i = 0; i < n; ++i) done[i].def.done(done[i].value, done[i].def.u_data);
    }
  }
  if (c.loadBusy) {
    FlushCache(0);
    if (c.loadReply != kLoadPending) {
      const SndCommandReturnDef def = c.loadReturn;
      const unsigned int handle = static_cast<unsigned int>(c.loadReply);
      // The load state is cleared before the procedure runs, so that the procedure may itself
      // start the next load.
      c.loadReturn = {nullptr, 0};
      c.loadReply = 0;
      c.loadBusy = false;
      if (def.done) def.done(handle, def.u_data);
    }
  }
  // Tested afresh, because a completion procedure above may already have sent this batch and be
  // awaiting its reply.
  if (!c.busy && c.batches[c.fill].count > 0 && !c.caching) SendBatch();
  return c.busy || c.loadBusy ? 1 : 0;
}

void snd_SendIOPCommandNoWait(int command, int data_size, const void* data, SndCompletionProc done,
                              unsigned long long u_data) {
  Client& c = g_client;
  if (!c.started) return;  // no driver yet: dropped
  // The 4 bytes taken off are the record header. A record larger than an empty buffer must be
  // refused here, or the loop below could never make room for it.
  if (data_size < 0 || data_size > kBatchRecordRoom - 4 || (data_size > 0 && !data)) {
    Say("snd_SendIOPCommandNoWait: command %d with %d argument bytes refused\n", command, data_size);
    return;
  }
  const int length = RecordLength(data_size);

  // With the server free, a bare command skips the batch. Its reply goes to syncReply and is not
  // passed on, so a command with a completion procedure has to be queued instead.
  if (!c.caching && !c.busy && data_size == 0 && !done) {  // immediate form
    Await(c.syncReply, 1, false);
    CallCommandServer(static_cast<unsigned int>(command), nullptr, 0, c.syncReply, kSyncReplyBytes);
    return;
  }

  int tries = 0;
  bool suspended = false;
  while (c.batches[c.fill].count >= kBatchMaxRecords || c.batches[c.fill].bytesAvailable < length) {
    // Caching would stop the flush from sending, and the buffer would stay full; it is lifted for
    // the wait and restored afterwards.
    if (c.caching) {
      c.caching = false;
      suspended = true;
    }
    // If no reply is awaited, the first flush sends the full batch and switches buffers, so the
    // loop ends without polling. Later passes wait for the reply that blocks the send.
    if (tries > 0) Poll();
    snd_FlushSoundCommands();
    ++tries;
    if (tries == 2)
      Say("snd_SendIOPCommandNoWait: BUFFER %d FULL(%d)! Sound stalled waiting for IOP comands to finish!\n",
                  c.fill, c.batches[c.fill].count);
    if (tries > g_waitBound) LoseDriver();  // the next flush then answers locally and makes room
  }
  if (tries > 0) {
    Say("snd_SendIOPCommandNoWait: continueing (%d).\n", tries);
    if (suspended) c.caching = true;
  }

  BatchBuffer& b = c.batches[c.fill];
  uint8_t* at = reinterpret_cast<uint8_t*>(&b.buffer) + (kBatchBufferBytes - b.bytesAvailable);
  const SndRecordHeader header{static_cast<int16_t>(command), static_cast<int16_t>(data_size)};
  std::memcpy(at, &header, sizeof header);
  if (data_size > 0) std::memcpy(at + sizeof header, data, static_cast<size_t>(data_size));
  // Clears the padding, so bytes from an earlier batch in this buffer are not sent along.
  if (length > data_size + 4) std::memset(at + sizeof header + data_size, 0, static_cast<size_t>(length - data_size - 4));
  b.bytesAvailable -= length;
  b.returns[b.count] = {done, u_data};
  ++b.count;
  // If the server is free the record leaves at once; commands queued while a reply is awaited
  // gather into the next batch.
  snd_FlushSoundCommands();
}

int snd_SendIOPCommandAndWait(int command, int data_size, const void* data) {
  Client& c = g_client;
  if (!c.started) return 0;
  if (data_size < 0 || data_size > kSyncSendBytes || (data_size > 0 && !data)) {
    Say("snd_SendIOPCommandAndWait: command %d with %d argument bytes refused\n", command, data_size);
    return 0;
  }
  if (data_size > 0) std::memcpy(c.syncSend, data, static_cast<size_t>(data_size));
  // Queued commands are sent and answered before this one, which keeps the order of calls, except
  // that commands held by caching stay behind. c.busy is tested as well, so a running load does
  // not hold up the command.
  for (int polls = 0; snd_FlushSoundCommands() && c.busy; ++polls) {
    if (polls >= g_waitBound) LoseDriver();
    Poll();
  }
  Await(c.syncReply, 1, false);
  CallCommandServer(static_cast<unsigned int>(command), data_size > 0 ? c.syncSend : nullptr, data_size, c.syncReply,
                    kSyncReplyBytes);
  for (int polls = 0; !ReplyComplete(); ++polls) {
    if (polls >= g_waitBound) LoseDriver();  // answers the reply locally
    Poll();
  }
  const int value = c.syncReply[1];
  // Commands queued during the wait go out now instead of waiting for the next flush.
  if (c.batches[c.fill].count > 0 && !c.caching) SendBatch();
  return value;
}

int snd_StartCaching() {
  g_client.caching = true;
  return 1;
}

void snd_SendCache() {
  g_client.caching = false;
  // Sends at once if no reply is awaited; otherwise the batch leaves at a later flush.
  snd_FlushSoundCommands();
}

// ---- loads -------------------------------------------------------------------

int snd_BankLoadByLoc(int loc, int offset) {
  return Load("snd_BankLoadByLoc", kBankLoadByLoc, true, false, nullptr, 0, ByLoc(loc, offset));
}

// The procedure gets the handle, or 0 if the call failed. If the load is refused beforehand,
// because another load runs or the disc is busy, the procedure is not called.
void snd_BankLoadByLoc_CB(int loc, int offset, SndCompletionProc cb, unsigned long long user_data) {
  Load("snd_BankLoadByLoc", kBankLoadByLoc, true, true, cb, user_data, ByLoc(loc, offset));
}

// Unlike the by-location loads, loads by name skip the disc check.
int snd_BankLoad(const char* name, int offset) {
  return Load("snd_BankLoad", kBankLoad, false, false, nullptr, 0, ByName("snd_BankLoad", name, offset));
}

void snd_BankLoad_CB(const char* name, int offset, SndCompletionProc cb, unsigned long long user_data) {
  // Load adds "_CB" to its own messages, while ByName prints the name as given, so the two strings
  // differ on purpose.
  Load("snd_BankLoad", kBankLoad, false, true, cb, user_data, ByName("snd_BankLoad_CB", name, offset));
}

int snd_GetLastLoadError() {
  Client& c = g_client;
  // A failure noted on this side is returned first and only once; the next call asks the driver.
  if (c.localLoadError != 0) {
    const int e = c.localLoadError;
    c.localLoadError = 0;
    return e;
  }
  return snd_SendIOPCommandAndWait(kGetLastLoadError, 0, nullptr);
}

// ---- commands ------------------------------------------------------------------

void snd_UnloadBank(int bank) { Queue(kUnloadBank, {bank}); }
void snd_ResolveBankXREFS() { snd_SendIOPCommandNoWait(kResolveBankXREFS, 0, nullptr, nullptr, 0); }
void snd_SetMasterVolume(int which, int vol) { Queue(kSetMasterVolume, {which, vol}); }
void snd_SetPlaybackMode(int mode) { Queue(kSetPlaybackMode, {mode}); }
void snd_SetReverbType(int core, int type) { Queue(kSetReverbType, {core, type}); }
void snd_SetReverbDepth(int core, int left, int right) { Queue(kSetReverbDepth, {core, left, right}); }

unsigned int snd_PlaySoundVolPanPMPB(int bank, int sound, int vol, int pan, int pitch_mod, int bend) {
  return static_cast<unsigned int>(Wait(kPlaySoundVolPanPMPB, {bank, sound, vol, pan, pitch_mod, bend}));
}
void snd_PlaySoundVolPanPMPB_A(int bank, int sound, int vol, int pan, int pitch_mod, int bend) {
  Queue(kPlaySoundVolPanPMPB_A, {bank, sound, vol, pan, pitch_mod, bend});
}
// Queues the same command number as the waiting form, so the value that form returns is handed to
// `cb`; the _A form has a number of its own.
void snd_PlaySoundVolPanPMPB_CB(int bank, int sound, int vol, int pan, int pitch_mod, int bend, SndCompletionProc cb,
                                unsigned long long user_data) {
  QueueCB(kPlaySoundVolPanPMPB, {bank, sound, vol, pan, pitch_mod, bend}, cb, user_data);
}

void snd_PauseSound(unsigned int handle) { Queue(kPauseSound, {I(handle)}); }
void snd_ContinueSound(unsigned int handle) { Queue(kContinueSound, {I(handle)}); }
void snd_StopSound(unsigned int handle) { Queue(kStopSound, {I(handle)}); }
void snd_PauseAllSoundsInGroup(unsigned int groups) { Queue(kPauseAllSoundsInGroup, {I(groups)}); }
void snd_ContinueAllSoundsInGroup(unsigned int groups) { Queue(kContinueAllSoundsInGroup, {I(groups)}); }
void snd_StopAllSounds() { snd_SendIOPCommandNoWait(kStopAllSounds, 0, nullptr, nullptr, 0); }

unsigned int snd_SoundIsStillPlaying(unsigned int handle) {
  return static_cast<unsigned int>(Wait(kSoundIsStillPlaying, {I(handle)}));
}
void snd_SoundIsStillPlaying_CB(unsigned int handle, SndCompletionProc cb, unsigned long long user_data) {
  QueueCB(kSoundIsStillPlaying, {I(handle)}, cb, user_data);
}

void snd_SetSoundPitchModifier(unsigned int handle, int mod) { Queue(kSetSoundPitchModifier, {I(handle), mod}); }

int snd_SetSoundParams(unsigned int handle, unsigned int mask, int vol, int pan, int pitch_mod, int bend) {
  return Wait(kSetSoundParams, {I(handle), I(mask), vol, pan, pitch_mod, bend});
}
void snd_SetSoundParams_A(unsigned int handle, unsigned int mask, int vol, int pan, int pitch_mod, int bend) {
  Queue(kSetSoundParams, {I(handle), I(mask), vol, pan, pitch_mod, bend});
}
void snd_SetSoundParams_CB(unsigned int handle, unsigned int mask, int vol, int pan, int pitch_mod, int bend,
                           SndCompletionProc cb, unsigned long long user_data) {
  QueueCB(kSetSoundParams, {I(handle), I(mask), vol, pan, pitch_mod, bend}, cb, user_data);
}

void snd_AutoVol(unsigned int handle, int vol, int delta_time, int delta_from) {
  Queue(kAutoVol, {I(handle), vol, delta_time, delta_from});
}
void snd_AutoPan(unsigned int handle, int pan, int dir, int delta_time, int delta_from) {
  Queue(kAutoPan, {I(handle), pan, dir, delta_time, delta_from});
}
void snd_AutoPitch(unsigned int handle, int pitch, int delta_time, int delta_from) {
  Queue(kAutoPitch, {I(handle), pitch, delta_time, delta_from});
}
void snd_AutoPitchBend(unsigned int handle, int bend, int delta_time, int delta_from) {
  Queue(kAutoPitchBend, {I(handle), bend, delta_time, delta_from});
}

// ---- streams ---------------------------------------------------------------------

int snd_InitVAGStreamingEx(int num_channels, int buffer_size, int read_mode, int enable_streamsafe_from_ee) {
  Client& c = g_client;
  if (!c.started || c.streamingStarted) return 0;
  // Loads and disc reads must end before the driver takes over the disc status, because
  // snd_StreamSafeCdSync changes its source once streaming is on.
  SettleLoadsAndReads();
  const int started = Wait(kInitVAGStreamingEx, {num_channels, buffer_size, read_mode, enable_streamsafe_from_ee});
  c.streamingStarted = started != 0;
  return started;
}

void snd_CloseVAGStreaming() {
  Client& c = g_client;
  if (!c.started || !c.streamingStarted) return;
  // Runs while streamingStarted is still true, so the wait for reads still follows the driver's
  // cd_busy.
  SettleLoadsAndReads();
  snd_SendIOPCommandAndWait(kCloseVAGStreaming, 0, nullptr);
  c.streamingStarted = false;
}

unsigned int snd_PlayVAGStreamByLoc(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                                    unsigned int queue, unsigned int flags) {
  const SndStreamPlayArgs a = StreamArgs(loc1, loc2, offset1, offset2, vol, pan, vol_group, queue, flags);
  return static_cast<unsigned int>(snd_SendIOPCommandAndWait(kPlayVAGStreamByLoc, sizeof a, &a));
}
void snd_PlayVAGStreamByLoc_A(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                              unsigned int queue, unsigned int flags) {
  const SndStreamPlayArgs a = StreamArgs(loc1, loc2, offset1, offset2, vol, pan, vol_group, queue, flags);
  snd_SendIOPCommandNoWait(kPlayVAGStreamByLoc, sizeof a, &a, nullptr, 0);
}
void snd_PlayVAGStreamByLoc_CB(int loc1, int loc2, int offset1, int offset2, int vol, int pan, int vol_group,
                               unsigned int queue, unsigned int flags, SndCompletionProc cb,
                               unsigned long long user_data) {
  const SndStreamPlayArgs a = StreamArgs(loc1, loc2, offset1, offset2, vol, pan, vol_group, queue, flags);
  snd_SendIOPCommandNoWait(kPlayVAGStreamByLoc, sizeof a, &a, cb, user_data);
}

void snd_PauseVAGStream(unsigned int stream) { Queue(kPauseVAGStream, {I(stream)}); }
void snd_ContinueVAGStream(unsigned int stream) { Queue(kContinueVAGStream, {I(stream)}); }
void snd_StopVAGStream(unsigned int stream) { Queue(kStopVAGStream, {I(stream)}); }
void snd_StopAllStreams() { snd_SendIOPCommandNoWait(kStopAllStreams, 0, nullptr, nullptr, 0); }
int snd_StreamSafeCheckCDIdle(int block_ee_iop) { return Wait(kStreamSafeCheckCDIdle, {block_ee_iop}); }

// Returns 0 when the disc is idle. With streaming on, mode 1 returns 1 at once if it is busy, and
// other modes wait, flushing commands meanwhile.
int snd_StreamSafeCdSync(int mode) {
  Client& c = g_client;
  if (!c.streamingStarted) return sceCdSync(mode);
  for (int polls = 0;; ++polls) {
    FlushCache(0);
    if (c.status.cd_busy == 0) return 0;
    if (mode == 1) return 1;
    if (polls >= g_waitBound) {
      LoseDriver();  // clears cd_busy
      continue;
    }
    Poll();
    snd_FlushSoundCommands();
  }
}

// ---- movie sound ---------------------------------------------------------------------

unsigned int snd_InitMovieSound(int sizeOfIOPBuffer, int volumeLevel, int panCenter, int volumeGroup) {
  return static_cast<unsigned int>(Wait(kInitMovieSound, {sizeOfIOPBuffer, volumeLevel, panCenter, volumeGroup}));
}
void snd_StartMovieSound(unsigned int iopBuffer, int iopBufferSize, int iopPausePosition) {
  // The value is dropped, but waiting ensures that the command was answered, or the driver given
  // up, before this returns.
  Wait(kStartMovieSound, {I(iopBuffer), iopBufferSize, iopPausePosition});
}
unsigned int snd_GetTransStatus() {
  return static_cast<unsigned int>(snd_SendIOPCommandAndWait(kGetTransStatus, 0, nullptr));
}
void snd_ResetMovieSound() { snd_SendIOPCommandAndWait(kResetMovieSound, 0, nullptr); }
void snd_CloseMovieSound() { snd_SendIOPCommandAndWait(kCloseMovieSound, 0, nullptr); }

// ---- diagnostics figures -----------------------------------------------------------------

unsigned int snd_GetVoiceAllocation(int core) {
  return static_cast<unsigned int>(Wait(kGetVoiceAllocation, {core}));
}
int snd_SRAMGetFreeMem() { return snd_SendIOPCommandAndWait(kSRAMGetFreeMem, 0, nullptr); }
int snd_SRAMMaxFreeBlockSize() { return snd_SendIOPCommandAndWait(kSRAMMaxFreeBlockSize, 0, nullptr); }

// Multiplying first keeps precision, and the division drops the fraction: 100 gives 152400 / 741 =
// 205, where dividing first would give 200. Negative speeds give negative results.
int snd_GetDopplerPitchMod(int approaching_mph) { return approaching_mph * 1524 / 741; }
