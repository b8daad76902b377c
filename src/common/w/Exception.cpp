#include "common/w/Exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace W {

uint32_t gExceptionTimer = 0;
char gtCharBuffer[kCharBufferSize];

namespace {
char* Duplicate(const char* text) {
  if (!text) text = "";
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}
}  // namespace

void Exception::Init(Block* block, long errorCode, const char* comment, const char* methodName, bool stamp) {
  _block = block;
  _errorCode = errorCode;
  _lineNumber = 0;
  _timeStamp = 0;
  _thrown = false;
  _parentException = nullptr;
  _mfcParentException = false;
  Store(_comment, comment);
  Store(_methodName, methodName);
  Store(_fileName, nullptr);
  if (stamp) _timeStamp = gExceptionTimer++;
}

Exception::Exception() { Init(nullptr, 0, nullptr, nullptr, true); }
Exception::Exception(const char* comment) { Init(nullptr, 0, comment, nullptr, true); }
Exception::Exception(const char* comment, const char* methodName) { Init(nullptr, 0, comment, methodName, true); }
Exception::Exception(long errorCode, const char* comment, const char* methodName) {
  Init(nullptr, errorCode, comment, methodName, true);
}
Exception::Exception(const Exception& other) {
  Init(nullptr, other._errorCode, other.Comment(), other.MethodName(), false);
  Store(_fileName, other.FileName());
  _lineNumber = other._lineNumber;
  _timeStamp = other._timeStamp;
  _thrown = other._thrown;
  _parentException = other._parentException;
  _mfcParentException = other._mfcParentException;
}
Exception::Exception(Block* block) { Init(block, 0, nullptr, nullptr, true); }
Exception::Exception(Block* block, const Exception& other) {
  Init(block, other._errorCode, other.Comment(), other.MethodName(), true);
  Store(_fileName, other.FileName());
  _lineNumber = other._lineNumber;
  _thrown = other._thrown;
  _parentException = other._parentException;
  _mfcParentException = other._mfcParentException;
}
Exception::Exception(Block* block, long errorCode, const char* comment, const char* methodName) {
  Init(block, errorCode, comment, methodName, true);
}
Exception::Exception(Block* block, const char* comment) { Init(block, 0, comment, nullptr, true); }

Exception::~Exception() {
  std::free(_comment.owned);
  std::free(_methodName.owned);
  std::free(_fileName.owned);
}

void Exception::Store(TextRef& ref, const char* text) {
  if (_block) {
    ref.offset = _block->AppendString(text);
  } else {
    char* copy = Duplicate(text);
    std::free(ref.owned);
    ref.owned = copy;
  }
}

const char* Exception::Text(const TextRef& ref) const {
  if (_block) {
    const char* p = static_cast<const char*>(_block->Ptr(ref.offset));
    return p ? p : "";
  }
  return ref.owned ? ref.owned : "";
}

bool Exception::Present(const TextRef& ref) const { return Text(ref)[0] != '\0'; }

void Exception::SetComment(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(gtCharBuffer, sizeof gtCharBuffer, format ? format : "", ap);
  va_end(ap);
  Store(_comment, gtCharBuffer);
}

void Exception::Print(Log& log) {
  const char* name = ExceptionName();
  log(" ..exception%s: \"%s\", %s", _thrown ? " thrown" : "", name ? name : "", Comment());
  if (HasMethodName() || HasFileName()) log("  from %s  %s,  %ld", MethodName(), FileName(), _lineNumber);
  if (_parentException) {
    const char* parentName = _parentException->ExceptionName();
    if (parentName) log("  --> %s", parentName);
  }
  log.NewLine(2);
}

const char* SystemException::ExceptionName() const {
  switch (ErrorCode()) {
    case cNoError: return "NoError";
    case cExceptionStackOverflow: return "ExceptionStackOverflow";
    case cNotImplemented: return "NotImplemented";
    default: return "Unknown";
  }
}

void ExceptionStack::Clear() {
  for (unsigned int i = 0; i < _number; ++i) delete _stack[i];
  _number = 0;
}

void ExceptionStack::Push(Exception* e) {
  if (_number >= kMaxExceptions) {
    Clear();
    _stack[_number++] = new SystemException(SystemException::cExceptionStackOverflow, nullptr, nullptr);
  }
  _stack[_number++] = e;
}

void ExceptionStack::Push(Exception& e) {
  auto* copy = new Exception(e.Comment(), e.MethodName());
  copy->SetFileName(e.FileName());
  Push(copy);
}

void ExceptionStack::Print(Log& log, bool newestFirst) {
  log.NewLine(1);
  for (unsigned int k = 0; k < _number; ++k) {
    Exception* e = _stack[newestFirst ? _number - 1 - k : k];
    if (e) e->Print(log);
  }
}

}  // namespace W
