/*
 * Turns the player and records structs into fixed-size card images and back. On the way out the
 * struct's bytes are copied and the remainder zeroed. On the way in an image must first match its
 * row of gFileTypeList, and only then is it copied and its fields clamped in place. The two copy
 * functions at the end move raw bytes to or from the current records, without those checks or the
 * clamping.
 */
#include "frontend/save/SaveFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "frontend/save/SaveRules.h"

const char gDirName[] = "/BAQTRV-52814R";

// Rows must stay in FileTypes order, because the parsers pick their row by that enum and test
// size, clusters and version against it.
UxFileType gFileTypeList[cFileType_Max] = {
    {cFileType_Game, kPlayerFileTemplate, "RIPTYD ", kPlayerFileClusters, 39, kPlayerFileVersion, nullptr, 0,
     "RIPTYD.ICN"},
    {cFileType_Records, kRecordFileTemplate, "RIPTYD Records", kRecordFileClusters, 37, kRecordFileVersion, nullptr,
     0, "RIPTYD.ICN"},
};

namespace {

// A null name yields the bare 13-character prefix; "Max" as a player gives "BAQTRV-52814GMax".
std::string Prefixed(const char* templ, const char* name, size_t maxName) {
  std::string s(templ, kSaveNamePrefixLength);
  if (name) s.append(name, strnlen(name, maxName));
  return s;
}

template <class Record>
bool BuildImage(const Record& file, std::span<uint8_t> image, size_t size) {
  // Tested before any write, so a wrong-sized buffer stays untouched.
  if (image.size() != size) return false;
  std::memcpy(image.data(), &file, sizeof(Record));
  // For a player file this zeroes 8192 - 720 = 7472 bytes.
  std::memset(image.data() + sizeof(Record), 0, size - sizeof(Record));
  return true;
}

bool Refuse(std::string* error, const char* fileName, const char* what) {
  if (error) *error = std::string(fileName ? fileName : "(unnamed)") + ": " + what;
  return false;
}

// The checks the card manager makes on reading, for an image from anywhere.
bool Intact(std::span<const uint8_t> image, const UxFileType& kind, const char* fileName, std::string* error) {
  // The size comes first: it guarantees that the header copy and the checksum below stay inside
  // the image.
  if (image.size() != size_t(kind.reqdClusters) * 1024) return Refuse(error, fileName, "wrong size");
  UxCardFile head;
  std::memcpy(&head, image.data(), sizeof head);
  if (head.header.magic[0] != 'S' || head.header.magic[1] != 'C') return Refuse(error, fileName, "not a save file");
  if (head.header.type != kUxCardFileType || head.header.numClusters != kind.reqdClusters)
    return Refuse(error, fileName, "damaged header");
  if (head.version != kind.version) return Refuse(error, fileName, "wrong version");
  // The sum covers all bytes after the 104-byte header, zero tail included: 8192 - 104 = 8088 for
  // a player file.
  const uint32_t body = uint32_t(image.size() - sizeof(UxCardFile));
  if (UxCardMgr_CheckSum(image.data() + sizeof(UxCardFile), body) != head.checkSum)
    return Refuse(error, fileName, "checksum does not match");
  return true;
}

template <class T>
void Clamp(T& v, int lo, int hi) {
  v = static_cast<T>(std::clamp<int>(v, lo, hi));
}

template <class T, size_t N>
void ClampAll(T (&a)[N], int lo, int hi) {
  for (T& v : a) Clamp(v, lo, hi);
}

// Flags of any shape of array.
template <class A>
void Flags(A& a) {
  // Walks the array as flat bytes whatever its dimensions, so the elements must be one byte wide.
  int8_t* p = reinterpret_cast<int8_t*>(&a);
  for (size_t i = 0; i < sizeof a; ++i) p[i] = p[i] != 0;
}

void ClampTime(float& t) {
  // NaN fails every comparison, so it needs the isfinite test to be caught.
  if (!std::isfinite(t) || t < 0.0f || t > kNoTime) t = kNoTime;
}

void EndName(char (&name)[kSaveNameSize]) { name[kSaveNameSize - 1] = 0; }

void PlayerName(char (&name)[kSaveNameSize]) {
  EndName(name);
  bool cut = false;
  for (char& c : name) {
    // isalnum is undefined for negative char values, hence the unsigned copy; the 0x80 bound keeps
    // out letters a locale might add.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0) cut = true;
    if (!cut && !(std::isalnum(u) && u < 0x80) && c != ' ') cut = true;
    // Once cut, the rest is zeroed too: "Al_ex" becomes "Al" followed by six zero bytes.
    if (cut) c = 0;
  }
}

}  // namespace

