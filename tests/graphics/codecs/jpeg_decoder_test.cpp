#include "base/limits.h"
#include "support/images.h"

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
  EXPECT_EQ(DecodeError(Progressive(20000, 1, 1)), XErrJpegPixels);
  // The pixels would fit, but not the coefficients.
  EXPECT_EQ(DecodeError(Progressive(9000, 3, 1)), XErrJpegDecode);
  EXPECT_EQ(DecodeError(Progressive(8, 1, kMaxJpegScans)), 0);
  EXPECT_EQ(DecodeError(Progressive(8, 1, kMaxJpegScans + 1)), XErrJpegDecode);
}

}  // namespace
}  // namespace inkvale::test
