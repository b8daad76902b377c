// The speech tool: reads a speech source (assets/speech/*.speech: the key
// paths of one speech database and the sentences under each), speaks every
// distinct phrase with a synthesizer and writes the phrase file (.SDF) and
// the speech database (.sdb) that addresses it.
//
// Source lines ('#' starts a comment):
//   database NAME SDF            the database (NAME.sdb) and its phrase file (SDF.SDF)
//   voice KEY|* VOICE SPEED PITCH  the synthesizer voice of the sentences whose
//                                  path starts with KEY (* every other path)
//   path K1 K2 ...               the key path of the sentences that follow
//   say [once|rare] TEXT [| TEXT ...]  one sentence: its phrases, in order
// Every sentence opens with an attribute phrase (no subject, the sentence's
// frequency rule) that the game drops when it speaks it.
//
// Used by the speechbuild command (the sample disc's speech, at build time)
// and its tests. Failures are false returns naming the file and line, never
// a crash; the synthesizer runs espeak-ng without a shell (its text is one
// argument), so a sentence cannot change the command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sndpack/SndPack.h"

namespace SpeechBuild {

struct Voice {
  std::string name = "en-us";
  int speed = 160;
  int pitch = 50;
};

struct Sentence {
  uint32_t frequency = 0;  // 0 always, 1 once, 2 rare
  std::vector<std::string> phrases;
};

struct Path {
  std::vector<uint32_t> keys;
  std::vector<Sentence> sentences;
};

struct Source {
  std::string database, sdf;
  Voice defaultVoice;
  std::vector<std::pair<uint32_t, Voice>> voices;  // by first key
  std::vector<Path> paths;
  const Voice& VoiceOf(const Path& p) const;
};

bool Parse(const std::string& text, const std::string& fileName, Source* out, std::string* error);

// Speaks one phrase.
using Synth = std::function<bool(const Voice& voice, const std::string& text, SndPack::Pcm* pcm, std::string* error)>;
// Whether espeak-ng can be run here.
bool HaveEspeak();
// espeak-ng into a temporary WAV file.
bool Espeak(const Voice& voice, const std::string& text, SndPack::Pcm* pcm, std::string* error);

struct Output {
  std::vector<uint8_t> sdb, sdf;
};
bool Build(const Source& source, const Synth& synth, Output* out, std::string* error);
// A database without sentences and a phrase file without phrases: the
// speaker stays silent.
Output Silent();

}  // namespace SpeechBuild
