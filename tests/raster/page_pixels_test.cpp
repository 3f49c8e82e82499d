// Page images checked against where things belong and what colour they have by formula, in places
// that the small scenes do not reach: letter pages, tall images, sub-pixel text, copied cells.
#include <gmock/gmock.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;

/// How much darker than white a column of the picture is, over rows y0 to y1.
double ColumnInk(const XPicture& picture, int x, int y0, int y1) {
  double ink = 0;
  for (int y = y0; y < y1; ++y) ink += 255 - picture.At(x, y)[0];
  return ink;
}

/// The centre of the ink between rows y0 and y1, in pixels.
double InkCentre(const XPicture& picture, int y0, int y1) {
  double moment = 0, total = 0;
  for (int x = 0; x < picture.width; ++x) {
    const double ink = ColumnInk(picture, x, y0, y1);
    moment += ink * (x + 0.5);
    total += ink;
  }
  return moment / total;
}

// The cached glyph bitmaps sit at whole pixels with an offset in fifths of a pixel, rounded down:
// 10.1 is drawn as 10, 10.25 and 10.35 as 10.2, 10.45 as 10.4, and 10.65 and 10.85, whose whole
// pixel is still 10, as 10.6 and 10.8.
TEST(PagePixels, GlyphsArePlacedInFifthsOfAPixel) {
  const auto draw = [](double x) { return Rasterize(PackageOf(Glyphs("I", x, 50))); };
  const XPicture at10 = draw(10), at10_1 = draw(10.1), at10_2 = draw(10.25), at10_3 = draw(10.35),
                 at10_4 = draw(10.45), at10_6 = draw(10.65), at10_8 = draw(10.85), at11 = draw(11);
  EXPECT_EQ(at10.pixels, at10_1.pixels);
  EXPECT_EQ(at10_2.pixels, at10_3.pixels);
  EXPECT_NE(at10.pixels, at10_2.pixels);
  const double centre = InkCentre(at10, 20, 60);
  EXPECT_NE(at10_2.pixels, at10_4.pixels);
  // The ink's centre moves with the offset, though not exactly: FreeType's hinting moves the
  // edges a little (measured: 0.167 and 0.375).
  EXPECT_NEAR(InkCentre(at10_2, 20, 60) - centre, 0.2, 0.05);
  EXPECT_NEAR(InkCentre(at10_4, 20, 60) - centre, 0.4, 0.05);
  EXPECT_NEAR(InkCentre(at10_6, 20, 60) - centre, 0.6, 0.05);
  EXPECT_NEAR(InkCentre(at10_8, 20, 60) - centre, 0.8, 0.05);
  // A whole pixel further is the same bitmap, one column over.
  for (int x = 0; x + 1 < at10.width; ++x) {
    ASSERT_EQ(ColumnInk(at10, x, 20, 60), ColumnInk(at11, x + 1, 20, 60)) << x;
  }
}

TEST(PagePixels, CopiedTileCellsLandWithinAPixelOfTheirPlace) {
  // Cells 10.4 wide, each with a black bar 2 wide at its left side.
  constexpr double kStep = 10.4;
  const XPicture page = Rasterize(PackageOf(
      FilledWith(VisualBrush("TileMode='Tile' Viewbox='0,0,10.4,10' Viewport='0,0,10.4,10'",
                             "<Path Data='M0,0 H2 V10 H0 Z' Fill='#000000'/>"),
                 "M0,0 H100 V10 H0 Z")));
  for (int k = 0; k < 9; ++k) {
    const double place = k * kStep;
    int x = std::max(static_cast<int>(place) - 3, 0);
    while (x < page.width && page.At(x, 5)[0] >= 128) ++x;
    EXPECT_LE(std::abs(x - place), 1) << "cell " << k << " starts at " << x;
  }
}

/// Even-odd: the page with a square hole of 10 at (400, 400).
const string kHoledClip = "M0,0 H816 V1056 H0 Z M400,400 H410 V410 H400 Z";
const string kSquare = "M395,395 H415 V415 H395 Z";

