/*
 * Reduces a gradient to two summaries: one mean colour over 0..1, and bounds on t over an area.
 */
#include "graphics/shade.h"

#include <limits>

namespace inkvale {

XGradientStop MeanColor(const XShade& shade) {
  // Colours count by their alpha, as they do when a filter blends them.
  XGradientStop sum{.alpha = 0};
  for (size_t i = 1; i < shade.stops.size(); ++i) {
    const XGradientStop middle = MixStops(shade.stops[i - 1], shade.stops[i], 0.5, 0);
    // Opaque red fading to transparent blue over 0..1 has the middle (0.5, 0, 0.5) at alpha 0.5,
    // and that is also the mean returned.
    const double weight = middle.alpha * (shade.stops[i].offset - shade.stops[i - 1].offset);
    sum = {0, sum.red + middle.red * weight, sum.green + middle.green * weight,
           sum.blue + middle.blue * weight, sum.alpha + weight};
  }
  // Wholly transparent stops would divide by zero below.
  if (sum.alpha == 0) return sum;
  return {0, sum.red / sum.alpha, sum.green / sum.alpha, sum.blue / sum.alpha, sum.alpha};
}

XParameterRange BoundParameter(const XShade& shade, const XRect& area) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const XPoint axis = shade.end - shade.start;
  XParameterRange range{kInfinity, -kInfinity};
  for (const XPoint corner : area.Corners()) {
    const XPoint offset = corner - shade.start;
    const double value =
        shade.type == XShadeType::Linear ? Dot(offset, axis) / Dot(axis, axis) : Length(offset);
    range = {std::min(range.first, value), std::max(range.last, value)};
  }
  if (shade.type == XShadeType::Linear) return range;

  // The circle of t lies between t |radius - axis| and t (radius + axis) from the start.
  const XPoint nearest{std::min(std::max(shade.start.x, area.x0), area.x1),
                       std::min(std::max(shade.start.y, area.y0), area.y1)};
  // With radius 10 and an axis of length 4, the circle of t lies between 6t and 14t from the
  // start. An area 28 to 30 away then has t from 28 / 14 = 2 to 30 / 6 = 5.
  const double slowest = std::abs(shade.radius - Length(axis));
  return {Length(nearest - shade.start) / (shade.radius + Length(axis)),
          slowest > 0 ? range.last / slowest : kInfinity};
}

}  // namespace inkvale
