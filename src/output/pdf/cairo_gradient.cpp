/*
 * Turns a shade into a cairo pattern while keeping the number of periods within what cairo can
 * write. The surface area is mapped back into the shade's space to count periods there. A linear
 * shade with too many becomes its mean colour, while a radial one is unrolled into a padded shade
 * and sent through the same function again. Work is charged to the budget before the pattern is
 * built.
 */
#include "output/pdf/cairo_gradient.h"

#include "base/limits.h"

namespace inkvale {
namespace {

/// cairo counts periods in an int, from the gradient's start.
constexpr double kFarthestPeriod = 1e6;
/// Readers sample a gradient at a few hundred places, however many stops it has.
constexpr size_t kUnrolledRings = 32;

XCairoPattern MakeMeanPattern(const XShade& shade, double alpha) {
  const XGradientStop mean = MeanColor(shade);
  return XCairoPattern(
      cairo_pattern_create_rgba(mean.red, mean.green, mean.blue, mean.alpha * alpha));
}

/// The first rings of a repeating radial gradient as a padded one, with the mean colour beyond.
XShade UnrollRings(const XShade& shade) {
  constexpr double rings = kUnrolledRings;
  // Ring k ends k + 1 times as far from the start and as wide as the first, so scaling end and
  // radius by the ring count keeps each ring in place.
  XShade unrolled{shade.type, XSpreadMethod::Pad, shade.start,
                  shade.start + (shade.end - shade.start) * rings, shade.radius * rings};
  for (size_t ring = 0; ring < kUnrolledRings; ++ring) {
    const bool backwards = shade.spread == XSpreadMethod::Reflect && ring % 2 != 0;
    // A reversed ring also reads its stops from last to first, so offsets keep rising. In ring 1,
    // a stop at 0.25 lands at (1 + 0.75) / 32.
    for (size_t i = 0; i < shade.stops.size(); ++i) {
      XGradientStop stop = shade.stops[backwards ? shade.stops.size() - 1 - i : i];
      stop.offset =
          (static_cast<double>(ring) + (backwards ? 1 - stop.offset : stop.offset)) / rings;
      unrolled.stops.push_back(stop);
    }
  }
  unrolled.stops.emplace_back(MeanColor(shade)).offset = 1;
  return unrolled;
}

cairo_extend_t ToCairo(XSpreadMethod spread) {
  if (spread == XSpreadMethod::Repeat) return CAIRO_EXTEND_REPEAT;
  return spread == XSpreadMethod::Reflect ? CAIRO_EXTEND_REFLECT : CAIRO_EXTEND_PAD;
}

/// How many periods cairo would write for `area`; none when that is more than it can.
std::optional<double> CountPeriods(const XShade& shade, const XRect& area) {
  if (shade.spread == XSpreadMethod::Pad) return 1;
  const XParameterRange range = BoundParameter(shade, area);
  const double count = range.last - range.first;
  // A NaN fails these comparisons too, and so yields none.
  if (count <= kMaxPdfGradientPeriods && std::abs(range.first) <= kFarthestPeriod) return count;
  return std::nullopt;
}

}  // namespace

XCairoPattern MakeGradientPattern(const XShade& shade, const XMatrix& matrix, const XRect& area,
                                  double alpha, XWorkBudget& budget) {
  const std::optional<XMatrix> inverse = InvertMatrix(matrix);
  const double size = Length(shade.start) + Length(shade.end) + shade.radius;
  // Negated so that a NaN size also ends here.
  if (!inverse || !(size < 1e12)) return MakeMeanPattern(shade, alpha);
  const std::optional<double> periods = CountPeriods(shade, TransformRect(*inverse, area));
  if (!periods) {
    if (shade.type == XShadeType::Linear) return MakeMeanPattern(shade, alpha);
    // Recurses only once, since the unrolled shade is padded and so counts as one period.
    return MakeGradientPattern(UnrollRings(shade), matrix, area, alpha, budget);
  }
  // Three stops unrolled make 97, costing 48.5 plus 0.125 for the period.
  budget.Spend(pdf_cost::kGradientPeriod * *periods +
               pdf_cost::kGradientStop * static_cast<double>(shade.stops.size()));

  const XPoint start = shade.start;
  const XPoint end = shade.end;
  XCairoPattern pattern(
      shade.type == XShadeType::Linear
          ? cairo_pattern_create_linear(start.x, start.y, end.x, end.y)
          : cairo_pattern_create_radial(start.x, start.y, 0, end.x, end.y, shade.radius));
  for (const XGradientStop& stop : shade.stops) {
    cairo_pattern_add_color_stop_rgba(pattern.get(), stop.offset, stop.red, stop.green, stop.blue,
                                      stop.alpha * alpha);
  }
  cairo_pattern_set_extend(pattern.get(), ToCairo(shade.spread));
  if (!PlacePattern(pattern.get(), matrix)) return MakeMeanPattern(shade, alpha);
  return pattern;
}

}  // namespace inkvale