// A clip the size of a letter page is reduced to what is drawn in it, which takes more pixels
// than the scenes' small pages have. A Canvas's clip, whose content is not known beforehand, is
// not reduced, and shows the same.
TEST(PagePixels, AClipReducedToItsContentShowsTheSame) {
  const auto draw = [](const string& markup) { return Rasterize(PackageOf(markup, 816, 1056)); };
  const XPicture reduced =
      draw("<Path Data='" + kSquare + "' Fill='#000000' Clip='" + kHoledClip + "'/>");
  const XPicture whole = draw("<Canvas Clip='" + kHoledClip + "'><Path Data='" + kSquare +
                              "' Fill='#000000'/></Canvas>");
  const struct {
    int x, y;
    XRgb color;
  } pixels[] = {{395, 405, kBlack}, {398, 398, kBlack}, {405, 405, kWhite}, {412, 405, kBlack},
                {405, 414, kBlack}, {393, 405, kWhite}, {416, 405, kWhite}, {405, 393, kWhite}};
  for (const auto& p : pixels) {
    EXPECT_EQ(reduced.At(p.x, p.y), p.color) << p.x << ", " << p.y;
    EXPECT_EQ(whole.At(p.x, p.y), p.color) << p.x << ", " << p.y;
  }
  EXPECT_TRUE(reduced.pixels == whole.pixels);
}

// Red through a mask of alpha a and an opacity o, over white: green and blue are 255 (1 - a o).
// Each of the two products is rounded to a byte once, so the result may be 1 off.
TEST(PagePixels, AnOpacityMaskCompositesByTheFormula) {
  const struct {
    string maskColor, opacity;
    double alpha;
  } cases[] = {{"#40000000", "1", 0x40 / 255.0},
               {"#80000000", "1", 0x80 / 255.0},
               {"#C0FFFFFF", "1", 0xC0 / 255.0},
               {"#80000000", "0.5", 0.5 * 0x80 / 255.0}};
  for (const auto& c : cases) {
    const string mask = LinearBrush("", Stop(0, c.maskColor) + Stop(1, c.maskColor));
    const XPicture page = Rasterize(
        PackageOf("<Path Data='M0,0 H100 V100 H0 Z' Fill='#FF0000' Opacity='" + c.opacity +
                  "'><Path.OpacityMask>" + mask + "</Path.OpacityMask></Path>"));
    const int rest = static_cast<int>(std::lround(255 * (1 - c.alpha)));
    EXPECT_TRUE(IsNear(page.At(50, 50), {255, rest, rest}, 1)) << c.maskColor << " " << c.opacity;
  }
}

