// One memory card as a host folder (DIR/slotN): its file system, its space
// and its open files, as platform/mc/McCard.h describes them. The libmc calls
// (Mc.cpp) keep the ports, the current folders and the test controls, and
// call this for everything that touches the host. Results are McResult codes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mc/Mc.h"

namespace Host::Mc {

constexpr int kFilesPerCard = kMcMaxOpenFiles / kMcPorts;

class Card {
 public:
  // Opens the folder (made, as a blank formatted card, when `create` and it
  // is missing). Null with *error when it is missing, a link or unusable.
  static std::unique_ptr<Card> Open(const std::string& folder, bool create, std::string* error);
  ~Card();

  bool Formatted() const { return formatted_; }
  int Free();
  // Only `clusters` stay free from now on (kept in the hidden file).
  void SetFree(int clusters);
  // Erases the card (open files lost) and marks it formatted or not.
  int Erase(bool formatted);
  // Discards the open files (the card came out); their handles fail.
  void LoseFiles();
  // Removes hidden temporaries left behind by an interrupted write.
  void RemoveTemporaries();

  // cwd: the current folder ("" the root).
  int Mkdir(const std::string& cwd, const char* path);
  int Chdir(std::string* cwd, const char* path, char* previous);
  int GetDir(const std::string& cwd, const char* pattern, int maxEntries, sceMcTblGetDir* table);
  int EntSpace(const std::string& cwd, const char* path);
  int Delete(const std::string& cwd, const char* path);
  // Files: a local handle 0..kFilesPerCard-1, or a negative result.
  int OpenFile(const std::string& cwd, const char* path, int mode);
  // commit false: the temporary is discarded (the file stays as it was).
  int Close(int handle, bool commit = true);
  // A write on the handle failed: its close will discard the temporary.
  void Fail(int handle);
  int Read(int handle, void* buffer, int size);
  int Write(int handle, const void* buffer, int size);

 private:
  struct Entry {
    std::string name;
    bool folder = false;
    long long size = 0;
  };
  struct File;

  explicit Card(std::string folder);
  int OpenFolder(const std::string& dir);  // a host folder handle, or -1
  int List(const std::string& dir, std::vector<Entry>* out);
  int FolderEntries(const std::string& dir);  // entries charged to a folder, "." and ".." included
  int Used();
  bool LoadInfo();
  bool SaveInfo();
  void Discard(File& f);

  std::string folder_;
  bool formatted_ = true;
  int capacity_ = 0;
  std::vector<File> files_;
};

}  // namespace Host::Mc
