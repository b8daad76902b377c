// The memory-card manager: the UI framework's layer over the memory-card
// library (platform/mc/Mc.h). It keeps, per card slot, a card state and a
// cached listing of the game's save folder, and offers whole-file operations
// on checksummed save files: make a file image, write it (making the save
// folder with its icon.sys and icon file when needed), read and verify it,
// delete it, format a card, report free space.
//
// Callers: the framework's start-up (UxCardMgr_Init with the save-file table
// and the save folder's name), the memory-card screens (UxCardMgr_Process
// every frame, the queries, Write/Read/Delete/FormatCard), the save data
// (file images begin with UxCardFile). The manager knows nothing of what the
// files hold: the kinds are described by the caller's UxFileType table, which
// must outlive it. Everything lives in the one global record gCardMgr.
//
// Every library request is awaited at once (sceMcSync), so a card operation
// blocks the frame it runs in. Port 0 is MEMORY CARD slot 1, port 1 slot 2.
//
// Failures are results, never crashes: no card, an unformatted card, a full
// card or folder, a failed library call. A file read back is refused when
// its size, header (magic, type, clusters), version or checksum is wrong, and
// the refusal names the file (UxCardMgr_LastError, and the diagnostic print).
// File images live in the framework's one temporary buffer
// (UxMemoryMgr_GetTempPool), which must hold the largest kind; Create and
// Read return null / kUxCardReadNoBuffer when it cannot.
#pragma once

#include <cstdint>

// One kind of save file (the caller's table; row 0 the player file, row 1
// the records file).
struct UxFileType {
  int32_t type;                // the kind's index
  const char* fileName;        // name template: its first 13 characters are the kind's prefix
  const char* titlePrefix;     // first part of the title
  int32_t reqdClusters;        // size of a file of this kind in 1 KiB clusters
  int32_t reqdDirClusters;     // clusters of the save folder, icon.sys and icon
  int32_t version;             // stamped into every file written
  const uint8_t* icon;         // icon data written as the icon file
  int32_t iconSize;            // bytes of icon data
  const char* iconFileName;    // the icon file's name in the save folder
};

// The header every save file begins with (little-endian, 96 bytes).
struct UxCardFileHeader {
  char magic[2];           // "SC"
  uint8_t type;            // 0x11
  uint8_t numClusters;     // the kind's reqdClusters
  char title[64];          // full-width text of the title prefix and name, zero-terminated
  uint8_t reserved[28];    // zero
};
static_assert(sizeof(UxCardFileHeader) == 96);

// The header, the version and the checksum of the bytes after them (104).
struct UxCardFile {
  UxCardFileHeader header;
  int32_t version;   // stamped by UxCardMgr_Write from the kind's version
  int32_t checkSum;  // UxCardMgr_CheckSum of bytes 104 to the end of the file
};
static_assert(sizeof(UxCardFile) == 104);

// A header followed by the file's data bytes.
struct UxCardFileTemplate {
  UxCardFileHeader header;
  uint8_t data[1];
};

constexpr int kUxCardPrefixLen = 13;      // a kind's name prefix
constexpr int kUxCardMaxNameLen = 7;      // the name after the prefix
constexpr int kUxCardDirEntries = 16;     // entries the folder cache holds (the marker counted)
constexpr int kUxCardReserve = 2;         // clusters never reported free
constexpr int kUxCardMarkerSize = 24;     // bytes of the marker file
constexpr int kUxCardIconSysSize = 964;   // bytes of icon.sys
constexpr uint8_t kUxCardFileType = 0x11; // header type byte

// One cached folder entry.
struct UxCardFileDirEntry {
  char fileName[72];
  char title[72];
  int16_t blockSize;   // the file's size in KiB
  int16_t fileType;    // the kind's type, -1 not recognised
  int32_t sysType;     // 17
  uint16_t clut[16];
  char icon[3][128];
};

// The cached save folder of one slot.
struct UxCardDir {
  UxCardFileDirEntry dir[kUxCardDirEntries];
  int32_t numEntries;       // entries in use (at most 16)
  int32_t freeClusters;     // free KiB less the reserve
  int32_t defaultRecord;    // 1 when the marker file is there
  int32_t numFilesPerType[4];
  // 1 when the save folder's last cluster still has a free entry slot.
  int32_t newFileCanBeCreatedWithoutClusterAdjustment;
  // More files of the game than the cache holds were listed: the folder
  // counts as full.
  int32_t overflow;
};

using UxCardHandler = void (*)(int, int, int);

struct UxCardMgr {
  int32_t cardState[2];  // per port; see the card states below
  int32_t formatted[2];  // 1 once a formatted card was seen or a card formatted, 0 once an unformatted one was seen
  int32_t pollCount;
  int32_t pollDelay;     // 30: a check on every 31st UxCardMgr_Process
  UxCardDir dir[2];
  const UxFileType* fileTypes;
  int32_t numFileTypes;
  char dirName[32];      // the save folder with a leading "/"
  UxCardHandler cardHandler;  // stored, never called
};

extern UxCardMgr gCardMgr;

