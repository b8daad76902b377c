/*
 * Turns a card state into on-screen text and works out, from the cached save folder, what saving a
 * player file would need. A state selects fixed lines, the graphics port is set up, and the lines
 * are drawn one below another; two messages carry a run-time value and have drawing calls of their
 * own. The save checks share the cache in gCardMgr: MemCard_PlayerFileExists refreshes it, while
 * the space and count queries read it as it stands, so their answers are as old as the last
 * listing. MemCard_SaveVerdict reads no shared state and decides from its arguments alone.
 */
#include "common/fw/UxCardStates.h"

#include <cstdio>
#include <cstring>

#include "common/fw/UxCardMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxTextMgr.h"

namespace {


// In these tables each entry is drawn by its own call, one step lower, so long sentences are split
// by hand. The number is the width passed to the text manager with that entry.
const MemCardMessageLine kChecking[] = {{"Checking for memory card (8MB)...", 300}};
const MemCardMessageLine kNoCard[] = {{"memory card (8MB) not", 300}, {"detected in MEMORY CARD slot 1.", 300}};
const MemCardMessageLine kNoRecords[] = {{"No records file found", 300}};
const MemCardMessageLine kUnformatted[] = {{"memory card (8MB) in", 300},
                                           {"MEMORY CARD slot 1 is not formatted. Would you", 200},
                                           {"like to format it now?", 200}};
const MemCardMessageLine kFormatting[] = {{"Formatting memory card (8MB)", 300}, {"in MEMORY CARD slot 1...", 300}};
const MemCardMessageLine kNoPlayerFiles[] = {{"No player files detected on memory card (8MB)", 300},
                                             {"in MEMORY CARD slot 1.", 300}};
const MemCardMessageLine kNothingToSave[] = {{"No player file has been loaded.  There is nothing", 300},
                                             {"to save.", 200}};
const MemCardMessageLine kNoRecordsFile[] = {{"No records file detected on memory card (8MB)", 300},
                                             {"in MEMORY CARD slot 1.", 300}};
const MemCardMessageLine kSaving[] = {{"Saving to memory card (8MB)", 500},
                                      {"in MEMORY CARD slot 1.  Please do not remove the", 500},
                                      {"memory card (8MB) or ", 500},
                                      {"reset the console.", 500}};
const MemCardMessageLine kSaveDone[] = {{"Saving done.", 500}};
const MemCardMessageLine kSaveFailed[] = {{"Save failed.  Please check that your memory card", 300},
                                          {"(8MB) is securely inserted", 200},
                                          {"into MEMORY CARD slot 1.", 200}};
const MemCardMessageLine kLoadingPlayer[] = {{"Loading player file from memory card (8MB)", 300},
                                             {"in MEMORY CARD slot 1...", 200}};
const MemCardMessageLine kLoadingRecords[] = {{"Loading records file from memory card (8MB)", 300},
                                              {"in MEMORY CARD slot 1...", 200}};
const MemCardMessageLine kLoadDone[] = {{"Loading done.", 300}};
const MemCardMessageLine kLoadFailed[] = {{"Load failed.  Please check that your memory card", 300},
                                          {"(8MB) is securely inserted", 300},
                                          {"into MEMORY CARD slot 1.", 200}};
const MemCardMessageLine kDeleting[] = {{"Deleting player file from memory card (8MB)", 300},
                                        {"in MEMORY CARD slot 1...", 200}};
const MemCardMessageLine kDeleteDone[] = {{"Delete done.", 300}};
const MemCardMessageLine kDeleteFailed[] = {{"Delete failed.  Please check that your memory card", 300},
                                            {"(8MB) is securely inserted", 300},
                                            {"into MEMORY CARD slot 1.", 200}};
const MemCardMessageLine kOverwrite[] = {{"Saving will overwrite your previous file.", 500}, {"Are you sure?", 500}};
const MemCardMessageLine kSaveAsk[] = {{"Are you sure you want to save?", 500}};
const MemCardMessageLine kLoadAsk[] = {{"If you load a new records file, you will lose all", 500},
                                       {"unsaved records.  Are you sure?", 500}};
const MemCardMessageLine kResetAsk[] = {{"If you reset the records file, you will lose all", 500},
                                        {"previously set records.  Are you sure?", 500}};
const MemCardMessageLine kResetting[] = {{"Resetting records file on memory card (8MB)", 500},
                                         {"in MEMORY CARD slot 1.", 500},
                                         {"Please do not remove the memory card (8MB)", 500},
                                         {"or reset the console.", 500}};
const MemCardMessageLine kResetDone[] = {{"Resetting done.", 500}};
const MemCardMessageLine kResetFailed[] = {{"Reset failed.  Please check that your memory card", 300},
                                           {"(8MB) is securely inserted", 300},
                                           {"into MEMORY CARD slot 1.", 200}};
// Only the fixed part: DisplayMemCardMessage_NotEnoughSpace adds the line with the figure below
// these two.
const MemCardMessageLine kNotEnoughSpace[] = {{"Not enough space on memory card (8MB)", 300},
                                              {"in MEMORY CARD slot 1.", 200}};
// The 10 is part of the text, so it must be changed together with kMemCardPlayerFileLimit.
const MemCardMessageLine kFileLimit[] = {{"Player file limit of 10 has been reached.", 300}};


// A view of one of the static tables above; it owns nothing. A count of 0 goes with null lines and
// means there is nothing to draw.
struct Block {
  const MemCardMessageLine* lines;
  int count;
};

// N is deduced from the array, so adding or removing a line in a table needs no count changed
// elsewhere.
template <int N>
constexpr Block B(const MemCardMessageLine (&lines)[N]) {
  return {lines, N};
}

// A new state that should show text needs a case here; any state not listed falls to the empty
// block and draws nothing.
Block BlockOf(State state) {
  switch (state) {
    case cState_Initial: return B(kChecking);
    case cState_NoMemCards: return B(kNoCard);
    case cState_NoRecords: return B(kNoRecords);
    case cState_Unformatted: return B(kUnformatted);
    case cState_Formatting: return B(kFormatting);
    case cState_NoPlayerFiles: return B(kNoPlayerFiles);
    case cState_NoPlayerFilesToSave: return B(kNothingToSave);
    case cState_NoRecordsFile: return B(kNoRecordsFile);
    case cState_ActualSave: return B(kSaving);
    case cState_SaveSuccess: return B(kSaveDone);
    case cState_SaveFailed: return B(kSaveFailed);
    case cState_LoadPlayerFile: return B(kLoadingPlayer);
    case cState_LoadRecords: return B(kLoadingRecords);
    case cState_LoadSuccess: return B(kLoadDone);
    case cState_LoadFailed: return B(kLoadFailed);
    case cState_Delete: return B(kDeleting);
    case cState_DeleteSuccess: return B(kDeleteDone);
    case cState_DeleteFailed: return B(kDeleteFailed);
    case cState_SaveAsk1: return B(kOverwrite);
    case cState_SaveAsk2: return B(kSaveAsk);
    case cState_LoadAsk: return B(kLoadAsk);
    case cState_ResetAsk: return B(kResetAsk);
    case cState_ResetRecords: return B(kResetting);
    case cState_ResetSuccess: return B(kResetDone);
    case cState_ResetFailed: return B(kResetFailed);
    case cState_NotEnoughSpace: return B(kNotEnoughSpace);
    case cState_FileLimit: return B(kFileLimit);
    default: return {nullptr, 0};
  }
}

// Font, colour and spacing stay set on the port after the message is drawn; nothing here restores
// them.
void SetMessagePort() {
  if (!gPort) return;
  gPort->font = kMemCardMessageFont;
  gPort->textColor = kMemCardMessageColor;
  gPort->spaceAfter = 0;
}

void DrawLine(int n, const char* text, int width) {
  UxGraphicsMgr_MoveTo(kMemCardMessageX, static_cast<int16_t>(kMemCardMessageY + kMemCardMessageLineStep * n));
  UxTextMgr_DrawText(text, -1, width, 0);
}

void DrawLines(const Block& b) {
  for (int i = 0; i < b.count; ++i) DrawLine(i, b.lines[i].text, b.lines[i].width);
}

// Maps every value but 1 to 0, so the result can always index the manager's two-element arrays.
int Slot(int slot) { return slot == 1 ? 1 : 0; }

}  // namespace

