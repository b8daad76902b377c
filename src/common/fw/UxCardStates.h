// The memory-card state machine's shared parts: the states every card screen
// steps through (one step a frame, in a view's draw procedure), the message
// block each state shows, the space a save needs, and the save checks the
// card screens share.
//
// Callers: the memory-card screens (front end) and the boot check. The
// messages are drawn at the graphics port's pen with the text manager
// (font 18, colour 10, spacing 0, lines 20 pixels apart from (20, 184));
// GetRequiredClusters reads the card manager's folder cache (UxCardMgr.h).
// Nothing here touches the card; nothing fails: a state without a block
// draws nothing.
//
// One rule the save screen keeps (it holds the save operations): FeDB's
// newDataNotSaved and the new-record flags are cleared only after the
// records file and the player file were both saved.
#pragma once

#include <cstdint>

enum State : int32_t {
  cState_Initial = 0,
  cState_Initial2 = 1,
  cState_NoMemCards = 2,
  cState_NoRecords = 3,
  cState_Unformatted = 4,
  cState_Formatting = 5,
  cState_NoPlayerFiles = 6,
  cState_NoPlayerFilesToSave = 7,
  cState_NoRecordsFile = 8,
  cState_MemCardSlot1 = 9,
  cState_MemCardSlot2 = 10,
  cState_MemCardBoth = 11,
  cState_Save = 12,
  cState_CheckSpace = 13,
  cState_CheckNumFiles = 14,
  cState_ActualSave = 15,
  cState_SaveSuccess = 16,
  cState_SaveFailed = 17,
  cState_LoadPlayerFile = 18,
  cState_LoadRecords = 19,
  cState_LoadSuccess = 20,
  cState_LoadFailed = 21,
  cState_Delete = 22,
  cState_DeleteAsk = 23,
  cState_DeleteSuccess = 24,
  cState_DeleteFailed = 25,
  cState_SaveAsk1 = 26,
  cState_SaveAsk2 = 27,
  cState_LoadAsk = 28,
  cState_ResetAsk = 29,
  cState_ResetRecords = 30,
  cState_ResetSuccess = 31,
  cState_ResetFailed = 32,
  cState_NotEnoughSpace = 33,
  cState_FileLimit = 34,
  cState_NULL = 35,  // finished: nothing more happens
  cState_Count = 36,
};

// A slot's answer to a card survey (UxCardMgr_PreGameCheckCard and the cache).
struct MemCardCheckInfo {
  int32_t _success;       // PreGameCheckCard's result
  int32_t _retCode;       // its status: 0 enough space, 1 unformatted, 2 too little, 3 no usable card
  int32_t _freeSpace;     // KiB
  int32_t _requiredSpace; // KiB
  int32_t _numGameFiles;  // files of the kind the screen cares about
};
using BootMemCardCheckCardInfo = MemCardCheckInfo;

// One line of a message block.
struct MemCardMessageLine {
  const char* text;
  int32_t width;
};

constexpr int kMemCardMessageX = 20;
constexpr int kMemCardMessageY = 184;
constexpr int kMemCardMessageLineStep = 20;
constexpr int kMemCardMessageFont = 18;
constexpr int kMemCardMessageColor = 10;
// Player files a card may hold: a new one beyond these is refused.
constexpr int kMemCardPlayerFileLimit = 10;

// The fixed lines of a state's block (the not-enough-space figure and the
// delete question's name are added by their own calls); 0 lines for a state
// without one.
int MemCardMessageLines(State state, const MemCardMessageLine** lines);
// Draws the block of a state.
void DisplayMemCardMessage(State state);
// The not-enough-space block with the KiB needed.
void DisplayMemCardMessage_NotEnoughSpace(int kb);
// The delete question for a player name (one line).
void DisplayMemCardMessage_DeleteConfirm(const char* name);
// The delete question's text into out (size bytes).
void MemCardDeleteConfirmText(const char* name, char* out, int size);

// KiB needed on the slot's card to save a player file: 63 without the save
// folder (player file, records file and the folder's clusters), else 8, plus
// 1 when the folder has no free entry slot.
int GetRequiredClusters(int slot);
// Cached player files of the slot (names beginning with the player prefix).
int MemCard_CountPlayerFiles(int slot);
// Whether the player file for `name` is on the slot's card (the cache is
// rebuilt first).
bool MemCard_PlayerFileExists(int slot, const char* name);
// The save screen's verdict before saving a player file: too little space
// for a new file: cState_NotEnoughSpace; a new file beyond the limit of 10:
// cState_FileLimit; an existing file is overwritten (cState_SaveAsk1, even
// on a full card); else cState_SaveAsk2.
State MemCard_SaveVerdict(int freeSpace, int reqdSpace, bool fileExists, int numPlayerFiles);
