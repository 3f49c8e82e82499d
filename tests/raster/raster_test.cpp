#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "raster/flatten.h"
#include "raster/image_painter.h"
#include "raster/image_scaler.h"
#include "raster/raster_device.h"
#include "raster/span_painter.h"
#include "support/printing.h"

namespace inkvale::test {
namespace {

using testing::ElementsAre;
using XSamples = std::vector<int>;

XPathData Polyline(const std::vector<XPoint>& points) {
  XPathData path;
  path.MoveTo(points.front());
  for (const XPoint p : std::span(points).subspan(1)) path.LineTo(p);
  return path;
}

XPixmap Coverage(XEdgeList& edges, XFillRule rule) {
  XPixmap mask = NewPixmapWithBbox(nullptr, edges.Scissor());
  XScanConverter().ScanConvertAA(edges, rule, mask, nullptr);
  return mask;
}

XPixmap Fill(const XPathData& path, XFillRule rule, const XIntRect& box) {
  XWorkBudget budget(kMaxPaintWorkAt96Dpi, XErrXmlSyntax);
  XEdgeList edges(budget);
  edges.Reset(box);
  FlattenFillPath(path, {}, edges);
  return Coverage(edges, rule);
}

XSamples SamplesOf(const XPixmap& pixmap) {
  return {pixmap.Samples().begin(), pixmap.Samples().end()};
}

/// Counts each sample on its own, with the edges stepped by Bresenham's integer scheme.
XSamples CountSamples(const std::vector<XPoint>& polygon, XFillRule rule, int size) {
  std::vector<std::vector<int>> windings(size * 15, std::vector<int>(size * 17));
  for (size_t i = 0; i < polygon.size(); ++i) {
    const XPoint p = polygon[i], q = polygon[(i + 1) % polygon.size()];
    int x0 = static_cast<int>(p.x * 17), y0 = static_cast<int>(p.y * 15);
    int x1 = static_cast<int>(q.x * 17), y1 = static_cast<int>(q.y * 15);
    const int winding = y0 < y1 ? 1 : -1;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    const int height = y1 - y0, width = std::abs(x1 - x0), direction = x1 > x0 ? 1 : -1;
    for (int y = y0, x = x0, error = x1 >= x0 ? 0 : 1 - height; y < y1; ++y) {
      windings[y][x] += winding;
      for (error += width; error > 0; error -= height) x += direction;
    }
  }
  XSamples counts(size * size);
  for (int y = 0; y < size * 15; ++y) {
    for (int x = 0, winding = 0; x < size * 17; ++x) {
      winding += windings[y][x];
      counts[y / 15 * size + x / 17] += rule == XFillRule::EvenOdd ? winding & 1 : winding != 0;
    }
  }
  return counts;
}

TEST(ScanConverter, CountsExactlyTheSamplesInside) {
  constexpr int kSize = 70;
  std::minstd_rand random;
  // The largest has enough edges in a row to be scanned without sorting.
  for (const int corners : {3, 5, 12, 40, 900}) {
    std::vector<XPoint> polygon(corners);
    for (XPoint& p : polygon)
      p = XPoint{static_cast<double>(random() % 7000), static_cast<double>(random() % 7000)} / 100;
    for (const XFillRule rule : {XFillRule::EvenOdd, XFillRule::NonZero}) {
      EXPECT_TRUE(SamplesOf(Fill(Polyline(polygon), rule, {0, 0, kSize, kSize})) ==
                  CountSamples(polygon, rule, kSize))
          << corners;
    }
  }
}

TEST(ScanConverter, KeepsAShapeFilledUpToTheScissor) {
  const XPixmap mask =
      Fill(XPathData::Rectangle({-1e12, -5, 10.5, 1e12}), XFillRule::NonZero, {8, 0, 12, 1});
  EXPECT_THAT(SamplesOf(mask), ElementsAre(255, 255, 120, 0));
}

TEST(Stroker, CoversTheAreaThatThePenSweeps) {
  using enum XLineCap;
  constexpr double kDisc = std::numbers::pi * 100;
  const std::vector<XPoint> line = {{50, 50}, {150, 50}};
  const std::vector<XPoint> corner = {{50, 50}, {150, 50}, {150, 150}};
  const struct {
    std::vector<XPoint> points;
    XStrokeState stroke;
    double area;
  } cases[] = {
      {line, {.lineWidth = 20}, 2000},
      {line, {.startCap = Square, .endCap = Triangle, .lineWidth = 20}, 2300},
      {line, {.startCap = Round, .endCap = Round, .lineWidth = 20}, 2000 + kDisc},
      {line, {.lineWidth = 0.01}, 100},
      {{{50, 50}, {50, 50}}, {.startCap = Round, .lineWidth = 20}, kDisc},
      {{{50, 50}, {50, 50}}, {.lineWidth = 20}, 0},
      {corner, {.lineWidth = 20}, 4000},
      {corner, {.lineJoin = XLineJoin::Bevel, .lineWidth = 20}, 3950},
      {corner, {.lineJoin = XLineJoin::Round, .lineWidth = 20}, 3900 + kDisc / 4},
      // The miter is cut off at the limit: 4.14 short of its tip.
      {corner, {.lineWidth = 20, .miterLimit = 1}, 4000 - 4.142 * 4.142},
      {line, {.lineWidth = 20, .dashArray = {30, 10}}, 1600},
      {line, {.lineWidth = 20, .dashPhase = 30, .dashArray = {30, 10}}, 1400},
      {line, {.dashCap = Triangle, .lineWidth = 20, .dashArray = {30, 30}}, 1200 + 200},
      {line, {.lineWidth = 20, .dashArray = {0.1, 0.1}}, 2000},
      // Caps that close the gaps: the second and the last but one dash reach out beyond the ends,
      // 2288 by summing the dashes and their half discs on a grid.
      {line, {.dashCap = Round, .lineWidth = 20, .dashArray = {0.3, 0.3}}, 2288},
      {{{-4e8, 50}, {4e8, 50}}, {.lineWidth = 20, .dashArray = {30, 10}}, 3000},
  };
  for (const auto& c : cases) {
    XWorkBudget budget(kMaxPaintWorkAt96Dpi, XErrXmlSyntax);
    XEdgeList edges(budget);
    edges.Reset({0, 0, 200, 200});
    FlattenStrokePath(Polyline(c.points), c.stroke, {}, edges);
    const XSamples coverage = SamplesOf(Coverage(edges, XFillRule::NonZero));
    // Round parts are polygons inside their circles, 4% smaller at this size.
    const bool isRound = c.stroke.startCap == Round || c.stroke.dashCap == Round ||
                         c.stroke.lineJoin == XLineJoin::Round;
    EXPECT_NEAR(std::accumulate(coverage.begin(), coverage.end(), 0.0) / 255, c.area,
                isRound ? 13 : 2)
        << "case " << &c - cases;
  }
}

double DistanceToPoints(XPoint q, const std::vector<XPoint>& points) {
  double nearest = INFINITY;
  for (const XPoint p : points) nearest = std::min(nearest, Dot(q - p, q - p));
  return std::sqrt(nearest);
}

TEST(Stroker, ReachesWhereThePenSweepsAndNoFurther) {
  using enum XLineCap;
  // A quarter of a circle around (100, 100) as a cubic curve.
  const auto arc = [](double radius, double from) {
    constexpr double kBulge = 0.5522847498;
    const XPoint u{std::cos(from), std::sin(from)}, v{-u.y, u.x}, centre{100, 100};
    return std::array{centre + u * radius, centre + (u + v * kBulge) * radius,
                      centre + (v + u * kBulge) * radius, centre + v * radius};
  };
  // Quarters of a circle, closed when there are four.
  const auto arcs = [&](double radius, int quarters) {
    XPathData path;
    path.MoveTo(arc(radius, 0)[0]);
    for (int i = 0; i < quarters; ++i) {
      const auto q = arc(radius, i * std::numbers::pi / 2);
      path.CurveTo(q[1], q[2], q[3]);
    }
    if (quarters == 4) path.ClosePath();
    return path;
  };
  const auto ringAt = [](XPoint q) { return Length(q - XPoint{100, 100}); };
  std::vector<XPoint> hook;
  for (int i = 0; i <= 3000; ++i) {
    const double angle = i * std::numbers::pi / 2000;
    hook.push_back(XPoint{100, 100} + XPoint{std::cos(angle), std::sin(angle)} * 4);
  }
  std::vector<XPoint> lineAndDot = {{150, 150}};
  for (int i = 0; i <= 800; ++i) lineAndDot.push_back({20 + i * 0.1, 30});
  XPathData lineAndDotPath;
  lineAndDotPath.MoveTo({20, 30});
  lineAndDotPath.LineTo({100, 30});
  lineAndDotPath.MoveTo({150, 150});
  lineAndDotPath.LineTo({150, 150});
  const struct {
    std::string_view name;
    XPathData path;
    XStrokeState stroke;
    /// How far a point lies beyond the pen's reach, negative within it, or a bound of that which
    /// changes no faster than the point moves.
    std::function<double(XPoint)> beyond;
  } cases[] = {
      // Every point within half a pen of the line, also where the pen is wider than the curve.
      {"circle",
       arcs(50, 4),
       {.lineWidth = 20},
       [&](XPoint q) { return std::abs(ringAt(q) - 50) - 10; }},
      {"disc", arcs(4, 4), {.lineWidth = 80}, [&](XPoint q) { return ringAt(q) - 44; }},
      {"hook",
       arcs(4, 3),
       {.startCap = Round, .endCap = Round, .lineWidth = 80},
       [&](XPoint q) { return DistanceToPoints(q, hook) - 40; }},
      {"dot after a round cap",
       lineAndDotPath,
       {.startCap = Round, .endCap = Round, .lineWidth = 50},
       [&](XPoint q) { return DistanceToPoints(q, lineAndDot) - 25; }},
      // The pieces of a curve turn the pen so little that the outside stays round.
      {"small disc", arcs(1, 4), {.lineWidth = 150}, [&](XPoint q) { return ringAt(q) - 76; }},
  };
  for (const auto& c : cases) {
    XWorkBudget budget(kMaxPaintWorkAt96Dpi, XErrXmlSyntax);
    XEdgeList edges(budget);
    edges.Reset({0, 0, 200, 200});
    FlattenStrokePath(c.path, c.stroke, {}, edges);
    const XPixmap coverage = Coverage(edges, XFillRule::NonZero);
    // A pixel is judged when it lies 1.5 or more from the edge of the reach: the outline is a
    // polygon within 0.3 of the curve.
    int wrong = 0;
    std::string first;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        const double beyond = c.beyond({x + 0.5, y + 0.5});
        const int value = coverage.Row(y)[x];
        const bool isWrong = (beyond <= -1.5 && value != 255) || (beyond >= 1.5 && value != 0);
        if (isWrong && wrong++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
      }
    }
    EXPECT_EQ(wrong, 0) << c.name << ", first at " << first;
  }
}

/// A gray pixmap from pairs of gray and alpha.
XPixmap Gray(int width, const XSamples& samples) {
  XPixmap pixmap(&GetDeviceGray(), width, std::ssize(samples) / 2 / width);
  std::copy(samples.begin(), samples.end(), pixmap.Row(0));
  return pixmap;
}

TEST(SpanPainter, FollowsTheByteFormulas) {
  XPixmap pixel = Gray(1, {0, 255});
  XColorPainter<2>({{255, 255}, 255}).PaintPixel(pixel.Row(0), 128);
  EXPECT_THAT(SamplesOf(pixel), ElementsAre(128, 255));

  uint8_t mask = 128;
  XMaskPainter::PaintPixel(&mask, 128);
  EXPECT_EQ(mask, 191);

  // At half opacity: an opaque source, and a white one of half alpha over white and over black.
  XPixmap row = Gray(3, {100, 255, 255, 255, 0, 255});
  PaintSpanWithAlpha(row.Row(0), Gray(3, {200, 255, 128, 128, 128, 128}).Row(0), 2, 3, 128);
  EXPECT_THAT(SamplesOf(row), ElementsAre(150, 255, 255, 255, 64, 255));
}

TEST(SpanPainter, PaintsAGlyphByTheByteFormula) {
  // Each sample moves towards the colour by a = (c + c / 128) (alpha + alpha / 128) / 256 of 256,
  // for coverage c, whatever the run's length and wherever the empty coverage lies.
  std::minstd_rand random(7);
  for (const int alpha : {255, 200, 1}) {
    const XColorBytes color{{30, 140, 250, 255}, static_cast<uint8_t>(alpha)};
    for (int width = 1; width <= 13; ++width) {
      XPixmap page(&GetDeviceRgb(), width, 1);
      XPixmap glyph(nullptr, width, 1);
      for (uint8_t& sample : page.Samples()) sample = static_cast<uint8_t>(random());
      for (int x = 0; x < width; ++x) {
        glyph.Row(0)[x] = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
      }
      const std::vector<uint8_t> before(page.Samples().begin(), page.Samples().end());
      DrawGlyph(page, page.Bounds(), glyph, 0, 0, &color);
      for (int x = 0; x < width; ++x) {
        const int coverage = glyph.Row(0)[x];
        const int amount = Widen(coverage) * Widen(alpha) >> 8;
        for (int k = 0; k < 4; ++k) {
          const int expected = (color.pixel[k] * amount + before[x * 4 + k] * (256 - amount)) >> 8;
          ASSERT_EQ(page.PixelAt(x, 0)[k], expected)
              << "alpha " << alpha << ", width " << width << ", pixel " << x << ", sample " << k;
        }
      }
    }
  }
}

TEST(SpanPainter, KeepsAnOpaqueDestinationOpaque) {
  // Over an opaque pixel, any source at any opacity or through any mask leaves alpha a + (1 - a).
  for (const XColorSpace* space : {&GetDeviceGray(), &GetDeviceRgb()}) {
    const int n = space->ComponentCount() + 1;
    XPixmap source(space, 256, 1);
    XPixmap mask(nullptr, 256, 1);
    for (int alpha = 0; alpha < 256; ++alpha) {
      std::fill_n(source.PixelAt(alpha, 0), n - 1, alpha / 2);
      source.PixelAt(alpha, 0)[n - 1] = alpha;
    }
    const auto expectOpaque = [&](const XPixmap& page, const std::string& how) {
      for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(page.PixelAt(x, 0)[n - 1], 255) << how << ", source alpha " << x;
      }
    };
    for (int amount = 0; amount < 256; ++amount) {
      XPixmap page(space, 256, 1);
      std::fill_n(page.Row(0), page.Samples().size(), 255);
      PaintSpanWithAlpha(page.Row(0), source.Row(0), n, 256, amount);
      expectOpaque(page, "opacity " + std::to_string(amount));
      std::fill_n(mask.Row(0), 256, amount);
      PaintPixmapWithMask(page, source, mask);
      expectOpaque(page, "mask " + std::to_string(amount));
    }
  }
}