// Reduced images are scaled in bands of rows. The image's stripes are 100 rows tall, 50 on the
// page, and the image is halved both ways; rows 3 or more from a stripe's edge show its colour
// whatever the phase of sampling.
TEST(PagePixels, AReducedImageTallerThanABandHasNoSeams) {
  constexpr int kStripe = 50;
  const XRgba colors[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
  const string tall = MakePng(200, 1200, [&](int, int y) { return colors[y / 100 % 3]; });
  const XPicture page =
      Rasterize(PackageOf(FilledWith("<ImageBrush ImageSource='/Tall.png' Viewbox='0,0,200,1200' "
                                     "Viewport='0,0,100,600'/>",
                                     "M0,0 H100 V600 H0 Z"),
                          100, 600)
                    .AddPart("Tall.png", tall));
  int checked = 0;
  for (int y = 0; y < 600; ++y) {
    const int fromEdge = std::min(y % kStripe, kStripe - 1 - y % kStripe);
    if (fromEdge < 3) continue;
    const XRgba& expected = colors[y / kStripe % 3];
    ASSERT_TRUE(IsNear(page.At(50, y), {expected[0], expected[1], expected[2]}, 2)) << "row " << y;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

/// "/Quad.png" at 40 by 40 pixels, stated to be at 192 dpi: 20 by 20 in 1/96 inch.
string QuadAt192Dpi() {
  const string png = MakePng(40, 40, [](int x, int y) {
    const XRgba colors[] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    return colors[x / 20 + 2 * (y / 20)];
  });
  // 192 dpi is 7559 pixels a metre.
  string data;
  for (int i = 0; i < 2; ++i) data += string("\0\0\x1D\x87", 4);
  data += '\1';
  const string type = "pHYs";
  const uint32_t crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                             reinterpret_cast<const Bytef*>(data.data()), data.size());
  string chunk = string("\0\0\0\x09", 4) + type + data;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(crc >> shift);
  constexpr size_t kAfterHeader = 8 + 25;
  return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

// A Viewbox is in 1/96 inch of the image's own resolution, not in its pixels.
TEST(PagePixels, AViewboxMeasuresAnImageByItsResolution) {
  const struct {
    string viewbox;
    XRgb topLeft, bottomRight;
  } cases[] = {{"0,0,20,20", kRed, kYellow},       // the whole image
               {"10,10,10,10", kYellow, kYellow},  // its bottom right quarter
               {"10,0,10,10", kGreen, kGreen}};
  for (const auto& c : cases) {
    const XPicture page =
        Rasterize(PackageOf(FilledWith(ImageBrush("ImageSource='/Q' Viewbox='" + c.viewbox + "'")))
                      .AddPart("Q", QuadAt192Dpi()));
    EXPECT_TRUE(IsNear(page.At(10, 10), c.topLeft, 2)) << c.viewbox;
    EXPECT_TRUE(IsNear(page.At(90, 90), c.bottomRight, 2)) << c.viewbox;
  }
}

// A picture with a soft shadow, as a word processor writes it: one image, the shadow's pixels
// black, under an opacity mask whose alpha fades out over the shadow. However much the two are
// reduced, the page shows the average of what they make at full size, a faint grey.
TEST(PagePixels, AShadowUnderAMaskStaysFaintWhenReduced) {
  constexpr int kWidth = 983, kHeight = 655;
  const auto gray = [](int x) -> uint8_t { return x < 973 ? 200 : x < 980 ? 0 : 255; };
  const auto alpha = [](int x) -> uint8_t {
    constexpr uint8_t kFade[] = {68, 30, 21, 14, 9, 6, 4, 3, 2, 1};
    return x < 972 ? 255 : x < 982 ? kFade[x - 972] : 0;
  };
  const string picture = MakeJpeg(kWidth, kHeight,
                                  [&](int x, int) {
                                    return XRgba{gray(x), gray(x), gray(x), 255};
                                  },
                                  {.dpi = 600});
  const string mask = MakePng(kWidth, kHeight, [&](int x, int) {
    return XRgba{0, 0, 0, alpha(x)};
  });
  const string brush = "Viewport='0,0,1,1' Transform='353.7,0,0,235.38,0,0'";
  // A thumbnail of the picture first, which the picture then hides, so that what the page holds of
  // it has been reduced by far.
  const string markup =
      "<Path Data='M0,0 H10 V7 H0 Z'><Path.Fill><ImageBrush ImageSource='/Picture.jpg' "
      "Viewbox='0,0,157.28,104.8' Viewport='0,0,10,7'/></Path.Fill></Path>"
      "<Canvas RenderTransform='1.3333,0,0,1.3333,0,0'><Path Data='M0,0 H353.7 V235.38 H0 Z'>"
      "<Path.Fill><ImageBrush ImageSource='/Picture.jpg' Viewbox='0,0,157.28,104.8' " +
      brush +
      "/></Path.Fill><Path.OpacityMask><ImageBrush ImageSource='/Mask.png' "
      "Viewbox='0,0,983,655' " +
      brush + "/></Path.OpacityMask></Path></Canvas>";
  for (const int dpi : {96, 144, 192}) {
    const XPicture page = Rasterize(
        PackageOf(markup, 480, 320).AddPart("Picture.jpg", picture).AddPart("Mask.png", mask), dpi);
    // Each column of the image over white, averaged over the part of it in each page pixel.
    const double step = 353.7 * 1.3333 * dpi / 96 / kWidth;
    const int right = static_cast<int>(kWidth * step);
    for (int x = right - 12; x < right; ++x) {
      double sum = 0;
      for (int i = static_cast<int>(x / step) - 1; i <= (x + 1) / step && i < kWidth; ++i) {
        const double part = std::min(x + 1.0, (i + 1) * step) - std::max<double>(x, i * step);
        if (part > 0) sum += part * (gray(i) * alpha(i) + 255.0 * (255 - alpha(i))) / 255;
      }
      EXPECT_NEAR(page.At(x, 100 * dpi / 96)[0], sum, 32) << "at " << dpi << " dpi, x = " << x;
    }
  }
}

}  // namespace
}  // namespace inkvale::test
