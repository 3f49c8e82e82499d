// Comparing pixmaps with expected pixels, and the pattern in tests/fixtures/images.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "graphics/codecs/decode_image.h"
#include "support/files.h"
#include "support/package_builder.h"

namespace inkvale::test {

using XSamples = std::vector<int>;

inline XSamples SamplesOf(const XPixmap& pixmap) {
  return {pixmap.Samples().begin(), pixmap.Samples().end()};
}

inline int Scaled(int value, int alpha) { return (value * alpha + 127) / 255; }

inline XSamples GrayPattern(int x, int) { return {16 * x, 255}; }
inline XSamples RgbPattern(int x, int y) { return {16 * x, 20 * y, 200, 255}; }
inline XSamples CmykPattern(int x, int y) { return {16 * x, 20 * y, 200, 30, 255}; }
inline XSamples RgbaPattern(int x, int y) {
  const int alpha = 255 - 17 * x;
  return {Scaled(16 * x, alpha), Scaled(20 * y, alpha), Scaled(200, alpha), alpha};
}

/// Whether each pixel begins with the samples of `expected(x, y)`.
template <class Expected>
testing::AssertionResult HasPixels(const XPixmap& pixmap, Expected expected, int tolerance = 0) {
  for (int y = 0; y < pixmap.Height(); ++y) {
    for (int x = 0; x < pixmap.Width(); ++x) {
      const XSamples samples = expected(x, y);
      for (size_t k = 0; k < samples.size(); ++k) {
        const int actual = pixmap.Row(y)[x * pixmap.Components() + k];
        if (std::abs(actual - samples[k]) <= tolerance) continue;
        return testing::AssertionFailure() << "sample " << k << " at (" << x << ", " << y << ") is "
                                           << actual << " and not " << samples[k];
      }
    }
  }
  return testing::AssertionSuccess();
}

inline std::string ReadImageFixture(const std::string& name) {
  return ReadFile(FixturePath("images/" + name));
}

inline XPixmap Decode(std::string_view bytes) { return DecodeImage(AsBytes(bytes)).value(); }

/// The code that decoding throws, or 0.
inline int DecodeError(std::string_view bytes) {
  // A copy of the exact size, so that the sanitizer sees any read beyond it.
  const XBytes copy(bytes.begin(), bytes.end());
  return CatchError([&] { DecodeImage(copy); }).value_or(XErrorCode{});
}

}  // namespace inkvale::test
