#include "raster/shade_painter.h"

#include <array>
#include <numbers>
#include <vector>

#include "base/limits.h"
#include "base/numbers.h"
#include "raster/paint_costs.h"
#include "raster/span_painter.h"
#include "raster/triangle_painter.h"

namespace inkvale {
namespace {

// A gradient is painted as a ramp of rows of a colour table, and then looked up.
constexpr int kLastRow = 255;
constexpr int kMeanRow = 256;
constexpr int kClearRow = 257;

using XPixel = std::array<uint8_t, 4>;
using XColorTable = std::array<XPixel, kClearRow + 1>;

/// How far a band or a padding reaches at the least, in pixels or in periods.
constexpr double kLeastReach = 32000;
constexpr int kRingSegments = 32;

XPixel ToPixel(const XGradientStop& stop, const XPixmap& destination) {
  const XColor color{.values = {stop.red, stop.green, stop.blue}, .alpha = stop.alpha};
  XColorBytes bytes = ToColorBytes(color, destination);
  for (uint8_t& sample : bytes.pixel) sample = Mul255(sample, bytes.alpha);
  return bytes.pixel;
}

XColorTable SampleGradientStops(const XShade& shade, const XPixmap& destination) {
  XColorTable table{};
  size_t k = 0;
  for (int row = 0; row <= kLastRow; ++row) {
    const double t = row / static_cast<double>(kLastRow);
    while (k + 2 < shade.stops.size() && t > shade.stops[k + 1].offset) ++k;
    const XGradientStop& from = shade.stops[k];
    const XGradientStop& to = shade.stops[k + 1];
    const double u = ClampToUnit((t - from.offset) / (to.offset - from.offset));
    table[row] = ToPixel(MixStops(from, to, u, t), destination);
  }
  table[kMeanRow] = ToPixel(MeanColor(shade), destination);
  return table;
}

/// The line or the circle on which the gradient's parameter is `t`, and the table row to show
/// there.
struct XContour {
  double t;
  int row;
};

/// Cuts a gradient into strips between its contours, and those into triangles.
class XRampPainter {
 public:
  XRampPainter(const XShade& shade, const XMatrix& ctm, const XMatrix& inverse, const XRect& area,
               XValueRaster& ramp)
      : shade_(shade),
        ctm_(ctm),
        ramp_(ramp),
        axis_(shade.end - shade.start),
        diagonal_(Length({area.Width(), area.Height()})) {
    const XRect userArea = TransformRect(inverse, area);
    range_ = BoundParameter(shade, userArea);
    if (shade.type == XShadeType::Radial) {
      // The polygons that stand for circles lie a little inside them.
      const XShade inscribed{shade.type, shade.spread, shade.start, shade.end,
                             shade.radius * std::cos(std::numbers::pi / kRingSegments)};
      const double last = std::max(range_.last, BoundParameter(inscribed, userArea).last);
      range_.last = std::min(last, kFarthestRing);
    }
    shade.type == XShadeType::Linear ? PrepareBands(area) : PrepareRings();
  }

  void Paint() {
    if (shade_.type == XShadeType::Linear && axis_ == XPoint{}) return;
    if (shade_.spread == XSpreadMethod::Pad) return PaintPadded();

    // Later periods go over earlier ones, where the circles of a radial gradient overlap.
    const double first = std::floor(range_.first);
    const double needed = std::ceil(range_.last) - first;
    const double allowed = kMaxPeriodsPerPixel * diagonal_ + 2;
    const bool tooFine = needed > allowed && PeriodInPixels() < 1;
    const int count = tooFine ? 0 : ClampToInt(std::min(needed, allowed));
    for (int i = 0; i < count; ++i) {
      const double t = first + i;
      const bool backwards = shade_.spread == XSpreadMethod::Reflect && std::fmod(t, 2) != 0;
      PaintStrip({t, backwards ? kLastRow : 0}, {t + 1, backwards ? 0 : kLastRow});
    }
    if (count < needed) PaintStrip({first + count, kMeanRow}, {first + needed, kMeanRow});
  }

 private:
  /// Stands in for infinity, where all circles touch in one point.
  static constexpr double kFarthestRing = 1e12;

