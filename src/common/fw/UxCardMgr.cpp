#include "common/fw/UxCardMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxMemoryPool.h"
#include "platform/mc/Mc.h"

UxCardMgr gCardMgr;

namespace {

using KyrCore::zprintf;

// Entries one listing takes in: more than the cache holds, so that the ones
// beyond it are seen (and make the folder full) instead of being lost.
constexpr int kListMax = 64;
sceMcTblGetDir gList[kListMax];

char gLastError[192];

void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(gLastError, sizeof gLastError, format, args);
  va_end(args);
  zprintf("<< err: memory card: %s\n", gLastError);
}

// Makes a request and waits for its result. A request refused because an
// earlier result was never collected is made again once that one is.
template <class Request>
int Await(Request request) {
  int taken = request();
  if (taken != 0) {
    sceMcSync(0, nullptr, nullptr);
    taken = request();
  }
  if (taken != 0) return kMcDenied;
  int result = kMcDenied;
  if (sceMcSync(0, nullptr, &result) != sceMcExecFinish) return kMcDenied;
  return result;
}

bool ValidPort(int port) { return port == 0 || port == 1; }

const UxFileType* Kind(int fileType) {
  if (!gCardMgr.fileTypes || fileType < 0 || fileType >= gCardMgr.numFileTypes) return nullptr;
  return &gCardMgr.fileTypes[fileType];
}
const UxFileType* PlayerKind() { return Kind(0); }
const UxFileType* RecordsKind() { return Kind(1); }

uint32_t FileBytes(const UxFileType& kind) { return static_cast<uint32_t>(kind.reqdClusters) * 1024u; }

// "dirName/name" into out (128 bytes).
void FolderPath(char* out, size_t size, const char* name) {
  snprintf(out, size, "%s/%s", gCardMgr.dirName, name);
}

// The kind's prefix (13 characters) followed by up to 7 of name.
void KindFileName(char* out, size_t size, const UxFileType& kind, const char* name) {
  snprintf(out, size, "%.*s%.*s", kUxCardPrefixLen, kind.fileName, kUxCardMaxNameLen, name ? name : "");
}

void ResetDir(UxCardDir& d) {
  memset(&d, 0, sizeof d);
  for (UxCardFileDirEntry& e : d.dir) {
    strcpy(e.title, "Unknown");
    e.blockSize = 8;
    e.fileType = -1;
    e.sysType = 17;
  }
}

// Full-width text of at most `max` bytes (terminator included).
void SjisTitle(char* out, size_t max, const char* prefix, const char* name) {
  char ascii[64];
  snprintf(ascii, sizeof ascii, "%s%.*s", prefix ? prefix : "", kUxCardMaxNameLen, name ? name : "");
  size_t chars = (max - 1) / 2;
  if (strlen(ascii) > chars) ascii[chars] = '\0';
  Ascii2SJIS(out, ascii);
}

void MakeHeader(UxCardFile* file, const UxFileType& kind, const char* name) {
  UxCardFileHeader& h = file->header;
  memset(&h, 0, sizeof h);
  h.magic[0] = 'S';
  h.magic[1] = 'C';
  h.type = kUxCardFileType;
  h.numClusters = static_cast<uint8_t>(kind.reqdClusters);
  SjisTitle(h.title, sizeof h.title, kind.titlePrefix, name);
}

// Opens, writes the pieces and closes; the first negative result, else 0.
int WriteWhole(int port, const char* path, int mode, const void* data, uint32_t size, uint32_t piece) {
  int fd = Await([&] { return sceMcOpen(port, 0, path, mode); });
  if (fd < 0) return fd;
  int result = 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (uint32_t done = 0; done < size && result >= 0;) {
    int n = static_cast<int>(size - done < piece ? size - done : piece);
    result = Await([&] { return sceMcWrite(fd, p + done, n); });
    done += n;
  }
  int closed = Await([&] { return sceMcClose(fd); });
  return result < 0 ? result : closed;
}

