// Kernel file I/O stand-in.
//
// Devices:
//   "host:" / "host0:"  files under the host data root; "host:~/..." and
//                       "host0:..." are the writable output folder;
//   "cdrom0:"           files of the virtual disc (read only), by ISO-style
//                       name ("\RIPTYD\GOBS\CFG.GOB;1").
// Paths are confined to their root: "..", absolute paths and empty names are
// refused. Errors are negative return values.
#pragma once

#include <string>

enum {
  SCE_RDONLY = 0x0001,
  SCE_WRONLY = 0x0002,
  SCE_RDWR = 0x0003,
  SCE_APPEND = 0x0100,
  SCE_CREAT = 0x0200,
  SCE_TRUNC = 0x0400,
};
enum { SCE_SEEK_SET = 0, SCE_SEEK_CUR = 1, SCE_SEEK_END = 2 };

int sceOpen(const char* name, int flags, ...);
int sceClose(int fd);
int sceRead(int fd, void* buf, int nbytes);
int sceWrite(int fd, const void* buf, int nbytes);
int sceLseek(int fd, int offset, int whence);

namespace Host::FileIo {
// Folder that "host:" paths resolve in (read only for the game's purposes).
void SetDataRoot(const std::string& dir);
// Writable folder for "host:~/" and "host0:" (created on first write).
void SetOutputRoot(const std::string& dir);
const std::string& DataRoot();
const std::string& OutputRoot();
// Resolves a device path to a host path; false (and a message in *why) when
// the device is unknown or the path would leave its root.
bool Resolve(const std::string& devicePath, std::string* hostPath, bool* writable, std::string* why);
}  // namespace Host::FileIo
