// JPEG XR through jxrlib. That library crashes on damaged data, so it runs in a child process.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "platform/child_process.h"

namespace inkvale {

/// As the file claims it: no field is to be trusted.
struct XJpegXrHeader {
  int32_t width, height;
  /// In dots per inch.
  float xResolution, yResolution;
  /// Non-zero when the colours are stored multiplied by their alpha.
  int32_t premultiplied;
};

/// Reads one image: first its header, then its pixels.
class XJpegXrReader {
 public:
  explicit XJpegXrReader(XByteView bytes);

  std::optional<XJpegXrHeader> ReadHeader();
  /// Blue, green, red and alpha, in rows from the top without padding.
  [[nodiscard]] bool ReadPixels(std::span<uint8_t> pixels) { return child_.Read(pixels); }

 private:
  XChildProcess child_;
};

}  // namespace inkvale
