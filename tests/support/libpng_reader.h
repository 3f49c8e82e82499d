// Reading a PNG file with libpng, as a second opinion.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>

#include "base/bytes.h"

namespace inkvale::test {

// The densities are 0 when the file gives none in metres.
struct XLibpngImage {
  int width, height;
  uint32_t xPixelsPerMetre, yPixelsPerMetre;
  /// Straight RGBA, without gamma correction.
  XBytes pixels;
};

/// Aborts on a damaged file.
inline XLibpngImage ReadWithLibpng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // Images without alpha get an opaque one, so that each pixel has the four bytes that the copy
  // below counts on.
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  // Palettes, low bit depths and transparency chunks are expanded, 16-bit samples cut to 8, and
  // gray spread over three channels.
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_GRAY_TO_RGB,
               nullptr);

  XLibpngImage image{static_cast<int>(png_get_image_width(png, info)),
                     static_cast<int>(png_get_image_height(png, info)),
                     png_get_x_pixels_per_meter(png, info), png_get_y_pixels_per_meter(png, info)};
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = png_get_rows(png, info)[y];
    // libpng owns the rows and frees them with its structures, so they are copied first. A width
    // of 20 gives 80 bytes a row.
    image.pixels.insert(image.pixels.end(), row, row + 4 * image.width);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}

}  // namespace inkvale::test
