// The tools in tools/, run as a user runs them. Each answers --help with its
// usage on standard output and exit 0; bad usage gets one line on standard
// error and exit 2; an input it cannot take (a folder, a file of another
// kind) gets one line naming it and exit 1, never a crash; and a tool whose
// output is a folder creates it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/png/Png.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// RunTool fills this with the exit status and the complete text of both streams, so a test can
// check all three after one run.
struct ToolRun {
  int status = -1;  // -1: did not exit normally (a crash)
  std::string out, err;
};

// Binary mode keeps the bytes as they are, which the damaged map test needs. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build puts each tool in a folder of its own name, so one name gives both parts.
fs::path Tool(const std::string& name) { return TestPaths::BinaryDir() / "tools" / name / name; }

// Runs the tool in `dir` (relative paths in args are taken from there).
ToolRun RunTool(const fs::path& dir, const std::string& name, const std::string& args) {
  // args goes to the shell unquoted so that it splits into words; a caller must quote paths that
  // may hold blanks. The cd happens in the shell's process, so the test's own working folder does
  // not move.
  const std::string cmd = "cd '" + dir.string() + "' && '" + Tool(name).string() + "' " + args + " > '" +
                          (dir / "stdout.txt").string() + "' 2> '" + (dir / "stderr.txt").string() + "'";
  const int rc = std::system(cmd.c_str());
  ToolRun r;
  // std::system returns a wait status here, not the exit code, so the code has to be taken out
  // with the macros.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadText(dir / "stdout.txt");
  r.err = ReadText(dir / "stderr.txt");
  // With the captured streams gone, the folder holds just what the tool made. The tests that
  // expect an empty folder depend on this.
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return r;
}