TEST(ImageScaler, WeighsByTheCubicFilter) {
  // The weights are 128, 108, 20 and 20, 128, 108.
  const XPixmap row = Gray(4, {200, 255, 100, 255, 0, 255, 50, 255});
  EXPECT_THAT(SamplesOf(*ScalePixmap(row, {0, 0}, {2, 1})), ElementsAre(142, 255, 29, 255));
  EXPECT_THAT(SamplesOf(*ScalePixmap(row, {2, 0}, {-2, 1})), ElementsAre(29, 255, 142, 255));
  EXPECT_THAT(SamplesOf(*ScalePixmap(row, {2, 0}, {-2, 1}, {1, 0, 9, 9})), ElementsAre(142, 255));
  const XPixmap column = Gray(1, SamplesOf(row));
  EXPECT_THAT(SamplesOf(*ScalePixmap(column, {0, 0}, {1, 2})), ElementsAre(142, 255, 29, 255));

  XPixmap rgb(&GetDeviceRgb(), 4, 1);
  for (int x = 0; x < 4; ++x)
    std::copy_n(std::array<int, 4>{row.Row(0)[2 * x], 0, 7, 255}.data(), 4, rgb.PixelAt(x, 0));
  EXPECT_THAT(SamplesOf(*ScalePixmap(rgb, {0, 0}, {2, 1})),
              ElementsAre(142, 0, 7, 255, 29, 0, 7, 255));

  EXPECT_FALSE(ScalePixmap(row, {0, 0}, {2e7, 1}));
  EXPECT_FALSE(ScalePixmap(row, {0, 0}, {2, 1}, {5, 5, 9, 9}));
}

