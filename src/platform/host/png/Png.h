// Reading and writing 8-bit RGBA PNG files (for the GS tools and tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host::Png {

// Writes width x height RGBA bytes. Returns false with a message in *error.
bool Write(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error);
// Reads any PNG and converts it to RGBA bytes.
bool Read(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height, std::string* error);

}  // namespace Host::Png
