#include "support/TestPaths.h"

#include <cstdlib>
#include <unistd.h>

namespace TestPaths {

std::filesystem::path SourceDir() { return KYR_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return KYR_BINARY_DIR; }

namespace {

// The test program's own scratch folder, removed when the program ends (a
// run leaves nothing behind in the temporary folder).
struct ScratchRoot {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kyr-test-" + std::to_string(getpid()));
  ~ScratchRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::filesystem::path ScratchDir(const std::string& name) {
  static ScratchRoot root;
  auto dir = root.path / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace TestPaths
