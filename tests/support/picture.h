// Looking at what was drawn: page images, and PDF pages as another reader shows them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "support/conversion.h"
#include "support/libpng_reader.h"

namespace inkvale::test {

using XRgb = std::array<int, 3>;

inline constexpr XRgb kWhite{255, 255, 255};
inline constexpr XRgb kBlack{0, 0, 0};
inline constexpr XRgb kRed{255, 0, 0};
inline constexpr XRgb kGreen{0, 255, 0};
inline constexpr XRgb kBlue{0, 0, 255};
inline constexpr XRgb kYellow{255, 255, 0};

struct XPicture : XLibpngImage {
  explicit XPicture(const std::string& pngPath) : XLibpngImage(ReadWithLibpng(pngPath)) {}

  // Pixels lie row by row at four bytes each, and the fourth is dropped: in an image 100 wide,
  // At(2, 1) starts at byte 408. An `x` past the width lands in the next row.
  XRgb At(int x, int y) const {
    const uint8_t* pixel = &pixels.at(4 * (static_cast<size_t>(y) * width + x));
    return {pixel[0], pixel[1], pixel[2]};
  }
};

// The largest difference in one channel, not the sum: {250, 3, 0} is 5 away from kRed.
inline int Distance(XRgb a, XRgb b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// A distance equal to `tolerance` still passes.
inline testing::AssertionResult IsNear(XRgb actual, XRgb expected, int tolerance) {
  if (Distance(actual, expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(actual);
}

/// The first page from our own renderer.
inline XPicture Rasterize(const XTestPackage& package, double resolution = 96) {
  XConversion conversion(package);
  conversion.args.resolution = resolution;
  if (const int code = conversion.Run(XModePageImages)) {
    throw std::runtime_error("the export gave " + std::to_string(code));
  }
  return XPicture(conversion.PageImage());
}

/// A page of a PDF from poppler.
inline XPicture ShowPdf(const std::string& pdf, int resolution = 72, int page = 1) {
  // With -singlefile the page number stays out of the output name, so the image lands at `pdf`
  // plus ".png", and another page of the same PDF overwrites it.
  const XCommandResult result =
      RunCommand("pdftocairo -png -singlefile -r " + std::to_string(resolution) + " -f " +
                 std::to_string(page) + " " + pdf + " " + pdf);
  // Printed text counts as a failure even when the status is 0.
  if (result.status != 0 || !result.output.empty()) throw std::runtime_error(result.output);
  return XPicture(pdf + ".png");
}

// qpdf also exits with a nonzero status for mere warnings, so those fail the check too.
inline testing::AssertionResult IsValidPdf(const std::string& pdf) {
  const XCommandResult result = RunCommand("qpdf --check " + pdf);
  return result.status == 0 ? testing::AssertionSuccess()
                            : testing::AssertionFailure() << result.output;
}

}  // namespace inkvale::test
