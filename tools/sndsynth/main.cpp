// sndsynth RECIPE OUT.BNK [WAVDIR]: renders a bank's text recipe into the
// sound bank the driver loads, its sounds in the order the game's sound map
// plays them.
#include <string>
#include <vector>

#include "platform/snddriver/SndFormat.h"
#include "sndsynth/SndSynth.h"
#include "toolio/ToolIo.h"

namespace {

// Command line front of the synthesizer: it reads the recipe, builds the whole bank in memory,
// checks the image against the driver's format and only then writes it. A recipe that fails to
// build or validate therefore leaves an existing output file as it was. Each step returns at its
// first failure, with the reason passed to ToolIo.
const char kHelp[] =
    "usage: sndsynth RECIPE OUT.BNK [WAVDIR]\n"
    "\n"
    "Renders the sound bank that the text RECIPE (assets/sound/*.snd)\n"
    "describes. A recipe holds:\n"
    "  bank NAME              the bank table's file name (GENERAL, ENGUSA, ...)\n"
    "  rate HZ                the sounds' sample rate (22050 when absent)\n"
    "  sound cSndROW... length=S [loop] [group=0..7] [bend=1..48] [volume=0..1024]\n"
    "        [reverb=0..1024] [peak=0..0.98] [rate=HZ] [xfade=S]\n"
    "                         one sound of the bank and every sound-map row\n"
    "                         it serves\n"
    "  sine|saw|square|triangle F[>G] [settings]   an oscillator (sweeping to G)\n"
    "  white|pink [settings]  noise\n"
    "  wav FILE [settings]    a WAV file of WAVDIR, summed to mono\n"
    "layer settings: amp=A at=S dur=S harm=A1,A2,... env=adsr:A,D,S,R\n"
    "  env=exp:A,T filter=lp|hp|bp:F[>G][:Q] am=HZ:DEPTH vib=HZ:CENTS\n"
    "  repeat=N (grains scattered over the sound) jitter=SEMITONES\n"
    "The sounds are written in the order of the sound map's rows; a recipe\n"
    "that misses a row of its bank, serves a row of another bank, or\n"
    "disagrees with the map's loops or the rows' volume groups is refused.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  the recipe or a WAV cannot be read, or the recipe is wrong\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  // A status of 0 or more means the run is already over, as after --help, and becomes the exit
  // code; a negative one means the operands are in args.
  if (const int status = ToolIo::Operands(argc, argv, "sndsynth", kHelp, &args); status >= 0) return status;
  if (args.size() < 2 || args.size() > 3) return ToolIo::Usage("sndsynth", "give the recipe, the bank and optionally the WAV folder");
  std::string text, error;
  if (!ToolIo::ReadText(args[0], &text, &error)) return ToolIo::Fail("sndsynth", error);
  std::vector<uint8_t> bank;
  // Without a third operand, WAV layers are looked for in the current folder, not beside the
  // recipe.
  if (!SndSynth::Build(text, args[0], args.size() == 3 ? args[2] : ".", &bank, &error))
    return ToolIo::Fail("sndsynth", error);
  std::string why;
  // The validator sees only bytes and cannot know the recipe, so its name is put in front here.
  // Build was given that name and can use it in its own errors.
  if (!SndFormat::ValidateBank(bank.data(), bank.size(), &why)) return ToolIo::Fail("sndsynth", args[0] + ": " + why);
  if (!ToolIo::WriteFile(args[1], bank, &error)) return ToolIo::Fail("sndsynth", error);
  return ToolIo::kDone;
}
