#include "graphics/arc.h"

#include <numbers>

namespace inkvale {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;
constexpr double kStep = std::numbers::pi / 180;
constexpr double kSmallestRadius = 0.001f;

/// The signed angle from one unit vector to another.
double AngleBetween(XPoint p, XPoint q) {
  const double angle = std::acos(std::clamp(Dot(p, q) / (Dot(p, p) * Dot(q, q)), -1.0, 1.0));
  return Cross(p, q) < 0 ? -angle : angle;
}

/// Appends the points of the unit circle strictly between `start` and `start + sweep`.
void AddArcPoints(XPathData& path, const XMatrix& m, double start, double sweep) {
  const double step = std::copysign(kStep, sweep);
  for (int i = 1; i * kStep < std::abs(sweep) - kStep / 2; ++i) {
    const double angle = start + i * step;
    path.LineTo(TransformPoint(m, {std::cos(angle), std::sin(angle)}));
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

  const XMatrix ellipse =
      ConcatMatrix(ScaleMatrix(rx, ry), rotation, TranslateMatrix(centre.x, centre.y));
  AddArcPoints(path, ellipse, AngleBetween({1, 0}, u), sweep);
  path.LineTo(arc.end);
}

}  // namespace inkvale
