// The raster device called directly: closing calls with nothing open, and the gradient's colours.
#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "raster/raster_device.h"
#include "raster/shade_painter.h"
#include "support/printing.h"

namespace inkvale::test {
namespace {

using testing::ElementsAre;
using XSamples = std::vector<int>;

XSamples PixelOf(const XPixmap& pixmap, int x, int y) {
  const uint8_t* pixel = pixmap.PixelAt(x, y);
  return {pixel, pixel + pixmap.Components()};
}

TEST(RasterDevice, ClosesNothingThatIsNotOpen) {
  XPixmap page(&GetDeviceRgb(), 2, 1);
  XMDrawingContext device(page);
  const auto fillRed = [&] {
    device.FillPath(XPathData::Rectangle({0, 0, 2, 1}), XFillRule::NonZero, {},
                    {.values = {1, 0, 0}});
  };
  device.EndMask();
  device.EndTile();
  fillRed();
  EXPECT_THAT(PixelOf(page, 1, 0), ElementsAre(255, 0, 0, 255)) << "drawn onto the page itself";

  // Inside a clip, the stray calls leave the clip in force.
  XPixmap clipped(&GetDeviceRgb(), 2, 1);
  XMDrawingContext inner(clipped);
  inner.ClipPath(XPathData::Rectangle({0, 0, 0.5, 1}), XFillRule::NonZero, {}, XRect::Infinite());
  inner.EndMask();
  inner.EndTile();
  inner.FillPath(XPathData::Rectangle({0, 0, 2, 1}), XFillRule::NonZero, {}, {.values = {1, 0, 0}});
  inner.PopClip();
  EXPECT_THAT(PixelOf(clipped, 0, 0), ElementsAre(255, 0, 0, 255));
  EXPECT_THAT(PixelOf(clipped, 1, 0), ElementsAre(0, 0, 0, 0));
}

XShade Shade(XShadeType type, XPoint start, XPoint end, double radius,
             std::vector<XGradientStop> stops) {
  return {type, XSpreadMethod::Pad, start, end, radius, std::move(stops)};
}

/// The premultiplied pixel that the shade paints at (x, y), over nothing.
XSamples ShadeAt(const XShade& shade, int x, int y) {
  XPixmap pixel = NewPixmapWithBbox(&GetDeviceRgb(), {x, y, x + 1, y + 1});
  XWorkBudget budget(kMaxPaintWorkAt96Dpi, XErrXmlSyntax);
  PaintShade(shade, {}, pixel, pixel.Bounds(), 255, budget);
  return PixelOf(pixel, x, y);
}

TEST(ShadePainter, PaintsTheColoursOfItsFormula) {
  constexpr XGradientStop kRed{0, 1, 0, 0, 1};
  constexpr XGradientStop kBlue{1, 0, 0, 1, 1};
  // Half-transparent red to opaque blue.
  constexpr XGradientStop kGlassRed{0, 1, 0, 0, 0.5};
  const XShade line = Shade(XShadeType::Linear, {0, 0}, {100, 0}, 0, {kRed, kBlue});
  const XShade glass = Shade(XShadeType::Linear, {0, 0}, {100, 0}, 0, {kGlassRed, kBlue});
  // Circles of radius 10 t about (10 + 50 t, 50): a cone that opens to the right from (10, 50).
  const XShade cone = Shade(XShadeType::Radial, {10, 50}, {60, 50}, 10, {kRed, kBlue});
  const struct {
    const char* where;
    const XShade& shade;
    int x, y;
    XSamples pixel;
    int tolerance;
  } cases[] = {
      // At the pixel's centre t = 0.255; the table has 256 rows, so a row is worth 1 of 255.
      {"a quarter of the way", line, 25, 0, {190, 0, 65, 255}, 2},
      // Stored premultiplied: red 255 at alpha 128 is 128, 128.
      {"the clear stop", glass, 0, 0, {128, 0, 0, 128}, 1},
      // t = 0.505: the straight colours mix to red 0.495, blue 0.505 and alpha 0.7525, and then
      // each is multiplied by the alpha.
      {"between the stops", glass, 50, 0, {95, 0, 97, 192}, 2},
      // Pad holds the end colours as far as the page can reach.
      {"far before the start", line, -60'000, 0, {255, 0, 0, 255}, 0},
      {"far past the end", line, 60'000, 0, {0, 0, 255, 255}, 0},
      {"on the axis, past the last circle", cone, 200, 50, {0, 0, 255, 255}, 0},
      {"far out on the axis", cone, 60'000, 50, {0, 0, 255, 255}, 0},
      // No circle passes through a point outside the cone, so nothing is painted there.
      {"behind the focus", cone, 2, 50, {0, 0, 0, 0}, 0},
      {"beside the cone", cone, 10, 95, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    const XSamples pixel = ShadeAt(c.shade, c.x, c.y);
    for (size_t k = 0; k < pixel.size(); ++k) {
      EXPECT_NEAR(pixel[k], c.pixel[k], c.tolerance) << c.where << ", sample " << k;
    }
  }
}

}  // namespace
}  // namespace inkvale::test
