#include "platform/kernel/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/cdvd/Cdvd.h"

namespace fs = std::filesystem;

namespace Host::FileIo {
namespace {
std::string g_dataRoot = ".";
std::string g_outputRoot = "riptyd-host";

// A relative path that stays inside its root: no "..", not absolute, not empty.
bool Confined(const std::string& rel, std::string* why) {
  if (rel.empty()) { *why = "empty file name"; return false; }
  if (rel[0] == '/' || rel[0] == '\\') { *why = "absolute path"; return false; }
  fs::path p(rel);
  for (const auto& part : p) {
    if (part == "..") { *why = "path leaves its folder"; return false; }
  }
  return true;
}
}  // namespace

void SetDataRoot(const std::string& dir) { g_dataRoot = dir; }
void SetOutputRoot(const std::string& dir) { g_outputRoot = dir; }
const std::string& DataRoot() { return g_dataRoot; }
const std::string& OutputRoot() { return g_outputRoot; }

bool Resolve(const std::string& devicePath, std::string* hostPath, bool* writable, std::string* why) {
  std::string rel;
  const std::string* root = nullptr;
  auto starts = [&](const char* pre) { return devicePath.rfind(pre, 0) == 0; };
  if (starts("host0:")) {
    rel = devicePath.substr(6);
    root = &g_outputRoot;
  } else if (starts("host:~/")) {
    rel = devicePath.substr(7);
    root = &g_outputRoot;
  } else if (starts("host:")) {
    rel = devicePath.substr(5);
    root = &g_dataRoot;
  } else if (starts("cdrom0:")) {
    const Host::Disc::Entry* e = Host::Disc::Find(devicePath);
    if (!e) { *why = "no such file on the disc"; return false; }
    *hostPath = e->hostPath;
    *writable = false;
    return true;
  } else {
    *why = "unknown device";
    return false;
  }
  if (!Confined(rel, why)) return false;
  *hostPath = (fs::path(*root) / rel).string();
  *writable = root == &g_outputRoot;
  return true;
}

}  // namespace Host::FileIo

namespace {
std::map<int, int> g_fds;  // kernel descriptor -> host descriptor
int g_nextFd = 3;
}  // namespace

int sceOpen(const char* name, int flags, ...) {
  if (!name) return -1;
  std::string hostPath, why;
  bool writable = false;
  if (!Host::FileIo::Resolve(name, &hostPath, &writable, &why)) {
    std::fprintf(stderr, "host file: refused \"%s\": %s\n", name, why.c_str());
    return -2;  // no such file
  }
  int acc = flags & 3;
  bool wantsWrite = acc == SCE_WRONLY || acc == SCE_RDWR || (flags & (SCE_CREAT | SCE_TRUNC | SCE_APPEND));
  if (wantsWrite && !writable) return -13;  // the disc and the data root are read only
  int oflags = acc == SCE_WRONLY ? O_WRONLY : acc == SCE_RDWR ? O_RDWR : O_RDONLY;
  if (flags & SCE_CREAT) oflags |= O_CREAT;
  if (flags & SCE_TRUNC) oflags |= O_TRUNC;
  if (flags & SCE_APPEND) oflags |= O_APPEND;
  if (flags & SCE_CREAT) {
    std::error_code ec;
    fs::create_directories(fs::path(hostPath).parent_path(), ec);
  }
  int hfd = open(hostPath.c_str(), oflags | O_CLOEXEC, 0644);
  if (hfd < 0) return -2;
  int fd = g_nextFd++;
  g_fds[fd] = hfd;
  return fd;
}

int sceClose(int fd) {
  auto it = g_fds.find(fd);
  if (it == g_fds.end()) return -9;
  close(it->second);
  g_fds.erase(it);
  return 0;
}

int sceRead(int fd, void* buf, int nbytes) {
  auto it = g_fds.find(fd);
  if (it == g_fds.end() || nbytes < 0) return -9;
  int total = 0;
  while (total < nbytes) {
    ssize_t n = read(it->second, static_cast<char*>(buf) + total, static_cast<size_t>(nbytes - total));
    if (n < 0) return -5;
    if (n == 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

int sceWrite(int fd, const void* buf, int nbytes) {
  auto it = g_fds.find(fd);
  if (it == g_fds.end() || nbytes < 0) return -9;
  int total = 0;
  while (total < nbytes) {
    ssize_t n = write(it->second, static_cast<const char*>(buf) + total, static_cast<size_t>(nbytes - total));
    if (n <= 0) return -5;
    total += static_cast<int>(n);
  }
  return total;
}

int sceLseek(int fd, int offset, int whence) {
  auto it = g_fds.find(fd);
  if (it == g_fds.end()) return -9;
  int w = whence == SCE_SEEK_CUR ? SEEK_CUR : whence == SCE_SEEK_END ? SEEK_END : SEEK_SET;
  off_t r = lseek(it->second, offset, w);
  return r < 0 ? -22 : static_cast<int>(r);
}