// Card states: the low 16 bits are the condition, a high bit marks a change
// seen by the latest check (cleared by the next UxCardMgr_Process). Test
// bits: value 2 no card, bit 0 a formatted or unformatted PS2 card.
enum UxCardState : int32_t {
  cCardState_Ready = 1,           // formatted card, folder cache read
  cCardState_NoCard = 2,
  cCardState_Foreign = 4,         // a card not of this console
  cCardState_DirFailed = 5,       // formatted card, listing failed (cache empty)
  cCardState_Unformatted = 9,
  cCardState_Inserted = static_cast<int32_t>(0x80000000u),  // a card found where none was
  cCardState_Removed = 0x40000000,                          // with 2: the card came out
  cCardState_Forced = 0x20000000,                           // with 2: UxCardMgr_UpdateCards
};
constexpr int32_t kUxCardConditionMask = 0xFFFF;

// UxCardMgr_Write's results besides 0 and the library's negative results.
constexpr int kUxCardWriteUnusable = 1;
// UxCardMgr_Read's results.
enum UxCardReadResult : int {
  kUxCardReadOk = 0,
  kUxCardReadBadChecksum = 2,
  kUxCardReadBadSize = 3,       // short, long or unopenable
  kUxCardReadBadHeader = 4,     // magic, type, clusters or version wrong
  kUxCardReadNoBuffer = 5,      // the temporary buffer is too small
};
// UxCardMgr_PreGameCheckCard's statuses.
enum UxCardCheckStatus : int {
  kUxCardCheckOk = 0,
  kUxCardCheckUnformatted = 1,
  kUxCardCheckNoSpace = 2,
  kUxCardCheckNoCard = 3,
};

// Stores the table (numFileTypes rows, at least 2) and the folder name, then
// resets: both states 2, nothing cached.
void UxCardMgr_Init(const UxFileType* fileTypes, int numFileTypes, const char* dirName);
// The per-frame poll: clears the change bits; every 31st call checks both ports.
void UxCardMgr_Process();
int32_t UxCardMgr_GetState(int port);
int32_t UxCardMgr_IsCardFormatted(int port);
int32_t UxCardMgr_FreeClusters(int port);
// Cached entries plus 1 for the marker file.
int32_t UxCardMgr_NumFiles(int port);
// One sceMcGetInfo; the library's result. *free (when given) is lowered by
// the reserve, never below 0.
int UxCardMgr_GetInfo(int port, int slot, int* type, int* free, int* format);
// Recomputes and returns the port's state.
int32_t UxCardMgr_CheckCard(int port);
// Rereads the folder cache: 0, or 4 when the listing failed.
int UxCardMgr_BuildDir(int port, int slot, const char* dirName);
// A zeroed image of the kind's size in the temporary buffer with its header
// made (magic, type, clusters, title = titlePrefix + name); null when the
// buffer is too small or the kind unknown. Reused by the next Create or Read.
UxCardFile* UxCardMgr_Create(int port, const char* name, int fileType);
// Writes the image (the kind's full size, as Create makes it; the bytes after
// the record zero) under the kind's prefix + name (up to 7 characters),
// making the save folder when needed, after stamping the header as Create
// makes it, the kind's version and the checksum. 0; 1 when the card or folder
// is unusable or the folder is full for a new file; or the library's negative
// result of a failed open, write or close.
int UxCardMgr_Write(int port, const char* name, UxCardFile* file, int fileType);
// Reads the file (a name in the save folder) into the temporary buffer and
// verifies it; on kUxCardReadOk *file is the buffer.
int UxCardMgr_Read(int port, const char* fileName, UxCardFile** file, int fileType);
// Deletes a file (the records kind is not deleted: the marker is written);
// once no file of the game is left, the whole save folder goes. 0, or the
// library's negative result.
int UxCardMgr_Delete(int port, const char* fileName);
// Formats (unformats) the card and checks it again; the new state.
int32_t UxCardMgr_FormatCard(int port);
int32_t UxCardMgr_UnFormatCard(int port);
// Space check of the card surveys: 1 with *status 0 (enough) or 1
// (unformatted), 0 with *status 2 (too little) or 3 (no usable card).
// *free: free KiB less the reserve.
int UxCardMgr_PreGameCheckCard(int port, int needed, int* free, int* status);
// Cached entries of a kind; their entry numbers into indices when given.
int UxCardMgr_GetFilesByType(int port, int fileType, int* indices);
// Whether a cached entry's title is titlePrefix + name; its file name into
// fileName (72 bytes) when given.
bool UxCardMgr_TitleExists(int port, const char* name, int fileType, char* fileName);
// Forgets both caches and has the next Process check both cards.
void UxCardMgr_UpdateCards();
void UxCardMgr_SetCardHandler(UxCardHandler handler);
void UxCardMgr_StartCard();
void UxCardMgr_StopCard();
// Between retries; returns at once (a card operation already waits for the
// library).
void UxCardMgr_Delay(int n);
// Writes the marker file in the save folder: 0, or 1 on failure.
int WriteDefaultRecords(int port, int slot);
// Full-width text of an ASCII string (two bytes a character, one zero byte
// at the end); returns the end of the output. dst needs 2 * strlen + 1.
char* Ascii2SJIS(char* dst, const char* src);
// The checksum of `length` bytes: little-endian 32-bit words summed modulo
// 2^32, plus each remaining byte as a signed 8-bit value.
int32_t UxCardMgr_CheckSum(const uint8_t* bytes, uint32_t length);
// The text of the latest refused read or failed operation, naming the file
// ("" none).
const char* UxCardMgr_LastError();
