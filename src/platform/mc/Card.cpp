/*
 * Presents one host folder as a memory card whose folders are at most one level deep. A path is
 * split into folder and name, the folder is opened without following a link there, and the work is
 * done relative to that descriptor. Files opened for writing are edited in a hidden temporary that
 * replaces the real name when the handle is closed with success. Space is not kept as a counter:
 * it is worked out from the folder contents plus the open writes, against a capacity stored with
 * the formatted flag in a hidden file. The open-file table is the state shared by the space,
 * delete, erase and file operations.
 */
#include "platform/mc/Card.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mc/McCard.h"

namespace Host::Mc {

// One slot of the open-file table; its index is the handle. A lost file keeps `open` set, so its
// slot stays taken until Close resets it.
struct Card::File {
  bool open = false;
  bool lost = false;    // the card came out: the handle only fails
  bool write = false;   // writes go to the temporary
  bool read = false;
  bool broken = false;  // a write failed: close discards the temporary
  bool existed = false; // the name was there when opened
  std::string dir, name;
  int dirFd = -1;       // the folder holding the file
  int fd = -1;          // the file (reading) or the temporary (writing)
  // Clusters the file had when opened. They are still counted through the original on the host, so
  // Used charges just the growth beyond them.
  int oldClusters = 0;
  // Starts at the existing size and grows with writes; it never shrinks.
  long long size = 0;
};

namespace {

// O_NOFOLLOW with O_DIRECTORY makes the open fail when the last path component is a link or is not
// a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* kInfoName = ".card";

// Rounds up: 0 bytes take 0 clusters, kClusterSize bytes take 1, and one byte more takes 2.
int Clusters(long long bytes) { return static_cast<int>((bytes + kClusterSize - 1) / kClusterSize); }

// The leading dot makes the name fail ValidName, so no card path can reach a temporary and List
// hides it. "save" becomes ".save.new", the shape RemoveTemporaries looks for.
std::string TempName(const std::string& name) { return "." + name + ".new"; }

// A path split into its folder ("" the root) and the name in it ("" for the
// folder itself). False for anything that is not a card path.
struct Path {
  std::string dir, name;
};
// "/" gives two empty strings, "/a" gives the root and "a", and "/a/b" gives "a" and "b". "/a/b/c"
// fails because the name left over, "b/c", still holds a slash.
bool ParsePath(const std::string& cwd, const char* text, Path* out) {
  if (!text || !*text) return false;
  std::string s = text;
  if (s[0] != '/') {
    // ValidName refuses slashes and a leading dot, so "a/b", "." and ".." are not accepted as
    // relative paths.
    if (!ValidName(s)) return false;
    *out = {cwd, s};
    return true;
  }
  s.erase(0, 1);
  if (s.empty()) {
    *out = {"", ""};
    return true;
  }
  size_t slash = s.find('/');
  if (slash == std::string::npos) {
    if (!ValidName(s)) return false;
    *out = {"", s};
    return true;
  }
  std::string dir = s.substr(0, slash), name = s.substr(slash + 1);
  if (!ValidName(dir) || !ValidName(name)) return false;
  *out = {dir, name};
  return true;
}

// The folder a path names: kMcOk with *dir, kMcNoEntry for a folder below a
// folder (there are none), kMcDenied for a bad path.
int ParseFolder(const std::string& cwd, const char* text, std::string* dir) {
  Path p;
  if (!ParsePath(cwd, text, &p)) return kMcDenied;
  // The name is empty just for "/", so this yields the root.
  if (p.name.empty()) {
    *dir = p.dir;
    return kMcOk;
  }
  // A relative name also ends here when the current folder is not the root, since ParsePath puts
  // it below that folder.
  if (!p.dir.empty()) return kMcNoEntry;
  *dir = p.name;
  return kMcOk;
}

// Removes everything in a folder (links themselves, never what they point
// at); false when something could not be removed.
bool RemoveContents(int dirFd, int depth) {
  // Bounds the recursion. Anything deeper stays, so removing its parent folders fails too and the
  // caller gets false.
  if (depth > 8) return false;
  // closedir also closes the descriptor given to fdopendir, so a duplicate keeps dirFd usable.
  // Both share one read position: a second listing through dirFd would begin where this one ended.
  int dupFd = dup(dirFd);
  if (dupFd < 0) return false;
  DIR* d = fdopendir(dupFd);
  if (!d) {
    close(dupFd);
    return false;
  }
  // Names are gathered first because deleting entries while readdir walks the folder can make its
  // results unpredictable.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
  }
  closedir(d);
  bool ok = true;
  for (const std::string& n : names) {
    // The card's own info file survives at the root. Delete starts at depth 1, so a file of that
    // name inside a folder is removed.
    if (depth == 0 && n == kInfoName) continue;
    struct stat st;
    if (fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      int sub = openat(dirFd, n.c_str(), kFolderFlags);
      if (sub < 0) {
        ok = false;
        continue;
      }
      // The call stands before `&& ok` so that the remaining entries are still removed after an
      // earlier failure.
      ok = RemoveContents(sub, depth + 1) && ok;
      close(sub);
      ok = unlinkat(dirFd, n.c_str(), AT_REMOVEDIR) == 0 && ok;
    } else {
      ok = unlinkat(dirFd, n.c_str(), 0) == 0 && ok;
    }
  }
  return ok;
}

// Continues after short writes and interrupted calls. A write that returns 0 counts as failure,
// which keeps the loop from spinning; size 0 succeeds without a write.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Fd closed at the end of a scope.
struct ScopedFd {
  // Owned by this object, so it must not be copied, or the descriptor would be closed twice.
  // Setting it to -1 hands ownership over, as OpenFile does.
  int fd;
  ~ScopedFd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

// Accepts 1 to 31 printable ASCII characters without either slash. Refusing a leading dot rules
// out ".", "..", the info file and the temporaries in one test.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 31 || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\') return false;
  }
  return true;
}

