#include "mkdisc/DiscContent.h"

#include "dbwriter/AdbWriter.h"
#include "dbwriter/SdbWriter.h"
#include "gobwriter/GobWriter.h"

namespace Mkdisc {

std::vector<uint8_t> ConfigArchive() {
  GobWriter::Builder b;
  b.SetComment("riptyd sample disc configuration");
  b.Root().Child("Levels");
  return b.Write();
}

std::vector<DiscFile> StartupFiles() {
  std::vector<DiscFile> files;
  files.push_back({"RIPTYD/GOBS/CFG.GOB", ConfigArchive()});
  // Database ids follow the registration order: front end, in game, credits, intro.
  files.push_back({"RIPTYD/HY/feass.adb", AdbWriter::Write(0, {})});
  files.push_back({"RIPTYD/HY/gameass.adb", AdbWriter::Write(1, {})});
  files.push_back({"RIPTYD/HY/credass.adb", AdbWriter::Write(2, {})});
  files.push_back({"RIPTYD/HY/introass.adb", AdbWriter::Write(3, {})});
  for (const char* name : {"cv.sdb", "nar.sdb", "pp.sdb"})
    files.push_back({std::string("RIPTYD/HY/") + name, SdbWriter::WriteEmpty()});
  return files;
}

}  // namespace Mkdisc
