#include "common/w/Log.h"

#include <cstring>

W::Log gLog;

namespace W {

Log::Log(FILE* file, FILE* echo)
    : _file(file), _echo(echo), _buffer(nullptr), _bufferSize(0), _indent(0), _idCounts{}, _bufferCapacity(0) {}

Log::Log(char* buffer, unsigned int capacity) : Log(nullptr) { SetBuffer(buffer, capacity); }

void Log::SetFile(FILE* file) {
  _file = file;
  _bufferSize = 0;
  ResetCounts();
}

void Log::SetBuffer(char* buffer, unsigned int capacity) {
  _buffer = capacity ? buffer : nullptr;
  _bufferCapacity = _buffer ? capacity : 0;
  _bufferSize = 0;
  if (_buffer) _buffer[0] = '\0';
  ResetCounts();
}

void Log::Reset() {
  _bufferSize = 0;
  if (_buffer) _buffer[0] = '\0';
  ResetCounts();
}

void Log::Flush() {
  if (_file) std::fflush(_file);
}

void Log::ResetCounts() { std::memset(_idCounts, 0, sizeof _idCounts); }

void Log::Write(const char* text, size_t n) {
  if (_file) std::fwrite(text, 1, n, _file);
  if (_buffer) {
    const size_t room = _bufferCapacity - 1 - _bufferSize;
    const size_t k = n < room ? n : room;
    std::memcpy(_buffer + _bufferSize, text, k);
    _bufferSize += static_cast<uint32_t>(k);
    _buffer[_bufferSize] = '\0';
  }
  if (_echo) std::fwrite(text, 1, n, _echo);
}

void Log::Spaces(int n) {
  static const char kSpaces[] = "                                ";
  while (n > 0) {
    const int k = n < 32 ? n : 32;
    Write(kSpaces, static_cast<size_t>(k));
    n -= k;
  }
}

void Log::VPrint(const char* format, va_list ap) {
  if (!_file && !_buffer && !_echo) return;
  char small[512];
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    Write(small, static_cast<size_t>(n));
    return;
  }
  // Long text: format again into a block of its own size.
  char* big = new char[static_cast<size_t>(n) + 1];
  std::vsnprintf(big, static_cast<size_t>(n) + 1, format, ap);
  Write(big, static_cast<size_t>(n));
  delete[] big;
}

void Log::operator()(const char* format, ...) {
  Spaces(_indent);
  va_list ap;
  va_start(ap, format);
  VPrint(format, ap);
  va_end(ap);
  Write("\n", 1);
}

void Log::operator()(unsigned int id, const char* format, ...) {
  if (id < kNumberIds) ++_idCounts[id];
  Spaces(_indent);
  va_list ap;
  va_start(ap, format);
  VPrint(format, ap);
  va_end(ap);
  Write("\n", 1);
}

void Log::Print(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VPrint(format, ap);
  va_end(ap);
}

void Log::PrintIndent() { Spaces(_indent); }

void Log::operator[](int n) { Spaces(n); }

void Log::NewLine(unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) Write("\n", 1);
}

void Log::PutChar(int c) {
  const char ch = static_cast<char>(c);
  Write(&ch, 1);
}

void Log::PrintDoc(const char* text) {
  Spaces(_indent);
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    Write(p, 1);
    if (*p == '\n' && p[1]) Spaces(_indent);
  }
}

}  // namespace W