// The capacity here is the blank default, kept unless LoadInfo finds a stored one. The table is
// sized once, so handles always index existing slots.
Card::Card(std::string folder) : folder_(std::move(folder)), capacity_(kBlankFreeClusters), files_(kFilesPerCard) {}

// Writes not yet closed are dropped, and their temporaries go with them.
Card::~Card() { LoseFiles(); }

std::unique_ptr<Card> Card::Open(const std::string& folder, bool create, std::string* error) {
  struct stat st;
  // lstat reports a link as a link, so a linked card folder fails the directory test below.
  if (lstat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || !create || mkdir(folder.c_str(), 0777) != 0) {
      *error = folder + ": cannot make the card folder: " + std::strerror(errno);
      return nullptr;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    *error = folder + ": the card is not a folder (links are not followed)";
    return nullptr;
  }
  std::unique_ptr<Card> card(new Card(folder));
  ScopedFd root{card->OpenFolder("")};
  if (root.fd < 0) {
    *error = folder + ": cannot open the card folder: " + std::strerror(errno);
    return nullptr;
  }
  // A missing or unreadable info file is replaced by the constructor's defaults: formatted, with
  // kBlankFreeClusters. LoadInfo changes the members just on success, so the defaults are intact
  // here.
  if (!card->LoadInfo() && !card->SaveInfo()) {
    *error = folder + ": cannot write the card's " + kInfoName + " file";
    return nullptr;
  }
  // This must come before a file is opened through the card, because a temporary in use looks the
  // same as a stale one.
  card->RemoveTemporaries();
  return card;
}

// O_NOFOLLOW covers just the last component of a path, so the root and the folder are opened in
// two steps to check both. The caller owns the returned descriptor.
int Card::OpenFolder(const std::string& dir) {
  int root = open(folder_.c_str(), kFolderFlags);
  if (root < 0 || dir.empty()) return root;
  int fd = openat(root, dir.c_str(), kFolderFlags);
  close(root);
  return fd;
}

