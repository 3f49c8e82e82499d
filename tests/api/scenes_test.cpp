// Two routes to one picture: our renderer, and our PDF in poppler.

#include "support/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "support/images.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

/// At three times the page's own size, so that an edge is a small part of any shape.
constexpr int kResolution = 288;
/// The two may put an edge this many pixels apart: our clips and tiles take whole pixels.
constexpr int kEdgeSlack = 2;
/// And may round a colour this differently.
constexpr int kColorSlack = 10;
/// Two shapes that each cover half of a pixel leave a quarter of it uncovered.
constexpr int kSeamSlack = 64;

/// Whether the pixel of `a` lies among the colours that `b` has around the same place.
bool HasCounterpart(const XPicture& a, const XPicture& b, int x, int y, int slack) {
  XRgb lowest = b.At(x, y);
  XRgb highest = lowest;
  for (int v = std::max(y - kEdgeSlack, 0); v <= std::min(y + kEdgeSlack, b.height - 1); ++v) {
    for (int u = std::max(x - kEdgeSlack, 0); u <= std::min(x + kEdgeSlack, b.width - 1); ++u) {
      const XRgb color = b.At(u, v);
      for (int k = 0; k < 3; ++k) {
        lowest[k] = std::min(lowest[k], color[k]);
        highest[k] = std::max(highest[k], color[k]);
      }
    }
  }
  XRgb nearest = a.At(x, y);
  for (int k = 0; k < 3; ++k) nearest[k] = std::clamp(nearest[k], lowest[k], highest[k]);
  return Distance(nearest, a.At(x, y)) <= slack;
}

class Scene : public testing::TestWithParam<XScene> {};

TEST_P(Scene, LooksTheSameAsPixelsAndAsPdf) {
  XConversion conversion(PackageOf(GetParam().markup));
  conversion.args.resolution = kResolution;
  ASSERT_EQ(conversion.Run(XModePageImages), 0);
  conversion.args.resolution = 72;
  ASSERT_EQ(conversion.Run(XModePdf), 0);
  EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  const XPicture ours(conversion.PageImage());
  const XPicture theirs = ShowPdf(conversion.Pdf(), kResolution);
  ASSERT_EQ(ours.pixels.size(), theirs.pixels.size());

  const int slack = GetParam().hasSeams ? kSeamSlack : kColorSlack;
  int inked = 0;
  int different = 0;
  const std::string difference = MakePng(ours.width, ours.height, [&](int x, int y) {
    const bool agree =
        HasCounterpart(ours, theirs, x, y, slack) && HasCounterpart(theirs, ours, x, y, slack);
    inked += ours.At(x, y) != kWhite;
    different += !agree;
    return agree ? XRgba{255, 255, 255, 255} : XRgba{255, 0, 0, 255};
  });
  EXPECT_GT(inked, 1000);
  EXPECT_EQ(CountTranslucentPixels(ours), 0) << "a page image is opaque";
  // Sharp tips, where a sliver thinner than a pixel fades differently.
  EXPECT_LE(different, 20);

  if (HasFailure()) {
    const std::string stem = std::filesystem::absolute("scene-" + GetParam().name);
    WriteFile(stem + "-raster.png", ReadFile(conversion.PageImage()));
    WriteFile(stem + "-pdf.png", ReadFile(conversion.Pdf() + ".png"));
    WriteFile(stem + "-difference.png", difference);
    ADD_FAILURE() << "see " << stem << "-*.png";
  }
}

INSTANTIATE_TEST_SUITE_P(, Scene, testing::ValuesIn(Scenes()),
                         [](const auto& scene) { return scene.param.name; });

TEST(PageImage, PutsAnEnlargedImageWhereThePdfHasIt) {
  // Black and white, 200 wide: halfway between the two pixels' centres lies x = 100.
  const std::string twoPixels = MakePng(2, 1, [](int x, int) -> XRgba {
    const uint8_t gray = x == 0 ? 0 : 255;
    return {gray, gray, gray, 255};
  });
  XConversion conversion(
      PackageOf(FilledWith(ImageBrush("ImageSource='/Two.png' Viewbox='0,0,2,1' "
                                      "Viewport='0,0,200,10' ViewboxUnits='Absolute'"),
                           "M0,0 H200 V10 H0 Z"),
                200, 10)
          .AddPart("Two.png", twoPixels));
  ASSERT_EQ(conversion.Run(XModePageImages), 0);
  conversion.args.resolution = 72;
  ASSERT_EQ(conversion.Run(XModePdf), 0);
  const XPicture ours(conversion.PageImage());
  const XPicture theirs = ShowPdf(conversion.Pdf(), 96);
  // Where each first reaches half way.
  const auto halfway = [](const XPicture& picture) {
    int x = 0;
    while (x < picture.width && picture.At(x, 5)[0] < 128) ++x;
    return x;
  };
  EXPECT_EQ(halfway(ours), 100);
  EXPECT_NEAR(halfway(theirs), halfway(ours), 1);
}

TEST(PageImage, DropsAMaskThatItCannotPaint) {
  // Page images read no JPEG XR, and an element that is no brush paints nothing.
  const std::string masks[] = {
      ImageBrush("ImageSource='/Mask.jxr' Viewbox='0,0,16,12' Viewport='0,0,100,100'"),
      "<Canvas/>"};
  for (const std::string& mask : masks) {
    const XPicture page =
        Rasterize(PackageOf("<Canvas><Canvas.OpacityMask>" + mask +
                            "</Canvas.OpacityMask><Path Data='M0,0 H100 V100 H0 Z' "
                            "Fill='#004080'/></Canvas>")
                      .AddPart("Mask.jxr", ReadImageFixture("rgba.jxr")));
    EXPECT_EQ(page.At(50, 50), (XRgb{0x00, 0x40, 0x80})) << mask;
  }
}

TEST(PageImage, LeavesOutJpegXrImagesWithoutGivingUpOnThoseAfterThem) {
  // Refusing JPEG XR costs nothing, so it does not count against the parts that prove unreadable.
  const std::string images = Series(20, [](int i) {
    return FilledWith(ImageBrush("ImageSource='/" + std::to_string(i) + ".jxr'"));
  });
  XTestPackage package = PackageOf(images + FilledWith(ImageBrush(), "M0,0 H50 V100 H0 Z") +
                                   Glyphs("I", 60, 50, "FontRenderingEmSize='100'"));
  for (int i = 0; i < 20; ++i) {
    package.AddPart(std::to_string(i) + ".jxr", ReadImageFixture("rgba.jxr"));
  }
  const XPicture page = Rasterize(package);
  // The standard image's top left quarter is red, and the letter I a bar from 0.1 to 0.2 ems.
  EXPECT_EQ(page.At(10, 10), kRed);
  EXPECT_EQ(page.At(75, 40), kBlack);
}

}  // namespace

void PrintTo(const XScene& scene, std::ostream* out) { *out << scene.name; }

}  // namespace inkvale::test