TEST(ImageScaler, KeepsAFlatImageFlatAtAnyReduction) {
  const XPixmap flat = Gray(3000, XSamples(6000, 255));
  for (const int width : {1000, 10, 3}) {
    EXPECT_EQ(SamplesOf(*ScalePixmap(flat, {}, {static_cast<double>(width), 1})),
              XSamples(2 * width, 255));
  }
  const XPixmap between = *ScalePixmap(flat, {10.25, 0}, {10.5, 1});
  EXPECT_EQ(between.Bounds(), (XIntRect{10, 0, 21, 1}));
  EXPECT_LT(between.Row(0)[1], 230) << "the first pixel is covered in part";
}

/// One component of the pixels of the first row, or of the first column when `isColumn` is set.
XSamples ComponentOf(const XPixmap& pixmap, int component, bool isColumn = false) {
  XSamples samples;
  const int count = isColumn ? pixmap.Height() : pixmap.Width();
  for (int i = 0; i < count; ++i) {
    samples.push_back(
        (isColumn ? pixmap.Row(i) : pixmap.Row(0) + i * pixmap.Components())[component]);
  }
  return samples;
}

TEST(ImageScaler, CoversEdgePixelsByTheirShare) {
  // A pixel whose centre lies d inside the image's edge (outside when d < 0) keeps the part of the
  // filter that falls on the image: one half plus the integral of the cubic from 0 to d, which for
  // d > 0 is d - d^3 + d^4 / 2.
  const auto share = [](double d) {
    const double a = std::abs(d);
    return 255 * (0.5 + std::copysign(a - a * a * a + a * a * a * a / 2, d));
  };
  const XPixmap flat = Gray(3000, XSamples(6000, 255));
  const XPixmap column = Gray(1, SamplesOf(flat));
  struct XCase {
    double start, size;
    /// Of the first and the last pixel made.
    double first, last;
  } cases[] = {
      {10.3, 99.7, share(0.2), 255},          {10.0, 99.7, 255, share(0.2)},
      {110.0, -99.7, share(0.2), 255},        {109.7, -99.7, 255, share(0.2)},
      {10.6, 98.7, share(-0.1), share(-0.2)}, {109.3, -98.7, share(-0.1), share(-0.2)},
  };
  for (const XCase& c : cases) {
    for (const bool isColumn : {false, true}) {
      const XPixmap& source = isColumn ? column : flat;
      const XPixmap scaled = *(isColumn ? ScalePixmap(source, {0, c.start}, {1, c.size})
                                        : ScalePixmap(source, {c.start, 0}, {c.size, 1}));
      const XSamples alphas = ComponentOf(scaled, 1, isColumn);
      const std::string where = "case " + std::to_string(&c - cases) + (isColumn ? " down" : "");
      // The integral is summed over 30 source pixels, in weights of 1/256.
      EXPECT_NEAR(alphas.front(), c.first, 3) << where;
      EXPECT_NEAR(alphas.back(), c.last, 3) << where;
      EXPECT_EQ(alphas.size(), 100u) << where;
    }
  }

  // Upside down is the mirror image, however the edges fall.
  XSamples ramp;
  for (int i = 0; i < 300; ++i) ramp.insert(ramp.end(), {i * 255 / 299, 255});
  XSamples reversed;
  for (int i = 299; i >= 0; --i) reversed.insert(reversed.end(), {i * 255 / 299, 255});
  const XPixmap upsideDown = *ScalePixmap(Gray(1, ramp), {0, 40.3}, {1, -29.9});
  const XPixmap mirrored = *ScalePixmap(Gray(1, reversed), {0, 10.4}, {1, 29.9});
  EXPECT_EQ(upsideDown.Bounds(), mirrored.Bounds());
  EXPECT_EQ(SamplesOf(upsideDown), SamplesOf(mirrored));
}

