// The AI's log: a printf-style writer with an indentation level that hands
// finished pieces of text to a LogOut, an output the game supplies.
//
// Every unit, craft controller and tracker writes through one shared log,
// `Log::none` (reached as `Unit::log`). Until an output is installed in it
// (`Unit::setLog`) it has none and every call returns at once: the log never
// fails and never reports an error to the AI. Formatting shares one line
// buffer of 1000 characters (a longer text is cut to 999), so the log is for
// the main thread only and is not re-entrant.
#pragma once

namespace ZAI {

// Where log text goes. `write` receives complete pieces in order: one blank
// of indentation, one formatted piece, or one new line. The base does nothing.
class LogOut {
 public:
  virtual ~LogOut() = default;
  virtual void write(const char* text) { (void)text; }
  virtual void close() {}
  virtual void clear() {}
  virtual const char* getBuffer() { return nullptr; }
};

class Log {
 public:
  static constexpr int kLineBufferSize = 1000;

  Log() = default;
  explicit Log(LogOut* out, int indent = 0) : logOut(out), currentIndent(indent) {}
  Log(const Log&) = default;
  Log& operator=(const Log&) = default;
  virtual ~Log() { logOut = nullptr; }  // forgets the output, never destroys it

  // Indentation, the formatted text, then a new line.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The formatted text alone.
  void pr(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void newline(int n = 1);
  void indent();

  LogOut* logOut = nullptr;
  int currentIndent = 0;

  // The shared AI log.
  static Log none;
};

// A counter behaviour units bump where a developer may want to stop.
struct Pause {
  int count = 0;
  void operator()() { ++count; }
};
extern Pause pause;

}  // namespace ZAI
