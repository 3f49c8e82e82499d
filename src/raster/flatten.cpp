#include "raster/flatten.h"

#include <algorithm>
#include <cmath>

#include "base/limits.h"
#include "raster/dasher.h"
#include "raster/stroker.h"

namespace inkvale {
namespace {

/// The angle between two directions, from 0 to pi; 0 when either has no length.
double TurnBetween(XPoint u, XPoint v) { return std::atan2(std::abs(Cross(u, v)), Dot(u, v)); }

class XFillFlattener {
 public:
  XFillFlattener(const XMatrix& ctm, XEdgeList& edges) : ctm_(ctm), edges_(edges) {}

  void MoveTo(XPoint p) {
    ClosePath();
    start_ = current_ = p;
    sample_ = XEdgeList::ToSample(TransformPoint(ctm_, p));
  }

  void LineTo(XPoint p) {
    const XEdgeList::Sample to = XEdgeList::ToSample(TransformPoint(ctm_, p));
    edges_.Insert(sample_, to);
    current_ = p;
    sample_ = to;
  }

  void CurveTo(XPoint c1, XPoint c2, XPoint end) {
    FlattenBezier(current_, c1, c2, end, CountCurvePieces(current_, c1, c2, end, ctm_),
                  [this](XPoint p) { LineTo(p); });
  }

  void ClosePath() {
    if (current_ != start_) LineTo(start_);
  }

 private:
  const XMatrix ctm_;
  XEdgeList& edges_;
  XPoint start_;
  XPoint current_;
  /// The current point on the sample grid.
  XEdgeList::Sample sample_{};
};

}  // namespace

int CountCurvePieces(XPoint p0, XPoint p1, XPoint p2, XPoint p3, const XMatrix& ctm,
                     double turnStep) {
  // Wang's bound: n pieces of equal parameter steps stray from a cubic by at most 3/4 M / n^2,
  // where M is the longest second difference of its points.
  const double bend = std::max(Length(TransformVector(ctm, p0 - p1 * 2 + p2)),
                               Length(TransformVector(ctm, p1 - p2 * 2 + p3)));
  double pieces = std::sqrt(0.75 * bend / kCurveTolerance);
  // A curve turns the pen no further than its control polygon does.
  if (turnStep > 0) {
    pieces = std::max(pieces,
                      (TurnBetween(p1 - p0, p2 - p1) + TurnBetween(p2 - p1, p3 - p2)) / turnStep);
  }
  // Also when the bend overflows, or is no number.
  if (!(pieces < kMaxCurvePieces)) return kMaxCurvePieces;
  return std::max(1, static_cast<int>(std::ceil(pieces)));
}

void FlattenFillPath(const XPathData& path, const XMatrix& ctm, XEdgeList& edges) {
  XFillFlattener flattener(ctm, edges);
  path.Walk(flattener);
  flattener.ClosePath();
  edges.Flush();
}

void FlattenStrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                       XEdgeList& edges) {
  if (!stroke.dashArray.empty()) {
    if (FlattenDashedStrokePath(path, stroke, ctm, edges)) return;
    edges.Reset(edges.Scissor());
  }
  XStroker stroker(stroke, ctm, edges);
  path.Walk(stroker);
  stroker.Flush(stroke.startCap, stroke.endCap);
  edges.Flush();
}

}  // namespace inkvale
