/*
 * Turns speech source text into a phrase file and a database that points into it. Parse fills a
 * Source and checks its rules; Build then relies on those rules, speaks the phrases and lays out
 * both results. The synthesizer reaches Build as a function, so Espeak and a test's tone generator
 * are interchangeable. The phrase file has to be written before the database, because the sentence
 * records hold the addresses it hands back. Silent replaces Build where HaveEspeak finds no
 * synthesizer.
 */
#include "speechbuild/SpeechBuild.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "dbwriter/SdbWriter.h"

// POSIX leaves this declaration to the program. Both spawns pass it on, so the child gets this
// process's environment.
extern char** environ;

namespace SpeechBuild {
namespace {

// The false result lets a caller store the reason and leave in one statement. A null error drops
// the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// A carriage return counts as blank, so sources with CRLF line ends read the same. A string of
// blanks gives "" before the length arithmetic could use npos.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Nine digits at most keep the value at or below 999999999, so it fits 32 bits and stoul cannot
// throw. Signs and blanks are refused, and *key is untouched on failure.
bool ParseKey(const std::string& word, uint32_t* key) {
  if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  *key = static_cast<uint32_t>(std::stoul(word));
  return true;
}

// Reads on from where the caller stopped, after the KEY word. v->name may already be changed when
// a later check fails, so the caller must drop v on false. Only lower case letters pass: "en-us"
// is taken, "en-US" is not.
bool ParseVoice(std::istringstream& in, Voice* v) {
  std::string speed, pitch;
  if (!(in >> v->name >> speed >> pitch)) return false;
  // Voice names are letters, digits, '-', '+' and '_' only.
  if (v->name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-+_") != std::string::npos) return false;
  uint32_t s = 0, p = 0;
  if (!ParseKey(speed, &s) || !ParseKey(pitch, &p) || s < 80 || s > 450 || p > 99) return false;
  v->speed = static_cast<int>(s);
  v->pitch = static_cast<int>(p);
  return true;
}

// Shifting writes the low byte first whatever the host's byte order: 0x01FFFFFF becomes FF FF FF
// 01.
void Put32(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// Goes down one table per key and makes the missing ones. Past the last key the table is a leaf,
// whose records are numbered in order of arrival: two sentences under 3 1 become records 0 and 1
// of the table reached through 3, then 1. Parse's rule that no path leads through another keeps
// branch records out of leaf tables.
void Insert(SdbWriter::Table& t, const std::vector<uint32_t>& keys, size_t at, std::vector<uint8_t> sentence) {
  if (at == keys.size()) {
    t.leaf = true;
    SdbWriter::Table::Record r;
    r.key = static_cast<uint32_t>(t.records.size());
    r.sentence = std::move(sentence);
    t.records.push_back(std::move(r));
    return;
  }
  // Reusing the branch keeps paths with a common start, such as 3 1 and 3 2, under a single record
  // for key 3.
  for (auto& r : t.records)
    if (r.key == keys[at] && r.child) return Insert(*r.child, keys, at + 1, std::move(sentence));
  SdbWriter::Table::Record r;
  r.key = keys[at];
  r.child = std::make_unique<SdbWriter::Table>();
  Insert(*r.child, keys, at + 1, std::move(sentence));
  t.records.push_back(std::move(r));
}

}  // namespace

// The first entry with the key wins if a key is listed twice. The result refers into this Source,
// so it must not outlive it.
const Voice& Source::VoiceOf(const Path& p) const {
  for (const auto& [key, voice] : voices)
    if (!p.keys.empty() && p.keys[0] == key) return voice;
  return defaultVoice;
}

// *out is cleared first and filled while reading, so after a failure it holds a partial source
// that must not be used.
bool Parse(const std::string& text, const std::string& fileName, Source* out, std::string* error) {
  *out = Source{};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  size_t open = 0, opened = 0;  // the paths the next sentences go under: [opened, opened + open)
  // number is captured by reference, so the message names the line being read at the time of the
  // call. The checks after the loop use Fail directly, as they concern the whole file.
  auto bad = [&](const std::string& why) { return Fail(error, fileName + ":" + std::to_string(number) + ": " + why); };
  while (std::getline(lines, line)) {
    ++number;
    // The cut comes before any parsing, so a '#' cannot be part of a spoken phrase either.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "database") {
      if (!(in >> out->database >> out->sdf)) return bad("database needs a name and a phrase file");
    } else if (word == "voice") {
      std::string which;
      Voice v;
      if (!(in >> which) || !ParseVoice(in, &v)) return bad("voice needs KEY|* VOICE SPEED(80-450) PITCH(0-99)");
      uint32_t key = 0;
      if (which == "*")
        out->defaultVoice = v;
      else if (ParseKey(which, &key))
        out->voices.push_back({key, v});
      else
        return bad("bad voice key '" + which + "'");
    } else if (word == "path") {
      // Each word is a key or a comma list of keys: the paths are every
      // combination, and the sentences that follow go under each.
      std::vector<std::vector<uint32_t>> paths(1);
      while (in >> word) {
        std::vector<std::vector<uint32_t>> longer;
        // getline yields no empty last piece, so without this test "1," would pass as plain 1.
        if (word.front() == ',' || word.back() == ',' || word.find(",,") != std::string::npos)
          return bad("bad key ''");
        std::istringstream alternatives(word);
        std::string one;
        while (std::getline(alternatives, one, ',')) {
          uint32_t key = 0;
          if (!ParseKey(one, &key)) return bad("bad key '" + one + "'");
          // The earlier words vary fastest: "3,4 1,2" gives 3 1, 4 1, 3 2, 4 2.
          for (const auto& p : paths) {
            longer.push_back(p);
            longer.back().push_back(key);
          }
        }
        paths = std::move(longer);
        // Testing after each word stops the product from growing through the rest of the line.
        if (paths.size() > 4096) return bad("more than 4096 paths on one line");
      }
      if (paths.empty() || paths[0].empty()) return bad("path needs keys");
      open = 0;
      for (auto& keys : paths) {
        // Paths of this same line are already in the list, so "path 1,1" is caught too.
        for (const Path& q : out->paths)
          if (q.keys == keys) return bad("path given twice");
        out->paths.push_back(Path{std::move(keys), {}});
        ++open;
      }
      // The new paths sit at the end of the list. With 3 paths before and 4 new ones, the size is
      // 7 and opened becomes 3.
      opened = out->paths.size() - open;
    } else if (word == "say") {
      if (open == 0) return bad("say before any path");
      Sentence s;
      std::string rest = Trim(line.substr(3));
      // The blank inside each name makes it match a whole word only: "onceover" stays part of the
      // text.
      for (const auto& [name, mode] : {std::pair<const char*, uint32_t>{"once ", 1}, {"rare ", 2}})
        if (rest.rfind(name, 0) == 0) {
          s.frequency = mode;
          rest = Trim(rest.substr(std::string(name).size()));
        }
      std::istringstream parts(rest);
      std::string phrase;
      while (std::getline(parts, phrase, '|')) {
        phrase = Trim(phrase);
        if (phrase.empty()) return bad("empty phrase");
        if (phrase.size() > 200) return bad("phrase longer than 200 characters");
        s.phrases.push_back(phrase);
      }
      if (s.phrases.empty() || s.phrases.size() > 9) return bad("a sentence has 1 to 9 phrases");
      for (size_t k = opened; k < out->paths.size(); ++k) out->paths[k].sentences.push_back(s);
    } else {
      return bad("unknown line '" + word + "'");
    }
  }
  if (out->database.empty()) return Fail(error, fileName + ": no database line");
  // The leaf and branch tables must not mix: no path may lead through another.
  for (const Path& a : out->paths) {
    if (a.sentences.empty()) return Fail(error, fileName + ": a path without sentences");
    // Both orders of a pair are tried, so it doesn't matter which path came first in the file.
    // Paths 1 and 1 2 are refused, since Insert would need one table to be both leaf and branch.
    for (const Path& b : out->paths)
      if (&a != &b && a.keys.size() < b.keys.size() && std::equal(a.keys.begin(), a.keys.end(), b.keys.begin()))
        return Fail(error, fileName + ": a path leads through another path's sentences");
  }
  return true;
}

// A failed spawn, a signal and a nonzero exit all count as no. The version text goes to /dev/null
// to keep it out of the tool's own output.
bool HaveEspeak() {
  std::vector<std::string> args = {"espeak-ng", "--version"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const bool ok = posix_spawnp(&pid, "espeak-ng", &quiet, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  return ok;
}

Output Silent() {
  Output out;
  out.sdb = SdbWriter::WriteEmpty();
  std::vector<uint32_t> addresses;
  SndPack::WritePhraseFile({}, {}, &out.sdf, &addresses, nullptr);
  return out;
}

// Each call gets a folder of its own, so runs side by side cannot overwrite each other's WAV. The
// bytes are read into memory before the folder goes, and it is removed whether or not the command
// worked.
bool Espeak(const Voice& voice, const std::string& text, SndPack::Pcm* pcm, std::string* error) {
  char dir[] = "/tmp/speechbuild.XXXXXX";
  if (!mkdtemp(dir)) return Fail(error, "no temporary folder");
  const std::string wav = std::string(dir) + "/phrase.wav";
  const std::string speed = std::to_string(voice.speed), pitch = std::to_string(voice.pitch);
  // "--" ends the options, so a phrase that starts with '-' is still taken as text.
  std::vector<std::string> args = {"espeak-ng", "-w", wav, "-v", voice.name, "-s", speed, "-p", pitch, "--", text};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  bool ok = posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) == 0 &&
            waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::vector<uint8_t> bytes;
  if (ok) {
    std::ifstream f(wav, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // The error_code form does not throw, and a folder that cannot be removed does not fail the
  // phrase.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (!ok) return Fail(error, "espeak-ng failed on \"" + text + "\"");
  std::string why;
  if (!SndPack::ReadWav(bytes, pcm, &why)) return Fail(error, "espeak-ng's output: " + why);
  return true;
}

bool Build(const Source& source, const Synth& synth, Output* out, std::string* error) {
  // Every distinct phrase of a voice is spoken once.
  std::map<std::pair<std::string, std::string>, uint32_t> index;
  std::vector<SndPack::Pcm> pcms;
  std::vector<std::string> texts;
  for (const Path& p : source.paths) {
    const Voice& voice = source.VoiceOf(p);
    // Speed and pitch belong to the tag, for example "en-us/160/50", so the same words in two
    // settings are two recordings. The second pass must build the tag in the same way to find
    // them.
    const std::string tag = voice.name + "/" + std::to_string(voice.speed) + "/" + std::to_string(voice.pitch);
    for (const Sentence& s : p.sentences)
      for (const std::string& phrase : s.phrases) {
        if (index.count({tag, phrase})) continue;
        SndPack::Pcm pcm;
        std::string why;
        if (!synth(voice, phrase, &pcm, &why)) return Fail(error, source.database + ": " + why);
        // The size before the push is the slot the recording is about to take. pcms and texts grow
        // together, so one number serves both and later addresses as well.
        index[{tag, phrase}] = static_cast<uint32_t>(pcms.size());
        pcms.push_back(std::move(pcm));
        texts.push_back(phrase.substr(0, 60));
      }
  }
  std::vector<uint32_t> addresses;
  std::string why;
  if (!SndPack::WritePhraseFile(pcms, texts, &out->sdf, &addresses, &why))
    return Fail(error, source.database + ": " + why);
  SdbWriter::Table root;
  for (const Path& p : source.paths) {
    const Voice& voice = source.VoiceOf(p);
    const std::string tag = voice.name + "/" + std::to_string(voice.speed) + "/" + std::to_string(voice.pitch);
    for (const Sentence& s : p.sentences) {
      std::vector<uint8_t> bytes;
      Put32(bytes, (1u << 24) | 0xFFFFFF);  // attribute phrase: one parameter, no subject
      // The frequency sits above the low three bits: once gives 8, rare gives 16.
      Put32(bytes, s.frequency << 3);
      Put32(bytes, 0);
      for (const std::string& phrase : s.phrases) {
        // The first pass entered each phrase under this tag, so the lookup finds it and does not
        // add a zero entry.
        const uint32_t n = index[{tag, phrase}];
        Put32(bytes, addresses[n]);
        // The length is in bytes at two per sample: 11025 samples give 22050.
        Put32(bytes, static_cast<uint32_t>(pcms[n].samples.size() * 2));
        Put32(bytes, 0);
      }
      // The record is 12 bytes for the opening phrase and 12 for each spoken one, so two phrases
      // make 36.
      Insert(root, p.keys, 0, std::move(bytes));
    }
  }
  out->sdb = SdbWriter::Write(root);
  return true;
}

}  // namespace SpeechBuild
