// CD/DVD library stand-in: a folder of the host is the disc.
//
// Every regular file below the disc folder gets a fixed run of 2048-byte
// sectors. The layout is stable: files are ordered by their upper-cased disc
// path and placed one after another from kFirstFileSector, so the same tree
// always gives the same sectors. Names are looked up ISO-style: case does not
// matter, '\' or '/' separate folders, and a ";1" version is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kCdSectorSize = 2048;

struct sceCdlFILE {
  uint32_t lsn;       // first sector
  uint32_t size;      // bytes
  char name[16];
  uint8_t date[8];
};

struct sceCdRMode {
  uint8_t trycount;
  uint8_t spindlctrl;
  uint8_t datapattern;
  uint8_t pad;
};

enum { SCECdINIT = 0, SCECdINoD = 1, SCECdEXIT = 5 };
enum { SCECdCD = 1, SCECdDVD = 2 };
enum { SCECdSecS2048 = 0 };
enum { SCECdComplete = 0x02, SCECdNotReady = 0x06 };
enum { SCECdErNO = 0x00, SCECdErREAD = 0x30, SCECdErNODISC = 0x13 };

int sceCdInit(int mode);
int sceCdMmode(int media);
int sceCdDiskReady(int mode);
int sceCdStandby();
// 1 when found (fp filled), 0 when not.
int sceCdSearchFile(sceCdlFILE* fp, const char* name);
// 1 when the read was done, 0 when refused: sectors outside one file's run,
// no disc, or a host read error (sceCdGetError tells which).
int sceCdRead(uint32_t lsn, uint32_t sectors, void* buf, sceCdRMode* mode);
// Reads are synchronous: 0 (nothing running) at once.
int sceCdSync(int mode);
int sceCdGetError();

// Disc streaming: a stream reads the sectors of one disc file in order,
// from the host folder as sceCdRead does. sceCdStInit(bufmax sectors, bank
// count, IOP buffer address) records the buffer (the host reads straight into
// the caller's memory); 1, or 0 for bufmax or bankmax below 1.
int sceCdStInit(uint32_t bufmax, uint32_t bankmax, uint32_t iopBuffer);
// Starts (or restarts) the stream at a sector, which must lie in a file's
// run; reads stop at the end of that run. 1, or 0 (no StInit, no disc, a
// sector of no file).
int sceCdStStart(uint32_t lsn, sceCdRMode* mode);
// Reads up to `sectors` sectors into buf and moves the stream on; returns the
// sectors read: fewer at the end of the file's run (0 once there), 0 when no
// stream runs or the host read fails. Both modes (0 non-blocking, 1 blocking)
// read what is there at once. *err (may be null): SCECdErNO, or SCECdErREAD
// when no stream runs or the read failed.
int sceCdStRead(uint32_t sectors, uint32_t* buf, uint32_t mode, uint32_t* err);
// Ends the stream; 1.
int sceCdStStop();

namespace Host::Disc {

constexpr uint32_t kFirstFileSector = 32;

struct Entry {
  std::string discPath;   // "\RIPTYD\GOBS\CFG.GOB" (upper case, no version)
  std::string hostPath;
  uint32_t lsn;
  uint32_t size;
};

// Sets the disc folder and builds its layout; false when it is not a folder.
bool Mount(const std::string& folder);
bool IsMounted();
const std::string& Folder();
const std::vector<Entry>& Entries();
// The ISO-style canonical form of a name: upper case, '\' separators, a
// leading '\', no ";1".
std::string CanonicalName(const std::string& name);
const Entry* Find(const std::string& name);

}  // namespace Host::Disc