  /// Bands lie square to the axis in the shade's space, and reach past the whole area.
  void PrepareBands(const XRect& area) {
    const XPoint along = TransformVector(ctm_, axis_);
    XPoint across = TransformVector(ctm_, {-axis_.y, axis_.x});
    across = across / std::copysign(Length(across), Cross(along, across));
    double reach = kLeastReach;
    for (const XPoint corner : area.Corners()) {
      const XPoint offset = corner - TransformPoint(ctm_, shade_.start);
      reach = std::max(reach, 2 * std::abs(Cross(along, offset) / Cross(along, across)));
    }
    spokes_ = {across * reach, across * -reach};
  }

  /// Directions from a ring's centre to its corners, starting along the line of the centres.
  void PrepareRings() {
    const double start = std::atan2(axis_.y, axis_.x);
    for (int i = 0; i < kRingSegments; ++i) {
      const double angle = start + i * 2 * std::numbers::pi / kRingSegments;
      spokes_.push_back({std::cos(angle), std::sin(angle)});
    }
  }

  /// The most that a period can measure.
  double PeriodInPixels() const {
    if (shade_.type == XShadeType::Radial) {
      return (shade_.radius + Length(axis_)) * MatrixMaxExpansion(ctm_);
    }
    return std::abs(Cross(TransformVector(ctm_, axis_), spokes_[0])) / Length(spokes_[0]);
  }

  void PaintPadded() {
    PaintStrip({0, 0}, {1, kLastRow});
    if (shade_.type == XShadeType::Linear) {
      PaintStrip({std::min(-kLeastReach, 2 * range_.first), 0}, {0, 0});
    }
    PaintStrip({1, kLastRow}, {std::max(1 + kLeastReach, 2 * range_.last), kLastRow});
  }

  XShadeVertex Corner(XContour contour, int spoke) const {
    const XPoint centre = shade_.start + axis_ * contour.t;
    const XPoint point = shade_.type == XShadeType::Linear
                             ? TransformPoint(ctm_, centre) + spokes_[spoke]
                             : TransformPoint(ctm_, centre + spokes_[spoke % kRingSegments] *
                                                                 (shade_.radius * contour.t));
    return {point, static_cast<double>(contour.row)};
  }

  void PaintQuad(XContour inner, XContour outer, int spoke, int nextSpoke) {
    const XShadeVertex innerNext = Corner(inner, nextSpoke);
    const XShadeVertex outerThis = Corner(outer, spoke);
    ramp_.PaintTriangle(Corner(inner, spoke), innerNext, outerThis);
    ramp_.PaintTriangle(Corner(outer, nextSpoke), outerThis, innerNext);
  }

  void PaintStrip(XContour inner, XContour outer) {
    if (shade_.type == XShadeType::Linear) return PaintQuad(inner, outer, 0, 1);
    // Round both sides at once, so that the back of a ring is painted over its front.
    for (int i = 0; i < kRingSegments / 2; ++i) {
      PaintQuad(inner, outer, i, i + 1);
      PaintQuad(inner, outer, kRingSegments - i, kRingSegments - i - 1);
    }
  }

  const XShade& shade_;
  const XMatrix ctm_;
  XValueRaster& ramp_;
  const XPoint axis_;
  const double diagonal_;
  XParameterRange range_{};
  /// From a contour's centre to its corners: two on the device for a line, or unit vectors in the
  /// shade's space for a circle.
  std::vector<XPoint> spokes_;
};

}  // namespace

void PaintShade(const XShade& shade, const XMatrix& ctm, XPixmap& destination, const XIntRect& area,
                int alpha, XWorkBudget& budget) {
  const std::optional<XMatrix> inverse = InvertMatrix(ctm);
  if (!area.HasPixels() || !inverse) return;
  budget.Spend(paint_cost::kShadePixel * area.Area());
  XValueRaster ramp(area, kClearRow, budget);
  XRampPainter(shade, ctm, *inverse, IntRectToRect(area), ramp).Paint();

  const XColorTable table = SampleGradientStops(shade, destination);
  std::vector<uint8_t> colors(static_cast<size_t>(area.Width()) * destination.Components());
  WithComponents(destination.Components(), [&](auto n) {
    for (int y = area.y0; y < area.y1; ++y) {
      uint8_t* pixel = colors.data();
      for (const uint16_t row : ramp.Row(y)) pixel = std::copy_n(table[row].data(), n(), pixel);
      PaintSpanWithAlpha(destination.PixelAt(area.x0, y), colors.data(), n, area.Width(), alpha);
    }
  });
}

}  // namespace inkvale