bool Card::LoadInfo() {
  ScopedFd root{OpenFolder("")};
  if (root.fd < 0) return false;
  ScopedFd f{openat(root.fd, kInfoName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (f.fd < 0) return false;
  char buf[128] = {};
  // One byte less than the buffer is read, so the zero fill always terminates the text for sscanf.
  ssize_t n = read(f.fd, buf, sizeof buf - 1);
  if (n <= 0) return false;
  int formatted = 0, capacity = 0;
  if (std::sscanf(buf, "formatted %d capacity %d", &formatted, &capacity) != 2 || capacity < 0) return false;
  formatted_ = formatted != 0;
  capacity_ = capacity;
  return true;
}

// Writes a new file beside the old one and renames it into place, so a failure on the way leaves
// the previous info as it was.
bool Card::SaveInfo() {
  ScopedFd root{OpenFolder("")};
  if (root.fd < 0) return false;
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "formatted %d\ncapacity %d\n", formatted_ ? 1 : 0, capacity_);
  const std::string temp = std::string(kInfoName) + ".new";
  // O_EXCL below would fail on a leftover temporary.
  unlinkat(root.fd, temp.c_str(), 0);
  int fd = openat(root.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Synced before the rename, so the final name does not come to point at data that never reached
  // the disk.
  bool ok = WriteAll(fd, buf, static_cast<size_t>(n)) && fsync(fd) == 0;
  close(fd);
  ok = ok && renameat(root.fd, temp.c_str(), root.fd, kInfoName) == 0;
  if (!ok) unlinkat(root.fd, temp.c_str(), 0);
  return ok;
}

// The list is cleared first, so callers that ignore the result see an empty folder when it cannot
// be opened.
int Card::List(const std::string& dir, std::vector<Entry>* out) {
  out->clear();
  ScopedFd fd{OpenFolder(dir)};
  if (fd.fd < 0) return kMcNoEntry;
  int dupFd = dup(fd.fd);
  DIR* d = dupFd >= 0 ? fdopendir(dupFd) : nullptr;
  if (!d) {
    if (dupFd >= 0) close(dupFd);
    return kMcDenied;
  }
  while (dirent* e = readdir(d)) {
    if (!ValidName(e->d_name)) continue;  // hidden files, temporaries, names a card cannot hold
    struct stat st;
    if (fstatat(fd.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      out->push_back({e->d_name, false, static_cast<long long>(st.st_size)});
    } else if (S_ISDIR(st.st_mode) && dir.empty()) {
      out->push_back({e->d_name, true, 0});
    }
  }
  closedir(d);
  // readdir promises no order; sorting gives GetDir a repeatable one.
  std::sort(out->begin(), out->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return kMcOk;
}

// Newly created files that are still open for writing are added by hand, since List skips their
// temporaries. A folder with one saved file and one such new file has 1 + 2 + 1 = 4 entries.
int Card::FolderEntries(const std::string& dir) {
  std::vector<Entry> entries;
  List(dir, &entries);
  int n = static_cast<int>(entries.size()) + (dir.empty() ? 0 : 2);
  for (const File& f : files_) {
    if (f.open && !f.lost && f.write && !f.existed && f.dir == dir) ++n;
  }
  return n;
}

int Card::Used() {
  int used = 0;
  std::vector<Entry> root, inner;
  List("", &root);
  for (const Entry& e : root) {
    if (!e.folder) {
      used += Clusters(e.size);
      continue;
    }
    List(e.name, &inner);
    for (const Entry& f : inner) used += Clusters(f.size);
    // Two entries share a cluster, rounded up. A folder holding a single one-cluster file has 3
    // entries, so it costs 2 clusters for them and 3 in all.
    used += (FolderEntries(e.name) + 1) / 2;
  }
  for (const File& f : files_) {
    // List still sees the original size. A file opened at 2 clusters and grown to 5 adds 3 here.
    if (f.open && !f.lost && f.write) used += std::max(0, Clusters(f.size) - f.oldClusters);
  }
  return used;
}

// Usage can pass the capacity when files are put into the host folder directly, hence the floor at
// zero.
int Card::Free() { return std::max(0, capacity_ - Used()); }

void Card::SetFree(int clusters) {
  // With 30 clusters used, asking for 5 free sets the capacity to 35. Later writes and deletes
  // then move the free space as usual.
  capacity_ = Used() + std::max(0, clusters);
  SaveInfo();
}

// `write` also means that a temporary exists, which is why Close clears it after the rename. The
// slot itself stays open; the caller decides what becomes of it.
void Card::Discard(File& f) {
  if (f.fd >= 0) close(f.fd);
  if (f.write && f.dirFd >= 0) unlinkat(f.dirFd, TempName(f.name).c_str(), 0);
  if (f.dirFd >= 0) close(f.dirFd);
  f.fd = f.dirFd = -1;
}

void Card::LoseFiles() {
  for (File& f : files_) {
    if (f.open && !f.lost) {
      Discard(f);
      // The slot is kept so that its handle answers kMcNoCard until it is closed.
      f.lost = true;
    }
  }
}

void Card::RemoveTemporaries() {
  auto clean = [](int dirFd) {
    int dupFd = dup(dirFd);
    DIR* d = dupFd >= 0 ? fdopendir(dupFd) : nullptr;
    if (!d) {
      if (dupFd >= 0) close(dupFd);
      return;
    }
    std::vector<std::string> temps;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // More than 5 characters means at least one between the dot and ".new", so ".a.new" matches
      // but "..new" does not.
      if (n.size() > 5 && n[0] == '.' && n.compare(n.size() - 4, 4, ".new") == 0) temps.push_back(n);
    }
    closedir(d);
    for (const std::string& n : temps) {
      struct stat st;
      if (fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) unlinkat(dirFd, n.c_str(), 0);
    }
  };
  std::vector<Entry> root;
  List("", &root);
  ScopedFd rootFd{OpenFolder("")};
  if (rootFd.fd >= 0) clean(rootFd.fd);
  for (const Entry& e : root) {
    if (!e.folder) continue;
    ScopedFd fd{OpenFolder(e.name)};
    if (fd.fd >= 0) clean(fd.fd);
  }
}

// The capacity is kept, so a limit set by SetFree outlives an erase. The new formatted flag is
// saved even if some entry could not be removed, though the result is then kMcDenied.
int Card::Erase(bool formatted) {
  // Closes the open files and drops their temporaries before the contents are removed.
  LoseFiles();
  ScopedFd root{OpenFolder("")};
  if (root.fd < 0) return kMcDenied;
  bool ok = RemoveContents(root.fd, 0);
  formatted_ = formatted;
  ok = SaveInfo() && ok;
  return ok ? kMcOk : kMcDenied;
}

int Card::Mkdir(const std::string& cwd, const char* path) {
  Path p;
  if (!ParsePath(cwd, path, &p) || p.name.empty()) return kMcDenied;
  if (!p.dir.empty()) return kMcDenied;  // no folders below folders
  ScopedFd root{OpenFolder("")};
  if (root.fd < 0) return kMcDenied;
  struct stat st;
  // A name already taken, by a file or a folder, is reported as kMcNoEntry, ahead of the space
  // check.
  if (fstatat(root.fd, p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kMcNoEntry;
  if (Free() < 1) return kMcFull;  // "." and ".." take one cluster
  return mkdirat(root.fd, p.name.c_str(), 0777) == 0 ? kMcOk : kMcDenied;
}

int Card::Chdir(std::string* cwd, const char* path, char* previous) {
  std::string dir;
  int r = ParseFolder(*cwd, path, &dir);
  if (r != kMcOk) return r;
  // Opened just to prove that the folder exists; on failure the current folder stays unchanged.
  ScopedFd fd{OpenFolder(dir)};
  if (fd.fd < 0) return kMcNoEntry;
  // The caller's buffer must hold 64 bytes. It is filled before *cwd changes, and the root comes
  // out as "/".
  if (previous) std::snprintf(previous, 64, "/%s", cwd->c_str());
  *cwd = dir;
  return kMcOk;
}

int Card::GetDir(const std::string& cwd, const char* pattern, int maxEntries, sceMcTblGetDir* table) {
  if (!pattern || maxEntries < 0 || (maxEntries > 0 && !table)) return kMcDenied;
  std::string s = pattern, dir = cwd, match = s;
  if (size_t slash = s.rfind('/'); slash != std::string::npos) {
    std::string lead = slash == 0 ? "/" : s.substr(0, slash);
    int r = ParseFolder(cwd, lead.c_str(), &dir);
    if (r != kMcOk) return r;
    match = s.substr(slash + 1);
  }
  if (match.empty() || match.size() > 31 || match.find('\\') != std::string::npos) return kMcDenied;
  std::vector<Entry> entries;
  if (List(dir, &entries) != kMcOk) return kMcNoEntry;
  if (!dir.empty()) {
    entries.insert(entries.begin(), {{".", true, 0}, {"..", true, 0}});
  }
  int n = 0;
  for (const Entry& e : entries) {
    if (n >= maxEntries) break;
    // Without FNM_PERIOD a leading dot is not special, so "*" also matches "." and "..".
    if (fnmatch(match.c_str(), e.name.c_str(), 0) != 0) continue;
    sceMcTblGetDir& t = table[n++];
    std::memset(&t, 0, sizeof t);
    t.FileSizeByte = e.folder ? 0u : static_cast<uint32_t>(e.size);
    t.AttrFile = sceMcFileAttrReadable | sceMcFileAttrWriteable | sceMcFileAttrExists |
                 (e.folder ? sceMcFileAttrSubdir : sceMcFileAttrFile);
    std::snprintf(t.EntryName, sizeof t.EntryName, "%s", e.name.c_str());
  }
  return n;
}

int Card::EntSpace(const std::string& cwd, const char* path) {
  std::string dir;
  int r = ParseFolder(cwd, path, &dir);
  if (r != kMcOk) return r;
  ScopedFd fd{OpenFolder(dir)};
  if (fd.fd < 0) return kMcNoEntry;
  // 1 means that the last entry cluster is half full and one more entry costs nothing: 3 entries
  // give 1, 4 give 0.
  return FolderEntries(dir) % 2;
}

int Card::Delete(const std::string& cwd, const char* path) {
  Path p;
  if (!ParsePath(cwd, path, &p) || p.name.empty()) return kMcDenied;
  ScopedFd dir{OpenFolder(p.dir)};
  if (dir.fd < 0) return kMcNoEntry;
  struct stat st;
  if (fstatat(dir.fd, p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kMcNoEntry;
  for (const File& f : files_) {
    // Refuses an open file and also a root folder that holds one, for readers as well as writers.
    if (f.open && !f.lost && ((f.dir == p.dir && f.name == p.name) || (p.dir.empty() && f.dir == p.name)))
      return kMcDenied;  // in use
  }
  if (S_ISREG(st.st_mode)) return unlinkat(dir.fd, p.name.c_str(), 0) == 0 ? kMcOk : kMcDenied;
  if (!S_ISDIR(st.st_mode) || !p.dir.empty()) return kMcDenied;  // links and the like are not the card's
  std::vector<Entry> inner;
  List(p.name, &inner);
  if (!inner.empty()) return kMcNotEmpty;
  ScopedFd sub{openat(dir.fd, p.name.c_str(), kFolderFlags)};
  if (sub.fd < 0) return kMcDenied;
  // Depth 1 makes the info file name removable too; whatever remains makes the final unlinkat
  // fail.
  RemoveContents(sub.fd, 1);  // stale temporaries and entries the card does not show
  return unlinkat(dir.fd, p.name.c_str(), AT_REMOVEDIR) == 0 ? kMcOk : kMcNotEmpty;
}

int Card::OpenFile(const std::string& cwd, const char* path, int mode) {
  Path p;
  if (!ParsePath(cwd, path, &p) || p.name.empty()) return kMcDenied;
  const int access = mode & SCE_RDWR;
  if (access == 0) return kMcDenied;
  const bool write = access != SCE_RDONLY;
  int slot = -1;
  // Takes the lowest free slot. Lost files still occupy theirs until closed.
  for (int i = 0; i < kFilesPerCard && slot < 0; ++i) {
    if (!files_[i].open) slot = i;
  }
  if (slot < 0) return kMcTooManyFiles;
  // One writer per name, because two would share the same temporary. Readers may stay open beside
  // a writer: they keep the old file, since the commit puts a different one under the name.
  if (write) {
    for (const File& f : files_) {
      if (f.open && !f.lost && f.write && f.dir == p.dir && f.name == p.name) return kMcDenied;
    }
  }
  ScopedFd dir{OpenFolder(p.dir)};
  if (dir.fd < 0) return kMcNoEntry;
  struct stat st;
  bool exists = fstatat(dir.fd, p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(st.st_mode)) return kMcDenied;  // a folder, a link, anything else
  if (!exists && !(write && (mode & SCE_CREAT))) return kMcNoEntry;
  // An even count means that the entry clusters are full, so a new name needs another. The third
  // entry of an empty folder, after "." and "..", is such a case; root entries are not charged.
  if (!exists && !p.dir.empty() && FolderEntries(p.dir) % 2 == 0 && Free() < 1) return kMcFull;

  File f;
  f.write = write;
  f.read = access != SCE_WRONLY;
  f.existed = exists;
  f.dir = p.dir;
  f.name = p.name;
  int source = exists ? openat(dir.fd, p.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (exists) {
    // Checked again on the open descriptor, as the name may have changed hands since fstatat.
    struct stat fs;
    if (source < 0 || fstat(source, &fs) != 0 || !S_ISREG(fs.st_mode)) {
      if (source >= 0) close(source);
      return kMcDenied;
    }
    f.size = fs.st_size;
    f.oldClusters = Clusters(fs.st_size);
  }
  if (!write) {
    f.fd = source;
  } else {
    const std::string temp = TempName(p.name);
    unlinkat(dir.fd, temp.c_str(), 0);
    f.fd = openat(dir.fd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = f.fd >= 0;
    if (ok && source >= 0) {  // the temporary starts as a copy: writes change it in place
      char buf[8192];
      ssize_t n;
      while (ok && (n = read(source, buf, sizeof buf)) != 0) ok = n > 0 && WriteAll(f.fd, buf, static_cast<size_t>(n));
      // The copy leaves the position at the end; a handle starts at offset 0.
      ok = ok && lseek(f.fd, 0, SEEK_SET) == 0;
    }
    if (source >= 0) close(source);
    if (!ok) {
      if (f.fd >= 0) close(f.fd);
      unlinkat(dir.fd, temp.c_str(), 0);
      return kMcDenied;
    }
  }
  f.dirFd = dir.fd;
  // The folder descriptor now belongs to the file, which needs it for the rename or the removal at
  // close.
  dir.fd = -1;
  f.open = true;
  files_[slot] = std::move(f);
  return slot;
}

// Frees the slot whatever the result, so a failed close cannot be tried again. Discarding a write,
// through commit or an earlier error, returns kMcDenied.
int Card::Close(int handle, bool commit) {
  if (handle < 0 || handle >= kFilesPerCard || !files_[handle].open) return kMcDenied;
  File& f = files_[handle];
  int r = kMcOk;
  if (f.lost) {
    r = kMcNoCard;
  } else if (!f.write) {
    Discard(f);
  } else if (f.broken || !commit) {
    Discard(f);
    r = kMcDenied;
  } else {
    const std::string temp = TempName(f.name);
    struct stat st;
    // The data must be on disk before the rename gives it the real name; syncing the folder
    // afterwards makes the rename itself last.
    bool ok = fsync(f.fd) == 0;
    close(f.fd);
    f.fd = -1;
    // The name must still be a file of ours (or absent): never rename over a link or folder.
    if (fstatat(f.dirFd, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) ok = false;
    ok = ok && renameat(f.dirFd, temp.c_str(), f.dirFd, f.name.c_str()) == 0;
    if (ok) {
      fsync(f.dirFd);
      f.write = false;  // nothing left to discard
    }
    // After a commit this closes the folder; after a failure it also removes the temporary.
    Discard(f);
    r = ok ? kMcOk : kMcDenied;
  }
  f = File();
  return r;
}

void Card::Fail(int handle) {
  if (handle >= 0 && handle < kFilesPerCard && files_[handle].open) files_[handle].broken = true;
}

// Returns the bytes read, fewer than asked at the end of the file and 0 once there. On a
// read-write handle the position is shared with Write.
int Card::Read(int handle, void* buffer, int size) {
  if (handle < 0 || handle >= kFilesPerCard || !files_[handle].open) return kMcDenied;
  File& f = files_[handle];
  if (f.lost) return kMcNoCard;
  if (!f.read || size < 0 || (size > 0 && !buffer)) return kMcDenied;
  int done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = read(f.fd, p + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kMcDenied;
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

int Card::Write(int handle, const void* buffer, int size) {
  if (handle < 0 || handle >= kFilesPerCard || !files_[handle].open) return kMcDenied;
  File& f = files_[handle];
  if (f.lost) return kMcNoCard;
  if (!f.write || f.broken || size < 0 || (size > 0 && !buffer)) return kMcDenied;
  off_t pos = lseek(f.fd, 0, SEEK_CUR);
  if (pos < 0) {
    f.broken = true;
    return kMcDenied;
  }
  // Overwriting inside the file leaves its size alone and so needs no space.
  const long long end = std::max<long long>(f.size, pos + size);
  // Free already deducts this file's earlier growth, so just the clusters added by this write are
  // compared.
  if (Clusters(end) - Clusters(f.size) > Free()) {
    // Running out of space also spoils the handle: later writes get kMcDenied, and closing leaves
    // the original file untouched.
    f.broken = true;
    return kMcFull;
  }
  if (!WriteAll(f.fd, buffer, static_cast<size_t>(size))) {
    f.broken = true;
    return kMcDenied;
  }
  f.size = end;
  return size;
}

}  // namespace Host::Mc
