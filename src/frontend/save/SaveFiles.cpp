#include "frontend/save/SaveFiles.h"

#include <cstring>

const char gDirName[] = "/BAQTRV-52814R";

namespace {

std::string Prefixed(const char* templ, const char* name, size_t maxName) {
  std::string s(templ, kSaveNamePrefixLength);
  if (name) s.append(name, strnlen(name, maxName));
  return s;
}

template <class Record>
bool BuildImage(const Record& file, std::span<uint8_t> image, size_t size) {
  if (image.size() != size) return false;
  std::memcpy(image.data(), &file, sizeof(Record));
  std::memset(image.data() + sizeof(Record), 0, size - sizeof(Record));
  return true;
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