TEST(ImageScaler, GivesTheSameThroughACache) {
  XPixmap image(&GetDeviceRgb(), 40, 30);
  for (size_t i = 0; i < image.Samples().size(); ++i) image.Samples()[i] = i * 37 % 256;
  XScaleCache cache;
  // Alike twice, then a different size, place, clip or image under each axis.
  const struct {
    XPoint position, size;
    XIntRect clip;
    int height;
  } cases[] = {
      {{1.5, 2}, {13, 11}, {0, 0, 99, 99}, 30},   {{1.5, 2}, {13, 11}, {0, 0, 99, 99}, 30},
      {{1.5, 2}, {13, 11}, {0, 5, 99, 99}, 30},   {{1.5, 2}, {12, 11}, {0, 5, 99, 99}, 30},
      {{1.5, 2.5}, {12, 11}, {0, 0, 99, 99}, 30}, {{9, 2.5}, {-12, 11}, {4, 0, 99, 99}, 30},
      {{9, 2.5}, {-12, 11}, {4, 0, 99, 99}, 25}};
  for (const auto& c : cases) {
    XPixmap source(&GetDeviceRgb(), 40, c.height);
    std::copy_n(image.Row(0), source.Samples().size(), source.Row(0));
    const XPixmap fresh = *ScalePixmap(source, c.position, c.size, c.clip);
    const XPixmap cached = *ScalePixmap(source, c.position, c.size, c.clip, &cache);
    EXPECT_EQ(cached.Bounds(), fresh.Bounds()) << "case " << &c - cases;
    EXPECT_EQ(SamplesOf(cached), SamplesOf(fresh)) << "case " << &c - cases;
  }
}

