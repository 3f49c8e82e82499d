// The outline of a pen that follows a line: its two sides, its joins and its caps.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/path.h"
#include "raster/edge_list.h"

namespace inkvale {

/// Takes one piece after the other: a subpath of a solid stroke, or a dash. The outline overlaps
/// itself, and is meant for the non-zero rule.
class XStroker {
 public:
  /// A piece of no length is a dot when its cap is round or `isDashed` is set.
  XStroker(const XStrokeState& stroke, const XMatrix& ctm, XEdgeList& edges, bool isDashed = false);

  // A solid stroke: each subpath is a piece.
  void MoveTo(XPoint p);
  void LineTo(XPoint p, bool fromCurve = false);
  void CurveTo(XPoint c1, XPoint c2, XPoint end);
  void ClosePath();

  /// Ends the current piece with these caps. A new one must be begun before the next line.
  void Flush(XLineCap startCap, XLineCap endCap);
  void BeginPiece(XPoint p);

  /// How far the outline can lie from the line, in user space.
  double Reach() const;
  double HalfWidth() const { return halfWidth_; }
  /// The angle, in radians, through which one straight piece of a round join or of a curve may
  /// turn the pen, so that its outer side strays no more than the flatness.
  double TurnStep() const;

 private:
  using Sample = XEdgeList::Sample;

  /// A point on the sample grid on either side of the line.
  struct Across {
    Sample left, right;
  };

  /// A straight part of the line, with the offset to its side: half a pen to the left.
  struct Segment {
    XPoint from, to, side;
    Across start, end;
  };

  Sample ToSample(XPoint p) const { return XEdgeList::ToSample(TransformPoint(ctm_, p)); }
  Segment AddSegment(XPoint from, XPoint to, XPoint side);
  void AddJoin(const Segment& in, const Segment& out, bool underCurve);
  void AddMiter(XPoint corner, XPoint side0, XPoint side1);
  void AddArc(XPoint centre, XPoint from, XPoint to);
  void AddCap(XLineCap cap, XPoint end, XPoint side);
  void AddDot(XPoint centre);
  int ArcSegments(double angle) const;

  // The outline is traced like a path of its own.
  void TraceFrom(Sample p) { trace_ = p; }
  void TraceTo(Sample p) {
    edges_.Insert(trace_, p);
    trace_ = p;
  }
  void TraceFrom(XPoint p) { TraceFrom(ToSample(p)); }
  void TraceTo(XPoint p) { TraceTo(ToSample(p)); }

  const XStrokeState& stroke_;
  const XMatrix ctm_;
  XEdgeList& edges_;
  const double flatness_;
  const double halfWidth_;
  const bool drawsDots_;

  /// The last point that the path gave, which the pen may have been too close to move to.
  XPoint current_;
  XPoint pieceStart_;
  /// The first and the last segment of the piece, once it has one.
  bool hasSegment_ = false;
  Segment first_{};
  Segment last_{};
  bool lastFromCurve_ = false;
  bool isDot_ = false;
  Sample trace_{};
  // A giant pen has a thousand points around each cap, and a dashed stroke may have thousands of
  // caps: the cosine and sine of each point, the same for every cap of the stroke, are worked out
  // at the first. Those of a round cap, and of a dot.
  std::vector<XPoint> capTurns_;
  std::vector<XPoint> dotTurns_;
};

}  // namespace inkvale
