// Drawings that are dense but ordinary: every output draws them whole, at the resolutions that
// hosts ask for. Their hostile neighbours, which must stop in time, are in hostile_test.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/host.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;
using std::to_string;

/// A grid of 200 by 200 shapes, each drawn from its top left corner at (8 + 4 i, 8 + 5 j).
constexpr int kGridSide = 200;
constexpr double kStepX = 4;
constexpr double kStepY = 5;
constexpr double kMargin = 8;

/// Filled circles of radius 1.5, each of two arcs, around (9.5 + 4 i, 8 + 5 j).
string Circles() {
  string data;
  for (int j = 0; j < kGridSide; ++j) {
    for (int i = 0; i < kGridSide; ++i) {
      data += "M" + to_string(kMargin + kStepX * i) + "," + to_string(kMargin + kStepY * j) +
              " a1.5,1.5 0 1 1 3,0 a1.5,1.5 0 1 1 -3,0 z ";
    }
  }
  return "<Path Data='" + data + "' Fill='#000000'/>";
}

/// A wave for each row of the grid, of one curve for each column, its crests 1.5 above the row.
string Waves(const string& attributes) {
  string data;
  for (int j = 0; j < kGridSide; ++j) {
    data += "M" + to_string(kMargin) + "," + to_string(kMargin + kStepY * j) + " " +
            Repeat("c1,-2 3,-2 4,0 ", kGridSide);
  }
  return "<Path Data='" + data + "' Stroke='#000000' " + attributes + "/>";
}

