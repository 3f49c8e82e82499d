// From paths to edges. Curves, joins and caps are worked out in user space, and only their points
// go to the device, so that a stretched pen comes out stretched.
#pragma once

#include "graphics/path.h"
#include "raster/edge_list.h"

namespace inkvale {

/// How far, in user space, a straight piece may stray: about 0.3 pixels.
inline double FlatnessFor(const XMatrix& ctm) { return 0.3f / MatrixExpansion(ctm); }

/// Halves a cubic curve into up to 256 straight pieces, and calls `lineTo` with the end of each.
template <class LineTo>
void FlattenBezier(XPoint p0, XPoint p1, XPoint p2, XPoint p3, double flatness,
                   const LineTo& lineTo, int depth = 0) {
  const double handle = std::max(std::max(std::abs(p0.x - p1.x), std::abs(p0.y - p1.y)),
                                 std::max(std::abs(p3.x - p2.x), std::abs(p3.y - p2.y)));
  if (handle < flatness || depth == 8) return lineTo(p3);
  const XPoint middle = (p0 + p1 * 3 + p2 * 3 + p3) / 8;
  FlattenBezier(p0, (p0 + p1) / 2, (p0 + p1 * 2 + p2) / 4, middle, flatness, lineTo, depth + 1);
  FlattenBezier(middle, (p1 + p2 * 2 + p3) / 4, (p2 + p3) / 2, p3, flatness, lineTo, depth + 1);
}

/// Inserts the path with every subpath closed.
void FlattenFillPath(const XPathData& path, const XMatrix& ctm, XEdgeList& edges);

/// Inserts the outline of the stroke, solid or dashed, to be filled by the non-zero rule. The list
/// must be empty.
void FlattenStrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                       XEdgeList& edges);

}  // namespace inkvale
