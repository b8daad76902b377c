// What the sample disc holds, as images: the configuration archive and the
// asset and speech databases that start-up reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Mkdisc {

struct DiscFile {
  std::string path;  // below the disc root, '/' separated
  std::vector<uint8_t> bytes;
};

// The configuration archive "GOBS/CFG.GOB": a root node with an empty
// "Levels" node (the node the world loader finds each level's gob files in).
std::vector<uint8_t> ConfigArchive();
// Every file of the start-up, in the folders of the files root "RIPTYD".
std::vector<DiscFile> StartupFiles();

}  // namespace Mkdisc