void BuildIconSys(uint8_t* buf, const UxFileType& row0, const char* iconFileName) {
  memset(buf, 0, kUxCardIconSysSize);
  auto put32 = [&](int offset, uint32_t v) { memcpy(buf + offset, &v, 4); };
  auto putf = [&](int offset, float v) { memcpy(buf + offset, &v, 4); };
  memcpy(buf, "PS2D", 4);
  buf[6] = 20;  // the title's second line
  put32(12, 96);
  const uint32_t colours[4][4] = {{128, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 128, 128, 0}};
  for (int i = 0; i < 16; ++i) put32(16 + 4 * i, colours[i / 4][i % 4]);
  const float lights[7][4] = {{0.5f, 0.5f, 0.5f, 0}, {0, -0.4f, -0.1f, 0}, {-0.5f, -0.5f, 0.5f, 0},
                              {0.48f, 0.48f, 0.03f, 0}, {0.5f, 0.33f, 0.2f, 0}, {0.14f, 0.14f, 0.38f, 0},
                              {0.5f, 0.5f, 0.5f, 0}};
  for (int i = 0; i < 28; ++i) putf(80 + 4 * i, lights[i / 4][i % 4]);
  SjisTitle(reinterpret_cast<char*>(buf + 192), 68, row0.titlePrefix, "");
  for (int offset : {260, 324, 388}) snprintf(reinterpret_cast<char*>(buf + offset), 64, "%s", iconFileName);
}

// Makes the save folder with icon.sys and the icon: 0, or 1 on failure.
int CreateDir(int port, int slot, const char* dirName, const char* iconFileName) {
  int made = Await([&] { return sceMcMkdir(port, slot, dirName); });
  if (made != kMcOk && made != kMcNoEntry) return 1;
  if (Await([&] { return sceMcChdir(port, slot, dirName, nullptr); }) < 0) return 1;
  const UxFileType& row0 = *PlayerKind();
  uint8_t iconSys[kUxCardIconSysSize];
  BuildIconSys(iconSys, row0, iconFileName);
  char path[128];
  FolderPath(path, sizeof path, "icon.sys");
  if (WriteWhole(port, path, SCE_CREAT | SCE_RDWR, iconSys, sizeof iconSys, sizeof iconSys) < 0) return 1;
  FolderPath(path, sizeof path, iconFileName);
  uint32_t iconSize = row0.icon && row0.iconSize > 0 ? static_cast<uint32_t>(row0.iconSize) : 0;
  return WriteWhole(port, path, SCE_CREAT | SCE_RDWR, row0.icon, iconSize, 1024) == 0 ? 0 : 1;
}

// Lists the save folder; the count or a negative result.
int ListFolder(int port, int slot) {
  char pattern[128];
  FolderPath(pattern, sizeof pattern, "*");
  return Await([&] { return sceMcGetDir(port, slot, pattern, 0, kListMax, gList); });
}

void Reset() {
  gCardMgr.cardState[0] = gCardMgr.cardState[1] = cCardState_NoCard;
  gCardMgr.formatted[0] = gCardMgr.formatted[1] = 0;
  gCardMgr.pollCount = 0;
  gCardMgr.pollDelay = 30;
  gCardMgr.cardHandler = nullptr;
  ResetDir(gCardMgr.dir[0]);
  ResetDir(gCardMgr.dir[1]);
}

}  // namespace

void UxCardMgr_Init(const UxFileType* fileTypes, int numFileTypes, const char* dirName) {
  gCardMgr.fileTypes = fileTypes;
  gCardMgr.numFileTypes = fileTypes ? numFileTypes : 0;
  snprintf(gCardMgr.dirName, sizeof gCardMgr.dirName, "%s", dirName ? dirName : "");
  gLastError[0] = '\0';
  Reset();
}

void UxCardMgr_Process() {
  for (int32_t& s : gCardMgr.cardState) s &= kUxCardConditionMask;
  if (++gCardMgr.pollCount <= gCardMgr.pollDelay) return;
  gCardMgr.pollCount = 0;
  UxCardMgr_CheckCard(0);
  UxCardMgr_CheckCard(1);
}

int32_t UxCardMgr_GetState(int port) { return ValidPort(port) ? gCardMgr.cardState[port] : cCardState_NoCard; }
int32_t UxCardMgr_IsCardFormatted(int port) { return ValidPort(port) ? gCardMgr.formatted[port] : 0; }
int32_t UxCardMgr_FreeClusters(int port) { return ValidPort(port) ? gCardMgr.dir[port].freeClusters : 0; }
int32_t UxCardMgr_NumFiles(int port) {
  return ValidPort(port) ? gCardMgr.dir[port].numEntries + gCardMgr.dir[port].defaultRecord : 0;
}

