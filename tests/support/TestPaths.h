// Where tests find the source tree's fixtures and a scratch folder of their own.
#pragma once

#include <filesystem>
#include <string>

namespace TestPaths {
// The source tree (for fixtures kept under tests/ or beside a library).
std::filesystem::path SourceDir();
// The build tree (for tools the build made, such as gsreplay or mkdisc).
std::filesystem::path BinaryDir();
// A fresh, empty folder for this test (removed and re-made on each call).
std::filesystem::path ScratchDir(const std::string& name);
}  // namespace TestPaths