// The first newline must also be the last character: "a\n" passes, while "", "a" and "a\nb\n" do
// not.
bool OneLine(const std::string& s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

// The help test runs each name listed here, so a tool added to the list must answer both help
// flags. fontgen joins when the build defines KYR_HAVE_FONTGEN.
const char* const kTools[] = {"gobdump", "kmic", "ksibuild", "animwriter", "mkdisc", "png2kti", "uic", "gsreplay",
                              "airacesim", "sndpack", "h2owriter", "crgwriter", "cotwriter",
                              "hcpwriter", "aimapwriter", "riderwriter", "moviebuilder", "coursebuild",
                              "commonbuild",
#ifdef KYR_HAVE_FONTGEN
                              "fontgen",
#endif
};

// These are the options that follow --font. The leading blank lets the text be appended straight
// to the font's name.
const char kFontgenRest[] =
    " --pixels 10 --first 33 --last 40 --cell-height 10 --descent 2 --space-width 3 --name x --texture-name x"
    " --kti-file x.kti --png x.png --header x.h --source x.cpp";

// A triangle in kmic's text form.
const char kMesh[] =
    "name tri\nmaterial -\n"
    "v 0 0 0 255 255 255 255 0 0 0 0 1\nv 1 0 0 255 255 255 255 1 0 0 0 1\nv 0 1 0 255 255 255 255 0 1 0 0 1\n"
    "t 0 1 2\n";

// Both flags are tried on each tool. The check on the status lines ties the help text to the exit
// codes that the other tests expect.
TEST(Tools, HelpSaysWhatEachReadsAndWritesAndItsExitStatus) {
  const fs::path dir = TestPaths::ScratchDir("tools-help");
  for (const char* tool : kTools)
    for (const char* flag : {"--help", "-h"}) {
      // The trace adds the tool and flag to any failure below, which a check inside a loop would
      // not show.
      SCOPED_TRACE(std::string(tool) + " " + flag);
      const ToolRun r = RunTool(dir, tool, flag);
      EXPECT_EQ(r.status, 0);
      // rfind from position 0 can match at the very start only, so this asks whether the text
      // begins with the usage line.
      EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool, 0), 0u) << r.out;
      for (const char* status : {"\nExit status:\n  0  ", "\n  1  ", "\n  2  bad usage"})
        EXPECT_NE(r.out.find(status), std::string::npos) << status << " in\n" << r.out;
      EXPECT_EQ(r.err, "");
    }
  // Nothing was made: no folder called "--help".
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(Tools, BadUsageIsOneLineAndExitTwo) {
  const fs::path dir = TestPaths::ScratchDir("tools-usage");
  // The file names in these cases are not created first. Exit 2 therefore also shows that a tool
  // judges its arguments before it opens an input, since an unreadable input would give 1.
  struct Case {
    const char* tool;
    std::string args;
  } cases[] = {
      {"gobdump", ""}, {"gobdump", "a b"}, {"gobdump", "--bogus x"},
      {"kmic", ""}, {"kmic", "a.txt"}, {"kmic", "a.txt b.kmi --light 1 2"}, {"kmic", "a.txt b.kmi --ambient much"},
      {"kmic", "a.txt b.kmi --bogus"}, {"ksibuild", "out.ksi"}, {"ksibuild", "out.ksi a.kmi --target nowhere"},
      {"animwriter", ""}, {"animwriter", "out 12 34"}, {"animwriter", "out zz"}, {"animwriter", "--bogus"},
      {"mkdisc", ""}, {"mkdisc", "a b"}, {"mkdisc", "--bogus"}, {"png2kti", "-o out.kti"}, {"png2kti", "a.png"},
      {"png2kti", "--format t2 -o out.kti a.png"}, {"uic", "a.ui"}, {"uic", "--bogus a.ui b.adb"},
      {"gsreplay", ""}, {"gsreplay", "a.gif"}, {"gsreplay", "a.gif b.png c"}, {"gsreplay", "a.gif b.png --bogus"},
      {"gsreplay", "a.gif b.png --frame 0,10"}, {"gsreplay", "a.gif b.png --frame 0,10,0x3F,8,8"},
      {"airacesim", ""}, {"airacesim", "--ticks 5"}, {"airacesim", "--drill --ticks"}, {"airacesim", "--drill --ticks x"},
      {"sndpack", ""}, {"sndpack", "bank list.txt"}, {"sndpack", "tune list.txt out"}, {"sndpack", "--bogus a b c"},
      {"h2owriter", ""}, {"h2owriter", "a.txt"}, {"h2owriter", "a.txt b.h2o c"}, {"h2owriter", "--bogus a.txt b.h2o"},
      {"aimapwriter", ""}, {"aimapwriter", "--check"}, {"aimapwriter", "a.aimap"}, {"aimapwriter", "a b --bogus"},
      {"hcpwriter", ""}, {"hcpwriter", "a.txt"}, {"hcpwriter", "--bogus a.txt b.hcp"},
      {"crgwriter", ""}, {"crgwriter", "a.txt"}, {"crgwriter", "--bogus a.txt b.crg"},
      {"cotwriter", ""}, {"cotwriter", "a.txt b.cot c"}, {"cotwriter", "--bogus a.txt b.cot"},
      {"riderwriter", ""}, {"riderwriter", "riders"}, {"riderwriter", "riders out extra"},
      {"riderwriter", "--bogus riders out"},
      {"moviebuilder", ""}, {"moviebuilder", "a.movie out.pss"}, {"moviebuilder", "a.movie out.pss --disc"},
      {"moviebuilder", "--bogus a.movie out.pss --disc d"},
      {"coursebuild", ""}, {"coursebuild", "a.course"}, {"coursebuild", "a.course --out"},
      {"coursebuild", "a.course b.course --out o"}, {"coursebuild", "--bogus a.course --out o"},
      {"commonbuild", ""}, {"commonbuild", "common craft"}, {"commonbuild", "common craft out extra"},
      {"commonbuild", "--bogus common craft out"},
#ifdef KYR_HAVE_FONTGEN
      {"fontgen", "--font f.ttf"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const ToolRun r = RunTool(dir, c.tool, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    // The line starts with the tool's own name, so a user can tell which command of a longer
    // script complained.
    EXPECT_EQ(r.err.rfind(std::string(c.tool) + ": ", 0), 0u) << r.err;
    // The one line must also point to --help, as it has no room for the usage itself.
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  // Many cases name an output, such as "a.txt b.kmi --bogus". Nothing may be created before the
  // arguments are accepted.
  EXPECT_TRUE(fs::is_empty(dir));
}

// Inputs a tool cannot take: a folder where a file belongs, a file of
// another kind, a file where an output folder belongs. One line that names
// the input and says what is wrong, exit 1, and no output left behind.
TEST(Tools, AnInputItCannotTakeIsOneLineAndExitOne) {
  // One folder serves all the cases. The inputs are made first, then come the runs that must fail,
  // then those that must succeed.
  const fs::path dir = TestPaths::ScratchDir("tools-input");
  // Stands where a file belongs, both as an input that cannot be read and as an output that cannot
  // be written.
  fs::create_directory(dir / "folder");
  // An ordinary file in the place where animwriter and mkdisc want to make their output folder.
  std::ofstream(dir / "file") << "not a folder\n";
  std::ofstream(dir / "mesh.txt") << kMesh;
  // One bad line serves several readers. kmic knows "v" but needs more numbers after it; others,
  // such as h2owriter, do not know the statement at all.
  std::ofstream(dir / "bad.txt") << "v 1 2\n";
  // gsreplay takes an empty recording, so a run with this file and a bad output path fails on the
  // output alone.
  std::ofstream(dir / "empty.gif") << "";
  // A WAV of 100 silent mono samples, and lists that name it well and badly.
  {
    // The braces around this block close the stream, so the file is complete on disk before a tool
    // reads it.
    std::ofstream wav(dir / "tone.wav", std::ios::binary);
    // 100 samples of two bytes make 200 bytes of data.
    const uint32_t rate = 22050, data = 200;
    // The RIFF size counts all that follows it, 36 header bytes and 200 of data, so 236. The 16 is
    // the length of the format block. The numbers are written straight from memory, which gives
    // the low-byte-first order of WAV on a little-endian host.
    const uint32_t w32[] = {36 + data, 16};
    wav.write("RIFF", 4).write(reinterpret_cast<const char*>(&w32[0]), 4).write("WAVEfmt ", 8);
    wav.write(reinterpret_cast<const char*>(&w32[1]), 4);
    // Format 1 is plain PCM, and the second 1 is the channel count.
    const uint16_t fmt[] = {1, 1};
    wav.write(reinterpret_cast<const char*>(fmt), 4).write(reinterpret_cast<const char*>(&rate), 4);
    // One channel of two-byte samples needs 22050 * 2 = 44100 bytes a second.
    const uint32_t bps = rate * 2;
    // Two bytes per frame and 16 bits per sample, in step with the byte rate above.
    const uint16_t align[] = {2, 16};
    wav.write(reinterpret_cast<const char*>(&bps), 4).write(reinterpret_cast<const char*>(align), 4);
    wav.write("data", 4).write(reinterpret_cast<const char*>(&data), 4) << std::string(data, '\0');
  }
  // The list is good for a bank, but it names two sounds, which is what the stream case is refused
  // for.
  std::ofstream(dir / "bank.txt") << "# sounds\ntone.wav loop volume=512 group=2\ntone.wav\n";
  // The loop runs to 500, while the WAV has 100 samples.
  std::ofstream(dir / "badloop.txt") << "tone.wav loop=50:500\n";
  std::ofstream(dir / "notwav.txt") << "mesh.txt\n";
  // Three points and two edges; the size check near the end of this test counts on these numbers.
  std::ofstream(dir / "hull.txt") << "# a hull\npoint 1 0 0 1 0 0\npoint -1 0.5 0 0 1 0\npoint -1 -0.5 0 0 -1 0\n"
                                      "edge 0 1\nedge 1 2\n";
  // A comment alone leaves no statement to complain about, so the error must come from the check
  // on the finished hull.
  std::ofstream(dir / "nohull.txt") << "# nothing\n";
  std::ofstream(dir / "water.txt") << "name LAKE\ntexture base\nlayer base 0\nuselayer 0 uvia world 0.1 128 128\n"
                                      "grid 2 2 0 0 20 20 flat 1\n";
  std::ofstream(dir / "regions.txt") << "surface 0.5 0.4\ncube box 0 0 0 2 2 2\nmesh 1 0 0 0\nvertex 0 0 0\n"
                                        "vertex 4 0 0\nvertex 0 4 0\nface 0 1 2\n";
  // There is one vertex, so index 0 is good and index 1 is the first out of range. This is why the
  // message says "vertex 1 of 1".
  std::ofstream(dir / "badface.txt") << "mesh 1 0 0 0\nvertex 0 0 0\nface 0 1 2\n";
  std::ofstream(dir / "terrain.txt") << "origin 0 0 -2\nsize 2 2\nflat -1 0 0 2 1\n";
  // Sizes without a cell statement: each line reads well, and the failure is in the whole.
  std::ofstream(dir / "noterrain.txt") << "size 2 2\n";
  // Later cases need a real model, so the tool makes one here. ASSERT ends the test at once if it
  // cannot, instead of letting each dependent case fail in turn.
  ASSERT_EQ(RunTool(dir, "kmic", "mesh.txt model.kmi").status, 0);
  // 8 by 8 pixels of four bytes are 256 bytes, the same size that the .ui lines below give for the
  // texture.
  const std::vector<uint8_t> rgba(8 * 8 * 4, 200);
  ASSERT_TRUE(Host::Png::Write((dir / "tex.png").string(), rgba.data(), 8, 8, nullptr));
  ASSERT_EQ(RunTool(dir, "png2kti", "-o tex.kti tex.png").status, 0);
  // This and good.ui differ in the file behind kti= alone. The refusal of one and the success of
  // the other thus hang on what that file is.
  std::ofstream(dir / "kti.ui") << "database 0\ntexture 5 kti=\"model.kmi\" type=8bit depth=8 width=8 height=8\n";
  std::ofstream(dir / "good.ui") << "database 0\ntexture 5 kti=\"tex.kti\" type=8bit depth=8 width=8 height=8\n";

  // says is text that the error line must contain. output is a path that must not exist
  // afterwards; it is empty where there is nothing to look for, as when the output named is the
  // existing folder.
  struct Case {
    const char* tool;
    std::string args, says, output;
  } cases[] = {
      {"gobdump", "folder", "cannot read folder: is a directory", ""},
      {"gobdump", "mesh.txt", "mesh.txt", ""},
      {"kmic", "folder out.kmi", "cannot read folder: is a directory", "out.kmi"},
      {"kmic", "bad.txt out.kmi", "bad.txt: line 1", "out.kmi"},
      {"kmic", "mesh.txt folder", "cannot write folder: is a directory", ""},
      {"kmic", "mesh.txt nofolder/out.kmi", "cannot write nofolder/out.kmi", "nofolder"},
      {"ksibuild", "out.ksi folder", "cannot read folder: is a directory", "out.ksi"},
      {"ksibuild", "out.ksi tex.kti", "tex.kti is not a model (.kmi): ", "out.ksi"},
      {"ksibuild", "out.ksi model.kmi mesh.txt", "mesh.txt is not a model (.kmi): ", "out.ksi"},
      {"png2kti", "-o out.kti folder", "cannot read folder: is a directory", "out.kti"},
      {"png2kti", "-o out.kti mesh.txt", "mesh.txt is not a PNG image", "out.kti"},
      {"uic", "folder out.adb", "cannot read folder: is a directory", "out.adb"},
      {"uic", "kti.ui out.adb", "model.kmi is not a texture file (.kti): ", "out.adb"},
      {"animwriter", "file", "cannot create file: a file of that name is in the way", ""},
      {"mkdisc", "file", "cannot create file: a file of that name is in the way", ""},
      {"gsreplay", "folder out.png", "cannot read folder: is a directory", "out.png"},
      {"gsreplay", "nothing.gif out.png", "cannot read nothing.gif: No such file", "out.png"},
      {"gsreplay", "file out.png", "file: truncated GIF tag: 13 bytes left at byte 0", ""},
      {"gsreplay", "empty.gif folder", "cannot write folder: is a directory", ""},
      {"gsreplay", "empty.gif nofolder/out.png", "cannot write nofolder/out.png", "nofolder"},
      {"sndpack", "bank folder out.bnk", "cannot read folder: is a directory", "out.bnk"},
      {"sndpack", "bank notwav.txt out.bnk", "mesh.txt: not a WAV file", "out.bnk"},
      {"sndpack", "bank badloop.txt out.bnk", "sound 0: loop outside its samples", "out.bnk"},
      {"sndpack", "stream bank.txt out.vpk", "a stream list names one WAV file", "out.vpk"},
      {"h2owriter", "folder out.h2o", "cannot read folder: is a directory", "out.h2o"},
      {"h2owriter", "bad.txt out.h2o", "bad.txt: line 1: unknown statement \"v\"", "out.h2o"},
      {"h2owriter", "water.txt folder", "cannot write folder: is a directory", ""},
      {"moviebuilder", "folder out.pss --disc d", "cannot read folder: is a directory", "out.pss"},
      {"moviebuilder", "bad.txt out.pss --disc d", "bad.txt: line 1: unknown statement 'v'", "out.pss"},
      {"aimapwriter", "folder out", "cannot read folder: is a directory", "out"},
      {"aimapwriter", "mesh.txt out", "mesh.txt: line 1: cannot read", "out"},
      {"aimapwriter", "--check folder", "cannot read folder: is a directory", ""},
      {"aimapwriter", "--check mesh.txt", "mesh.txt: refused: bad magic", ""},
      {"hcpwriter", "bad.txt out.hcp", "bad.txt: line 1: unknown statement \"v\"", "out.hcp"},
      {"hcpwriter", "nohull.txt out.hcp", "nohull.txt: a contact hull needs at least one point", "out.hcp"},
      {"hcpwriter", "hull.txt folder", "cannot write folder: is a directory", ""},
      {"crgwriter", "folder out.crg", "cannot read folder: is a directory", "out.crg"},
      {"crgwriter", "bad.txt out.crg", "bad.txt: line 1: unknown statement \"v\"", "out.crg"},
      {"crgwriter", "badface.txt out.crg", "badface.txt: region 0: a face names vertex 1 of 1", "out.crg"},
      {"cotwriter", "bad.txt out.cot", "bad.txt: line 1: unknown statement \"v\"", "out.cot"},
      {"cotwriter", "noterrain.txt out.cot", "noterrain.txt: no cells", "out.cot"},
      {"cotwriter", "terrain.txt folder", "cannot write folder: is a directory", ""},
      {"coursebuild", "folder --out out", "cannot read folder: is a directory", "out"},
      {"coursebuild", "bad.txt --out out", "bad.txt:1: unknown item \"v\"", "out"},
      {"riderwriter", "folder out", "cannot read folder/skeleton.txt: No such file", "out"},
      {"riderwriter", "mesh.txt out", "cannot read mesh.txt/skeleton.txt", "out"},
      {"commonbuild", "folder folder out", "cannot read folder/spray.txt: No such file", "out"},
      {"commonbuild", "mesh.txt folder out", "cannot read mesh.txt/spray.txt", "out"},
#ifdef KYR_HAVE_FONTGEN
      {"fontgen", std::string("--font folder") + kFontgenRest, "cannot read the font folder: is a directory", "x.png"},
#endif
  };
  // The cases share a folder and several share an output name, so a file left by one would fail
  // the next as well. The successful runs must stay below this loop because they create those same
  // names.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const ToolRun r = RunTool(dir, c.tool, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_EQ(r.err.rfind(std::string(c.tool) + ": ", 0), 0u) << r.err;
    // A part of the message is enough here, so a tool may add detail such as the system's reason.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // exists is true for folders too, which catches a tool that makes the missing parent
    // "nofolder" for a file output.
    if (!c.output.empty()) {
      EXPECT_FALSE(fs::exists(dir / c.output)) << c.output;
    }
  }
  // The same inputs of the right kind are taken.
  EXPECT_EQ(RunTool(dir, "ksibuild", "out.ksi model.kmi").status, 0);
  // good.ui names tex.kti, which png2kti made above, so this run depends on that one.
  EXPECT_EQ(RunTool(dir, "uic", "good.ui out.adb").status, 0);
  EXPECT_EQ(RunTool(dir, "gsreplay", "empty.gif out.png").status, 0);
  EXPECT_EQ(RunTool(dir, "sndpack", "bank bank.txt out.bnk").status, 0);
  // This run is judged by the listing it prints: one line for each of the two sounds in bank.txt,
  // in list order.
  EXPECT_EQ(RunTool(dir, "sndpack", "phrases bank.txt out.sdf").out, "0 0 tone.wav\n1 2 tone.wav\n");
  EXPECT_EQ(RunTool(dir, "h2owriter", "water.txt out.h2o").status, 0);
  EXPECT_EQ(RunTool(dir, "hcpwriter", "hull.txt out.hcp").status, 0);
  // Three points at 24 bytes and two edges at 2 bytes, after the first 16, make 92 bytes.
  EXPECT_EQ(fs::file_size(dir / "out.hcp"), 16u + 24u * 3u + 2u * 2u);
  EXPECT_TRUE(fs::is_regular_file(dir / "out.h2o"));
  EXPECT_EQ(RunTool(dir, "crgwriter", "regions.txt out.crg").status, 0);
  EXPECT_EQ(RunTool(dir, "cotwriter", "terrain.txt out.cot").status, 0);
}

// Tools whose output is a folder make it, parents and all.
TEST(Tools, AnOutputFolderIsCreated) {
  // Each run below writes under a different first letter, so no tool finds a parent that another
  // has made.
  const fs::path dir = TestPaths::ScratchDir("tools-output");
  // Neither a nor a/b exists yet, so the tool has to make three levels.
  const ToolRun anim = RunTool(dir, "animwriter", "a/b/figure");
  EXPECT_EQ(anim.status, 0) << anim.err;
  // Checking for regular files by name shows that the run filled the folder and did not merely
  // create it.
  for (const char* f : {"figure.kmi", "walk.ani", "wave.ani", "squat.ani", "circle.lan"})
    EXPECT_TRUE(fs::is_regular_file(dir / "a/b/figure" / f)) << f;
  const ToolRun disc = RunTool(dir, "mkdisc", "c/d/disc");
  EXPECT_EQ(disc.status, 0) << disc.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "c/d/disc/RIPTYD/GOBS/CFG.GOB"));
  // The list takes samples from several folders below GOBS, so the deeper folders must have been
  // made as well.
  for (const char* f : {"LAKE.mp", "LAKE.mpz", "HyAnimG.AS", "HyAnimFe.AS", "TEAMS/Usa/UsCH01IN.GOB",
                        "TEAMS/Japan/JaCH01PR.GOB", "LEVELS/LAKE/LAKE.GOB", "LEVELS/LAKE/LAKED.GOB",
                        "LEVELS/FE/FE.GOB", "LEVELS/FE/FEP.GOB", "TEAMS/Usa/UsCH02PR.GOB", "TEAMS/Spain/SpCH04PR.GOB"})
    EXPECT_TRUE(fs::is_regular_file(dir / "c/d/disc/RIPTYD/GOBS" / f)) << f;
  for (const char* f : {"COMMON.GOB", "COMMONP.GOB", "TEAMS/Usa/UsCR01IN.GOB", "TEAMS/Generic2/GeCR01IN.GOB",
                        "TEAMS/Generic1/GeCR01PR.GOB", "TEAMS/Generic2/GeCR04PR.GOB", "TEAMS/Japan/JaCR03PR.GOB"})
    EXPECT_TRUE(fs::is_regular_file(dir / "c/d/disc/RIPTYD/GOBS" / f)) << f;
  // The tool runs inside the scratch folder, so the asset folders are given by their place in the
  // source tree and not relative to it.
  const std::string common = (TestPaths::SourceDir() / "assets/common").string();
  const std::string craft = (TestPaths::SourceDir() / "assets/craft").string();
  // The inner single quotes are for the shell in RunTool, which would otherwise split a source
  // path that holds a blank.
  const ToolRun built = RunTool(dir, "commonbuild", "'" + common + "' '" + craft + "' g/h/common");
  EXPECT_EQ(built.status, 0) << built.err;
  for (const char* f : {"COMMON.GOB", "COMMONP.GOB", "TEAMS/Japan/JaCR01IN.GOB", "TEAMS/Generic1/GeCR01IN.GOB"})
    EXPECT_TRUE(fs::is_regular_file(dir / "g/h/common" / f)) << f;
  const std::string riders = (TestPaths::SourceDir() / "assets/riders").string();
  const ToolRun rider = RunTool(dir, "riderwriter", "'" + riders + "' e/f/riders");
  EXPECT_EQ(rider.status, 0) << rider.err;
  for (const char* f : {"HyAnimG.AS", "HyAnimFe.AS", "SpRiderLo.kmi", "SpRiderHi.kmi", "SpRider.swz"})
    EXPECT_TRUE(fs::is_regular_file(dir / "e/f/riders" / f)) << f;
}

