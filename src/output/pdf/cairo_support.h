// Owning cairo's objects, and keeping what we hand to it within what it can take.
//
// cairo meets a number that it cannot use with an error state that blanks the rest of the document,
// with an endless loop or with an assertion. Its coordinates are 24.8 fixed point.
#pragma once

#include <cairo.h>

#include "base/bytes.h"
#include "graphics/geometry.h"

namespace inkvale {

using XCairoContext = XHandle<cairo_t, cairo_destroy>;
using XCairoSurface = XHandle<cairo_surface_t, cairo_surface_destroy>;
using XCairoPattern = XHandle<cairo_pattern_t, cairo_pattern_destroy>;
using XCairoFontFace = XHandle<cairo_font_face_t, cairo_font_face_destroy>;

/// A quarter of cairo's range, which leaves room for differences and for a pen.
inline constexpr double kLargestCairoCoordinate = 1 << 21;

/// What things cost of kMaxPdfPageOperations, by the memory or the time that cairo needs for them.
namespace pdf_cost {

/// A fill, a stroke, a run of text, a clip or a brush.
inline constexpr double kShape = 1;
/// Each run may have one of its own.
inline constexpr double kScaledFont = 2;
inline constexpr double kOutlinePoint = 1.0 / 32;
/// A point of a path that is filled, stroked or clipped to, each time: cairo keeps it until the
/// page is done, and writes it out as text, some two million a second.
inline constexpr double kPathPoint = 1.0 / 16;
inline constexpr double kGradientStop = 0.5;
inline constexpr double kGradientPeriod = 1.0 / 8;
/// A mask, or the cell of a tile.
inline constexpr double kGroup = 6;
/// PDF cannot take back one clip alone, so cairo writes all the others again.
inline constexpr double kRepeatedClipPoint = 1.0 / 64;

}  // namespace pdf_cost

inline cairo_matrix_t ToCairo(const XMatrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

/// Whether cairo can invert the matrix and print it, also after moving and flipping it.
inline bool IsWellConditioned(const XMatrix& m) {
  const double largest = MatrixMaxExpansion(m);
  return largest > 1e-12 && largest < 1e12 &&
         std::abs(Determinant(m)) > 1e-12 * largest * largest && std::abs(m.e) < 1e12 &&
         std::abs(m.f) < 1e12;
}

/// Maps the pattern to the surface by `matrix`. Returns false when cairo could not take that.
inline bool PlacePattern(cairo_pattern_t* pattern, const XMatrix& matrix) {
  const std::optional<XMatrix> inverse = InvertMatrix(matrix);
  if (!inverse || !IsWellConditioned(matrix)) return false;
  const cairo_matrix_t fromSurface = ToCairo(*inverse);
  cairo_pattern_set_matrix(pattern, &fromSurface);
  return true;
}

}  // namespace inkvale
