#include "graphics/arc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;
constexpr double kSmallestRadius = 0.001f;
/// The widest piece of an arc that one cubic curve draws. Its middle strays from the circle by
/// about 4e-6 of the radius, less than a polygon of one-degree steps does.
constexpr double kWidestPiece = std::numbers::pi / 4;

/// The signed angle from one unit vector to another.
double AngleBetween(XPoint p, XPoint q) {
  const double angle = std::acos(std::clamp(Dot(p, q) / (Dot(p, p) * Dot(q, q)), -1.0, 1.0));
  return Cross(p, q) < 0 ? -angle : angle;
}

XPoint OnUnitCircle(double angle) { return {std::cos(angle), std::sin(angle)}; }

/// Appends the arc of the unit circle from `start` through `sweep`, mapped through `m`, as cubic
/// curves, the last of which ends at `end`.
void AddArcCurves(XPathData& path, const XMatrix& m, double start, double sweep, XPoint end) {
  // The slack keeps a half or a whole turn, which rounding may make a little more, at 4 or 8.
  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kWidestPiece - 1e-6)));
  const double step = sweep / pieces;
  // How far each control point lies along the tangent, for the unit circle.
  const double handle = 4.0 / 3.0 * std::tan(step / 4);
  XPoint from = OnUnitCircle(start);
  for (int i = 1; i <= pieces; ++i) {
    const XPoint to = OnUnitCircle(start + i * step);
    const XPoint c1 = from + XPoint{-from.y, from.x} * handle;
    const XPoint c2 = to - XPoint{-to.y, to.x} * handle;
    path.CurveTo(TransformPoint(m, c1), TransformPoint(m, c2),
                 i == pieces ? end : TransformPoint(m, to));
    from = to;
  }
}

}  // namespace

// The conversion from end points to centre of the SVG implementation notes, F.6.5.
void AddXpsArcSegment(XPathData& path, const XArcSegment& arc) {
  const XPoint from = path.CurrentPoint();
  double rx = std::abs(arc.radii.x);
  double ry = std::abs(arc.radii.y);
  if (rx < kSmallestRadius || ry < kSmallestRadius || from == arc.end) return path.LineTo(arc.end);

  const XPoint half = TransformVector(RotateMatrix(-arc.rotationDegrees), (from - arc.end) / 2);
  const double excess = half.x * half.x / (rx * rx) + half.y * half.y / (ry * ry);
  if (excess > 1) {
    rx *= std::sqrt(excess);
    ry *= std::sqrt(excess);
  }

  const double reach = rx * rx * half.y * half.y + ry * ry * half.x * half.x;
  const double k = std::sqrt(std::max(0.0, (rx * rx * ry * ry - reach) / reach)) *
                   (arc.isLargeArc == arc.isClockwise ? -1 : 1);
  const XPoint turnedCentre{k * rx * half.y / ry, -k * ry * half.x / rx};
  const XMatrix rotation = RotateMatrix(arc.rotationDegrees);
  const XPoint centre = TransformVector(rotation, turnedCentre) + (from + arc.end) / 2;

  const XPoint u{(half.x - turnedCentre.x) / rx, (half.y - turnedCentre.y) / ry};
  const XPoint v{(-half.x - turnedCentre.x) / rx, (-half.y - turnedCentre.y) / ry};
  double sweep = AngleBetween(u, v);
  // Ends too close for acos to tell apart are a whole turn or none, as the flag has it.
  const bool theOtherWay = sweep == 0 ? arc.isLargeArc : (sweep > 0) != arc.isClockwise;
  if (theOtherWay) sweep += arc.isClockwise ? kFullTurn : -kFullTurn;
  // Radii beyond a double's range leave no angle to follow.
  if (sweep == 0 || !std::isfinite(sweep)) return path.LineTo(arc.end);

  const XMatrix ellipse =
      ConcatMatrix(ScaleMatrix(rx, ry), rotation, TranslateMatrix(centre.x, centre.y));
  AddArcCurves(path, ellipse, AngleBetween({1, 0}, u), sweep, arc.end);
}

}  // namespace inkvale
