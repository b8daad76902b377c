// sndpack KIND LIST OUT: makes a sound bank (.BNK), a stream (.VPK) or a
// phrase file (.SDF) from the WAV files a text list names.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sndpack/SndPack.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: sndpack bank LIST OUT.BNK\n"
    "       sndpack stream LIST OUT.VPK\n"
    "       sndpack phrases LIST OUT.SDF\n"
    "\n"
    "Reads the text LIST, one WAV file (16-bit PCM) a line, paths relative to\n"
    "the list's folder; blank lines and lines starting with # are skipped.\n"
    "\n"
    "bank: one mono sound per line, in bank order, with optional settings:\n"
    "  FILE.wav [loop | loop=START:END] [volume=0..1024] [group=0..7]\n"
    "           [bend=SEMITONES] [reverb=0..1024]\n"
    "stream: one line, FILE.wav [TEXT...]: a mono or stereo stream.\n"
    "phrases: one phrase a line, FILE.wav [TEXT...]; prints each phrase's\n"
    "  address (the sector after the file's first, counting from 0).\n"
    "docs/AUDIO.md describes the formats.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  a file cannot be read or written, or the list or a WAV is bad\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

int Usage(const std::string& why) { return ToolIo::Usage("sndpack", why); }
int Fail(const std::string& why) { return ToolIo::Fail("sndpack", why); }

// A list line that names a file. number is its 1-based place in the list file, kept because
// skipped lines make the index in the vector differ from it.
struct Line {
  int number;
  std::vector<std::string> words;
};

// Splits at white space, so a file name with a space in it cannot be given. A # counts as a
// comment mark just at the start of the first word; further on it is part of a setting or text.
std::vector<Line> ListLines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    Line l{n, {}};
    for (std::string w; words >> w;) l.words.push_back(w);
    if (!l.words.empty() && l.words[0][0] != '#') lines.push_back(l);
  }
  return lines;
}

