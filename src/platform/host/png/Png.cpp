/*
 * Wraps libpng's simplified image API, which works on one png_image struct. Both public writers
 * end in WriteImage and differ in the pixel format they pass; WriteRgb first packs the pixels into
 * a buffer of its own. Read takes two steps, header and then pixels, so that the caller's vector
 * can be sized in between.
 */
#include "platform/host/png/Png.h"

#include <png.h>

#include <cstring>

namespace Host::Png {
namespace {

bool WriteImage(const std::string& path, const uint8_t* pixels, int width, int height, uint32_t format,
                std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) {
    if (error) *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

bool Write(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error) {
  return WriteImage(path, rgba, width, height, PNG_FORMAT_RGBA, error);
}

bool WriteRgb(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error) {
  // The cast comes first so that the product is computed in size_t, not int. A 5 x 3 picture takes
  // 45 bytes.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
  return WriteImage(path, rgb.data(), width, height, PNG_FORMAT_RGB, error);
}

bool Read(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // The first step filled in the file's own format. RGBA must be set before PNG_IMAGE_SIZE, which
  // works from this field.
  image.format = PNG_FORMAT_RGBA;
  rgba->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    if (error) *error = "cannot decode " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace Host::Png