int UxCardMgr_GetInfo(int port, int slot, int* type, int* free, int* format) {
  int result = Await([&] { return sceMcGetInfo(port, slot, type, free, format); });
  if (free) *free = *free - kUxCardReserve < 0 ? 0 : *free - kUxCardReserve;
  return result;
}

int32_t UxCardMgr_CheckCard(int port) {
  if (!ValidPort(port)) return cCardState_NoCard;
  const int32_t old = gCardMgr.cardState[port];
  int type = 0, format = 0;
  int result = UxCardMgr_GetInfo(port, 0, &type, nullptr, &format);
  int32_t state;
  if (result < kMcNoCard + 1) {
    if (old & cCardState_NoCard) {
      state = cCardState_NoCard;
    } else {
      ResetDir(gCardMgr.dir[port]);
      state = cCardState_Removed | cCardState_NoCard;
    }
  } else if ((old & 1) && result == kMcOk) {
    // The same card: it keeps its condition (an unformatted card stays
    // unformatted; a failed listing is tried again).
    const int32_t condition = old & kUxCardConditionMask;
    if (condition == cCardState_DirFailed)
      state = cCardState_Ready + UxCardMgr_BuildDir(port, 0, gCardMgr.dirName);
    else
      state = condition;
  } else if (type != sceMcTypePS2) {
    state = cCardState_Foreign;
  } else if (format != 1) {
    gCardMgr.formatted[port] = 0;
    state = cCardState_Inserted | cCardState_Unformatted;
  } else {
    gCardMgr.formatted[port] = 1;
    state = cCardState_Inserted | (cCardState_Ready + UxCardMgr_BuildDir(port, 0, gCardMgr.dirName));
  }
  gCardMgr.cardState[port] = state;
  return state;
}

int UxCardMgr_BuildDir(int port, int slot, const char* dirName) {
  if (!ValidPort(port)) return 4;
  UxCardDir& d = gCardMgr.dir[port];
  ResetDir(d);
  int type = 0, free = 0, format = 0;
  if (UxCardMgr_GetInfo(port, slot, &type, &free, &format) >= kMcNewUnformatted) d.freeClusters = free;
  if (!dirName || !dirName[0]) return 0;
  if (Await([&] { return sceMcChdir(port, slot, dirName, nullptr); }) < 0) return 0;
  int space = Await([&] { return sceMcGetEntSpace(port, slot, dirName); });
  if (space < 0) return 0;
  d.newFileCanBeCreatedWithoutClusterAdjustment = space > 0 ? 1 : 0;
  char pattern[128];
  snprintf(pattern, sizeof pattern, "%s/*", dirName);
  int count = Await([&] { return sceMcGetDir(port, slot, pattern, 0, kListMax, gList); });
  if (count == 0) return 0;
  if (count < 0) return 4;
  const char* product = dirName[0] == '/' ? dirName + 1 : dirName;
  const UxFileType* player = PlayerKind();
  const UxFileType* records = RecordsKind();
  int n = 0;
  for (int i = 0; i < count && i < kListMax; ++i) {
    const sceMcTblGetDir& e = gList[i];
    if (strncmp(e.EntryName, product, 12) != 0 || strlen(product) < 12) continue;
    const char kindLetter = e.EntryName[12];
    if (e.FileSizeByte == kUxCardMarkerSize && kindLetter == 'R') {
      d.defaultRecord = 1;
      continue;
    }
    if (n == kUxCardDirEntries) {
      d.overflow = 1;  // more files than the cache holds: the folder is full
      continue;
    }
    UxCardFileDirEntry& c = d.dir[n++];
    memcpy(c.fileName, e.EntryName, strnlen(e.EntryName, sizeof e.EntryName - 1));
    c.blockSize = static_cast<int16_t>(e.FileSizeByte >> 10);
    const UxFileType* kind = kindLetter == 'R' ? records : kindLetter == 'G' ? player : nullptr;
    if (!kind) continue;
    c.fileType = static_cast<int16_t>(kind->type);
    if (kind == records)
      snprintf(c.title, sizeof c.title, "%s", kind->titlePrefix);
    else
      snprintf(c.title, sizeof c.title, "%s%.7s", kind->titlePrefix, e.EntryName + kUxCardPrefixLen);
    if (kind->type >= 0 && kind->type < 4) ++d.numFilesPerType[kind->type];
  }
  d.numEntries = n;
  return 0;
}

