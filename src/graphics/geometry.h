// Points, affine matrices and rectangles: the value types of all page geometry.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

namespace inkvale {

/// What counts as zero in angles, matrix entries and squared lengths.
inline constexpr double kEpsilon = FLT_EPSILON;

/// XPS measures in 1/96 inch.
inline constexpr double kUnitsPerInch = 96.0;

/// A point or a vector.
struct XPoint {
  double x = 0, y = 0;

  friend constexpr bool operator==(XPoint, XPoint) = default;
  friend constexpr XPoint operator+(XPoint p, XPoint q) { return {p.x + q.x, p.y + q.y}; }
  friend constexpr XPoint operator-(XPoint p, XPoint q) { return {p.x - q.x, p.y - q.y}; }
  friend constexpr XPoint operator-(XPoint p) { return {-p.x, -p.y}; }
  friend constexpr XPoint operator*(XPoint p, double k) { return {p.x * k, p.y * k}; }
  friend constexpr XPoint operator/(XPoint p, double k) { return {p.x / k, p.y / k}; }
};

constexpr double Dot(XPoint p, XPoint q) { return p.x * q.x + p.y * q.y; }
constexpr double Cross(XPoint p, XPoint q) { return p.x * q.y - p.y * q.x; }
inline double Length(XPoint p) { return std::sqrt(Dot(p, p)); }
inline bool IsFinite(XPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

/// Maps (x, y) to (a x + c y + e, b x + d y + f). The default is the identity.
struct XMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  friend constexpr bool operator==(const XMatrix&, const XMatrix&) = default;
};

/// Left, top, right, bottom. Two values have a meaning: all zero is empty, and (1, 1, -1, -1) is
/// unbounded.
struct XRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static constexpr XRect Unit() { return {0, 0, 1, 1}; }
  static constexpr XRect Infinite() { return {1, 1, -1, -1}; }

  constexpr bool IsEmpty() const { return *this == XRect{}; }
  constexpr bool IsInfinite() const { return *this == Infinite(); }
  constexpr double Width() const { return x1 - x0; }
  constexpr double Height() const { return y1 - y0; }
  constexpr double Area() const { return Width() * Height(); }
  constexpr XPoint TopLeft() const { return {x0, y0}; }
  constexpr std::array<XPoint, 4> Corners() const {
    return {{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
  }

  friend constexpr bool operator==(const XRect&, const XRect&) = default;
};

/// A box of pixels, without its right and bottom sides; (1, 1, -1, -1) is unbounded.
struct XIntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static constexpr XIntRect Infinite() { return {1, 1, -1, -1}; }

  constexpr bool IsInfinite() const { return *this == Infinite(); }
  constexpr bool HasPixels() const { return x0 < x1 && y0 < y1; }
  /// The sides must be less than 2^31 apart, as they are in any part of a pixmap.
  constexpr int Width() const { return x1 - x0; }
  constexpr int Height() const { return y1 - y0; }
  /// For sides of any distance.
  constexpr double Area() const {
    return (static_cast<double>(x1) - x0) * (static_cast<double>(y1) - y0);
  }

  friend constexpr bool operator==(const XIntRect&, const XIntRect&) = default;
};

// --- Matrices

constexpr XMatrix ScaleMatrix(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
constexpr XMatrix TranslateMatrix(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
/// Moves x by h y, and y by v x.
constexpr XMatrix ShearMatrix(double h, double v) { return {1, v, h, 1, 0, 0}; }
/// Quarter turns are exact. An angle that is not finite gives the identity.
XMatrix RotateMatrix(double degrees);

/// Applies `m` first and then `n`.
constexpr XMatrix ConcatMatrix(const XMatrix& m, const XMatrix& n) {
  return {m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,  //
          m.c * n.a + m.d * n.c,       m.c * n.b + m.d * n.d,  //
          m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

/// Applies the matrices from left to right.
template <class... Rest>
constexpr XMatrix ConcatMatrix(const XMatrix& m, const XMatrix& n, const XMatrix& o,
                               const Rest&... rest) {
  return ConcatMatrix(ConcatMatrix(m, n), o, rest...);
}

constexpr double Determinant(const XMatrix& m) { return m.a * m.d - m.b * m.c; }

/// Gives none when `m` is singular, or when it or its inverse is not finite.
std::optional<XMatrix> InvertMatrix(const XMatrix& m);

constexpr XPoint TransformPoint(const XMatrix& m, XPoint p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

constexpr XPoint TransformVector(const XMatrix& m, XPoint v) {
  return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y};
}

/// The mean factor by which `m` scales lengths.
inline double MatrixExpansion(const XMatrix& m) { return std::sqrt(std::abs(Determinant(m))); }

/// The largest entry of the linear part, by magnitude.
inline double MatrixMaxExpansion(const XMatrix& m) {
  return std::max({std::abs(m.a), std::abs(m.b), std::abs(m.c), std::abs(m.d)});
}

/// Grows an upright or quarter-turned image placement outwards to whole pixels; an overshoot
/// within `tolerance` takes in no further pixel. Any other matrix comes back as it is.
XMatrix GridFitMatrix(XMatrix m, double tolerance);

// --- Rectangles

inline bool IsFinite(const XRect& r) { return IsFinite(XPoint{r.Width(), r.Height()}); }

/// The bounds of the transformed corners. The unbounded rectangle stays unbounded.
XRect TransformRect(const XMatrix& m, const XRect& r);
XRect UnionRect(const XRect& a, const XRect& b);
/// Rectangles that only touch intersect in a line; those apart, in the empty rectangle.
XRect IntersectRect(const XRect& a, const XRect& b);

constexpr XRect IncludePoint(const XRect& r, XPoint p) {
  return {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
}

constexpr XRect ExpandRect(const XRect& r, double margin) {
  return {r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
}

/// Slice `index` of `count` equal slices, from the left.
XRect SplitRect(const XRect& r, size_t index, size_t count);

/// The pixels that `r` touches, clamped to the int range.
XIntRect RectToIntRect(const XRect& r);

/// The columns and rows of a grid that `area` touches, where `cell` is the one at (0, 0).
XIntRect CellsCovering(const XRect& cell, const XRect& area);

constexpr XRect IntRectToRect(const XIntRect& r) {
  return {static_cast<double>(r.x0), static_cast<double>(r.y0), static_cast<double>(r.x1),
          static_cast<double>(r.y1)};
}

XIntRect IntersectIntRect(const XIntRect& a, const XIntRect& b);
/// Saturates at the ends of the int range.
XIntRect TranslateIntRect(const XIntRect& r, int dx, int dy);

}  // namespace inkvale
