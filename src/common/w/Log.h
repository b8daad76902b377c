// An indented text log written to up to three destinations at once: a file,
// an echo file and a text buffer. Each is optional; a log with none of them
// accepts every call and writes nothing.
//
// The buffer has a capacity: text that would not fit is cut, and the buffer
// always stays zero-terminated.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace W {

class Log {
 public:
  static constexpr unsigned int kNumberIds = 8;

  Log() : Log(nullptr) {}
  explicit Log(FILE* file, FILE* echo = nullptr);
  Log(char* buffer, unsigned int capacity);

  void SetFile(FILE* file);
  void SetEcho(FILE* echo) { _echo = echo; }
  void SetBuffer(char* buffer, unsigned int capacity);
  void Reset();
  void Flush();
  FILE* GetFile() const { return _file; }
  FILE* GetEcho() const { return _echo; }
  char* GetBuffer() const { return _buffer; }
  unsigned int GetBufferSize() const { return _bufferSize; }

  void SetIndent(int indent) { _indent = indent < 0 ? 0 : indent; }
  int GetIndent() const { return _indent; }
  Log& operator+=(int n) { SetIndent(_indent + n); return *this; }
  Log& operator-=(int n) { SetIndent(_indent - n); return *this; }

  unsigned int Count(unsigned int id) const { return id < kNumberIds ? _idCounts[id] : 0; }
  void ResetCounts();

  // The indentation, the formatted text and a new line.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same, counting the line under id (ids 0-7; others count nothing).
  void operator()(unsigned int id, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The formatted text alone.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void VPrint(const char* format, va_list ap);
  void PrintIndent();
  Log& operator*() { PrintIndent(); return *this; }
  void operator[](int n);  // n spaces
  void NewLine(unsigned int n = 1);
  void PutChar(int c);
  // The indentation, then the text; after each new line the indentation is
  // written again when more text follows.
  void PrintDoc(const char* text);

 private:
  void Write(const char* text, size_t n);
  void Spaces(int n);

  FILE* _file;
  FILE* _echo;
  char* _buffer;
  uint32_t _bufferSize;
  int32_t _indent;
  uint32_t _idCounts[kNumberIds];
  uint32_t _bufferCapacity;
};

}  // namespace W

// The application's global log: no file, no echo, no buffer.
extern W::Log gLog;
