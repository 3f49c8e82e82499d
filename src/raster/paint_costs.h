// What painting costs of kMaxPaintWorkAt96Dpi. The figures weigh one kind of work against another;
// a current processor gets through about five units a nanosecond.
#pragma once

namespace inkvale::paint_cost {

inline constexpr double kSegment = 20;
inline constexpr double kFilledPixel = 0.5;
inline constexpr double kGlyphPixel = 3;
/// Cleared, and then painted into what lies below.
inline constexpr double kLayerPixel = 3;
/// Each copy of a tile's cell, and each of its pixels.
inline constexpr double kCell = 20;
inline constexpr double kCellPixel = 2;
inline constexpr double kImagePixel = 8;
/// Each byte of an image that is reduced or converted.
inline constexpr double kImageByte = 0.25;
inline constexpr double kShadePixel = 3;
/// Each triangle of a gradient, and each of its rows.
inline constexpr double kTriangle = 300;
inline constexpr double kTriangleRow = 12;

/// The sample rows that the edges of one shape cross. Beyond a million, the shape is no ordinary
/// one and its edges do not stay in the processor's cache.
constexpr double OfEdgeRows(double rows) { return rows < 1e6 ? 4 * rows : 6 * rows; }

}  // namespace inkvale::paint_cost
