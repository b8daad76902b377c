// The sound engine: banks, the sound map, pools, unit conversions and the
// frame's sound step.

#include "common/SndEngine/SndEngine.h"

#include <cstdlib>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "platform/cdvd/Cdvd.h"

namespace {
// Must equal the emitter's pending value, since the emitters test for it in words written here.
constexpr unsigned int kPending = 0xFFFFFFFFu;
// Polls StopAllStreamEmitters gives the outstanding replies.
constexpr int kSettlePolls = 1000;
}  // namespace

// ---- set-up -------------------------------------------------------------------

SndEngine::~SndEngine() { ReleasePools(); }

// A size of 0 gives null, which InitSoundSystem reads as an empty pool.
void* SndEngine::Allocate(unsigned int size) {
  if (size == 0) return nullptr;
  return allocator_ ? allocator_->zmallocAligned(size, 4) : std::malloc(size);
}

// Frees through whichever allocator is set now, so a block must be released before allocator_
// changes.
void SndEngine::Release(void* p) {
  if (!p) return;
  if (allocator_) allocator_->zfree(p);
  else std::free(p);
}

// The emitters were built with placement new in raw blocks, so each destructor is called by hand
// before its block is released. Clearing the pointers and counts lets the function run again, as
// it does when the destructor follows an earlier release.
void SndEngine::ReleasePools() {
  for (int i = 0; i < nBankEms; ++i)
    if (bankEms[i].em) {
      bankEms[i].em->~SndBankEmitter();
      Release(bankEms[i].em);
    }
  for (int i = 0; i < nStreamEms; ++i)
    if (streamEms[i].em) {
      streamEms[i].em->~SndStreamEmitter();
      Release(streamEms[i].em);
    }
  Release(bankEms);
  Release(streamEms);
  Release(listeners);
  bankEms = nullptr;
  streamEms = nullptr;
  listeners = nullptr;
  nBankEms = nStreamEms = nListeners = 0;
}

void SndEngine::InitSoundSystem(int nBankEmitters, int nStreamEmitters, int nListenerCount,
                                KyrCore::ZAllocator* allocator) {
  // Has to come before the new allocator is stored: Release would otherwise hand the old blocks to
  // an allocator that did not make them.
  ReleasePools();
  allocator_ = allocator;
  // The result is not looked at: the pools are made even when no driver answers, and the client
  // then drops commands.
  snd_StartSoundSystem();

  // Stops a negative count from turning into a huge unsigned size in the multiplications below.
  auto count = [](int n) { return n < 0 ? 0 : n; };
  // The node array is raw memory, so the loop has to fill both fields of each node.
  bankEms = static_cast<SndBankEmNode*>(Allocate(sizeof(SndBankEmNode) * count(nBankEmitters)));
  nBankEms = bankEms ? count(nBankEmitters) : 0;
  for (int i = 0; i < nBankEms; ++i) {
    void* p = Allocate(sizeof(SndBankEmitter));
    bankEms[i].em = p ? new (p) SndBankEmitter() : nullptr;
    bankEms[i].free = p != nullptr;  // a node without an emitter is never handed out
    if (bankEms[i].em) bankEms[i].em->Init(this);
  }
  streamEms = static_cast<SndStreamEmNode*>(Allocate(sizeof(SndStreamEmNode) * count(nStreamEmitters)));
  nStreamEms = streamEms ? count(nStreamEmitters) : 0;
  for (int i = 0; i < nStreamEms; ++i) {
    void* p = Allocate(sizeof(SndStreamEmitter));
    streamEms[i].em = p ? new (p) SndStreamEmitter() : nullptr;
    streamEms[i].free = p != nullptr;
    if (streamEms[i].em) streamEms[i].em->Init(this);
  }
  listeners = static_cast<SndListener*>(Allocate(sizeof(SndListener) * count(nListenerCount)));
  nListeners = listeners ? count(nListenerCount) : 0;
  for (int i = 0; i < nListeners; ++i) {
    new (&listeners[i]) SndListener{};
    listeners[i].Init();
  }
}

// Buffers are counted in units of 4096 bytes: 8 buffers ask for 32768 bytes.
void SndEngine::InitStreaming(int channels, int buffers) { snd_InitVAGStreamingEx(channels, buffers * 4096, 1, 1); }

