/*
 * Converts pixmaps between gray, RGB, BGR and CMYK and checks that colours stay multiplied by
 * alpha and that position and resolution carry over. Small cases go through Convert, one pixel at
 * a time, while a CMYK photograph is compared with the colours the press profile gives for the
 * same inks.
 */
#include "graphics/colour/convert_pixmap.h"

#include <utility>

#include "graphics/colour/icc_color_space.h"
#include "platform/resources.h"
#include "support/images.h"

namespace inkvale::test {
namespace {

// Wraps the pixel in a pixmap of one by one; it must hold the space's components followed by
// alpha.
XSamples Convert(const XColorSpace& space, const XSamples& pixel, const XColorSpace& target) {
  XPixmap source(&space, 1, 1);
  std::copy(pixel.begin(), pixel.end(), source.Row(0));
  return SamplesOf(ConvertPixmap(source, target));
}

TEST(ConvertPixmap, KeepsPixelsPremultiplied) {
  const XColorSpace& gray = GetDeviceGray();
  const XColorSpace& rgb = GetDeviceRgb();
  const XColorSpace& cmyk = GetDeviceCmyk();
  EXPECT_EQ(Convert(gray, {9, 50}, rgb), (XSamples{9, 9, 9, 50}));
  EXPECT_EQ(Convert(rgb, {1, 2, 3, 50}, rgb), (XSamples{1, 2, 3, 50}));
  EXPECT_EQ(Convert(GetDeviceBgr(), {1, 2, 3, 50}, rgb), (XSamples{3, 2, 1, 50}));
  // Red weighs 0.3 in gray: 76.5 rounds to 77.
  EXPECT_EQ(Convert(rgb, {255, 0, 0, 255}, gray), (XSamples{77, 255}));
  EXPECT_EQ(Convert(rgb, {50, 50, 50, 50}, gray), (XSamples{50, 50}));
  EXPECT_EQ(Convert(GetDeviceBgr(), {0, 0, 255, 255}, gray), (XSamples{77, 255}));
  // Cyan takes away red's share and black comes off directly: 255 - 77 - 10 = 168. The next case
  // would give 255 - 9 - 255 = -9 and stops at 0.
  EXPECT_EQ(Convert(cmyk, {255, 0, 0, 10, 255}, gray), (XSamples{168, 255}));
  EXPECT_EQ(Convert(cmyk, {9, 9, 9, 255, 255}, gray), (XSamples{0, 255}));
  EXPECT_EQ(Convert(cmyk, {0, 0, 0, 0, 50}, gray), (XSamples{50, 50}));
  EXPECT_EQ(Convert(cmyk, {0, 0, 0, 0, 255}, rgb), (XSamples{255, 255, 255, 255}));

  XSamples magenta = Convert(cmyk, {0, 255, 0, 0, 255}, rgb);
  for (int& sample : magenta) sample = Scaled(sample, 50);
  // Converting at alpha 50 must equal converting the opaque colour and scaling the result by 50.
  EXPECT_EQ(Convert(cmyk, {0, 50, 0, 0, 50}, rgb), magenta);
}

TEST(ConvertPixmap, GivesCmykPixelsTheColorsOfThePressProfile) {
  XPixmap source = Decode(ReadImageFixture("cmyk.jpg"));
  source.SetPosition(3, -4);
  source.SetResolution({300, 150});
  const XPixmap rgb = ConvertPixmap(source, GetDeviceRgb());
  EXPECT_EQ(std::pair(rgb.X(), rgb.Y()), std::pair(3, -4));
  EXPECT_EQ(rgb.Resolution().y, 150);

  const XICCBasedColorspace press(GetCmykProfile());
  const auto exact = [&](int x, int y) {
    // Five bytes per pixel: four inks and alpha.
    const uint8_t* p = source.Row(y) + 5 * x;
    const XColorValues color = press.ConvertColor(
        {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0}, GetDeviceRgb());
    const auto byte = [&](int k) { return static_cast<int>(color[k] * 255 + 0.5); };
    return XSamples{byte(0), byte(1), byte(2), 255};
  };
  // Pixels and colours take one route, rounded to the nearest byte.
  EXPECT_TRUE(HasPixels(rgb, exact));
  // Paper is white either way.
  const XColorValues paper = press.ConvertColor({}, GetDeviceRgb());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(static_cast<int>(paper[k] * 255 + 0.5), 255) << k;
}

}  // namespace
}  // namespace inkvale::test
