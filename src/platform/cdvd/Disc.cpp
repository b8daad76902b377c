/*
 * Turns a host folder into a table of files with sector numbers and answers the CD calls from that
 * table. Mount fills g_entries; names are searched by discPath and sectors by lsn, and both can be
 * binary searches because lsn is handed out in discPath order. sceCdRead and the stream calls
 * share ReadRun, which opens the host file anew for each read. A stream gives data only after
 * sceCdStInit and then sceCdStStart.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/cdvd/Cdvd.h"

namespace fs = std::filesystem;

namespace Host::Disc {
namespace {
std::string g_folder;
// Sorted by discPath and therefore by lsn as well; Find and FileAt rely on this. Mount refills it,
// so a pointer into it must not be kept across a Mount.
std::vector<Entry> g_entries;
bool g_mounted = false;
// Reset at the start of sceCdRead and sceCdStStart; sceCdStRead reports through its err argument
// instead.
int g_lastError = SCECdErNO;

// Sectors a file owns (an empty file owns one).
uint32_t RunOf(const Entry& e) { return std::max<uint32_t>(1, (e.size + kCdSectorSize - 1) / kCdSectorSize); }
}  // namespace

// Mount and Find both pass names through here, so stored paths and lookups compare byte for byte:
// "cdrom0:/RIPTYD/HY/FONT.KTI;1" becomes "\RIPTYD\HY\FONT.KTI".
std::string CanonicalName(const std::string& name) {
  std::string s = name;
  // Drop a device prefix such as "cdrom0:".
  if (auto c = s.find(':'); c != std::string::npos) s = s.substr(c + 1);
  if (auto v = s.rfind(';'); v != std::string::npos) s = s.substr(0, v);
  std::string out;
  for (char ch : s) {
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    char c = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A run of separators collapses into one, so "A//B" and "A\B" give the same key.
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  // Mount's relative paths come without a leading separator and get it here; an empty name becomes
  // "\".
  if (out.empty() || out[0] != '\\') out.insert(out.begin(), '\\');
  return out;
}

bool Mount(const std::string& folder) {
  g_entries.clear();
  // Cleared before the folder check, so a failed Mount leaves no disc and an empty table.
  g_mounted = false;
  g_folder = folder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), folder, ec).generic_string();
    uintmax_t size = it->file_size(ec);
    // Entry holds the size in 32 bits, so a file of 4 GiB or more is left off the disc.
    if (ec || size > 0xFFFFFFFFu) continue;
    g_entries.push_back({CanonicalName(rel), it->path().string(), 0, static_cast<uint32_t>(size)});
  }
  // Directory iteration has no guaranteed order; sorting before the sectors are handed out makes
  // the layout repeatable.
  std::sort(g_entries.begin(), g_entries.end(),
            [](const Entry& a, const Entry& b) { return a.discPath < b.discPath; });
  // Sizes 0, 2049 and 10 in this order start at 32, 33 and 35.
  uint32_t lsn = kFirstFileSector;
  for (Entry& e : g_entries) {
    e.lsn = lsn;
    lsn += RunOf(e);  // an empty file still owns a sector, so every file has its own start
  }
  g_mounted = true;
  return true;
}

bool IsMounted() { return g_mounted; }
const std::string& Folder() { return g_folder; }
const std::vector<Entry>& Entries() { return g_entries; }

const Entry* Find(const std::string& name) {
  std::string key = CanonicalName(name);
  // lower_bound gives the first path not below the key, which for a missing name is its neighbour,
  // hence the equality test.
  auto it = std::lower_bound(g_entries.begin(), g_entries.end(), key,
                             [](const Entry& e, const std::string& k) { return e.discPath < k; });
  return it != g_entries.end() && it->discPath == key ? &*it : nullptr;
}

}  // namespace Host::Disc

using namespace Host::Disc;

int sceCdInit(int mode) {
  if (mode == SCECdEXIT) return 1;
  return IsMounted() ? 1 : 0;
}

int sceCdMmode(int media) { return media == SCECdCD || media == SCECdDVD ? 1 : 0; }
int sceCdDiskReady(int) { return IsMounted() ? SCECdComplete : SCECdNotReady; }
int sceCdStandby() { return IsMounted() ? 1 : 0; }
int sceCdSync(int) { return 0; }
int sceCdGetError() { return g_lastError; }

int sceCdSearchFile(sceCdlFILE* fp, const char* name) {
  if (!fp || !name) return 0;
  const Entry* e = Find(name);
  if (!e) return 0;
  fp->lsn = e->lsn;
  fp->size = e->size;
  std::memset(fp->name, 0, sizeof fp->name);
  std::string base = e->discPath.substr(e->discPath.rfind('\\') + 1) + ";1";
  // Copies at most 15 bytes, so the zeroed field stays terminated and a longer name is cut.
  std::memcpy(fp->name, base.c_str(), std::min(base.size(), sizeof fp->name - 1));
  std::memset(fp->date, 0, sizeof fp->date);
  return 1;
}

namespace {

// The file whose run of sectors holds lsn, or null.
const Entry* FileAt(uint32_t lsn) {
  // Finds the first file that starts after lsn and steps back one. With files at 33 (two sectors)
  // and 35, sector 34 gives the file at 33.
  auto it = std::upper_bound(g_entries.begin(), g_entries.end(), lsn,
                             [](uint32_t l, const Entry& e) { return l < e.lsn; });
  if (it == g_entries.begin()) return nullptr;
  const Entry& e = *(it - 1);
  // Fails for sectors past the last file's run.
  return lsn - e.lsn < RunOf(e) ? &e : nullptr;
}

// Reads sectors [first, first + sectors) of a file's run (the last sector's
// tail reads as zeros); false on a host read error.
bool ReadRun(const Entry& e, uint64_t first, uint32_t sectors, void* buf) {
  std::ifstream in(e.hostPath, std::ios::binary);
  if (!in) return false;
  uint64_t off = first * kCdSectorSize;
  uint64_t want = uint64_t{sectors} * kCdSectorSize;
  // 0 for an empty file, whose one sector then reads as zeros.
  uint64_t avail = e.size > off ? e.size - off : 0;
  uint64_t n = std::min(want, avail);
  in.seekg(static_cast<std::streamoff>(off));
  in.read(static_cast<char*>(buf), static_cast<std::streamsize>(n));
  // A short count means the host file no longer has the bytes Mount measured.
  if (static_cast<uint64_t>(in.gcount()) != n) return false;
  // Two sectors of a 2049-byte file get 2049 bytes read and 2047 zeroed.
  std::memset(static_cast<char*>(buf) + n, 0, want - n);
  return true;
}

// The disc stream: the file it reads and the next sector.
struct Stream {
  bool initialised = false;
  bool running = false;
  Entry file{};  // a copy: a new Mount leaves it valid
  // An absolute disc sector, from file.lsn up to the end of its run.
  uint32_t next = 0;
};
Stream g_stream;

}  // namespace

int sceCdRead(uint32_t lsn, uint32_t sectors, void* buf, sceCdRMode*) {
  g_lastError = SCECdErNO;
  if (!IsMounted()) { g_lastError = SCECdErNODISC; return 0; }
  // Find the file whose run holds lsn; the read must stay inside that run.
  auto it = std::upper_bound(g_entries.begin(), g_entries.end(), lsn,
                             [](uint32_t l, const Entry& e) { return l < e.lsn; });
  if (it == g_entries.begin()) { g_lastError = SCECdErREAD; return 0; }
  const Entry& e = *(it - 1);
  uint32_t run = RunOf(e);
  uint64_t first = lsn - e.lsn;
  // first is 64 bits wide, so the sum cannot wrap. A read that is too long is refused whole, while
  // sceCdStRead shortens it.
  if (first + sectors > run || !buf) { g_lastError = SCECdErREAD; return 0; }
  if (!ReadRun(e, first, sectors, buf)) { g_lastError = SCECdErREAD; return 0; }
  return 1;
}

int sceCdStInit(uint32_t bufmax, uint32_t bankmax, uint32_t /*iopBuffer*/) {
  if (bufmax < 1 || bankmax < 1) return 0;
  // Also ends a stream that was running.
  g_stream = Stream{};
  g_stream.initialised = true;
  return 1;
}

