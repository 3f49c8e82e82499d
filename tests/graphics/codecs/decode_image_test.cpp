#include "graphics/codecs/decode_image.h"

#include <random>
#include <utility>

#include "support/images.h"

namespace inkvale::test {
namespace {

XSamples BgraPattern(int x, int y) {
  XSamples pixel = RgbaPattern(x, y);
  std::swap(pixel[0], pixel[2]);
  return pixel;
}

const struct {
  std::string name;
  const XColorSpace& space;
  XSamples (*pattern)(int, int);
  int tolerance;
} kFixtures[] = {
    {"rgb.jpg", GetDeviceRgb(), RgbPattern, 4},
    {"progressive.jpg", GetDeviceRgb(), RgbPattern, 4},
    {"gray.jpg", GetDeviceGray(), GrayPattern, 2},
    {"cmyk.jpg", GetDeviceCmyk(), CmykPattern, 4},
    {"rgba.png", GetDeviceRgb(), RgbaPattern, 0},
    {"indexed-interlaced.png", GetDeviceRgb(), RgbPattern, 0},
    {"rgb.tiff", GetDeviceRgb(), RgbPattern, 0},
    {"rgba.jxr", GetDeviceBgr(), BgraPattern, 0},
};

TEST(DecodeImage, GivesThePremultipliedPixelsOfEachFormat) {
  for (const auto& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const XPixmap pixmap = Decode(ReadImageFixture(fixture.name));
    ASSERT_EQ(pixmap.ColorSpace(), &fixture.space);
    EXPECT_EQ(pixmap.Width(), 16);
    EXPECT_EQ(pixmap.Height(), 12);
    EXPECT_EQ(pixmap.Resolution().x, 96);
    EXPECT_EQ(pixmap.Resolution().y, 96);
    EXPECT_TRUE(HasPixels(pixmap, fixture.pattern, fixture.tolerance));
  }
}

TEST(DecodeImage, RefusesWhatIsNoImage) {
  EXPECT_EQ(DecodeError(""), XErrImageSourceInvalid);
  EXPECT_EQ(DecodeError("\xFF\xD8short"), XErrImageSourceInvalid);
  EXPECT_EQ(DecodeError("GIF89a.."), XErrImageFormatUnknown);
  EXPECT_EQ(DecodeError("\xFF\xD8no image"), XErrJpegDecode);
  EXPECT_FALSE(DecodeImage(AsBytes("MMno image")));
  EXPECT_FALSE(DecodeImage(AsBytes("II\xBCno image")));
}

TEST(DecodeImage, SurvivesDamageInSilence) {
  std::mt19937 random(1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const auto& fixture : kFixtures) {
    const std::string intact = ReadImageFixture(fixture.name);
    for (int round = 0; round < 100; ++round) {
      std::string bytes = intact;
      bytes[random() % bytes.size()] = static_cast<char>(random());
      if (round % 4 == 0) bytes.resize(random() % bytes.size());
      DecodeError(bytes);
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace inkvale::test
