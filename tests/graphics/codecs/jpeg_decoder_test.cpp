#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/write_image.h"
#include "raster/image_scaler.h"
#include "support/images.h"
#include "support/package_builder.h"

namespace inkvale::test {
namespace {

using namespace std::string_literals;

std::string Segment(char marker, const std::string& data) {
  return "\xFF"s + marker + BigEndian(data.size() + 2, 2) + data;
}

std::string Jfif(char unit, int x, int y) {
  return Segment('\xE0', "JFIF\0\1\1"s + unit + BigEndian(x, 2) + BigEndian(y, 2) + "\0\0"s);
}

std::string Exif(int x, int y, int unit = 2, int denominator = 1) {
  const auto entry = [](int tag, int type, uint32_t value) {
    return BigEndian(tag, 2) + BigEndian(type, 2) + BigEndian(1) + BigEndian(value);
  };
  return Segment('\xE1', "Exif\0\0MM\0*"s + BigEndian(8) + BigEndian(3, 2) + entry(282, 5, 50) +
                             entry(283, 5, 58) + entry(296, 3, unit << 16) + BigEndian(0) +
                             BigEndian(x) + BigEndian(denominator) + BigEndian(y) +
                             BigEndian(denominator));
}

/// A square progressive image whose scans are empty.
std::string Progressive(int side, int components, int scans) {
  std::string frame = "\x08"s + BigEndian(side, 2) + BigEndian(side, 2) + BigEndian(components, 1);
  for (int i = 1; i <= components; ++i) frame += BigEndian(i, 1) + "\x11\0"s;
  std::string file = "\xFF\xD8" + Segment('\xDB', '\0' + std::string(64, 1)) +
                     Segment('\xC2', frame) + Segment('\xC4', "\0\1"s + std::string(16, 0));
  for (int i = 0; i < scans; ++i) file += Segment('\xDA', "\1\1\0\0\0\0"s);
  return file;
}

/// A CMYK JPEG of 8 by 8 pixels of each of `stored` in a row, with or without the marker by which
/// Adobe's programs say that they store inks inverted.
std::string CmykJpeg(const std::vector<XSamples>& stored, bool adobeMarker) {
  const auto inks = [&](int x, int) {
    const XSamples& pixel = stored[x / 8];
    return XRgba{static_cast<uint8_t>(pixel[0]), static_cast<uint8_t>(pixel[1]),
                 static_cast<uint8_t>(pixel[2]), static_cast<uint8_t>(pixel[3])};
  };
  return MakeJpeg(8 * static_cast<int>(stored.size()), 8, inks,
                  {.quality = 100, .isCmyk = true, .adobeMarker = adobeMarker});
}

TEST(JpegDecoder, InvertsCmykOnlyWhereTheAdobeMarkerSaysSo) {
  const std::vector<XSamples> inks = {
      {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 128, 0, 64}, {30, 60, 200, 255}};
  std::vector<XSamples> inverted = inks;
  for (XSamples& pixel : inverted) {
    for (int& ink : pixel) ink = 255 - ink;
  }
  const auto expected = [&](int x, int) {
    XSamples pixel = inks[x / 8];
    pixel.push_back(255);
    return pixel;
  };
  for (const auto& [stored, adobeMarker] : {std::pair(inks, false), std::pair(inverted, true)}) {
    const std::string file = CmykJpeg(stored, adobeMarker);
    ASSERT_EQ(file.find("Adobe") != std::string::npos, adobeMarker);
    const XPixmap pixmap = DecodeJpegImage(AsBytes(file)).pixmap;
    EXPECT_EQ(pixmap.ColorSpace(), &GetDeviceCmyk());
    // At the highest quality, a block of one colour comes back within a step of rounding.
    EXPECT_TRUE(HasPixels(pixmap, expected, 1)) << adobeMarker;
  }
}

TEST(JpegDecoder, TakesTheResolutionFromJfifAndThenFromExif) {
  const std::string body = ReadImageFixture("rgb.jpg").substr(2 + Jfif(1, 96, 96).size());
  const std::string xmp = Segment('\xE1', "http://ns.adobe.com/xap/1.0/\0<x/>"s);
  const struct {
    std::string segments;
    double x, y;
  } cases[] = {
      {Jfif(1, 72, 150) + Exif(300, 200), 72, 150},
      {Jfif(2, 118, 118), 299.7200012207031, 299.7200012207031},
      {Jfif(1, 0, 150), 96, 150},
      {Jfif(0, 1, 1), 96, 96},
      {Jfif(0, 1, 1) + Exif(300, 200), 300, 200},
      {xmp + Exif(300, 72), 300, 96},
      {Exif(100, 50, 3), 254, 127},
      {Exif(300, 300, 2, 0), 96, 96},
  };
  for (const auto& c : cases) {
    const XResolution resolution = Decode("\xFF\xD8" + c.segments + body).Resolution();
    EXPECT_DOUBLE_EQ(resolution.x, c.x) << &c - cases;
    EXPECT_DOUBLE_EQ(resolution.y, c.y) << &c - cases;
  }
}

TEST(JpegDecoder, KeepsAPictureWhoseEndIsDamaged) {
  const std::string file = ReadImageFixture("rgb.jpg");
  const XPixmap truncated = Decode(file.substr(0, file.size() - 40));
  EXPECT_EQ(truncated.Height(), 12);
  EXPECT_TRUE(truncated.IsOpaque());
  const std::string secondStart = file.substr(0, file.size() - 2) + "\xFF\xD8";
  EXPECT_TRUE(HasPixels(Decode(secondStart), RgbPattern, 4));
}

TEST(JpegDecoder, RefusesWhatItCannotShowOrAfford) {
  EXPECT_EQ(DecodeError(Progressive(8, 2, 1)), XErrJpegComponents);
  // The pixels would fit at a smaller scale or at full size, but not the coefficients, which a
  // progressive image keeps for every pixel of the file.
  EXPECT_EQ(DecodeError(Progressive(20000, 1, 1)), XErrJpegDecode);
  EXPECT_EQ(DecodeError(Progressive(9000, 3, 1)), XErrJpegDecode);
  EXPECT_EQ(DecodeError(Progressive(8, 1, kMaxJpegScans)), 0);
  EXPECT_EQ(DecodeError(Progressive(8, 1, kMaxJpegScans + 1)), XErrJpegDecode);
}

/// 256 pixels square at 96 dpi: smooth shading, and a hard vertical edge at x = 100.
std::string EdgeJpeg() {
  XPixmap pixmap(&GetDeviceRgb(), 256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* pixel = pixmap.Row(y) + 4 * x;
      pixel[0] = x < 100 ? 30 : 220;
      pixel[1] = static_cast<uint8_t>(y);
      pixel[2] = static_cast<uint8_t>(128 + 100 * std::sin(x / 20.0 + y / 30.0));
      pixel[3] = 255;
    }
  }
  const XBytes file = EncodeJpegToMemory({pixmap, 95});
  return {file.begin(), file.end()};
}

TEST(JpegDecoder, DecodesAtTheScaleThatTheDeviceShows) {
  const std::string file = EdgeJpeg();
  const struct {
    double scale;
    int64_t maxBytes;
    int width;
  } cases[] = {
      {0, kMaxImageBytes, 256},
      {1, kMaxImageBytes, 256},
      {0.51, kMaxImageBytes, 256},
      {0.5, kMaxImageBytes, 128},
      {0.26, kMaxImageBytes, 128},
      {0.25, kMaxImageBytes, 64},
      {0.01, kMaxImageBytes, 32},
      {0, 256 * 256 * 4, 256},
      {0, 256 * 256 * 4 - 1, 128},
      {2, 64 * 64 * 4, 64},
      {0, 16, 32},
  };
  for (const auto& c : cases) {
    const XDecodedImage image =
        DecodeJpegImage(AsBytes(file), {.scale = {c.scale, c.scale}, .maxBytes = c.maxBytes});
    EXPECT_EQ(image.pixmap.Width(), c.width) << &c - cases;
    EXPECT_EQ(image.pixmap.Height(), c.width) << &c - cases;
    EXPECT_EQ(image.isReduced, c.width < 256) << &c - cases;
    // The image keeps its size on the page.
    EXPECT_DOUBLE_EQ(image.pixmap.Resolution().x, 96.0 * c.width / 256) << &c - cases;
  }
}

TEST(JpegDecoder, ReducedDecodingDiffersLittleFromScalingTheWholeImage) {
  const std::string file = EdgeJpeg();
  const XPixmap whole = DecodeJpegImage(AsBytes(file)).pixmap;
  for (const int reduction : {2, 4, 8}) {
    const double scale = 1.0 / reduction;
    const XPixmap reduced = DecodeJpegImage(AsBytes(file), {.scale = {scale, scale}}).pixmap;
    const int side = 256 / reduction;
    const XPixmap scaled = ScalePixmap(whole, {0, 0}, {double(side), double(side)}).value();
    ASSERT_EQ(reduced.Width(), side);
    int largest = 0, largestAtEdge = 0;
    double total = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < 4 * side; ++x) {
        const int difference = reduced.Row(y)[x] - scaled.Row(y)[x];
        const bool atEdge = std::abs((x / 4 + 0.5) * reduction - 100) < 1.5 * reduction;
        int& bound = atEdge ? largestAtEdge : largest;
        bound = std::max(bound, std::abs(difference));
        total += difference;
      }
    }
    // A few levels, from the two filters. At the edge the cubic filter rings where the transform
    // averages; a shift by half a pixel would differ there by half the edge's 190 levels, and a
    // shift by a row would move the mean.
    EXPECT_LE(largest, 4) << reduction;
    EXPECT_LE(largestAtEdge, 32) << reduction;
    EXPECT_LE(std::abs(total / (4.0 * side * side)), 0.25) << reduction;
  }
}

}  // namespace
}  // namespace inkvale::test