// Keeps the caller's table rather than a copy and writes cd_loc and id into it, so the table must
// be writable and outlive its use here. Setting id to 0 forgets the driver's handles, so call this
// before any bank is loaded.
void SndEngine::InitSoundBanks(SndBankDef* defs, int n) {
  banks = defs;
  nBanks = defs && n > 0 ? n : 0;
  for (int i = 0; i < nBanks; ++i) {
    sceCdlFILE file{};
    banks[i].cd_loc = sceCdSearchFile(&file, banks[i].fname) ? static_cast<int>(file.lsn) : 0;
    banks[i].id = 0;
  }
}

// The map is not copied either. Emitters read its looper flag in SetSound, so set the map before
// giving them sounds.
void SndEngine::InitSoundBankMap(SndBankMap* map, int n) {
  bankMap = map;
  nBankSnds = map && n > 0 ? n : 0;
}

// Sounds are stopped while the driver still takes commands. The pools stay allocated until the
// next InitSoundSystem or the destructor.
void SndEngine::Shutdown() {
  StopAllSounds();
  snd_StopSoundSystem();
}

// ---- banks ----------------------------------------------------------------------

void SndEngine::LoadBank(int i) {
  // A non-zero id means the bank is already loaded; loading it again would overwrite the handle
  // needed to unload it.
  if (i < 0 || i >= nBanks || banks[i].id != 0) return;
  KyrCore::zprintf("sound loading %s\n", banks[i].fname);
  // Waits for the load. A failure stores 0, which leaves the bank unloaded, so a later call tries
  // again.
  banks[i].id = snd_BankLoadByLoc(banks[i].cd_loc, 0);
  snd_ResolveBankXREFS();
}

namespace {
// Stores the finished load's handle in the bank's id field, whose address came along as user data.
// A failed load stores 0, and the bank goes on counting as unloaded.
void SndBankLoadCB(unsigned int handle, unsigned long long u_data) {
  *reinterpret_cast<int*>(static_cast<uintptr_t>(u_data)) = static_cast<int>(handle);
}
}  // namespace

void SndEngine::LoadBank_CB(int i) {
  if (i < 0 || i >= nBanks || banks[i].id != 0) return;
  KyrCore::zprintf("sound loading %s\n", banks[i].fname);
  // The id stays 0 until a later flush delivers the handle, so sounds of this bank are refused
  // until then. The table row must stay in place for the callback to write to.
  snd_BankLoadByLoc_CB(banks[i].cd_loc, 0, SndBankLoadCB, reinterpret_cast<uintptr_t>(&banks[i].id));
}

void SndEngine::UnloadBank(int i) {
  if (i < 0 || i >= nBanks || banks[i].id == 0) return;
  KyrCore::zprintf("sound unloading %s\n", banks[i].fname);
  snd_UnloadBank(banks[i].id);
  // From here on Resolve refuses the bank's sounds, and LoadBank accepts the bank again.
  banks[i].id = 0;
  snd_ResolveBankXREFS();
}

void SndEngine::LoadBankGroup(int g) {
  for (int i = 0; i < nBanks; ++i)
    if (banks[i].group == g) LoadBank(i);
}

void SndEngine::LoadBankGroup_CB(int g) {
  for (int i = 0; i < nBanks; ++i)
    if (banks[i].group == g) LoadBank_CB(i);
}

void SndEngine::UnloadBankGroup(int g) {
  for (int i = 0; i < nBanks; ++i)
    if (banks[i].group == g) UnloadBank(i);
}

int SndEngine::IsLooper(int s) const { return bankMap && s >= 0 && s < nBankSnds ? bankMap[s].looper : 0; }

// ---- playing ---------------------------------------------------------------------

void SndEngine::StoreReply(unsigned int value, unsigned long long u_data) {
  *reinterpret_cast<unsigned int*>(static_cast<uintptr_t>(u_data)) = value;
}

namespace {
// The bank handle and sound index of a sound id, or false when it cannot play.
bool Resolve(const SndEngine& e, int s, int& bank, int& sound) {
  // The lookup takes two steps: the sound id picks a map row, whose bank_id picks the bank row
  // holding the driver's handle. On failure the two outputs are left untouched.
  if (!e.bankMap || s < 0 || s >= e.nBankSnds) return false;
  const int b = e.bankMap[s].bank_id;
  if (!e.IsBankLoaded(b)) return false;
  bank = e.banks[b].id;
  sound = e.bankMap[s].sound_id;
  return true;
}
}  // namespace

