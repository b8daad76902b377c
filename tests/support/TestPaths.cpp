#include "support/TestPaths.h"

#include <cstdlib>
#include <unistd.h>

namespace TestPaths {

std::filesystem::path SourceDir() { return KYR_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return KYR_BINARY_DIR; }

std::filesystem::path ScratchDir(const std::string& name) {
  auto base = std::filesystem::temp_directory_path() / ("kyr-test-" + std::to_string(getpid()));
  auto dir = base / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace TestPaths
