// The benchmark's documents: deflated packages with pages of 816 by 1056, the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/geometry.h"

namespace inkvale::bench {

inline constexpr int kPageWidth = 816;
inline constexpr int kPageHeight = 1056;
inline constexpr int kDrawingPathsAPage = 10'000;

/// A blob of three curves, filled, or a line of two, stroked 1.5 wide.
struct XDrawingPath {
  bool filled;
  /// 0xRRGGBB.
  uint32_t color;
  /// A start, and then three points a curve.
  std::vector<XPoint> points;
};

/// The paths of the drawing, page by page.
std::vector<std::vector<XDrawingPath>> MakeDrawingPaths(int pageCount);

/// 60 lines of 95 characters at size 12 on each page.
std::string MakeBook(int pageCount);

/// 10,000 curved paths some 50 units across on each page, half filled and half stroked.
std::string MakeDrawing(int pageCount);

/// A different JPEG of 2550 by 3300 on each page.
std::string MakeScans(int pageCount);

/// A photograph of 4000 by 4000 pixels on each page, with grain, as a JPEG in RGB or in the inks
/// of the same colours: twins that differ in their colour space alone.
std::string MakeRgbPhotographs(int pageCount);
std::string MakeCmykPhotographs(int pageCount);

// Each has `count` of one thing, for seeing how time grows with it. Only the first has more than
// one page.
std::string MakeEmptyPages(int count);
std::string MakeElements(int count);
std::string MakeLinks(int count);
std::string MakeLinkTargets(int count);
std::string MakeKeys(int count);
std::string MakeImages(int count);

}  // namespace inkvale::bench
