// Elliptical arcs, given by their end points as in XPS and SVG.
#pragma once

#include "graphics/path.h"

namespace inkvale {

struct XArcSegment {
  XPoint radii;
  double rotationDegrees = 0;
  bool isLargeArc = false;
  /// With y pointing down: towards increasing angles.
  bool isClockwise = false;
  XPoint end;
};

/// Appends the arc from the current point, as cubic curves of up to 45 degrees each, which devices
/// flatten as finely as they draw. Radii too small to reach the end are scaled up; a radius of
/// almost nothing gives a straight line.
void AddXpsArcSegment(XPathData& path, const XArcSegment& arc);

}  // namespace inkvale
