// The program's command line: host options, and the launcher's NAME=VALUE
// arguments that are passed through to the disc launcher's interface
// (platform/launcher).
#pragma once

#include <string>
#include <vector>

namespace Host {

struct Options {
  std::string disc;            // --disc DIR
  std::string memcard;         // --memcard DIR
  bool headless = false;       // --headless
  long frames = -1;            // --frames N (stop after N frames; -1 = run on)
  std::vector<long> screenshots;  // --screenshot N,N,...
  std::string screenshotDir = ".";  // --screenshot-dir DIR
  std::string input;           // --input FILE
  std::string wav;             // --wav FILE (headless: the sound as a WAV file)
  int scale = 0;               // --scale N (0 = fit the window)
  bool fullscreen = false;     // --fullscreen
  bool log = false;            // --log
  bool noMovies = false;       // --no-movies (the game plays no movie)
  long stageFrom = -1;         // --stage-times FROM-TO: stage times of frames FROM to TO-1
  long stageTo = -1;
  bool help = false;           // --help
  std::vector<std::string> launcherArgs;  // NAME=VALUE arguments, in order
};

// Parses argv. Returns false and sets *error for an unknown option, a missing
// or bad value, or a screenshot of a frame after the last one --frames runs.
bool ParseOptions(int argc, char** argv, Options* out, std::string* error);
// The --help text.
std::string OptionsHelp(const char* program);
// The program's data folder: $XDG_DATA_HOME/riptyd, or ~/.local/share/riptyd.
std::string DataHome();
// The default memory-card folder: DataHome()/memcard.
std::string DefaultMemcardDir();

}  // namespace Host