int sceCdStStart(uint32_t lsn, sceCdRMode* /*mode*/) {
  g_lastError = SCECdErNO;
  // Stopped before the checks, so a failed start does not leave the old stream going.
  g_stream.running = false;
  if (!g_stream.initialised) { g_lastError = SCECdErREAD; return 0; }
  if (!IsMounted()) { g_lastError = SCECdErNODISC; return 0; }
  const Entry* e = FileAt(lsn);
  if (!e) { g_lastError = SCECdErREAD; return 0; }
  g_stream.running = true;
  g_stream.file = *e;
  g_stream.next = lsn;
  return 1;
}

int sceCdStRead(uint32_t sectors, uint32_t* buf, uint32_t /*mode*/, uint32_t* err) {
  auto fail = [&] {
    if (err) *err = SCECdErREAD;
    return 0;
  };
  if (!g_stream.running || !buf) return fail();
  const Entry& e = g_stream.file;
  const uint32_t end = e.lsn + RunOf(e);
  // next never passes end, so the subtraction cannot wrap; at the end n is 0, which is a success.
  const uint32_t n = std::min(sectors, end - g_stream.next);
  // On failure next stays put, so a repeated call asks for the same sectors.
  if (n && !ReadRun(e, g_stream.next - e.lsn, n, buf)) return fail();
  g_stream.next += n;
  if (err) *err = SCECdErNO;
  return static_cast<int>(n);
}

int sceCdStStop() {
  g_stream.running = false;
  return 1;
}
