/*
 * Implements the command-line tools' shared plumbing: arguments, whole-file input and output, and
 * strict number parsing. File functions return false and leave one line in the error string.
 * Operands, Usage, Fail and WriteFromDescription turn an outcome into an exit status that main can
 * return. Nothing is kept between calls, so the functions can be used in whatever order a tool
 * needs.
 */
#include "toolio/ToolIo.h"

#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace ToolIo {

// crc32_z takes a size_t length, where zlib's crc32 takes an unsigned int, so a large n is not cut
// short.
uint32_t Crc32(uint32_t crc, const void* data, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), n));
}
namespace fs = std::filesystem;

namespace {

// What is wrong with reading path, before opening it: a folder or some other
// thing that is not a regular file. Empty when it may be a file (missing
// files are left to the open, whose errno says so).
std::string NotAFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status s = fs::status(path, ec);
  // When the status cannot be read, the reason is left empty so that the open that follows reports
  // its own errno.
  if (ec) return "";
  if (fs::is_directory(s)) return "is a directory";
  if (fs::exists(s) && !fs::is_regular_file(s)) return "is not a regular file";
  return "";
}

}  // namespace

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

// Arguments are judged in order and the first -h or unknown option ends the scan, so "--bad -h" is
// bad usage and "-h --bad" prints the help. -1 is used for "go on" because 0, 1 and 2 are exit
// statuses.
int Operands(int argc, char** argv, const char* tool, const char* help, std::vector<std::string>* operands) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (IsHelp(a)) {
      std::fputs(help, stdout);
      return kDone;
    }
    if (a.size() > 1 && a[0] == '-') return Usage(tool, "unknown option \"" + a + "\"");
    operands->push_back(a);
  }
  return -1;
}

int Usage(const char* tool, const std::string& why) {
  std::fprintf(stderr, "%s: %s (%s --help for usage)\n", tool, why.c_str(), tool);
  return kBadUsage;
}

int Fail(const char* tool, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", tool, why.c_str());
  return kBadInput;
}

// The buffer is emptied first, even when the call then fails. After an error in the middle of the
// file it holds what was read so far, so use it only when the result is true.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  if (path.empty()) return (*error = "cannot read an empty file name"), false;
  if (const std::string why = NotAFile(path); !why.empty()) return (*error = "cannot read " + path + ": " + why), false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return (*error = "cannot read " + path + ": " + std::strerror(errno)), false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  const bool failed = std::ferror(f);
  // errno is saved before fclose, which may change it.
  const int err = errno;
  std::fclose(f);
  if (failed) return (*error = "cannot read " + path + ": " + std::strerror(err)), false;
  return true;
}

bool ReadText(const std::string& path, std::string* text, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes, error)) return false;
  // The file was read in binary mode, so line ends arrive unchanged; text is assigned only on
  // success.
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// A size of 0 is a valid write and leaves an empty file, since fwrite then returns 0, which equals
// size.
bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error) {
  if (path.empty()) return (*error = "cannot write an empty file name"), false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return (*error = "cannot write " + path + ": is a directory"), false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return (*error = "cannot write " + path + ": " + std::strerror(errno)), false;
  const bool wrote = std::fwrite(data, 1, size, f) == size;
  const int err = errno;
  // fclose stands first in the condition so that the file is closed in both cases. Its result
  // counts because buffered bytes may reach the disk only here, so a full disk can show up this
  // late.
  if (std::fclose(f) != 0 || !wrote) {
    std::remove(path.c_str());
    *error = "cannot write " + path + ": " + std::strerror(wrote ? errno : err);
    return false;
  }
  return true;
}

bool MakeFolder(const std::string& path, std::string* error) {
  if (path.empty()) return (*error = "cannot create a folder with an empty name"), false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  if (fs::exists(path, ec)) return (*error = "cannot create " + path + ": a file of that name is in the way"), false;
  fs::create_directories(path, ec);
  // The error code decides, not the return value: create_directories also returns false when there
  // was nothing to create.
  if (ec) return (*error = "cannot create " + path + ": " + ec.message()), false;
  return true;
}

std::vector<std::string> StatementWords(const std::string& line) {
  // Without a '#', find gives npos and substr keeps the whole line. The cut is made inside a word
  // too: "a#b c" yields just "a".
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The output is opened only after make and check have both passed, so a bad description leaves an
// existing output file as it was.
int WriteFromDescription(
    const char* tool, const std::vector<std::string>& operands,
    const std::function<bool(const std::string& text, std::vector<uint8_t>* image, std::string* error)>& make,
    const std::function<bool(const void* image, size_t size, const char* name, char* diagnostic, size_t room)>&
        check) {
  if (operands.size() != 2 || operands[0].empty() || operands[1].empty())
    return Usage(tool, "give the description and the output");
  std::string text, error;
  if (!ReadText(operands[0], &text, &error)) return Fail(tool, error);
  std::vector<uint8_t> image;
  if (!make(text, &image, &error)) return Fail(tool, operands[0] + ": " + error);
  // Zeroed so that it is a valid empty string even if check fails without writing a reason.
  char diagnostic[256] = {};
  if (!check(image.data(), image.size(), operands[1].c_str(), diagnostic, sizeof diagnostic))
    return Fail(tool, diagnostic);
  if (!WriteFile(operands[1], image, &error)) return Fail(tool, error);
  return kDone;
}

// strtoull would skip leading space and accept a sign, turning "-1" into a huge value, so both are
// refused first. With hex false the base is 0: "0x10" is 16 and "010" is octal 8. value is written
// only on success.
bool ParseU32(const std::string& text, bool hex, uint32_t* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
    return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 0);
  if (errno || *end || end == text.c_str() || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool ParseFloat(const std::string& text, float* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(text.c_str(), &end);
  // "inf" and "nan" parse without setting errno, so isfinite is what refuses them; *end refuses
  // trailing text such as "1.5x".
  if (errno || *end || end == text.c_str() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseLong(const std::string& text, long lo, long hi, long* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 0);
  // On overflow strtol returns LONG_MIN or LONG_MAX, which could lie within [lo, hi], so errno has
  // to be tested as well as the range.
  if (errno || *end || end == text.c_str() || v < lo || v > hi) return false;
  *value = v;
  return true;
}

}  // namespace ToolIo