// An absolute name replaces dir in the join, so such paths work as well. A ReadWav failure gets
// the path put in front, as its own message names no file.
bool LoadWav(const std::filesystem::path& dir, const std::string& name, SndPack::Pcm* pcm, std::string* error) {
  std::vector<uint8_t> bytes;
  const std::string path = (dir / name).string();
  if (!ToolIo::ReadFile(path, &bytes, error)) return false;
  if (!SndPack::ReadWav(bytes, pcm, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Joins the words after the file name with single spaces, so runs of blanks in the list shrink to
// one. A line with just a file name gives an empty text.
std::string Rest(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  return text;
}

// One bank setting; false with *error for an unknown or bad one.
bool Setting(const std::string& w, SndPack::BankSound* s, std::string* error) {
  // Without an equals sign eq is npos, and the substr below then takes the whole word as the key.
  const size_t eq = w.find('=');
  const std::string key = w.substr(0, eq), value = eq == std::string::npos ? "" : w.substr(eq + 1);
  uint32_t v = 0;
  // Leaves loopEnd as it is; at its default of 0, WriteBank loops to the end of the samples.
  if (key == "loop" && eq == std::string::npos) {
    s->loopStart = 0;
    return true;
  }
  if (key == "loop") {
    const size_t colon = value.find(':');
    uint32_t a = 0, b = 0;
    // START has to fit the signed loopStart, where negative values mean a one-shot. Whether START
    // lies before END and inside the samples is left to WriteBank, which knows the frame count.
    if (colon == std::string::npos || !ToolIo::ParseU32(value.substr(0, colon), false, &a) ||
        !ToolIo::ParseU32(value.substr(colon + 1), false, &b) || a > 0x7FFFFFFF) {
      *error = "loop=START:END wants two sample numbers: " + w;
      return false;
    }
    s->loopStart = static_cast<int32_t>(a);
    s->loopEnd = b;
    return true;
  }
  // Every remaining key takes a number. A bad number, a value out of range and an unknown key all
  // fall through to the same message.
  const bool ok = ToolIo::ParseU32(value, false, &v);
  if (ok && key == "volume" && v <= 1024) s->volume = static_cast<uint16_t>(v);
  else if (ok && key == "group" && v <= 7) s->volGroup = static_cast<uint8_t>(v);
  else if (ok && key == "bend" && v >= 1 && v <= 48) s->bendRange = static_cast<uint8_t>(v);
  else if (ok && key == "reverb" && v <= 1024) s->reverbSend = static_cast<uint16_t>(v);
  else {
    *error = "unknown or out-of-range setting " + w;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  if (const int status = ToolIo::Operands(argc, argv, "sndpack", kHelp, &args); status >= 0) return status;
  if (args.size() != 3) return Usage("give the kind, the list and the output file");
  const std::string& kind = args[0];
  if (kind != "bank" && kind != "stream" && kind != "phrases") return Usage("unknown kind \"" + kind + "\"");
  std::string text, error;
  if (!ToolIo::ReadText(args[1], &text, &error)) return Fail(error);
  // Empty when the list is given without a folder, and the join in LoadWav then yields the bare
  // file name.
  const std::filesystem::path dir = std::filesystem::path(args[1]).parent_path();
  const std::vector<Line> lines = ListLines(text);
  if (lines.empty()) return Fail(args[1] + ": the list names no WAV file");
  // Prefix for messages about one line, such as "list.txt:3: ".
  auto at = [&](const Line& l) { return args[1] + ":" + std::to_string(l.number) + ": "; };
  std::vector<uint8_t> out;
  if (kind == "bank") {
    std::vector<SndPack::BankSound> sounds;
    for (const Line& l : lines) {
      SndPack::BankSound s;
      if (!LoadWav(dir, l.words[0], &s.pcm, &error)) return Fail(at(l) + error);
      // Settings apply from left to right, so when one is repeated the last one holds.
      for (size_t i = 1; i < l.words.size(); ++i)
        if (!Setting(l.words[i], &s, &error)) return Fail(at(l) + error);
      sounds.push_back(std::move(s));
    }
    // WriteBank numbers the sounds from 0 in its messages, which is the order of the lines kept
    // and not their line numbers.
    if (!SndPack::WriteBank(sounds, &out, &error)) return Fail(args[1] + ": " + error);
  } else if (kind == "stream") {
    if (lines.size() != 1) return Fail(args[1] + ": a stream list names one WAV file");
    SndPack::Pcm pcm;
    if (!LoadWav(dir, lines[0].words[0], &pcm, &error)) return Fail(at(lines[0]) + error);
    if (!SndPack::WriteStream(pcm, Rest(lines[0].words), &out, &error)) return Fail(args[1] + ": " + error);
  } else {
    std::vector<SndPack::Pcm> phrases;
    std::vector<std::string> texts;
    // phrases and texts grow together, so index i means the same list line in both and in lines;
    // the listing below relies on that.
    for (const Line& l : lines) {
      SndPack::Pcm pcm;
      if (!LoadWav(dir, l.words[0], &pcm, &error)) return Fail(at(l) + error);
      phrases.push_back(std::move(pcm));
      texts.push_back(Rest(l.words));
    }
    std::vector<uint32_t> addresses;
    if (!SndPack::WritePhraseFile(phrases, texts, &out, &addresses, &error)) return Fail(args[1] + ": " + error);
    // Prints index, address and file name for each phrase. This comes before the file is written,
    // so a listing alone does not prove success.
    for (size_t i = 0; i < addresses.size(); ++i) std::printf("%zu %u %s\n", i, addresses[i], lines[i].words[0].c_str());
  }
  // All three kinds end here with the whole image in out, so a bad list or WAV leaves the output
  // file untouched.
  if (!ToolIo::WriteFile(args[2], out, &error)) return Fail(error);
  return ToolIo::kDone;
}
