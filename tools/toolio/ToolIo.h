// Files for the command-line tools in tools/: reading an input whole and
// writing an output whole, with every failure returned as one line that
// names the file and says what is wrong ("is a directory", "No such file or
// directory", ...), never as an exception or a crash. The tools print that
// line after their own name and exit with the status for bad input.
//
// The tools share one convention, which their --help texts state:
//   exit 0   done (and for -h / --help, which prints the usage on stdout);
//   exit 1   bad input: a file that cannot be read or written, or whose
//            contents are not what the tool takes (one line on stderr);
//   exit 2   bad usage: unknown options, missing or extra arguments, bad
//            option values (one line on stderr and a pointer to --help).
// A tool whose output is a folder (mkdisc, animwriter) creates it and its
// parents; a tool whose output is one named file writes it in a folder that
// must exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ToolIo {

constexpr int kDone = 0;
constexpr int kBadInput = 1;
constexpr int kBadUsage = 2;

// CRC-32 (zlib's polynomial and values) of n bytes, continuing from crc (0
// to start): the run checksums the tools and demos print.
uint32_t Crc32(uint32_t crc, const void* data, size_t n);

// True for "-h" and "--help".
bool IsHelp(const std::string& arg);

// The command line of a tool whose only option is -h / --help: the other
// arguments in order go to `operands`. For -h / --help it prints `help` on
// standard output and returns kDone; for any other argument that starts with
// '-' (a lone "-" is an operand) it writes the bad-usage line and returns
// kBadUsage; otherwise it returns -1 and the tool goes on.
int Operands(int argc, char** argv, const char* tool, const char* help, std::vector<std::string>* operands);

// One line on standard error, "TOOL: WHY" (for bad usage followed by a
// pointer to TOOL --help), and the exit status it stands for.
int Usage(const char* tool, const std::string& why);
int Fail(const char* tool, const std::string& why);

// The whole of a regular file. False with "cannot read PATH: WHY".
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool ReadText(const std::string& path, std::string* text, std::string* error);

// Writes the bytes to path (replacing it); a file left half written is
// removed. False with "cannot write PATH: WHY".
bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error);
inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  return WriteFile(path, bytes.data(), bytes.size(), error);
}

// Creates the folder and its parents when missing. False with "cannot
// create PATH: WHY" (for instance when a file is in the way).
bool MakeFolder(const std::string& path, std::string* error);

// The words of one line of a text description, with what follows a '#'
// (a comment) left out; none for a blank or comment line.
std::vector<std::string> StatementWords(const std::string& line);

// The body of a writer command that turns the text file DESCRIPTION into the
// file OUTPUT (`operands` holds the two): reads the text, makes the image
// with `make` (false with a reason, reported after "DESCRIPTION: "), checks
// it as the game does with `check` (the loader's Validate: image, size, the
// output's name, a diagnostic buffer) and writes it. Returns the exit status
// after one line on standard error for any failure.
int WriteFromDescription(
    const char* tool, const std::vector<std::string>& operands,
    const std::function<bool(const std::string& text, std::vector<uint8_t>* image, std::string* error)>& make,
    const std::function<bool(const void* image, size_t size, const char* name, char* diagnostic, size_t room)>&
        check);

// Parses a whole unsigned number (decimal, or hex with 0x; base 16 when
// `hex` even without the prefix) that fits 32 bits.
bool ParseU32(const std::string& text, bool hex, uint32_t* value);
// Parses a whole finite float.
bool ParseFloat(const std::string& text, float* value);
// Parses a whole integer (decimal, hex with 0x, octal with a leading 0)
// within [lo, hi].
bool ParseLong(const std::string& text, long lo, long hi, long* value);

}  // namespace ToolIo