// Waits for the driver's answer and returns the handle, or 0 when the sound cannot play. Code that
// runs every frame avoids the wait with the _A or _CB form.
unsigned int SndEngine::PlaySound(int s, float vol, float pan, float pm, float pb) {
  int bank = 0, sound = 0;
  if (!Resolve(*this, s, bank, sound)) return 0;
  return snd_PlaySoundVolPanPMPB(bank, sound, ConvertVol(vol), ConvertPan(pan), ConvertPitchMod(pm),
                                 ConvertPitchBend(pb));
}

void SndEngine::PlaySound_A(int s, float vol, float pan, float pm, float pb) {
  int bank = 0, sound = 0;
  if (!Resolve(*this, s, bank, sound)) return;
  snd_PlaySoundVolPanPMPB_A(bank, sound, ConvertVol(vol), ConvertPan(pan), ConvertPitchMod(pm), ConvertPitchBend(pb));
}

void SndEngine::PlaySound_CB(int s, SndCompletionProc cb, unsigned long long user_data, float vol, float pan, float pm,
                             float pb) {
  int bank = 0, sound = 0;
  // user_data is taken as the address of an unsigned int whatever cb is, so pass such an address
  // or 0.
  auto* slot = reinterpret_cast<unsigned int*>(static_cast<uintptr_t>(user_data));
  if (!Resolve(*this, s, bank, sound)) {
    if (slot) *slot = 0;  // nothing queued: no reply will come
    return;
  }
  snd_PlaySoundVolPanPMPB_CB(bank, sound, ConvertVol(vol), ConvertPan(pan), ConvertPitchMod(pm), ConvertPitchBend(pb),
                             cb, user_data);
  // Written after queuing, which relies on cb running at a later flush; a reply delivered inside
  // the call would be overwritten here.
  if (slot) *slot = kPending;
}

unsigned int SndEngine::PlayStream(int loc1, int loc2, int group, unsigned int queue, unsigned int flags, float vol,
                                   float pan) {
  return snd_PlayVAGStreamByLoc(loc1, loc2, 0, 0, ConvertVol(vol), ConvertPan(pan), group, queue, flags);
}

void SndEngine::PlayStream_A(int loc1, int loc2, int group, unsigned int queue, unsigned int flags, float vol,
                             float pan) {
  snd_PlayVAGStreamByLoc_A(loc1, loc2, 0, 0, ConvertVol(vol), ConvertPan(pan), group, queue, flags);
}

void SndEngine::PlayStream_CB(int loc1, int loc2, int group, unsigned int queue, unsigned int flags,
                              SndCompletionProc cb, unsigned long long user_data, float vol, float pan) {
  snd_PlayVAGStreamByLoc_CB(loc1, loc2, 0, 0, ConvertVol(vol), ConvertPan(pan), group, queue, flags, cb, user_data);
  // Unlike PlaySound_CB there is no lookup that can fail, so the word always becomes pending.
  if (auto* slot = reinterpret_cast<unsigned int*>(static_cast<uintptr_t>(user_data))) *slot = kPending;
}

int SndEngine::SetSoundParams(unsigned int h, unsigned int mask, float vol, float pan, float pm, float pb) {
  return snd_SetSoundParams(h, mask, ConvertVol(vol), ConvertPan(pan), ConvertPitchMod(pm), ConvertPitchBend(pb));
}

void SndEngine::SetSoundParams_A(unsigned int h, unsigned int mask, float vol, float pan, float pm, float pb) {
  snd_SetSoundParams_A(h, mask, ConvertVol(vol), ConvertPan(pan), ConvertPitchMod(pm), ConvertPitchBend(pb));
}

void SndEngine::SetSoundParams_CB(unsigned int h, unsigned int mask, float vol, float pan, float pm, float pb,
                                  SndCompletionProc cb, unsigned long long user_data) {
  snd_SetSoundParams_CB(h, mask, ConvertVol(vol), ConvertPan(pan), ConvertPitchMod(pm), ConvertPitchBend(pb), cb,
                        user_data);
}