UxCardFile* UxCardMgr_Create(int port, const char* name, int fileType) {
  (void)port;
  const UxFileType* kind = Kind(fileType);
  if (!kind || kind->reqdClusters <= 0) return nullptr;
  auto* file = static_cast<UxCardFile*>(UxMemoryMgr_GetTempPool(FileBytes(*kind)));
  if (!file) {
    Fail("no buffer of %u bytes for a new file", FileBytes(*kind));
    return nullptr;
  }
  memset(file, 0, FileBytes(*kind));
  MakeHeader(file, *kind, name);
  return file;
}

int WriteDefaultRecords(int port, int slot) {
  (void)slot;
  const UxFileType* records = RecordsKind();
  if (!records) return 1;
  char marker[kUxCardMarkerSize] = {};
  snprintf(marker, kUxCardPrefixLen + 1, "%s", records->fileName);
  char path[128];
  FolderPath(path, sizeof path, marker);
  return WriteWhole(port, path, SCE_CREAT | SCE_WRONLY, marker, sizeof marker, sizeof marker) == 0 ? 0 : 1;
}

int UxCardMgr_Write(int port, const char* name, UxCardFile* file, int fileType) {
  const UxFileType* kind = Kind(fileType);
  if (!ValidPort(port) || !kind || !file || !PlayerKind() || !RecordsKind() || kind->reqdClusters <= 0) return 1;
  int changed = Await([&] { return sceMcChdir(port, 0, gCardMgr.dirName, nullptr); });
  if (changed < kMcNoCard + 1) return 1;
  int count = changed == kMcOk ? ListFolder(port, 0) : 0;
  if (count < 0) count = 0;

  char fileName[32];
  KindFileName(fileName, sizeof fileName, *kind, name);
  // The file is replaced when it is already there (the listing, not the
  // cache, decides: the cache may be stale or hold only part of the folder).
  // The folder is full at 16 files of the game (the marker counted).
  bool overwriting = false;
  int gameFiles = 0;
  const char* product = gCardMgr.dirName[0] == '/' ? gCardMgr.dirName + 1 : gCardMgr.dirName;
  for (int i = 0; i < count && i < kListMax; ++i) {
    if (!(gList[i].AttrFile & sceMcFileAttrFile)) continue;
    if (strcmp(gList[i].EntryName, fileName) == 0) overwriting = true;
    if (strlen(product) >= 12 && strncmp(gList[i].EntryName, product, 12) == 0) ++gameFiles;
  }

  bool created = false;
  if (changed != kMcOk || count < 4) {
    int made = 1;
    for (int attempt = 0; attempt < 5 && made != 0; ++attempt) {
      if (attempt) UxCardMgr_Delay(attempt);
      made = CreateDir(port, 0, gCardMgr.dirName, kind->iconFileName);
    }
    if (made != 0) {
      Fail("cannot make the save folder %s", gCardMgr.dirName);
      return 1;
    }
    created = true;
  }
  if ((created && kind == PlayerKind()) || count < 5) {
    if (WriteDefaultRecords(port, 0) != 0) {
      Fail("cannot write the marker file in %s", gCardMgr.dirName);
      return 1;
    }
  }
  if (gameFiles >= kUxCardDirEntries && kind != RecordsKind() && !overwriting) {
    Fail("the save folder %s is full: %s is not written", gCardMgr.dirName, fileName);
    return 1;
  }

  const uint32_t size = FileBytes(*kind);
  MakeHeader(file, *kind, name);
  file->version = kind->version;
  file->checkSum = UxCardMgr_CheckSum(reinterpret_cast<const uint8_t*>(file) + sizeof(UxCardFile),
                                      size - sizeof(UxCardFile));
  char path[128];
  FolderPath(path, sizeof path, fileName);
  int result = WriteWhole(port, path, SCE_CREAT | SCE_WRONLY, file, size, size);
  if (result < 0) {
    Fail("writing %s failed (%d)", fileName, result);
    return result;
  }
  UxCardMgr_BuildDir(port, 0, gCardMgr.dirName);
  return result;
}

