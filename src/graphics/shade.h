// A gradient, as the devices receive it.
#pragma once

#include <vector>

#include "graphics/geometry.h"

namespace inkvale {

enum class XShadeType { Linear, Radial };
enum class XSpreadMethod { Pad = 1, Repeat, Reflect };

/// A straight (not premultiplied) DeviceRGB colour at a point of the gradient; all 0 to 1.
struct XGradientStop {
  double offset = 0;
  double red = 0, green = 0, blue = 0, alpha = 1;
};

/// The colour a fraction `t` of the way from one stop to another, at the offset given.
constexpr XGradientStop MixStops(const XGradientStop& from, const XGradientStop& to, double t,
                                 double offset) {
  const auto mix = [t](double p, double q) { return p + (q - p) * t; };
  return {offset, mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
          mix(from.alpha, to.alpha)};
}

/// The gradient's parameter t runs from 0 at `start` to 1 at `end`. A linear gradient is constant
/// square to that axis. A radial one has the colour of t on the circle of radius t `radius` around
/// `start` + t (`end` - `start`). Beyond 0..1 the spread method decides.
struct XShade {
  XShadeType type = XShadeType::Linear;
  XSpreadMethod spread = XSpreadMethod::Pad;
  XPoint start;
  XPoint end;
  double radius = 0;
  /// At least two, in order; the first at offset 0 and the last at 1.
  std::vector<XGradientStop> stops;
};

/// What a repeating gradient looks like when its periods are too fine to be seen.
XGradientStop MeanColor(const XShade& shade);

struct XParameterRange {
  double first, last;
};

/// Bounds on the values of t that the shade takes within `area`, which is in the shade's space. The
/// last is infinite for a radial gradient whose circles all touch.
XParameterRange BoundParameter(const XShade& shade, const XRect& area);

}  // namespace inkvale