void SndEngine::AutoVol(unsigned int h, float vol, int dtime, int mode) { snd_AutoVol(h, ConvertVol(vol), dtime, mode); }
void SndEngine::AutoPan(unsigned int h, float pan, int dir, int dtime, int mode) {
  snd_AutoPan(h, ConvertPan(pan), dir, dtime, mode);
}
void SndEngine::AutoPitchMod(unsigned int h, float pm, int dtime, int mode) {
  snd_AutoPitch(h, ConvertPitchMod(pm), dtime, mode);
}
void SndEngine::AutoPitchBend(unsigned int h, float pb, int dtime, int mode) {
  snd_AutoPitchBend(h, ConvertPitchBend(pb), dtime, mode);
}
// The target -4 goes to the driver as it is, without ConvertVol. Despite its name, rate works as a
// length of time: 0.5 gives a delta time of 120 and 1.0 gives 240, so a larger rate fades more
// slowly.
void SndEngine::FadeOut(unsigned int h, float rate) { snd_AutoVol(h, -4, static_cast<int>(rate * 240.0f), 2); }
void SndEngine::IsStillPlaying_CB(unsigned int h, SndCompletionProc cb, unsigned long long user_data) {
  snd_SoundIsStillPlaying_CB(h, cb, user_data);
}

float SndEngine::GetDopplerPitchMod(float speed) {
  // Metres per second become whole miles per hour: 20 m/s is 72 km/h, about 44.7 mph, cut to 44.
  // Speeds below 1 mph either way become 0.
  const int mph = static_cast<int>(speed * cKmPerMeter * KyrMath::cMilePerKm * cSecPerHour);
  return static_cast<float>(snd_GetDopplerPitchMod(mph)) / 32767.0f;
}

void SndEngine::SetDopplerPitchMod(unsigned int h, float speed) {
  snd_SetSoundPitchModifier(h, ConvertPitchMod(GetDopplerPitchMod(speed)));
}

// ---- groups and global settings ---------------------------------------------------

void SndEngine::SetGroupVol(int g, float vol) { snd_SetMasterVolume(g, ConvertVol(vol)); }
// The driver takes a bit mask of groups: group 3 becomes 8. The & 31 keeps the shift within the
// word, so 33 would select group 1.
void SndEngine::PauseGroup(int g) { snd_PauseAllSoundsInGroup(1u << (g & 31)); }
void SndEngine::ContinueGroup(int g) { snd_ContinueAllSoundsInGroup(1u << (g & 31)); }
void SndEngine::SetReverbType(int t) { snd_SetReverbType(cReverbCore, t); }
void SndEngine::SetReverbDepth(int d) { snd_SetReverbDepth(cReverbCore, d, d); }
void SndEngine::SetPlaybackMode(int m) { snd_SetPlaybackMode(m); }

// ---- pools and listeners ------------------------------------------------------------

SndBankEmNode* SndEngine::AllocBankEmitter() {
  // Hands out the first free node, or null when all are taken. The node stays taken until
  // FreeBankEmitter gets it back.
  for (int i = 0; i < nBankEms; ++i)
    if (bankEms[i].free) {
      bankEms[i].free = false;
      return &bankEms[i];
    }
  return nullptr;
}

SndStreamEmNode* SndEngine::AllocStreamEmitter() {
  for (int i = 0; i < nStreamEms; ++i)
    if (streamEms[i].free) {
      streamEms[i].free = false;
      return &streamEms[i];
    }
  return nullptr;
}

void SndEngine::FreeBankEmitter(SndBankEmNode* node) {
  if (!node || !node->em) return;
  // Stop needs the handle that Reset clears, so the order matters.
  node->em->Stop();
  node->em->Reset();
  node->free = true;
}

// A node whose emitter could not be allocated is also marked not free; FreeBankEmitter ignores it,
// so it is never offered for use.
void SndEngine::FreeAllBankEmitters() {
  for (int i = 0; i < nBankEms; ++i)
    if (!bankEms[i].free) FreeBankEmitter(&bankEms[i]);
}

void SndEngine::FreeStreamEmitter(SndStreamEmNode* node) {
  if (!node || !node->em) return;
  // Stop comes first here too, while the emitter still knows its stream.
  node->em->Stop();
  node->em->Reset();
  node->free = true;
}

void SndEngine::FreeAllStreamEmitters() {
  for (int i = 0; i < nStreamEms; ++i)
    if (!streamEms[i].free) FreeStreamEmitter(&streamEms[i]);
}