/// The colour at a point of the page, in page units.
XRgb At(const XPicture& picture, double resolution, double x, double y) {
  const double scale = resolution / 96;
  return picture.At(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

/// Page 2 of 3 holds the drawing; page 3, some text and an image, which must still come out.
XTestPackage AmongOthers(const string& drawing) {
  XTestPackage package;
  package.AddStandardParts()
      .AddPage(Glyphs("one"))
      .AddPage(drawing, 816, 1056)
      .AddPage(Glyphs("three") + FilledWith(ImageBrush(), "M0,60 H20 V80 H0 Z"));
  return package;
}

/// In all four outputs; the page image and poppler's picture of the PDF by `check`.
template <class Check>
void ExpectWhole(const XTestPackage& package, double resolution, const Check& check) {
  XConversion conversion(package);
  conversion.args.resolution = resolution;
  for (const XExportMode mode : kDeviceModes) {
    ASSERT_EQ(conversion.Run(mode), 0) << "mode " << mode << " at " << resolution;
  }
  EXPECT_EQ(std::stoi(RunCommand("qpdf --show-npages " + conversion.Pdf()).output), 3);
  EXPECT_NE(conversion.Text().find("three"), string::npos);
  // The PDF, the text, the image of page 3 and the three page images.
  EXPECT_EQ(conversion.Outputs().size(), 6);
  check(XPicture(conversion.PageImage(2)), resolution);
  // A PDF page is as large as the resolution makes it, at 72 points an inch: poppler shows it at
  // about two pixels a page unit.
  const int pdfResolution = static_cast<int>(2 * 96 * 72 / resolution);
  check(ShowPdf(conversion.Pdf(), pdfResolution, 2), resolution * pdfResolution / 72);
}

/// Each arc of a small circle takes a few points, not one for each degree.
TEST(DenseDrawing, FortyThousandCirclesComeOutAtEveryResolution) {
  const XTestPackage package = AmongOthers(Circles());
  for (const double resolution : {96, 600}) {
    ExpectWhole(package, resolution, [](const XPicture& page, double dpi) {
      for (const int k : {0, kGridSide / 2, kGridSide - 1}) {
        const double x = kMargin + kStepX * k;
        const double y = kMargin + kStepY * k;
        EXPECT_TRUE(IsNear(At(page, dpi, x + 1.5, y), kBlack, 40)) << k << " at " << dpi;
        // Between four circles, 1.7 away from the nearest.
        EXPECT_TRUE(IsNear(At(page, dpi, x + 3.5, y + 2.5), kWhite, 40)) << k << " at " << dpi;
      }
    });
  }
}

/// A curve takes pieces by the square root of its size on the device, so that a page of them fits
/// in memory beside the page itself.
TEST(DenseDrawing, FortyThousandStrokedCurvesDrawAtEveryResolution) {
  for (const double resolution : {600, 1200}) {
    const XPicture page = Rasterize(PackageOf(Waves(""), 816, 1056), resolution);
    for (const int k : {0, kGridSide / 2, kGridSide - 1}) {
      const double x = kMargin + kStepX * k;
      const double y = kMargin + kStepY * k;
      EXPECT_EQ(At(page, resolution, x + 2, y - 1.5), kBlack) << k << " at " << resolution;
      EXPECT_EQ(At(page, resolution, x + 2, y + 1.5), kWhite) << k << " at " << resolution;
    }
  }
}

/// Below the waves, a line two wide whose dashes of four start at its left end, every eight.
TEST(DenseDrawing, DashesAlongFortyThousandCurvesStayDashes) {
  constexpr double kLine = kMargin + kStepY * kGridSide;
  const string line = " M" + to_string(kMargin) + "," + to_string(kLine) + " h800";
  const string drawing = ReplaceAll(Waves("StrokeThickness='2' StrokeDashArray='2 2'"),
                                    "' Stroke=", line + "' Stroke=");
  for (const double resolution : {96, 300}) {
    const XPicture page = Rasterize(PackageOf(drawing, 816, 1056), resolution);
    for (const int dash : {0, 50, 99}) {
      const double x = kMargin + 8 * dash;
      EXPECT_EQ(At(page, resolution, x + 2, kLine), kBlack) << dash << " at " << resolution;
      EXPECT_EQ(At(page, resolution, x + 6, kLine), kWhite) << dash << " at " << resolution;
    }
  }
}

/// A thousand hatching lines down the page, 0.8 apart and 0.4 wide, in dashes of 3.6 and gaps of
/// 0.4: at 600 dpi their sides cross more sample rows than a dashed stroke may at 96 dpi.
TEST(DenseDrawing, DashedHatchingStaysDashedAtEveryResolution) {
  constexpr int kLines = 1000;
  constexpr double kSpacing = 0.8;
  string data;
  for (int i = 0; i < kLines; ++i) data += "M" + to_string(0.4 + kSpacing * i) + ",0 v1056 ";
  const string hatching =
      "<Path Data='" + data + "' Stroke='#000000' StrokeThickness='0.4' StrokeDashArray='9 1'/>";
  for (const double resolution : {96, 600}) {
    const XPicture page = Rasterize(PackageOf(hatching, 816, 1056), resolution);
    // At 96 dpi a line covers 0.4 of its pixel, and a gap less than one.
    const bool isFine = resolution >= 300;
    const XRgb dash = isFine ? kBlack : XRgb{153, 153, 153};
    for (const int line : {0, kLines / 2, kLines - 1}) {
      const double x = 0.4 + kSpacing * line;
      // The middles of a dash and of the gap after it, 100 units down.
      EXPECT_TRUE(IsNear(At(page, resolution, x, 101.8), dash, 20)) << line << " at " << resolution;
      EXPECT_TRUE(!isFine || At(page, resolution, x, 103.8) == kWhite)
          << line << " at " << resolution;
    }
  }
}

/// The outline of 100,000 circles on top of one another, each a pen's width around, has more edges
/// than the call's memory holds: that page ends soon, and the others come out.
TEST(DenseDrawing, AStrokeOfTooManyEdgesEndsOnlyItsPageInTime) {
  const string circles = "M100,100 " + Repeat("a9,9 0 1 1 0.001,0 ", 100'000);
  const XTestPackage package = AmongOthers("<Path Data='" + circles + "' Stroke='#000000'/>");
  for (const double resolution : {96, 600}) {
    XConversion conversion(package);
    conversion.args.resolution = resolution;
    const auto start = ThreadTime();
    EXPECT_EQ(conversion.Run(XModePageImages), XErrPixmapAlloc) << resolution;
    const auto taken = ThreadTime() - start;
    EXPECT_TRUE(kSanitized || taken < std::chrono::seconds{10}) << resolution;
    EXPECT_TRUE(std::filesystem::exists(conversion.PageImage(1)));
    EXPECT_FALSE(std::filesystem::exists(conversion.PageImage(2)));
    EXPECT_TRUE(std::filesystem::exists(conversion.PageImage(3)));
  }
}

}  // namespace
}  // namespace inkvale::test
