/*
 * Opens, reads and closes a movie through one StrFile, whichever device holds it. ResolveMoviePath
 * decides between the disc's streaming calls and the kernel's file calls, and isOnCD carries that
 * choice to strFileRead and strFileClose. A disc stream also needs a buffer in IOP memory, which
 * the StrFile owns from a successful open until strFileClose.
 */
#include "frontend/movie/MovieFile.h"

#include <cctype>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "platform/kernel/FileIo.h"
#include "platform/sif/Sif.h"

namespace Movie {
namespace {

constexpr int kStreamSectors = 80, kStreamPartitions = 5;
// 80 * 2,048 is 163,840, and 16 more make 163,856.
constexpr unsigned kStreamIopBytes = 163856;  // 80 sectors and room to align them to 16
bool g_cdReady = false;                       // the disc is initialised once per run

}  // namespace

// "cdrom0:/movies/a.pss" becomes "\MOVIES\A.PSS;1". A null path is treated as an empty one and
// resolves to "host0:".
MoviePath ResolveMoviePath(const char* path) {
  const std::string p = path ? path : "";
  if (p.rfind("cdrom0:", 0) == 0) {
    std::string name = p.substr(7);
    for (char& c : name) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.find(';') == std::string::npos) name += ";1";
    return {true, name};
  }
  const size_t colon = p.find(':');
  // The colon marks a device only when it comes before any slash: "dir/a:b" is a plain path and
  // gets "host0:". A missing slash gives npos, which is larger than any colon position.
  if (colon != std::string::npos && colon > 0 && p.find('/') > colon && p.find('\\') > colon) return {false, p};
  return {false, "host0:" + p};
}

bool strFileOpen(StrFile* file, const char* path) {
  *file = StrFile{};
  const MoviePath where = ResolveMoviePath(path);
  if (where.onDisc) {
    file->isOnCD = true;
    if (!g_cdReady) {
      sceCdInit(SCECdINIT);
      sceCdDiskReady(0);
      g_cdReady = true;
    }
    if (!sceCdSearchFile(&file->fp, where.name.c_str())) {
      KyrCore::zprintf("movie: %s is not on the disc\n", where.name.c_str());
      return false;
    }
    file->iopBuf = sceSifAllocIopHeap(kStreamIopBytes);
    if (!file->iopBuf) {
      KyrCore::zprintf("movie: no IOP memory for streaming %s\n", where.name.c_str());
      return false;
    }
    // Rounding up moves the address by at most 15 bytes, which the 16 spare bytes cover.
    const uint32_t aligned = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file->iopBuf)) + 15u) & ~15u;
    sceCdStInit(kStreamSectors, kStreamPartitions, aligned);
    sceCdRMode mode{};
    if (!sceCdStStart(file->fp.lsn, &mode)) {
      KyrCore::zprintf("movie: cannot stream %s\n", where.name.c_str());
      // The caller sees only false, so the IOP memory is given back here.
      sceSifFreeIopHeap(file->iopBuf);
      file->iopBuf = nullptr;
      return false;
    }
    file->size = static_cast<int>(file->fp.size);
    file->open = true;
    return true;
  }
  file->fd = sceOpen(where.name.c_str(), SCE_RDONLY);
  if (file->fd < 0) {
    KyrCore::zprintf("movie: cannot open %s\n", where.name.c_str());
    return false;
  }
  const int size = sceLseek(file->fd, 0, SCE_SEEK_END);
  // Finding the size left the position at the end; without this the first read would return
  // nothing.
  sceLseek(file->fd, 0, SCE_SEEK_SET);
  file->open = true;
  file->size = size > 0 ? size : 0;
  return true;
}

int strFileRead(StrFile* file, void* dst, int bytes) {
  if (!file->open || bytes <= 0) return 0;
  if (file->isOnCD) {
    uint32_t err = 0;
    // The drive reads whole sectors, so bytes is rounded down and a request below 2,048 asks for
    // none.
    const int sectors = sceCdStRead(static_cast<uint32_t>(bytes / kCdSectorSize), static_cast<uint32_t*>(dst), 1, &err);
    return sectors > 0 ? sectors * kCdSectorSize : 0;
  }
  const int n = sceRead(file->fd, dst, bytes);
  return n > 0 ? n : 0;
}

void strFileClose(StrFile* file) {
  if (file->open) {
    // The stream is stopped before its IOP buffer is freed, as it may still be filling it.
    if (file->isOnCD) sceCdStStop();
    else sceClose(file->fd);
  }
  if (file->iopBuf) sceSifFreeIopHeap(file->iopBuf);
  *file = StrFile{};
}

}  // namespace Movie