std::string PlayerFileName(const char* playerName) { return Prefixed(kPlayerFileTemplate, playerName, 7); }
std::string RecordFileName() { return Prefixed(kRecordFileTemplate, "Record", 6); }

bool BuildPlayerImage(const HyPlayerFile& file, std::span<uint8_t> image) {
  return BuildImage(file, image, kPlayerFileImageSize);
}
bool BuildRecordImage(const HyRecordFile& file, std::span<uint8_t> image) {
  return BuildImage(file, image, kRecordFileImageSize);
}

bool ParsePlayerImage(std::span<const uint8_t> image, const char* fileName, HyPlayerFile& out, std::string* error) {
  if (!Intact(image, gFileTypeList[cFileType_Game], fileName, error)) return false;
  // Reached only after the checks pass, so a refused image leaves out as it was.
  std::memcpy(&out, image.data(), sizeof out);
  ClampPlayerFile(out);
  return true;
}

bool ParseRecordImage(std::span<const uint8_t> image, const char* fileName, HyRecordFile& out, std::string* error) {
  if (!Intact(image, gFileTypeList[cFileType_Records], fileName, error)) return false;
  std::memcpy(&out, image.data(), sizeof out);
  ClampRecordFile(out);
  return true;
}

void ClampPlayerFile(HyPlayerFile& f) {
  PlayerName(f.playerName);
  f.activeWorldTour = f.activeWorldTour != 0;
  f.activeSeason = f.activeSeason != 0;
  Clamp(f.currentPointTotal, 0, INT16_MAX);
  Clamp(f.worldTourRider, 0, kPlayerFileRiders - 1);
  ClampAll(f.worldTourCraft, 0, 2);
  Clamp(f.worldTourDifficulty, 0, kPlayerFileDifficulties - 1);
  // Difficulty must be clamped before this line, since it indexes kSeasonLength: difficulty 5
  // becomes 2, and track 12 is then cut to 8.
  Clamp(f.worldTourTrack, 1, kSeasonLength[f.worldTourDifficulty]);
  ClampAll(f.worldTourWetsuit, 1, 4);
  for (auto& decals : f.worldTourDecal) ClampAll(decals, 1, 4);
  f.worldTourRaceType = 0;  // seasons are combo races
  Clamp(f.rescueRider, 0, kPlayerFileRiders - 1);
  Clamp(f.rescueCraft, 0, 2);
  Clamp(f.rescueDifficulty, 0, kPlayerFileDifficulties - 1);
  for (float& t : f.bestTimes) ClampTime(t);
  Flags(f.unlockedRiders);
  Flags(f.unlockedCraft);
  Flags(f.unlockedWetSuits);
  Flags(f.unlockedDecals);
  Flags(f.unlockedTracks);
  Flags(f.unlockedMovies);
  Flags(f.unlockedSeasonDiff);
  Flags(f.unlockedRescueDiff);
  ClampAll(f.riderPoints, 0, INT16_MAX);
  for (auto& rider : f.craftAttrPoints)
    for (auto& craft : rider) ClampAll(craft, 0, kMaxAttrPoints);
}

void ClampRecordFile(HyRecordFile& f) {
  for (float& t : f.recordLevelTimes) ClampTime(t);
  for (float& t : f.recordRaceTimes) ClampTime(t);
  // Each array decays to a pointer to 8-byte names, which lets one loop serve all four tables of
  // 40 entries.
  for (auto* names : {f.recordLevelTimePlayers, f.recordLevelScorePlayers, f.recordRacePlayers, f.recordTrickPlayers})
    for (int i = 0; i < kRecordEntries; ++i) PlayerName(names[i]);
  ClampAll(f.recordLevelTimeRiders, 0, kPlayerFileRiders - 1);
  ClampAll(f.recordLevelScoreRiders, 0, kPlayerFileRiders - 1);
  ClampAll(f.recordRaceRiders, 0, kPlayerFileRiders - 1);
  ClampAll(f.recordTrickRiders, 0, kPlayerFileRiders - 1);
}

// The size behind file cannot be checked here: it must span at least 720 bytes and not overlap the
// current copy. Null does nothing.
void UxCopyHyPlayerFile(void* file, int toCurrent) {
  if (!file) return;
  if (toCurrent)
    std::memcpy(TmpGetCurrentPlayerFile(), file, sizeof(HyPlayerFile));
  else
    std::memcpy(file, TmpGetCurrentPlayerFile(), sizeof(HyPlayerFile));
}

// Same contract as the player version, with 2184 bytes behind file.
void UxCopyHyRecordFile(void* file, int toCurrent) {
  if (!file) return;
  if (toCurrent)
    std::memcpy(TmpGetCurrentRecordFile(), file, sizeof(HyRecordFile));
  else
    std::memcpy(file, TmpGetCurrentRecordFile(), sizeof(HyRecordFile));
}