// The lines pointer may be null when only the count is wanted. The lines returned are static, so
// the caller may keep them and must not free them.
int MemCardMessageLines(State state, const MemCardMessageLine** lines) {
  Block b = state == cState_DeleteAsk ? Block{nullptr, 0} : BlockOf(state);
  if (lines) *lines = b.lines;
  return b.count;
}

void DisplayMemCardMessage(State state) {
  if (state == cState_NotEnoughSpace) {
    // Port 0 is the card that the message text calls MEMORY CARD slot 1. A caller that already has
    // a figure can pass it to this function directly.
    DisplayMemCardMessage_NotEnoughSpace(GetRequiredClusters(0));
    return;
  }
  if (state == cState_DeleteAsk) return;  // needs the name: DisplayMemCardMessage_DeleteConfirm
  Block b = BlockOf(state);
  // Leaves before SetMessagePort, so a state without text does not alter the port's settings.
  if (!b.count) return;
  SetMessagePort();
  DrawLines(b);
}

void DisplayMemCardMessage_NotEnoughSpace(int kb) {
  SetMessagePort();
  Block b = B(kNotEnoughSpace);
  DrawLines(b);
  char number[cUxNumberBufferSize];
  UxTextMgr_FormatNumber(number, kb);
  char line[96];
  snprintf(line, sizeof line, "At least %sKB of free space is required to save.", number);
  DrawLine(b.count, line, 200);
}