// The AI maps of the sample course pass the check; a damaged copy is refused
// by name with exit 1.
TEST(Tools, AiMapCheckNamesADamagedMap) {
  // The maps are written from the asset first, so the damaged copy differs from an accepted one by
  // its missing end alone.
  const fs::path dir = TestPaths::ScratchDir("tools-aimap");
  const std::string source = (TestPaths::SourceDir() / "assets/ai/LAKE.aimap").string();
  const ToolRun write = RunTool(dir, "aimapwriter", "'" + source + "' maps");
  // ASSERT, because without the written maps the checks below would have no files to read.
  ASSERT_EQ(write.status, 0) << write.err;
  // Two maps in one call must both pass, and a pass prints nothing on standard error.
  const ToolRun good = RunTool(dir, "aimapwriter", "--check maps/LAKE.mp maps/LAKE.mpz");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.err, "");
  std::string bytes = ReadText(dir / "maps/LAKE.mp");
  // Cutting the end leaves the start of the file as it was, so the refusal has to come from a
  // check that looks past the opening bytes. The map must be longer than 100 bytes for this to
  // work.
  bytes.resize(bytes.size() - 100);  // truncated
  std::ofstream(dir / "maps/BAD.mp", std::ios::binary) << bytes;
  // The good map comes first, so the tool must go on past it and then name the second file, not
  // the first.
  const ToolRun bad = RunTool(dir, "aimapwriter", "--check maps/LAKE.mpz maps/BAD.mp");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(OneLine(bad.err)) << bad.err;
  // The message must begin with the tool and the path as it was typed; the reason after "refused:
  // " is left open.
  EXPECT_EQ(bad.err.rfind("aimapwriter: maps/BAD.mp: refused: ", 0), 0u) << bad.err;
}

}  // namespace
