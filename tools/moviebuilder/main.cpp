// moviebuilder DESCRIPTION OUTPUT --disc DIR [--png DIR] [--wav FILE]: draws
// a movie's pictures through the engine from its description, makes its
// soundtrack, encodes MPEG-2 and writes the ".PSS" file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "moviebuilder/MovieDescription.h"
#include "moviebuilder/MovieRender.h"
#include "moviebuilder/Soundtrack.h"
#include "platform/host/png/Png.h"
#include "pss/MpegEncoder.h"
#include "pss/PssWriter.h"
#include "toolio/ToolIo.h"

namespace {

const char kHelp[] =
    "usage: moviebuilder DESCRIPTION OUTPUT --disc DIR [--png DIR] [--wav FILE]\n"
    "\n"
    "Reads the movie description DESCRIPTION (assets/movies/*.movie), draws\n"
    "its pictures through the engine on the host console (640 x 448, 29.97 a\n"
    "second) with the game fonts from the disc folder DIR (RIPTYD/HY), makes\n"
    "its soundtrack (chimes; spoken lines by espeak-ng), encodes the pictures\n"
    "as MPEG-2 and writes the movie file OUTPUT (a program stream with the\n"
    "pictures and 48 kHz stereo PCM). The same description always gives the\n"
    "same file.\n"
    "\n"
    "  --disc DIR   the disc folder the fonts are read from (required)\n"
    "  --png DIR    also write each picture as DIR/picture-0000.png ... (DIR\n"
    "               must exist)\n"
    "  --wav FILE   also write the soundtrack as a WAV file\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  the description is refused (the line and what is wrong), the fonts\n"
    "     do not load, espeak-ng fails, or a file cannot be written\n"
    "  2  bad usage (one line on standard error)\n";

// Both return the exit status, so main can report and leave in one statement.
int Usage(const std::string& why) { return ToolIo::Usage("moviebuilder", why); }
int Fail(const std::string& why) { return ToolIo::Fail("moviebuilder", why); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  std::string disc, pngDir, wavPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help is answered as soon as it is met, before the operands are counted.
    if (ToolIo::IsHelp(a)) {
      std::fputs(kHelp, stdout);
      return ToolIo::kDone;
    }
    if (a == "--disc" || a == "--png" || a == "--wav") {
      // The next argument is taken as the value whatever it looks like, even with a leading dash.
      if (i + 1 >= argc) return Usage(a + " needs a value");
      (a == "--disc" ? disc : a == "--png" ? pngDir : wavPath) = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      // A lone "-" also lands here, as an operand.
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) return Usage("give the description and the output file");
  if (disc.empty()) return Usage("give the disc folder with --disc");

  std::string text, error;
  if (!ToolIo::ReadText(operands[0], &text, &error)) return Fail(error);
  MovieBuilder::Description d;
  if (!MovieBuilder::Parse(text, &d, &error)) return Fail(operands[0] + ": " + error);

  const int pictures = d.Pictures();
  // Multiplying before dividing loses less than one frame over the whole movie. At 30000/1001
  // pictures a second, 300 pictures need 480480 frames.
  const size_t frames = static_cast<size_t>(pictures) * MovieBuilder::kSoundRate * Pss::kRateDen / Pss::kRateNum;
  std::vector<int16_t> stereo;
  // The soundtrack comes before the engine starts, so a failing espeak-ng is reported before any
  // picture is drawn.
  if (!MovieBuilder::Soundtrack(d, frames, &stereo, &error)) return Fail(operands[0] + ": " + error);
  if (!wavPath.empty()) {
    std::vector<uint8_t> wav;
    const uint32_t bytes = static_cast<uint32_t>(stereo.size() * 2);
    // Writes the low n bytes of v, lowest first, as WAV requires: put(1, 2) gives 01 00.
    auto put = [&](uint32_t v, int n) {
      for (int k = 0; k < n; ++k) wav.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put(36 + bytes, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A format chunk of 16 bytes: PCM, two channels, the rate, and 192000 bytes a second.
    put(16, 4), put(1, 2), put(2, 2), put(MovieBuilder::kSoundRate, 4), put(MovieBuilder::kSoundRate * 4, 4);
    // Four bytes a stereo frame, 16 bits a sample.
    put(4, 2), put(16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put(bytes, 4);
    // The cast keeps the bit pattern of negative samples: -2 is written as FE FF.
    for (int16_t s : stereo) put(static_cast<uint16_t>(s), 2);
    if (!ToolIo::WriteFile(wavPath, wav, &error)) return Fail(error);
  }

  if (!MovieBuilder::StartEngine(disc, d, &error)) return Fail(error);
  Pss::MpegEncoder encoder;
  if (!encoder.Open(Pss::EncodeSettings{}, &error)) return Fail(error);
  // Pictures reach the encoder one at a time in display order, so they are never all held as raw
  // pixels here. A failed PNG or encoder call puts its reason in `why`, which is `error` passed
  // through Render.
  const bool drawn = MovieBuilder::Render(
      d,
      [&](const uint8_t* rgba, int index, std::string* why) {
        if (!pngDir.empty()) {
          char name[32];
          // At most 30 s is about 899 pictures, so four digits keep the names in order.
          std::snprintf(name, sizeof name, "/picture-%04d.png", index);
          if (!Host::Png::WriteRgb(pngDir + name, rgba, Pss::kWidth, Pss::kHeight, why)) return false;
        }
        return encoder.Add(rgba, why);
      },
      &error);
  // Finish runs only when all pictures were drawn, and the units are read after it. Otherwise the
  // sink's reason is the one reported.
  if (!drawn || !encoder.Finish(&error)) return Fail(error);
  const std::vector<uint8_t> pss = Pss::Mux(encoder.Units(), Pss::AudioStream(stereo));
  // OUTPUT is written last and in one go, so an earlier failure leaves it untouched, although PNG
  // and WAV files may already exist.
  if (!ToolIo::WriteFile(operands[1], pss, &error)) return Fail(error);
  return ToolIo::kDone;
}
