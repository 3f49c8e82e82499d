// The writer of each format, and what they share. WriteImageFile chooses among them.
#pragma once

#include <algorithm>
#include <string>

#include "base/numbers.h"
#include "graphics/codecs/write_image.h"

namespace inkvale {

void WriteJpegFile(const XExportImage& image, const std::string& path, XOutputHealth* health);
void WriteJp2File(const XExportImage& image, const std::string& path, XOutputHealth* health);
void WritePngFile(const XExportImage& image, const std::string& path, XOutputHealth* health);
void WriteBmpFile(const XExportImage& image, const std::string& path, XOutputHealth* health);
void WriteTiffFile(const XExportImage& image, const std::string& path, XOutputHealth* health);

/// Clamps to 0..100; NaN gives 0.
constexpr double ClampQuality(double quality) {
  return quality > 0 ? std::min(quality, 100.0) : 0.0;
}

constexpr int PixelsPerMetre(double dpi) {
  constexpr double kInchesPerMetre = 39.370079040527344;
  return ClampToInt(dpi * kInchesPerMetre);
}

}  // namespace inkvale
