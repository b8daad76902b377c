// The sound driver's wire format: the command ids, record layouts and units
// of the two RPC servers of the IOP sound driver ("WexlSND.IRX"). Shared by
// the game's driver client (which builds these records) and the driver
// stand-in (platform/snddriver, which reads them); nothing here runs.
//
// All words are 32-bit little-endian signed integers. Three ways reach the
// command server:
//   * synchronous: at most 64 argument bytes as the call's send data (none
//     when there are no arguments), reply SndSyncReply;
//   * immediate: a command without arguments as its own call, same reply;
//   * batched: function kBatch with a SndCommandBuffer of records, reply
//     {marker, value of each record in order, marker} (num_commands + 2
//     words).
// A reply is complete when both of its markers read kReplyDone; the client
// zeroes them before the call. A load-server reply is one word that the
// client sets to kLoadPending; the load is complete when it differs.
#pragma once

#include <cstdint>

namespace SndProtocol {

constexpr unsigned int kCommandServerId = 0x123456;
constexpr unsigned int kLoadServerId = 0x123457;

constexpr int32_t kReplyDone = -1;    // both markers of a finished reply
constexpr int32_t kLoadPending = -1;  // the load reply word before the answer

// Command-server command ids (the RPC function number).
enum Command : int {
  kStartSoundSystem = 0,        // status block address (4), synchronous
  kStopSoundSystem = 1,
  kUnloadBank = 6,              // bank
  kUnloadMMD = 7,               // mmd
  kResolveBankXREFS = 8,
  kSetMasterVolume = 9,         // which (volume group), vol
  kGetMasterVolume = 10,        // which
  kSetPlaybackMode = 11,        // mode
  kGetPlaybackMode = 12,
  kSetMixerMode = 13,           // channel_mode, reverb_mode
  kSetReverbType = 14,          // core, type
  kSetReverbDepth = 15,         // core, left, right
  kAutoReverb = 16,             // core, depth, delta_time, channel_flags
  kPlaySoundVolPanPMPB = 17,    // bank, sound, vol, pan, pitch_mod, bend -> handle
  kPlaySoundVolPanPMPB_A = 18,  // as 17, reply not used
  kPauseSound = 19,             // handle
  kContinueSound = 20,          // handle
  kStopSound = 21,              // handle
  kPauseAllSoundsInGroup = 22,  // group mask
  kContinueAllSoundsInGroup = 23,
  kStopAllSounds = 24,
  kSoundIsStillPlaying = 25,    // handle -> handle while playing, else 0
  kIsSoundALooper = 26,         // bank, sound
  kSetSoundVolPan = 27,         // handle, vol, pan
  kGetSoundOriginalPitch = 28,  // bank, index
  kGetSoundCurrentPitch = 29,   // handle
  kSetSoundPitch = 30,          // handle, pitch
  kSetSoundPitchBend = 31,      // handle, bend
  kSetSoundPitchModifier = 32,  // handle, mod
  kSetSoundParams = 33,         // handle, mask, vol, pan, pitch_mod, bend
  kAutoVol = 34,                // handle, vol, delta_time, delta_from
  kAutoPan = 35,                // handle, pan, dir, delta_time, delta_from
  kAutoPitch = 36,              // handle, pitch, delta_time, delta_from
  kAutoPitchBend = 37,          // handle, pb, delta_time, delta_from
  kGetGlobalExcite = 38,
  kSetGlobalExcite = 39,
  kGetMIDIRegister = 40,
  kSetMIDIRegister = 41,
  kInitVAGStreamingEx = 42,     // num_channels, buffer_size, read_mode, enable_streamsafe_from_ee
  kPlayVAGStreamByLoc = 44,     // SndStreamPlayArgs -> stream handle
  kPauseVAGStream = 45,         // stream
  kContinueVAGStream = 46,
  kStopVAGStream = 47,
  kGetVAGStreamQueueCount = 48,
  kGetVAGStreamLoc = 49,
  kGetVAGStreamTimeRemaining = 50,
  kGetVAGStreamTotalTime = 51,
  kStopAllStreams = 52,
  kCloseVAGStreaming = 53,
  kStreamSafeCheckCDIdle = 54,  // block_ee_iop
  kStreamSafeCdBreak = 55,
  kStreamSafeCdRead = 56,       // lbn, sectors, buf
  kInitMovieSound = 59,         // sizeOfIOPBuffer, volumeLevel, panCenter, volumeGroup -> ring address
  kCloseMovieSound = 60,
  kResetMovieSound = 61,
  kStartMovieSound = 62,        // iopBuffer, iopBufferSize, iopPausePosition
  kPauseMovieSound = 63,
  kGetTransStatus = 64,         // -> IOP address of the next byte the driver reads
  kGetTick = 65,
  kGetVoiceAllocation = 66,     // core -> mask of voices in use
  kLockVoiceAllocator = 67,
  kExternVoiceAlloc = 68,
  kExternVoiceFree = 69,
  kUnlockVoiceAllocator = 70,
  kSRAMMalloc = 71,
  kSRAMMarkUsed = 72,
  kSRAMFree = 73,
  kSRAMGetFreeMem = 74,
  kSRAMMaxFreeBlockSize = 75,
  kDoExternCall = 76,
  kBatch = 77,                  // SndCommandBuffer
  kSetGroupVoiceRange = 78,
  kIsVAGStreamBuffered = 79,
  kSetReverbEx = 80,
  kPreAllocReverbWorkArea = 81,
  kGetLastLoadError = 82,
  kSetPanMode = 83,
  kPlaySoundByStruct = 84,      // SndPlayRecord -> handle
  kPlaySoundByStruct_A = 85,
  kGetSoundUserData = 86,       // SndUserDataQuery
  kSetMovieSoundVolPan = 88,    // vol, pan
};

// Load-server function numbers.
enum LoadFunction : int {
  kBankLoad = 2,          // SndLoadByName -> bank handle (0 = failure)
  kBankLoadByLoc = 3,     // SndLoadByLoc -> bank handle
  kMMDLoad = 4,           // as 2 -> MMD handle
  kMMDLoadByLoc = 5,      // as 3
  kBankLoadFromEE = 87,   // {ee_loc} -> bank handle
  kBankLoadFromIOP = 89,  // {iop_loc} -> bank handle
};

// ---- sizes ------------------------------------------------------------------
constexpr int kBatchBufferBytes = 4096;
constexpr int kBatchRecordRoom = 4092;  // bytes for records after num_commands
constexpr int kBatchMaxRecords = 256;
constexpr int kBatchReplyBytes = 1056;  // room for 264 words
constexpr int kSyncSendBytes = 64;      // most argument bytes of a synchronous command
constexpr int kSyncReplyBytes = 12;
constexpr int kLoadNameBufferBytes = 256;

// Record length of a command with `size` argument bytes: header and
// arguments rounded up to 4 bytes (0 -> 4, 6 -> 12).
constexpr int RecordLength(int size) { return (size + 4 + 3) & ~3; }

// ---- records ----------------------------------------------------------------
struct SndCommandBuffer {
  int32_t num_commands;  // 1 to 256
  uint8_t records[kBatchRecordRoom];
};
static_assert(sizeof(SndCommandBuffer) == kBatchBufferBytes);

// The head of each record, followed by `size` argument bytes and padding.
struct SndRecordHeader {
  int16_t command;
  int16_t size;
};
static_assert(sizeof(SndRecordHeader) == 4);

struct SndSyncReply {
  int32_t marker0;
  int32_t value;
  int32_t marker1;
};
static_assert(sizeof(SndSyncReply) == kSyncReplyBytes);

// Written by the driver; its address travels in kStartSoundSystem.
struct SndSystemStatus {
  int32_t cd_busy;   // non-zero while a stream-safe read runs
  int32_t pad0[3];
  int32_t cd_error;  // the error of the last stream-safe read
  int32_t pad1[3];
  uint8_t pad2[32];
};
static_assert(sizeof(SndSystemStatus) == 64);

// Send data of kBankLoad / kMMDLoad: size = name length + 5.
struct SndLoadByName {
  int32_t offset;
  char name[kLoadNameBufferBytes - 4];
};
static_assert(sizeof(SndLoadByName) == kLoadNameBufferBytes);

// Send data of kBankLoadByLoc / kMMDLoadByLoc.
struct SndLoadByLoc {
  int32_t loc;  // disc sector of the file
  int32_t offset;
};

// Arguments of kPlayVAGStreamByLoc (28 bytes).
struct SndStreamPlayArgs {
  int32_t loc1;
  int32_t loc2;
  int16_t offset1;
  int16_t vol;
  int16_t offset2;
  int16_t pan;
  int32_t vol_group;
  int32_t queue;  // handle of a playing stream to queue behind, or 0
  int32_t flags;  // StreamFlag bits
};
static_assert(sizeof(SndStreamPlayArgs) == 28);

// The play record of kPlaySoundByStruct and kPlaySoundByStruct_A.
struct SndPlayRecord {
  int32_t bank;
  int32_t unset;
  char bank_name[8];
  char sound_name[16];
  int32_t vol;
  int32_t pan;
  int32_t pitch_mod;
  int32_t bend;
};
static_assert(sizeof(SndPlayRecord) == 48);

// The query of kGetSoundUserData.
struct SndUserDataQuery {
  int32_t bank;
  int32_t sound_index;
  char bank_name[8];
  char sound_name[16];
  int32_t destination;
  uint8_t unset[12];
};
static_assert(sizeof(SndUserDataQuery) == 48);

// ---- units and flags ----------------------------------------------------------
constexpr int kFullVolume = 1024;   // vol: volume x 1024; above plays full
constexpr int kUnitScale = 32767;   // pitch_mod, bend, reverb depth: value x 32767
constexpr int kFadeOutVolume = -4;  // kAutoVol to this ends a stream when the fade is over
constexpr int kTicksPerSecond = 240;  // delta_time unit: 1/240 s

// Ramp modes (delta_from) of kAutoVol .. kAutoPitchBend.
enum RampMode : int {
  kRampFullRange = 2,  // delta_time is the time of a change over the whole range
  kRampToTarget = 3,   // delta_time is the time to reach the target (any other value too)
};

// kSetSoundParams mask: the parameters applied at once.
enum ParamMask : int { kParamVol = 1, kParamPan = 4, kParamPitchMod = 8, kParamBend = 16 };

// kPlayVAGStreamByLoc flags.
enum StreamFlag : int { kStreamPaused = 1, kStreamReverb = 2, kStreamLoop = 4 };

// Volume groups (group masks of kPauseAllSoundsInGroup / kContinueAllSoundsInGroup:
// bit g selects group g). kSetMasterVolume on kMasterGroup scales every group.
constexpr int kVolumeGroups = 8;
constexpr int kMasterGroup = 8;

// The core argument of reverb commands that means both cores.
constexpr int kBothCores = 3;
constexpr int kReverbTypes = 10;  // types 0 (off) to 9

}  // namespace SndProtocol