TEST(ImagePainter, SamplesAnEnlargedImageAtItsPixelCentres) {
  // Black and white, 200 wide: gray rises from the first centre (x = 50) to the second (x = 150).
  const auto ramp = [](double x) { return std::clamp(255 * (x - 50) / 100, 0.0, 255.0); };
  // Positions and shares of 1/65536 are cut, not rounded.
  constexpr double kCut = 1.5;
  XPixmap page(&GetDeviceRgb(), 300, 200);
  PaintImage(page, page.Bounds(), Gray(2, {0, 255, 255, 255}), ScaleMatrix(200, 1), 255);
  const XSamples row = ComponentOf(page, 0);
  for (int x = 0; x < 200; ++x) EXPECT_NEAR(row[x], ramp(x + 0.5), kCut) << "x = " << x;
  EXPECT_LT(row[99], 127.5);
  EXPECT_GT(row[100], 127.5);
  EXPECT_EQ(page.PixelAt(200, 0)[3], 0);

  // The same turned a quarter, and drawn translucent into a gray mask.
  PaintImage(page, page.Bounds(), Gray(2, {0, 255, 255, 255}), {0, 200, 1, 0, 250, 0}, 255);
  XPixmap mask(&GetDeviceGray(), 1, 200);
  PaintImage(mask, mask.Bounds(), Gray(1, {0, 255, 255, 255}), ScaleMatrix(1, 200), 128);
  for (int y = 0; y < 200; ++y) {
    EXPECT_NEAR(page.PixelAt(250, y)[0], ramp(y + 0.5), kCut) << "y = " << y;
    EXPECT_NEAR(mask.Row(y)[0], ramp(y + 0.5) * 128 / 255, kCut) << "y = " << y;
  }

  // Stripes, enlarged so that half a device pixel is worth 6 to 13 levels: near the origin, far
  // from it (where the steps are finer) and turned a quarter.
  XSamples stripes;
  for (int i = 0; i < 8; ++i) stripes.insert(stripes.end(), {i % 2 * 255, 255});
  const auto stripe = [](double u) {
    const double t = std::clamp(u - 0.5, 0.0, 7.0);
    const int i = std::min(static_cast<int>(t), 6);
    return 255 * (i % 2 == 0 ? t - i : 1 - (t - i));
  };
  const struct {
    XMatrix matrix;
    int length;
    bool isColumn;
  } placements[] = {
      {{80, 0, 0, 1, 3, 0}, 90, false},
      {{160, 0, 0, 1, 5'000, 0}, 5'200, false},
      {{0, 80, 1, 0, 0, 3}, 90, true},
  };
  for (const auto& c : placements) {
    XPixmap strip(&GetDeviceRgb(), c.isColumn ? 1 : c.length, c.isColumn ? c.length : 1);
    PaintImage(strip, strip.Bounds(), Gray(8, stripes), c.matrix, 255);
    const XSamples painted = ComponentOf(strip, 0, c.isColumn);
    const double origin = c.isColumn ? c.matrix.f : c.matrix.e;
    const double scale = (c.isColumn ? c.matrix.b : c.matrix.a) / 8;
    for (int i = static_cast<int>(origin); i < origin + 8 * scale; ++i) {
      EXPECT_NEAR(painted[i], stripe((i + 0.5 - origin) / scale), kCut) << "at " << i;
    }
  }

  // Far from the origin, the middle of the image is still the middle of the two.
  XPixmap wide(&GetDeviceRgb(), 70'000, 1);
  PaintImage(wide, wide.Bounds(), Gray(2, {0, 255, 200, 255}), {60'000, 0, 0, 1, 5'000, 0}, 255);
  EXPECT_EQ(wide.PixelAt(4'999, 0)[3], 0);
  EXPECT_EQ(wide.PixelAt(5'000, 0)[0], 0);
  EXPECT_NEAR(wide.PixelAt(35'000, 0)[0], 100, 1);
  EXPECT_EQ(wide.PixelAt(64'999, 0)[0], 200);
  EXPECT_EQ(wide.PixelAt(65'000, 0)[3], 0);
}

/// The red of each pixel of a page, row by row.
XSamples RedOf(const XPixmap& page) {
  XSamples red;
  for (int y = 0; y < page.Height(); ++y) {
    for (int x = 0; x < page.Width(); ++x) red.push_back(*page.PixelAt(x, y));
  }
  return red;
}

TEST(RasterDevice, ARectangularClipTakesInTheWholePixelsThatItTouches) {
  // The clip touches columns 1 to 3 and rows 0 and 1: its right and bottom sides lie on the
  // boundaries before column 4 and row 2.
  const XSamples expected = {0, 128, 128, 128, 0, 0,  //
                             0, 128, 128, 128, 0, 0,  //
                             0, 0,   0,   0,   0, 0};
  const XRect clip{1.9, 0, 4, 2};
  const XPathData page = XPathData::Rectangle({0, 0, 6, 3});
  XPixmap filled(&GetDeviceRgb(), 6, 3);
  XMDrawingContext fillDevice(filled);
  fillDevice.ClipPath(XPathData::Rectangle(clip), XFillRule::NonZero, {}, XRect::Infinite());
  fillDevice.FillPath(page, XFillRule::NonZero, {}, {.values = {0.5}});
  fillDevice.PopClip();
  EXPECT_EQ(RedOf(filled), expected);

  // A gradient paints all of the clip's pixels, and so shows its box.
  XPixmap shaded(&GetDeviceRgb(), 6, 3);
  XMDrawingContext shadeDevice(shaded);
  shadeDevice.ClipPath(XPathData::Rectangle(clip), XFillRule::NonZero, {}, XRect::Infinite());
  const XGradientStop gray{.red = 0.5, .green = 0.5, .blue = 0.5};
  const XShade shade{.end = {6, 0},
                     .stops = {gray, {.offset = 1, .red = 0.5, .green = 0.5, .blue = 0.5}}};
  shadeDevice.FillShade(shade, {}, 1, XBrushTarget::Fill);
  shadeDevice.PopClip();
  EXPECT_EQ(RedOf(shaded), expected);
}

}  // namespace
}  // namespace inkvale::test
