// Exception records: an error code and texts (comment, method, file) with a
// line number, a time stamp and an optional parent, kept on a bounded stack.
// Nothing throws them; they are records to collect and print.
#pragma once

#include <cstdint>

#include "common/w/Block.h"
#include "common/w/Log.h"

namespace W {

// Stamped into each new exception, then increased.
extern uint32_t gExceptionTimer;
// Formatting buffer of SetComment; longer comments are cut to fit.
constexpr unsigned int kCharBufferSize = 1000;
extern char gtCharBuffer[kCharBufferSize];

class Exception {
 public:
  Exception();
  explicit Exception(const char* comment);
  Exception(const char* comment, const char* methodName);
  Exception(long errorCode, const char* comment, const char* methodName);
  Exception(const Exception& other);
  // With a block the texts are appended to it (and never freed here).
  explicit Exception(Block* block);
  Exception(Block* block, const Exception& other);
  Exception(Block* block, long errorCode, const char* comment, const char* methodName);
  Exception(Block* block, const char* comment);
  Exception& operator=(const Exception&) = delete;

  virtual void OnCreate() {}
  virtual ~Exception();
  virtual void Print(Log& log);
  virtual long QualifiedErrorCode() const { return _errorCode; }
  virtual const char* ExceptionName() const { return nullptr; }
  virtual const char* ClassName() const { return nullptr; }

  void SetComment(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetFileName(const char* fileName) { Store(_fileName, fileName); }
  void SetMethodName(const char* methodName) { Store(_methodName, methodName); }
  void SetLineNumber(long line) { _lineNumber = line; }
  void SetTimeStamp(uint32_t stamp) { _timeStamp = stamp; }
  void SetThrown(bool thrown) { _thrown = thrown; }
  void SetParentException(Exception* parent, bool mfcParent = false) {
    _parentException = parent;
    _mfcParentException = mfcParent;
  }
  void SetErrorCode(long code) { _errorCode = code; }
  void PrintMFCExceptions() {}

  Block* GetBlock() const { return _block; }
  long ErrorCode() const { return _errorCode; }
  // The texts; "" when absent.
  const char* Comment() const { return Text(_comment); }
  const char* MethodName() const { return Text(_methodName); }
  const char* FileName() const { return Text(_fileName); }
  bool HasMethodName() const { return Present(_methodName); }
  bool HasFileName() const { return Present(_fileName); }
  long LineNumber() const { return _lineNumber; }
  uint32_t TimeStamp() const { return _timeStamp; }
  bool Thrown() const { return _thrown; }
  Exception* ParentException() const { return _parentException; }
  bool MfcParentException() const { return _mfcParentException; }

 private:
  // A text is an owned copy on the general heap, or, with a block, an offset
  // into the block (which may move when it grows).
  struct TextRef {
    char* owned = nullptr;
    uint32_t offset = 0;
  };
  void Init(Block* block, long errorCode, const char* comment, const char* methodName, bool stamp);
  void Store(TextRef& ref, const char* text);
  const char* Text(const TextRef& ref) const;
  bool Present(const TextRef& ref) const;

  Block* _block;
  long _errorCode;
  TextRef _comment;
  TextRef _methodName;
  TextRef _fileName;
  long _lineNumber;
  uint32_t _timeStamp;
  bool _thrown;
  Exception* _parentException;
  bool _mfcParentException;
};

class SystemException : public Exception {
 public:
  enum Code { cNoError = 0, cExceptionStackOverflow = 1, cNotImplemented = 2 };
  using Exception::Exception;
  long QualifiedErrorCode() const override { return 0; }
  const char* ExceptionName() const override;
  const char* ClassName() const override { return "SystemException"; }
};

// Holds up to 40 exceptions, which it owns (they must come from new).
class ExceptionStack {
 public:
  static constexpr unsigned int kMaxExceptions = 40;

  ExceptionStack() { Init(); }
  ~ExceptionStack() { Clear(); }
  ExceptionStack(const ExceptionStack&) = delete;
  ExceptionStack& operator=(const ExceptionStack&) = delete;

  void Init() { _number = 0; }
  // Destroys every held exception.
  void Clear();
  void Push(Exception* e);
  // Pushes a new exception holding copies of e's comment, method and file.
  void Push(Exception& e);
  void Print(Log& log, bool newestFirst = false);

  unsigned int Number() const { return _number; }
  Exception* At(unsigned int i) const { return i < _number ? _stack[i] : nullptr; }

 private:
  Exception* _stack[kMaxExceptions];
  unsigned int _number;
};

}  // namespace W