void MemCardDeleteConfirmText(const char* name, char* out, int size) {
  if (!out || size <= 0) return;
  // The precision cuts the name to 7 characters, the same limit as kUxCardMaxNameLen, and a null
  // name gives empty quotes. The longest result takes 52 bytes with its terminator; a smaller
  // buffer gets a shortened, still terminated text.
  snprintf(out, static_cast<size_t>(size), "Are you sure you want to delete the file \"%.7s\"?", name ? name : "");
}

void DisplayMemCardMessage_DeleteConfirm(const char* name) {
  SetMessagePort();
  char line[80];
  MemCardDeleteConfirmText(name, line, sizeof line);
  DrawLine(0, line, 500);
}

// Sizes come from the caller's file table, where row 0 is the player file and row 1 the records
// file; without both rows the result is 0.
int GetRequiredClusters(int slot) {
  const UxCardDir& d = gCardMgr.dir[Slot(slot)];
  if (!gCardMgr.fileTypes || gCardMgr.numFileTypes < 2) return 0;
  const UxFileType& player = gCardMgr.fileTypes[0];
  const UxFileType& records = gCardMgr.fileTypes[1];
  // No cached entries is taken to mean there is no save folder yet, so the first save must also
  // pay for the records file, the folder and its icon files.
  if (d.numEntries == 0) return player.reqdClusters + records.reqdClusters + player.reqdDirClusters;
  // The folder itself may have to grow by one cluster to list a new file: with a player file of 8
  // clusters, this gives 8 when an entry slot is free and 9 when not.
  return player.reqdClusters + (d.newFileCanBeCreatedWithoutClusterAdjustment ? 0 : 1);
}

// Compares only the 13-character kind prefix, so the player name after it does not matter. The
// cache is not reread here; an empty one gives 0.
int MemCard_CountPlayerFiles(int slot) {
  if (!gCardMgr.fileTypes || gCardMgr.numFileTypes < 1) return 0;
  const UxCardDir& d = gCardMgr.dir[Slot(slot)];
  const char* prefix = gCardMgr.fileTypes[0].fileName;
  int n = 0;
  for (int i = 0; i < d.numEntries; ++i)
    if (strncmp(d.dir[i].fileName, prefix, kUxCardPrefixLen) == 0) ++n;
  return n;
}

// Rereads the folder from the card before searching, and the manager waits for the library, so
// each call holds up the frame it runs in.
bool MemCard_PlayerFileExists(int slot, const char* name) {
  if (!gCardMgr.fileTypes || gCardMgr.numFileTypes < 1) return false;
  // Normalised before use because the same value is both the port to list and the index of the
  // cache searched below.
  slot = Slot(slot);
  UxCardMgr_BuildDir(slot, 0, gCardMgr.dirName);
  char fileName[32];
  // Builds the name the way UxCardMgr_Write does, prefix plus at most 7 characters, so two names
  // that differ only from the eighth character on match the same file. At most 21 bytes are needed
  // with the terminator.
  snprintf(fileName, sizeof fileName, "%.13s%.7s", gCardMgr.fileTypes[0].fileName, name ? name : "");
  const UxCardDir& d = gCardMgr.dir[slot];
  for (int i = 0; i < d.numEntries; ++i)
    if (strcmp(d.dir[i].fileName, fileName) == 0) return true;
  return false;
}

// The order of the tests matters. An existing file is replaced, so neither space nor the file
// limit is considered: 5 KiB free with 8 required gives cState_SaveAsk1 if the file exists,
// otherwise cState_NotEnoughSpace. Space equal to the requirement is enough. For a new file, 9
// player files already present still allow the save and 10 do not; when space and the limit both
// fail, lack of space is reported.
State MemCard_SaveVerdict(int freeSpace, int reqdSpace, bool fileExists, int numPlayerFiles) {
  if (fileExists) return cState_SaveAsk1;
  if (freeSpace < reqdSpace) return cState_NotEnoughSpace;
  if (numPlayerFiles >= kMemCardPlayerFileLimit) return cState_FileLimit;
  return cState_SaveAsk2;
}
