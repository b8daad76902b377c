// Memory-card library stand-in (libmc): two card slots whose cards are
// folders of the host (platform/mc/McCard.h: DIR/slot1 is port 0, DIR/slot2
// port 1; a card's file system, sizes and safety rules are described there).
//
// Called by the UI framework's card manager. Every request (sceMcGetInfo,
// sceMcOpen, ...) is carried out at once: it returns 0 when it was taken, or
// -1 when the result of the previous request has not been collected yet,
// and its result is collected with sceMcSync (either mode), which then
// returns 1 and gives the request's call (McCall) and result. Results are 0
// or a count for success and the negative McResult codes for failure.
// Out-parameters (sceMcGetInfo's, sceMcChdir's, sceMcGetDir's table) are
// filled when the request is made.
//
// Paths: "/NAME" and "/FOLDER/NAME" from the card's root, or one NAME in the
// current folder (sceMcChdir, per port, the root at first). A card has one
// level of folders: files lie in folders (or the root), folders in the root.
// A NAME is 1-31 printable characters, no '/' or '\', not beginning with a
// '.' (so "." and ".." are no names): anything else is refused with
// kMcDenied. The port's sub-slot argument must be 0.
#pragma once

#include <cstdint>

#include "platform/kernel/FileIo.h"  // SCE_RDONLY, SCE_WRONLY, SCE_RDWR, SCE_CREAT for sceMcOpen

// Results (sceMcSync's *result).
enum McResult {
  kMcOk = 0,
  kMcNewFormatted = -1,    // sceMcGetInfo: a card not seen by the previous GetInfo, formatted
  kMcNewUnformatted = -2,  // sceMcGetInfo: the same, unformatted; other calls: the card is not formatted
  kMcFull = -3,            // not enough free clusters (or folder entries)
  kMcNoEntry = -4,         // no such file or folder; sceMcMkdir: it exists already
  kMcDenied = -5,          // bad name or path, a link, wrong kind of entry or handle, a foreign card, a failed host call
  kMcNotEmpty = -6,        // sceMcDelete of a folder that holds entries
  kMcTooManyFiles = -7,    // every file handle is open
  kMcNoCard = -10,         // no card in the slot (or it was removed while a file was open)
};

// The requests, as sceMcSync reports them (and as card controls name them).
enum McCall {
  kMcCallNone = 0,
  kMcCallGetInfo, kMcCallOpen, kMcCallClose, kMcCallRead, kMcCallWrite, kMcCallMkdir, kMcCallChdir,
  kMcCallGetDir, kMcCallGetEntSpace, kMcCallDelete, kMcCallFormat, kMcCallUnformat,
  kMcCallCount,
};

// sceMcSync's return value.
enum { sceMcExecIdle = -1, sceMcExecRun = 0, sceMcExecFinish = 1 };
enum { sceMcTypePS2 = 2, sceMcTypeForeign = 1 };  // sceMcGetInfo's card type
// sceMcTblGetDir::AttrFile bits.
enum {
  sceMcFileAttrReadable = 0x0001,
  sceMcFileAttrWriteable = 0x0002,
  sceMcFileAttrFile = 0x0010,
  sceMcFileAttrSubdir = 0x0020,
  sceMcFileAttrExists = 0x8000,
};

constexpr int kMcPorts = 2;
constexpr int kMcMaxOpenFiles = 16;

// One entry of a sceMcGetDir listing (64 bytes).
struct sceMcTblGetDir {
  uint8_t created[8];      // zero: the stand-in keeps no dates
  uint8_t modified[8];     // zero
  uint32_t FileSizeByte;   // a file's size in bytes; 0 for folders
  uint16_t AttrFile;       // sceMcFileAttr* bits
  uint16_t reserved1;
  uint32_t reserved2;
  uint32_t reserved3;
  char EntryName[32];      // zero-terminated
};
static_assert(sizeof(sceMcTblGetDir) == 64);

// Closes every file (nothing they wrote is kept) and forgets current folders
// and a result not yet collected; 0.
int sceMcInit();
// Result: 0 the same card as at the previous GetInfo of the port,
// kMcNewFormatted / kMcNewUnformatted a card new since then, kMcNoCard none.
// *type sceMcTypePS2 or sceMcTypeForeign, *free the free clusters (KiB),
// *format 1 formatted, 0 not; each may be null.
int sceMcGetInfo(int port, int slot, int* type, int* free, int* format);
// mode: SCE_RDONLY, SCE_WRONLY or SCE_RDWR, with SCE_CREAT to make a missing
// file. Result: a file handle (0 or above). Writing goes to a hidden
// temporary copy that sceMcClose puts in place of the file in one step: a
// failure, or a removal of the card, before a good close leaves the file as
// it was (or absent).
int sceMcOpen(int port, int slot, const char* name, int mode);
// Result 0 when the file was put in place; a handle that failed a write is
// discarded with kMcDenied.
int sceMcClose(int fd);
// Result: the bytes read (fewer at the end of the file).
int sceMcRead(int fd, void* buffer, int size);
// Result: the bytes written (all of them), or kMcFull when the file would
// grow beyond the free clusters (nothing written; the handle then fails).
int sceMcWrite(int fd, const void* buffer, int size);
// A folder in the root: kMcNoEntry when the name exists, kMcFull without a
// free cluster.
int sceMcMkdir(int port, int slot, const char* name);
// "/" (the root), "/FOLDER", or "FOLDER" from the root: kMcNoEntry when there
// is no such folder. curDir (may be null, 64 bytes) receives the previous
// current folder's path.
int sceMcChdir(int port, int slot, const char* newDir, char* curDir);
// Lists the entries whose names match the pattern's last part ('*' and '?'
// wildcards), in the folder its leading part names (or the current one);
// a folder's listing begins with "." and "..", then the entries by name.
// mode is not used: a listing always starts with the first entry. Result:
// the entries written (at most maxEntries).
int sceMcGetDir(int port, int slot, const char* name, unsigned mode, int maxEntries, sceMcTblGetDir* table);
// Result: the free entries in the last cluster of the folder (a folder
// cluster holds two entries, "." and ".." included): 0 or 1.
int sceMcGetEntSpace(int port, int slot, const char* path);
// A file, or an empty folder (kMcNotEmpty otherwise).
int sceMcDelete(int port, int slot, const char* name);
// Erases the card and marks it formatted (Unformat: not formatted); open
// files are lost.
int sceMcFormat(int port, int slot);
int sceMcUnformat(int port, int slot);
// mode (0 wait, 1 poll) makes no difference. 1 with *cmd (an McCall) and
// *result, or sceMcExecIdle when no result waits; cmd and result may be null.
int sceMcSync(int mode, int* cmd, int* result);
