/*
 * Works out matrices and rectangles by value, with no shared state. Union, intersection and
 * transformation pick out the unbounded rectangle before any arithmetic, since minima and maxima
 * would treat its corners as an ordinary extent. Real coordinates become pixels or grid cells
 * through RectToIntRect, while image placements stay matrices and are fitted one axis at a time.
 */
#include "graphics/geometry.h"

#include <climits>
#include <numbers>

#include "base/numbers.h"

namespace inkvale {
namespace {

bool IsFinite(const XMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// Truncation already rounds positive values down, so the tolerance matters only below zero: with
// 0.01, -2.3 gives -3 but -2.005 gives -2.
double FloorFit(double value, double tolerance) {
  const double whole = std::trunc(value);
  return whole - value > tolerance ? whole - 1 : whole;
}

double CeilFit(double value, double tolerance) {
  const double whole = std::trunc(value);
  return value - whole > tolerance ? whole + 1 : whole;
}

// Adds to the size what the position moves outwards, so that the far edge stays put until it is
// rounded too. With tolerance 0.01, size 10.5 at 2.25 becomes 10.75 at 2, then 11. A negative size
// runs the other way, so the roundings swap.
void FitAxis(double& size, double& position, double tolerance) {
  if (size == 0) return;
  const double fitted = size > 0 ? FloorFit(position, tolerance) : CeilFit(position, tolerance);
  const double grown = size + (position - fitted);
  size = size > 0 ? CeilFit(grown, tolerance) : FloorFit(grown, tolerance);
  position = fitted;
}

template <class Rect>
Rect Intersect(const Rect& a, const Rect& b) {
  if (a.IsInfinite()) return b;
  if (b.IsInfinite()) return a;
  if (a == Rect{} || b == Rect{}) return {};
  const Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
               std::min(a.y1, b.y1)};
  return r.x0 > r.x1 || r.y0 > r.y1 ? Rect{} : r;
}

int AddSaturating(int a, int b) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT_MIN, INT_MAX));
}

}  // namespace

XMatrix RotateMatrix(double degrees) {
  if (!std::isfinite(degrees)) return {};
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360;

  constexpr XPoint kQuarterTurns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const double radians = degrees * std::numbers::pi / 180;
  XPoint turn{std::cos(radians), std::sin(radians)};
  // Computed sines and cosines can miss 0 slightly at multiples of 90 degrees, so the table
  // replaces them: -90 has become 270 here and gives (0, -1).
  for (int quarter = 0; quarter < 4; ++quarter) {
    if (std::abs(90.0 * quarter - degrees) < kEpsilon) turn = kQuarterTurns[quarter];
  }
  return {turn.x, turn.y, -turn.y, turn.x, 0, 0};
}

std::optional<XMatrix> InvertMatrix(const XMatrix& m) {
  const double determinant = Determinant(m);
  // Turns away zero, infinity and NaN, and also subnormal determinants, whose reciprocal can
  // overflow.
  if (!std::isnormal(determinant)) return std::nullopt;
  const double r = 1 / determinant;
  XMatrix inverse{m.d * r, -m.b * r, -m.c * r, m.a * r};
  inverse.e = -m.e * inverse.a - m.f * inverse.c;
  inverse.f = -m.e * inverse.b - m.f * inverse.d;
  if (!IsFinite(inverse)) return std::nullopt;
  return inverse;
}

XMatrix GridFitMatrix(XMatrix m, double tolerance) {
  if (std::abs(m.b) < kEpsilon && std::abs(m.c) < kEpsilon) {
    FitAxis(m.a, m.e, tolerance);
    FitAxis(m.d, m.f, tolerance);
  } else if (std::abs(m.a) < kEpsilon && std::abs(m.d) < kEpsilon) {
    // After a quarter turn the image's x axis runs along device y, so b is fitted with f, and c
    // with e.
    FitAxis(m.b, m.f, tolerance);
    FitAxis(m.c, m.e, tolerance);
  }
  return m;
}

XRect TransformRect(const XMatrix& m, const XRect& r) {
  if (r.IsInfinite()) return r;
  // Each term of a transformed coordinate takes its extremes at the sides, on its own.
  const auto least = [](double k, double p, double q) { return std::min(k * p, k * q); };
  const auto most = [](double k, double p, double q) { return std::max(k * p, k * q); };
  return {least(m.a, r.x0, r.x1) + least(m.c, r.y0, r.y1) + m.e,
          least(m.b, r.x0, r.x1) + least(m.d, r.y0, r.y1) + m.f,
          most(m.a, r.x0, r.x1) + most(m.c, r.y0, r.y1) + m.e,
          most(m.b, r.x0, r.x1) + most(m.d, r.y0, r.y1) + m.f};
}

// An empty side is skipped, not merged as a point at the origin: with (5, 5, 9, 9) it gives (5, 5,
// 9, 9).
XRect UnionRect(const XRect& a, const XRect& b) {
  if (a.IsInfinite() || b.IsEmpty()) return a;
  if (b.IsInfinite() || a.IsEmpty()) return b;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

XRect IntersectRect(const XRect& a, const XRect& b) { return Intersect(a, b); }

XRect SplitRect(const XRect& r, size_t index, size_t count) {
  const double width = r.Width() / static_cast<double>(count);
  return {r.x0 + static_cast<double>(index) * width, r.y0,
          r.x0 + static_cast<double>(index + 1) * width, r.y1};
}

XIntRect RectToIntRect(const XRect& r) {
  // Whole numbers pass unchanged, so (1, 1, -1, -1) stays unbounded.
  return {ClampToInt(std::floor(r.x0)), ClampToInt(std::floor(r.y0)), ClampToInt(std::ceil(r.x1)),
          ClampToInt(std::ceil(r.y1))};
}

// Measures `area` in cells, so `cell` needs a width and height other than 0. With a cell from 10
// to 30, an area from 25 to 70 spans 0.75 to 3: columns 0 to 2.
XIntRect CellsCovering(const XRect& cell, const XRect& area) {
  return RectToIntRect({(area.x0 - cell.x0) / cell.Width(), (area.y0 - cell.y0) / cell.Height(),
                        (area.x1 - cell.x0) / cell.Width(), (area.y1 - cell.y0) / cell.Height()});
}

XIntRect IntersectIntRect(const XIntRect& a, const XIntRect& b) { return Intersect(a, b); }

XIntRect TranslateIntRect(const XIntRect& r, int dx, int dy) {
  return {AddSaturating(r.x0, dx), AddSaturating(r.y0, dy), AddSaturating(r.x1, dx),
          AddSaturating(r.y1, dy)};
}

}  // namespace inkvale
