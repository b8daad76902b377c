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
