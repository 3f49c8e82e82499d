// The structure of a PNG file: its chunks, and what they say about the pixels. Chunks may come in
// any order after IHDR, and their CRCs are not checked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "graphics/pixmap.h"

namespace inkvale {

inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

/// The codes of a family count down from its first: PngError(XErrPngHeader, 1) is -160.
constexpr XErrorCode PngError(XErrorCode family, int member) {
  return static_cast<XErrorCode>(family - member);
}

struct XPngChunk {
  std::string_view type;
  XByteView data;
};

/// Removes the next chunk from `chunks`. Gives none at IEND or at the end of the file.
std::optional<XPngChunk> TakePngChunk(XByteView& chunks);

struct XPngInfo {
  int width = 0;
  int height = 0;
  /// Bits per sample.
  int depth = 0;
  /// Samples per pixel: gray or an index, gray and alpha, RGB, or RGB and alpha.
  int channels = 0;
  bool indexed = false;
  bool interlaced = false;
  /// Straight red, green, blue and alpha.
  std::array<std::array<uint8_t, 4>, 256> palette;
  /// The samples of the one colour that is transparent, in an image without a palette.
  std::optional<std::array<int, 4>> colorKey;
  XResolution resolution;
  /// All that follows IHDR.
  XByteView chunks;
  /// The length of all IDAT chunks together.
  int64_t compressedBytes = 0;

  /// The packed samples of so many pixels.
  int64_t RowBytes(int64_t pixels) const { return (pixels * channels * depth + 7) / 8; }
};

/// Checks the whole structure and reads all but the pixels.
XPngInfo ReadPngChunks(XByteView bytes);

}  // namespace inkvale
