// PNG files of pictures (screenshots), through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host::Png {

// Writes width x height RGBA pixels (bytes R, G, B, A) as an RGB PNG (the
// display does not show alpha). False with *error on failure.
bool WriteRgb(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error);
// Reads any PNG as RGBA pixels.
bool ReadRgba(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height, std::string* error);

}  // namespace Host::Png