int UxCardMgr_Read(int port, const char* fileName, UxCardFile** file, int fileType) {
  const UxFileType* kind = Kind(fileType);
  if (!kind || !fileName || kind->reqdClusters <= 0) {
    Fail("%s: no such kind of file (%d)", fileName ? fileName : "(null)", fileType);
    return kUxCardReadBadSize;
  }
  const uint32_t size = FileBytes(*kind);
  auto* buffer = static_cast<uint8_t*>(UxMemoryMgr_GetTempPool(size));
  if (!buffer) {
    Fail("%s: no buffer of %u bytes to read it", fileName, size);
    return kUxCardReadNoBuffer;
  }
  char path[128];
  FolderPath(path, sizeof path, fileName);
  int got = kMcDenied;
  bool longer = false;
  int fd = ValidPort(port) ? Await([&] { return sceMcOpen(port, 0, path, SCE_RDONLY); }) : kMcNoCard;
  if (fd >= 0) {
    got = Await([&] { return sceMcRead(fd, buffer, static_cast<int>(size)); });
    uint8_t extra;
    if (got == static_cast<int>(size)) longer = Await([&] { return sceMcRead(fd, &extra, 1); }) > 0;
    Await([&] { return sceMcClose(fd); });
  }
  if (fd < 0) {
    Fail("%s: cannot be opened (%d)", fileName, fd);
    return kUxCardReadBadSize;
  }
  if (got != static_cast<int>(size) || longer) {
    Fail("%s: %s than the %u bytes of its kind", fileName, longer ? "longer" : "shorter", size);
    return kUxCardReadBadSize;
  }
  UxCardFile* image = reinterpret_cast<UxCardFile*>(buffer);
  const int32_t sum = UxCardMgr_CheckSum(buffer + sizeof(UxCardFile), size - sizeof(UxCardFile));
  if (sum != image->checkSum) {
    Fail("%s: checksum 0x%08x does not match the stored 0x%08x", fileName, static_cast<uint32_t>(sum),
         static_cast<uint32_t>(image->checkSum));
    return kUxCardReadBadChecksum;
  }
  const UxCardFileHeader& h = image->header;
  const char* wrong = nullptr;
  if (h.magic[0] != 'S' || h.magic[1] != 'C')
    wrong = "magic";
  else if (h.type != kUxCardFileType)
    wrong = "type";
  else if (h.numClusters != kind->reqdClusters)
    wrong = "cluster count";
  else if (image->version != kind->version)
    wrong = "version";
  if (wrong) {
    Fail("%s: wrong %s in its header", fileName, wrong);
    return kUxCardReadBadHeader;
  }
  if (file) *file = image;
  return kUxCardReadOk;
}

int UxCardMgr_Delete(int port, const char* fileName) {
  if (!ValidPort(port) || !fileName || !RecordsKind()) return kMcDenied;
  int result;
  if (strncmp(fileName, RecordsKind()->fileName, kUxCardPrefixLen) == 0) {
    result = WriteDefaultRecords(port, 0);
  } else {
    char path[128];
    FolderPath(path, sizeof path, fileName);
    result = Await([&] { return sceMcDelete(port, 0, path); });
    if (result < 0) Fail("deleting %s failed (%d)", fileName, result);
  }
  UxCardMgr_BuildDir(port, 0, gCardMgr.dirName);
  if (gCardMgr.dir[port].numEntries == 0 && !gCardMgr.dir[port].overflow) {
    int count = ListFolder(port, 0);
    for (int i = 0; i < count && i < kListMax; ++i) {
      if (!(gList[i].AttrFile & sceMcFileAttrFile)) continue;  // "." and ".."
      char path[128];
      FolderPath(path, sizeof path, gList[i].EntryName);
      Await([&] { return sceMcDelete(port, 0, path); });
    }
    if (count >= 0) {
      Await([&] { return sceMcChdir(port, 0, "/", nullptr); });
      Await([&] { return sceMcDelete(port, 0, gCardMgr.dirName); });
    }
    UxCardMgr_BuildDir(port, 0, gCardMgr.dirName);
  }
  return result;
}

int32_t UxCardMgr_FormatCard(int port) {
  if (!ValidPort(port)) return cCardState_NoCard;
  Await([&] { return sceMcFormat(port, 0); });
  gCardMgr.formatted[port] = 1;
  gCardMgr.cardState[port] = cCardState_NoCard;  // the check treats the card as new
  return UxCardMgr_CheckCard(port);
}

