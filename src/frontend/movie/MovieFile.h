// The movie file: a disc file streamed through the disc's streaming calls,
// or any other device's file read through the kernel's file calls. Internal
// to the movie library.
//
// Path forms: "cdrom0:" paths are looked up on the disc upper-cased, with
// '\' for '/' and ";1" appended when no version is given; another "device:"
// prefix is opened as it stands; a path without a device is opened on
// "host0:". A file that cannot be found or opened leaves size 0 (the movie
// then ends at once); Close is safe after a failed Open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cdvd/Cdvd.h"

namespace Movie {

struct StrFile {
  bool isOnCD = false;
  int size = 0;           // bytes
  sceCdlFILE fp{};        // the disc file
  void* iopBuf = nullptr; // IOP memory of the disc stream
  int fd = -1;            // a file of another device
  bool open = false;
};

// What a path names: the disc's name for a "cdrom0:" path (without the
// device), else the device path the file system is asked for.
struct MoviePath {
  bool onDisc;
  std::string name;
};
MoviePath ResolveMoviePath(const char* path);

// Opens the file; false (size 0) when it cannot be found or opened.
bool strFileOpen(StrFile* file, const char* path);
// Reads up to `bytes` (a multiple of 2,048) at dst; the bytes read, 0 at the
// end or on an error.
int strFileRead(StrFile* file, void* dst, int bytes);
void strFileClose(StrFile* file);

}  // namespace Movie
