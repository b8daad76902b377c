// music SCORE OUT WORKDIR FLUIDSYNTH SOUNDFONT: renders a song's score into
// the game's music stream (OUT.VPK) or a WAV file (OUT.wav, for a bank's
// music loop).
#include <filesystem>
#include <string>
#include <vector>

#include "music/Music.h"
#include "toolio/ToolIo.h"

namespace {

// Takes a song from score text to finished sound in a fixed chain: parse, write MIDI, play it
// through fluidsynth into a WAV, read that back, finish it and pack it. The steps meet through
// files in the work folder named after the score's stem, so two scores with the same stem
// overwrite each other's there. The first step that fails ends the run with its reason.
const char kHelp[] =
    "usage: music SCORE OUT WORKDIR FLUIDSYNTH SOUNDFONT\n"
    "\n"
    "Arranges the score text SCORE (assets/music/*.score) into a MIDI file\n"
    "WORKDIR/<name>.mid, plays it with the program FLUIDSYNTH through the\n"
    "General MIDI sound font SOUNDFONT at 22,050 Hz into WORKDIR/<name>.fluid.wav\n"
    "and writes OUT: a music stream when OUT ends in .VPK (docs/AUDIO.md),\n"
    "else a 16-bit stereo WAV file. A score holds:\n"
    "  title TEXT | tempo BPM | beats N | loop | tail SECONDS\n"
    "  inst NAME PROGRAM [vol=0..127] [pan=0..127] [reverb=0..127]\n"
    "  drums [vol=..]\n"
    "  section NAME ... end   with lines\n"
    "      chords C | Am F | G7 |          a chord a bar, or several\n"
    "      NAME PATTERN [oct=N] [vel=N] [fill]\n"
    "      NAME | E5 - D5 . | C5 ... |     written notes (- holds, . rests)\n"
    "  play SECTION...\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  the score is wrong, fluidsynth or the sound font is missing or\n"
    "     fails, or a file cannot be written (one line on standard error)\n"
    "  2  bad usage (one line on standard error)\n";

constexpr uint32_t kRate = 22050;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  // A negative status means go on; zero or more is the exit status of a run that is already over.
  if (const int status = ToolIo::Operands(argc, argv, "music", kHelp, &args); status >= 0) return status;
  if (args.size() != 5) return ToolIo::Usage("music", "give the score, the output, the work folder, fluidsynth and the sound font");
  std::string text, error;
  Music::Song song;
  if (!ToolIo::ReadText(args[0], &text, &error) || !Music::Parse(text, args[0], &song, &error))
    return ToolIo::Fail("music", error);
  if (!ToolIo::MakeFolder(args[2], &error)) return ToolIo::Fail("music", error);
  const std::string stem = args[2] + "/" + std::filesystem::path(args[0]).stem().string();
  // Finish takes three passes for a loop and one for a one-shot, so the count here must agree with
  // it. The time after the last bar is 0.5 s for a loop and the score's own tail for a one-shot.
  if (!ToolIo::WriteFile(stem + ".mid", Music::Midi(song, song.loop ? 3 : 1, song.loop ? 0.5 : song.tail), &error))
    return ToolIo::Fail("music", error);
  std::vector<uint8_t> wav;
  SndPack::Pcm rendered, finished;
  // The order matters: each call reads what the one before it produced, and || stops at the first
  // failure.
  if (!Music::RunFluidsynth(args[3], args[4], stem + ".mid", stem + ".fluid.wav", kRate, &error) ||
      !ToolIo::ReadFile(stem + ".fluid.wav", &wav, &error) || !SndPack::ReadWav(wav, &rendered, &error) ||
      !Music::Finish(song, rendered, &finished, &error))
    return ToolIo::Fail("music", args[0] + ": " + error);
  std::vector<uint8_t> out;
  const std::string& name = args[1];
  // The match is on capitals, so OUT.vpk gets a WAV.
  if (name.size() > 4 && name.substr(name.size() - 4) == ".VPK") {
    if (!SndPack::WriteStream(finished, song.title, &out, &error)) return ToolIo::Fail("music", error);
  } else {
    out = SndPack::WriteWav(finished);
  }
  if (!ToolIo::WriteFile(name, out, &error)) return ToolIo::Fail("music", error);
  return ToolIo::kDone;
}