int32_t UxCardMgr_UnFormatCard(int port) {
  if (!ValidPort(port)) return cCardState_NoCard;
  Await([&] { return sceMcUnformat(port, 0); });
  gCardMgr.cardState[port] = cCardState_NoCard;
  return UxCardMgr_CheckCard(port);
}

int UxCardMgr_PreGameCheckCard(int port, int needed, int* free, int* status) {
  int type = 0, freeKb = 0, format = 0;
  int result = ValidPort(port) ? UxCardMgr_GetInfo(port, 0, &type, &freeKb, &format) : kMcNoCard;
  int st, ok;
  if (result < kMcNoCard + 1 || type != sceMcTypePS2) {
    st = kUxCardCheckNoCard, ok = 0;
  } else if (result == kMcNewUnformatted || format == 0) {
    st = kUxCardCheckUnformatted, ok = 1;
  } else if (freeKb < needed) {
    st = kUxCardCheckNoSpace, ok = 0;
  } else {
    st = kUxCardCheckOk, ok = 1;
  }
  if (free) *free = freeKb;
  if (status) *status = st;
  return ok;
}

int UxCardMgr_GetFilesByType(int port, int fileType, int* indices) {
  if (!ValidPort(port)) return 0;
  const UxCardDir& d = gCardMgr.dir[port];
  int n = 0;
  for (int i = 0; i < d.numEntries; ++i)
    if (d.dir[i].fileType == fileType) {
      if (indices) indices[n] = i;
      ++n;
    }
  return n;
}

bool UxCardMgr_TitleExists(int port, const char* name, int fileType, char* fileName) {
  const UxFileType* kind = Kind(fileType);
  if (!ValidPort(port) || !kind) return false;
  char title[80];
  snprintf(title, sizeof title, "%s%.7s", kind->titlePrefix, name ? name : "");
  const UxCardDir& d = gCardMgr.dir[port];
  for (int i = 0; i < d.numEntries; ++i)
    if (strcmp(d.dir[i].title, title) == 0) {
      if (fileName) snprintf(fileName, sizeof d.dir[i].fileName, "%s", d.dir[i].fileName);
      return true;
    }
  return false;
}

void UxCardMgr_UpdateCards() {
  for (int port = 0; port < 2; ++port) {
    ResetDir(gCardMgr.dir[port]);
    gCardMgr.cardState[port] = cCardState_Forced | cCardState_NoCard;
  }
  gCardMgr.pollCount = gCardMgr.pollDelay;
}

void UxCardMgr_SetCardHandler(UxCardHandler handler) { gCardMgr.cardHandler = handler; }
void UxCardMgr_StartCard() {}
void UxCardMgr_StopCard() {}
void UxCardMgr_Delay(int) {}

char* Ascii2SJIS(char* dst, const char* src) {
  static const struct {
    char c;
    uint8_t code;
  } kPunct[] = {{'!', 0x49}, {'"', 0x68}, {'$', 0x90}, {'%', 0x93}, {'&', 0x95}, {'\'', 0x66},
                {'(', 0x69}, {')', 0x6A}, {',', 0x43}, {'-', 0x7C}, {'.', 0x44}, {':', 0x46},
                {';', 0x47}, {'?', 0x48}, {'_', 0x51}};
  auto* out = reinterpret_cast<uint8_t*>(dst);
  for (; src && *src; ++src) {
    const char c = *src;
    uint8_t lead = 0x81, code = 0x40;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
      lead = 0x82, code = static_cast<uint8_t>(c + 31);
    } else if (c >= 'a' && c <= 'z') {
      lead = 0x82, code = static_cast<uint8_t>(c + 32);
    } else {
      for (const auto& p : kPunct)
        if (p.c == c) code = p.code;
    }
    *out++ = lead;
    *out++ = code;
  }
  *out = 0;
  return reinterpret_cast<char*>(out);
}

int32_t UxCardMgr_CheckSum(const uint8_t* bytes, uint32_t length) {
  uint32_t sum = 0;
  uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    uint32_t w = static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                 static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
    sum += w;
  }
  for (; i < length; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
  return static_cast<int32_t>(sum);
}

const char* UxCardMgr_LastError() { return gLastError; }
