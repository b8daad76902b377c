// riderwriter: writes the rider animation databases and the skinned rider
// models from the rider sources (the formats are given in RiderWriter.h and
// docs/RACE.md).
#include <cstdio>
#include <string>
#include <vector>

#include "riderwriter/RiderWriter.h"
#include "toolio/ToolIo.h"

namespace {

// Passed to ToolIo::Operands in main, which gives it out as the answer to --help. The exit
// statuses it lists are a contract with scripts, so keep the text in step with what main returns.
const char kHelp[] =
    "usage: riderwriter SOURCES OUTDIR\n"
    "\n"
    "Reads the rider sources in the folder SOURCES (skeleton.txt, body.txt,\n"
    "teams.txt, poses.txt, clips.txt, records.txt; see docs/RACE.md) and\n"
    "writes into the folder OUTDIR, creating it when missing: each database\n"
    "of records.txt as <name>.AS, checked as the game checks it, and for\n"
    "each team of teams.txt the rider model <prefix>RiderLo.kmi (race) and\n"
    "<prefix>RiderHi.kmi (presentation) with its texture set <prefix>Rider.swz.\n"
    "Files already there are replaced.\n"
    "\n"
    "  -h, --help   this text.\n"
    "\n"
    "Exit status:\n"
    "  0  written (or this text, for --help)\n"
    "  1  a source cannot be read or is wrong, or a file cannot be written\n"
    "     (one line on standard error says why)\n"
    "  2  bad usage (one line on standard error)\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  // A status of zero or more ends the run with that value; a negative one means args is filled and
  // the work goes on.
  if (const int status = ToolIo::Operands(argc, argv, "riderwriter", kHelp, &args); status >= 0) return status;
  // An empty OUTDIR has to be refused here, because dir below would become "/" and the files would
  // land in the root folder.
  if (args.size() != 2 || args[0].empty() || args[1].empty())
    return ToolIo::Usage("riderwriter", "give the sources folder and the output folder");
  RiderWriter::Sources sources;
  RiderWriter::Content content;
  RiderWriter::Output out;
  std::string error;
  // The || chain stops at the first failure, so error holds that step's reason. MakeFolder comes
  // last on purpose: wrong sources end the run before the output folder is made or touched.
  if (!RiderWriter::ReadSources(args[0], &sources, &error) || !RiderWriter::Parse(sources, &content, &error) ||
      !RiderWriter::Build(content, &out, &error) || !ToolIo::MakeFolder(args[1], &error))
    return ToolIo::Fail("riderwriter", error);
  const std::string dir = args[1] + "/";
  // Files are written one by one, so a failure part way leaves the earlier ones in place.
  for (const auto& db : out.databases)
    if (!ToolIo::WriteFile(dir + db.first + ".AS", db.second, &error)) return ToolIo::Fail("riderwriter", error);
  // The prefix alone keeps the teams' files apart, so two teams with the same prefix would
  // overwrite each other.
  for (const RiderWriter::TeamFiles& t : out.teams)
    if (!ToolIo::WriteFile(dir + t.prefix + "RiderLo.kmi", t.loResKmi, &error) ||
        !ToolIo::WriteFile(dir + t.prefix + "RiderHi.kmi", t.hiResKmi, &error) ||
        !ToolIo::WriteFile(dir + t.prefix + "Rider.swz", t.loResSwz, &error))
      return ToolIo::Fail("riderwriter", error);
  std::printf("riderwriter: %zu databases and %zu team riders in %s\n", out.databases.size(), out.teams.size(),
              args[1].c_str());
  return ToolIo::kDone;
}
