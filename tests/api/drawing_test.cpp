// Drawings as a page image shows them, counted in pixels that follow from their geometry.

#include <gtest/gtest.h>

#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;

/// The pixels that are not white.
int InkedPixels(const XPicture& picture) {
  int inked = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) inked += picture.At(x, y) != kWhite;
  }
  return inked;
}

TEST(Drawing, PairsAfterAMoveAreLines) {
  // The square from 20 to 180 on a page of 200 at 96 dpi: 160 by 160 whole pixels.
  for (const string data : {"M 20,20 180,20 180,180 20,180 Z", "m 20,20 160,0 0,160 -160,0 z"}) {
    EXPECT_EQ(
        InkedPixels(Rasterize(PackageOf("<Path Data='" + data + "' Fill='#000000'/>", 200, 200))),
        160 * 160)
        << data;
  }
}

}  // namespace
}  // namespace inkvale::test
