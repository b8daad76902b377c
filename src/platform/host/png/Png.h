// PNG files: the one reader and writer of PNG images on the host, through
// libpng. The screenshots of the video output, the GS tests and the tools
// that turn pictures into textures or fonts all go through it.
//
// Pixels are 8-bit RGBA, rows top to bottom with no padding (bytes R, G, B,
// A). Nothing here throws or exits: every failure returns false with a
// message that names the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host::Png {

// Writes width x height RGBA pixels as an RGBA PNG.
bool Write(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error);
// Writes width x height RGBA pixels as an RGB PNG, dropping alpha (for
// pictures of the display, which does not show alpha).
bool WriteRgb(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error);
// Reads any PNG (any colour type and depth) as RGBA pixels.
bool Read(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height, std::string* error);

}  // namespace Host::Png
