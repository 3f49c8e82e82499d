// From paths to edges. Curves, joins and caps are worked out in user space, and only their points
// go to the device, so that a stretched pen comes out stretched.
#pragma once

#include "graphics/path.h"
#include "raster/edge_list.h"

namespace inkvale {

/// How far, in user space, the straight pieces of a join or cap may stray: about 0.3 pixels.
inline double FlatnessFor(const XMatrix& ctm) { return 0.3f / MatrixExpansion(ctm); }

/// How far the straight pieces of a curve may stray from it on the device, in pixels.
inline constexpr double kCurveTolerance = 0.1;

/// Into how many pieces of equal parameter steps a cubic curve is cut, at least 1, so that none
/// strays from it by more than kCurveTolerance on the device. The count grows with the square root
/// of the curve's size on the device. A stroke gives `turnStep`, the angle through which a piece
/// may turn the pen (in radians, 0 for none), so that a wide pen's outer side stays smooth too.
int CountCurvePieces(XPoint p0, XPoint p1, XPoint p2, XPoint p3, const XMatrix& ctm,
                     double turnStep = 0);

/// Calls `lineTo` with the end of each of `pieces` straight pieces of a cubic curve.
template <class LineTo>
void FlattenBezier(XPoint p0, XPoint p1, XPoint p2, XPoint p3, int pieces, const LineTo& lineTo) {
  // The power basis, evaluated in Horner's form: the error does not accumulate as in stepping.
  const XPoint a = p3 - p0 + (p1 - p2) * 3;
  const XPoint b = (p0 - p1 * 2 + p2) * 3;
  const XPoint c = (p1 - p0) * 3;
  for (int i = 1; i < pieces; ++i) {
    const double t = static_cast<double>(i) / pieces;
    lineTo(((a * t + b) * t + c) * t + p0);
  }
  lineTo(p3);
}

/// Inserts the path with every subpath closed.
void FlattenFillPath(const XPathData& path, const XMatrix& ctm, XEdgeList& edges);

/// Inserts the outline of the stroke, solid or dashed, to be filled by the non-zero rule. The list
/// must be empty.
void FlattenStrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                       XEdgeList& edges);

}  // namespace inkvale
