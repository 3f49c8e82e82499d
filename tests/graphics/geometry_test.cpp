/*
 * Checks matrices, rectangles, paths, arcs and pixmap sizes against values worked out by hand,
 * with the stress on limits: huge angles, singular matrices, empty or infinite boxes and sizes
 * that overflow. Arcs are checked through XSampledPath, which Walk feeds with the path's segments
 * and which turns each curve into points to measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/error.h"
#include "graphics/arc.h"
#include "graphics/pixmap.h"
#include "support/printing.h"

namespace inkvale::test {
namespace {

TEST(Matrix, QuarterTurnsAreExactAndAnyAngleEnds) {
  // 450 and -270 degrees are both a quarter turn, and the tiny excess of the third angle is
  // snapped away.
  for (const double degrees : {450.0, -270.0, 90.00000001}) {
    EXPECT_EQ(RotateMatrix(degrees), (XMatrix{0, 1, -1, 0})) << degrees;
  }
  // Subtracting 360 from 1e300 changes nothing, so a loop that reduced the angle that way would
  // never end.
  EXPECT_NEAR(Determinant(RotateMatrix(-1e300)), 1, 1e-12);
  EXPECT_EQ(RotateMatrix(INFINITY), XMatrix{});
}

TEST(Matrix, ConcatenatesFromLeftToRightAndInverts) {
  const XMatrix m = ConcatMatrix(ScaleMatrix(2, 2), TranslateMatrix(10, 0), ShearMatrix(1, 0));
  // Scaled to (2, 2), moved to (12, 2), then sheared by y to (14, 2); another order would give
  // another point.
  EXPECT_EQ(Show(TransformPoint(m, {1, 1})), "14,2");
  EXPECT_EQ(Show(TransformPoint(InvertMatrix(m).value(), {14, 2})), "1,1");
  // A determinant of 1e-10 is small but not singular, so it must still invert. The matrix of 1e200
  // below fails because its determinant overflows.
  EXPECT_EQ(Show(InvertMatrix(ScaleMatrix(1e-5, 1e-5)).value()), "100000,0,0,100000,0,0");
  EXPECT_EQ(InvertMatrix({2, 0, 0, 0, 5, 5}), std::nullopt);
  EXPECT_EQ(InvertMatrix(ScaleMatrix(1e200, 1e200)), std::nullopt);
}

TEST(Matrix, GridFitGrowsAnImageOutwards) {
  // The box spans 5.5 to 15.8 and 7.25 to 27.25, and grows to 5 to 16 and 7 to 28.
  EXPECT_EQ(GridFitMatrix({10.3, 0, 0, 20, 5.5, 7.25}, 0.01), (XMatrix{11, 0, 0, 21, 5, 7}));
  // A negative term grows away from its origin: 9.2 down to 5.7 becomes 10 down to 5. The far edge
  // at 5.005 is within 0.01 of 5 and stays there.
  EXPECT_EQ(GridFitMatrix({0, 4.005, -3.5, 0, 9.2, 1}, 0.01), (XMatrix{0, 4, -5, 0, 10, 1}));
}

TEST(Rect, EmptyAndUnboundedAreSpecial) {
  const XRect box{0, 0, 10, 10};
  // Boxes that touch share an edge of no width, which keeps its place; boxes apart give the empty
  // box.
  EXPECT_EQ(IntersectRect(box, {10, 0, 20, 10}), (XRect{10, 0, 10, 10}));
  EXPECT_EQ(IntersectRect(box, {11, 0, 20, 10}), XRect{});
  EXPECT_EQ(IntersectRect(XRect::Infinite(), box), box);
  EXPECT_EQ(UnionRect({}, {1, 2, 3, 4}), (XRect{1, 2, 3, 4}));
  EXPECT_EQ(UnionRect(box, XRect::Infinite()), XRect::Infinite());
  EXPECT_EQ(TransformRect(RotateMatrix(90), box), (XRect{-10, 0, 0, 10}));
  // Edges round outwards, and what does not fit an int stops at its limit.
  EXPECT_EQ(RectToIntRect({-0.5, 0.2, 10.1, 1e12}), (XIntRect{-1, 0, 11, INT_MAX}));
  EXPECT_EQ(TranslateIntRect({INT_MAX - 100, 0, INT_MAX, 1}, 200, 0).x0, INT_MAX);
}

TEST(Path, DropsWhatGoesNowhere) {
  XPathData path;
  // Dropped, as there is no current point yet. Of the calls below, the second move replaces the
  // first, one line of no length is kept but not its repeat, and a curve whose control points lie
  // on its ends becomes a line.
  path.LineTo({9, 9});
  path.MoveTo({1, 1});
  path.MoveTo({5, 5});
  path.LineTo({5, 5});
  path.LineTo({5, 5});
  path.CurveTo({5, 5}, {8, 5}, {8, 5});
  path.ClosePath();
  path.ClosePath();
  path.LineTo({8, 5});  // From the start of the closed subpath, so a real line.
  EXPECT_EQ(Show(path), "M5,5 L5,5 L8,5 Z L8,5");
}

TEST(Path, BoundsTakeInTheStrokeButNoTrailingMove) {
  XPathData path;
  path.MoveTo({3, 4});
  EXPECT_EQ(BoundPath(path, nullptr, {}), XRect{});
  path.MoveTo({0, 0});
  path.LineTo({10, 0});
  path.MoveTo({99, 99});
  const XStrokeState stroke{.lineWidth = 2};
  // The line from 0 to 10 grows by 2 on each side, and the last move to (99, 99) adds nothing.
  EXPECT_EQ(BoundPath(path, &stroke, {}), (XRect{-2, -2, 12, 2}));
}

/// Points along each curve of the path, and its lines' ends, with the curves counted.
struct XSampledPath {
  static constexpr int kSamplesPerCurve = 64;
  std::vector<XPoint> points;
  int curves = 0;

  void MoveTo(XPoint p) { points.push_back(p); }
  void LineTo(XPoint p) { points.push_back(p); }
  void CurveTo(XPoint c1, XPoint c2, XPoint p) {
    // A curve starts at the last point, so a move or line has to come before it.
    const XPoint p0 = points.back();
    for (int i = 1; i <= kSamplesPerCurve; ++i) {
      const double t = static_cast<double>(i) / kSamplesPerCurve;
      const double u = 1 - t;
      points.push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                       p * (t * t * t));
    }
    ++curves;
  }
  void ClosePath() {}
};

TEST(Arc, FollowsItsFlagsAroundTheRightCentreInCurvesOfUpTo45Degrees) {
  const struct {
    XArcSegment arc;
    int degrees;
    std::string bounds;
  } cases[] = {
      {{{10, 10}, 0, false, true, {100, 0}}, 180, "0,-50 100,0"},  // The radii are scaled up.
      {{{10, 10}, 0, false, true, {10, 10}}, 90, "0,0 10,10"},
      {{{10, 10}, 0, true, true, {10, 10}}, 270, "0,-10 20,10"},
      {{{10, 10}, 0, true, false, {10, 10}}, 270, "-10,0 10,20"},
      {{{5, 20}, 90, false, false, {40, 0}}, 180, "0,0 40,5"},
      {{{10, 10}, 0, true, true, {1e-9, 0}}, 360, "-10,-20 10,0"},
      {{{1e9, 1e9}, 0, false, false, {1, 0}}, 0, "0,0 1,0"},  // Too flat to tell from a line.
      {{{0, 5}, 0, true, true, {7, 7}}, 0, "0,0 7,7"},
  };
  for (const auto& c : cases) {
    XPathData path;
    path.MoveTo({});
    AddXpsArcSegment(path, c.arc);
    XSampledPath sampled;
    path.Walk(sampled);
    // Rounds up to steps of 45 degrees: 90 gives 134 / 45 = 2 curves, 360 gives 8, and 0 gives
    // none, which means a line.
    EXPECT_EQ(sampled.curves, (c.degrees + 44) / 45) << c.bounds;
    XRect bounds{0, 0, 0, 0};
    for (const XPoint p : sampled.points) bounds = IncludePoint(bounds, p);
    EXPECT_EQ(Show(bounds), c.bounds);
    // Compared exactly, so that rounding in the curves cannot shift whatever follows the arc.
    EXPECT_EQ(path.CurrentPoint(), c.arc.end) << c.bounds;
  }
}

/// Closer to the circle than a polygon of one-degree steps, whose middles stray by 3.8e-5 of the
/// radius.
TEST(Arc, StaysWithinAFewMillionthsOfTheRadius) {
  constexpr double kRadius = 1000;
  XPathData path;
  path.MoveTo({0, 0});
  AddXpsArcSegment(path, {{kRadius, kRadius}, 0, true, true, {1, 0}});
  XSampledPath sampled;
  path.Walk(sampled);
  // The chord runs from (0, 0) to (1, 0), so the centre lies at x = 0.5, and the large arc is
  // almost a full circle.
  const XPoint centre{0.5, -std::sqrt(kRadius * kRadius - 0.25)};
  double farthest = 0;
  for (const XPoint p : sampled.points) {
    farthest = std::max(farthest, std::abs(Length(p - centre) - kRadius));
  }
  EXPECT_LT(farthest, 5e-6 * kRadius);
}

TEST(Pixmap, RefusesImpossibleSizesBeforeAllocating) {
  const auto make = [](int64_t w, int64_t h) {
    return CatchError([&] { const XPixmap pixmap(&GetDeviceRgb(), w, h); });
  };
  EXPECT_EQ(make(-1, 1), XErrPixmapSize);
  // 600,000,000 pixels of 4 bytes make a row longer than an int can count.
  EXPECT_EQ(make(600'000'000, 1), XErrPixmapTooWide);
  // Each row fits, but 32768 * 16384 * 4 is 2^31 bytes, one more than the largest int.
  EXPECT_EQ(make(32768, 16384), XErrPixmapAlloc);
}

}  // namespace
}  // namespace inkvale::test
