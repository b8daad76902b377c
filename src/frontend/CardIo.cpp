/*
 * Moves the player and records files between their current in-memory copies and the card manager.
 * Two templates, Save and Load, do the work; the exported functions only choose the record, name,
 * kind, image size and the build or parse function. Both templates report through Failed, which
 * keeps one error text shared by all operations. The records merge chains a load, a merge in
 * memory and a save.
 */
#include "frontend/CardIo.h"

#include <cstring>
#include <span>
#include <string>

#include "common/KyrCore/ZLog.h"
#include "frontend/FeDB.h"
#include "frontend/SavePending.h"
#include "frontend/save/SaveRules.h"

UxFileType gFileTypeList[2] = {
    {cFileType_Game, kPlayerFileTemplate, "RIPTYD ", kPlayerFileClusters, 39, kPlayerFileVersion, nullptr, 0,
     "RIPTYD.ICN"},
    {cFileType_Records, kRecordFileTemplate, "RIPTYD Records", kRecordFileClusters, 37, kRecordFileVersion, nullptr,
     0, "RIPTYD.ICN"},
};

namespace {

constexpr int kPort = 0;
constexpr int kAttempts = 5;
constexpr int kRetryDelay = 15;
std::string gLastError;

void Failed(const std::string& why) {
  gLastError = why;
  KyrCore::zprintf("<< err: %s\n", why.c_str());
}

std::span<uint8_t> Image(UxCardFile* f, size_t size) { return {reinterpret_cast<uint8_t*>(f), size}; }

// Writes the record's card image under name, up to 5 attempts.
template <class Record, class Build>
int Save(const Record& record, const char* name, int kind, size_t size, Build build) {
  int r = kUxCardWriteUnusable;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt) UxCardMgr_Delay(kRetryDelay);
    // The image is created and built anew on each pass; a null image or a failed build ends the
    // save at once, without another attempt.
    UxCardFile* image = UxCardMgr_Create(kPort, name, kind);
    if (!image || !build(record, Image(image, size))) {
      Failed(std::string("no room to build the image of ") + name);
      return 0;
    }
    r = UxCardMgr_Write(kPort, name, image, kind);
    if (r == 0) return 1;
  }
  Failed(std::string("saving ") + name + " failed (" + std::to_string(r) + ")");
  return 0;
}

// Reads and checks the record of a card file, up to 5 attempts; a file that
// reads back whole but is refused is not read again.
template <class Record, class Parse>
int Load(const std::string& fileName, int kind, size_t size, Record* out, Parse parse) {
  int r = kUxCardReadBadSize;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt) UxCardMgr_Delay(kRetryDelay);
    UxCardFile* image = nullptr;
    r = UxCardMgr_Read(kPort, fileName.c_str(), &image, kind);
    // A bad header or a missing buffer ends the attempts early; other read failures, and an OK
    // result with a null image, go on to the next attempt.
    if (r == kUxCardReadBadHeader || r == kUxCardReadNoBuffer) break;
    if (r != kUxCardReadOk || !image) continue;
    // Parsing into a local record keeps *out untouched when the file is refused. The copy below is
    // bytewise, so Record must stay trivially copyable.
    Record record;
    std::string why;
    if (!parse(std::span<const uint8_t>(Image(image, size)), fileName.c_str(), record, &why)) {
      Failed(why);
      return 0;
    }
    std::memcpy(out, &record, sizeof record);
    return 1;
  }
  const char* managerWhy = UxCardMgr_LastError();
  Failed(managerWhy && *managerWhy ? std::string(managerWhy)
                                   : "reading " + fileName + " failed (" + std::to_string(r) + ")");
  return 0;
}

}  // namespace

int TmpSavePlayer1Data(const char* name) {
  return Save(*TmpGetCurrentPlayerFile(), name, cFileType_Game, kPlayerFileImageSize, BuildPlayerImage);
}

int TmpReadPlayer1Data(const char* name) {
  return Load(PlayerFileName(name), cFileType_Game, kPlayerFileImageSize, TmpGetCurrentPlayerFile(),
              ParsePlayerImage);
}

int TmpSaveRecordData() {
  return Save(*TmpGetCurrentRecordFile(), "Record", cFileType_Records, kRecordFileImageSize, BuildRecordImage);
}

int TmpReadRecordData() {
  return Load(RecordFileName(), cFileType_Records, kRecordFileImageSize, TmpGetCurrentRecordFile(),
              ParseRecordImage);
}

int TmpMergeRecordData() {
  // The card's data goes into a record of its own, since loading it straight into the current
  // records would overwrite them before the merge.
  HyRecordFile card{};
  if (Load(RecordFileName(), cFileType_Records, kRecordFileImageSize, &card, ParseRecordImage))
    TmpMergeCardRecords(card, *TmpGetCurrentRecordFile(), g_HyAppFeDB.GetTrack());
  return TmpSaveRecordData();
}

// Success does not clear the text, so it is meaningful only after a result of 0. The pointer holds
// until the next failure changes the string.
const char* CardIo_LastError() { return gLastError.c_str(); }