// Looks only at the first n listeners, with n cut to the pool size, and returns null when there
// are none. On equal distances the lower index wins.
SndListener* SndEngine::GetClosestListener(const KyrMath::Vector3& pos, int n) {
  if (n > nListeners) n = nListeners;
  SndListener* best = nullptr;
  float bestDist = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = listeners[i].GetDistance(pos);
    // The first listener is taken at whatever distance, so bestDist needs no large starting value.
    if (!best || d < bestDist) {
      best = &listeners[i];
      bestDist = d;
    }
  }
  return best;
}

SndListener* SndEngine::GetClosestListener(const KyrMath::Vector3& a, const KyrMath::Vector3& b, int n) {
  if (n > nListeners) n = nListeners;
  SndListener* best = nullptr;
  float bestDist = 0.0f;
  for (int i = 0; i < n; ++i) {
    // Each listener is measured to its own nearest point of the segment, so a listener beside the
    // middle of a long line counts as close even when both ends are far away.
    const float d = listeners[i].GetDistance(listeners[i].GetNearPt(a, b));
    if (!best || d < bestDist) {
      best = &listeners[i];
      bestDist = d;
    }
  }
  return best;
}

// ---- bulk control ----------------------------------------------------------------------

void SndEngine::StopAllBankEmitters() {
  // Holds the stop commands back so that they go out together at snd_SendCache.
  snd_StartCaching();
  for (int i = 0; i < nBankEms; ++i)
    if (bankEms[i].em && bankEms[i].em->state != SndBankEmitter::cNone) bankEms[i].em->Stop();
  // Also reaches sounds played without an emitter. The emitters still need later Process calls to
  // see their sounds end and return to cNone.
  snd_StopAllSounds();
  snd_SendCache();
}

void SndEngine::StopAllStreamEmitters() {
  for (int i = 0; i < nStreamEms; ++i)
    if (streamEms[i].em && streamEms[i].em->Active()) streamEms[i].em->Stop();
  snd_StopAllStreams();
  // The flush runs before the count is tested, so a link that never settles gets 1001 flushes and
  // then the loop gives up. Each flush also delivers waiting replies to the emitters.
  for (int polls = 0; snd_FlushSoundCommands() && polls < kSettlePolls; ++polls) {
  }
  // Waits until the streams' disc reads have ended, which is why the stop commands are flushed out
  // first.
  snd_StreamSafeCheckCDIdle(1);
}

// The flush loop in the second call also pushes out bank commands still queued by the first.
void SndEngine::StopAllSounds() {
  StopAllBankEmitters();
  StopAllStreamEmitters();
}

void SndEngine::PauseAllBankEmitters() {
  // Tests em because a node can lack an emitter when its allocation failed. Idle emitters are
  // skipped and so do not pick up a paused flag.
  for (int i = 0; i < nBankEms; ++i)
    if (bankEms[i].em && bankEms[i].em->state != SndBankEmitter::cNone) bankEms[i].em->Pause();
}

void SndEngine::ContinueAllBankEmitters() {
  for (int i = 0; i < nBankEms; ++i)
    if (bankEms[i].em && bankEms[i].em->state != SndBankEmitter::cNone) bankEms[i].em->Continue();
}

void SndEngine::PauseAllStreamEmitters() {
  for (int i = 0; i < nStreamEms; ++i)
    if (streamEms[i].em && streamEms[i].em->Active()) streamEms[i].em->Pause();
}

void SndEngine::ContinueAllStreamEmitters() {
  for (int i = 0; i < nStreamEms; ++i)
    if (streamEms[i].em && streamEms[i].em->Active()) streamEms[i].em->Continue();
}

// ---- the frame's step --------------------------------------------------------------------

void SndEngine::Process() {
  // Collects replies first, so the state machines below act in this frame on handles and
  // still-playing answers that have arrived.
  snd_FlushSoundCommands();
  // Goes by the emitter's state and not by the node's free flag; an idle emitter costs only the
  // test.
  for (int i = 0; i < nBankEms; ++i)
    if (bankEms[i].em && bankEms[i].em->state != SndBankEmitter::cNone) bankEms[i].em->Process();
  for (int i = 0; i < nStreamEms; ++i)
    if (streamEms[i].em && streamEms[i].em->Active()) streamEms[i].em->Process();
  // Offers the commands the emitters have just queued to the driver now instead of at the next
  // frame. If the previous batch is still unanswered, they wait for a later flush.
  snd_FlushSoundCommands();
}
