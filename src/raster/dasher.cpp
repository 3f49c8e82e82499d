#include "raster/dasher.h"

#include <numeric>
#include <utility>

#include "raster/flatten.h"
#include "raster/stroker.h"

namespace inkvale {
namespace {

/// A place in the dash pattern.
struct XDashCursor {
  size_t index = 0;
  bool isOn = true;
  /// How much of the entry at `index` lies behind.
  double used = 0;
};

/// The fractions of a line between which it lies inside a box; `first` > `last` when it never does.
struct XLineSpan {
  double first = 0, last = 1;

  void ClipAxis(double from, double to, double low, double high) {
    if (from == to) {
      if (from < low || from > high) *this = {1, 0};
      return;
    }
    const double atLow = (low - from) / (to - from);
    const double atHigh = (high - from) / (to - from);
    first = std::max(first, std::min(atLow, atHigh));
    last = std::min(last, std::max(atLow, atHigh));
  }
};

/// Walks a path through the dash pattern, and hands each dash to the stroker as a piece.
class XDasher {
 public:
  XDasher(const XStrokeState& stroke, const XMatrix& ctm, XEdgeList& edges)
      : stroke_(stroke),
        ctm_(ctm),
        edges_(edges),
        stroker_(stroke, ctm, edges, true),
        period_(stroke.DashPeriod()),
        visibleArea_(ExpandRect(IntRectToRect(edges.Scissor()),
                                2 * MatrixMaxExpansion(ctm) * stroker_.Reach() + 1)),
        pieceCap_(stroke.startCap) {
    // The pattern starts at its phase in every subpath. A dot at its very start is not passed over.
    double phase = stroke.dashPhase;
    for (size_t i = 0; i < 2 * stroke.dashArray.size() && phase > 0 && phase >= Entry(); ++i) {
      phase -= Entry();
      Advance();
    }
    cursor_.used = phase;
    atPhase_ = cursor_;
  }

  void MoveTo(XPoint p) {
    cursor_ = atPhase_;
    start_ = current_ = p;
    if (cursor_.isOn && !IsTooDense()) BeginDash(p, stroke_.endCap, stroke_.startCap);
  }

  /// The parts of a long line that cannot be seen only move the pattern on.
  void LineTo(XPoint p, bool fromCurve = false) {
    const XPoint from = current_;
    if (Length(p - from) <= period_) return WalkTo(p, fromCurve, true);

    const XPoint deviceFrom = TransformPoint(ctm_, from);
    const XPoint deviceTo = TransformPoint(ctm_, p);
    XLineSpan visible;
    visible.ClipAxis(deviceFrom.x, deviceTo.x, visibleArea_.x0, visibleArea_.x1);
    visible.ClipAxis(deviceFrom.y, deviceTo.y, visibleArea_.y0, visibleArea_.y1);
    if (visible.first > visible.last) return WalkTo(p, fromCurve, false);

    if (visible.first > 0) WalkTo(from + (p - from) * visible.first, fromCurve, false);
    if (visible.last < 1) WalkTo(from + (p - from) * visible.last, fromCurve, true);
    WalkTo(p, fromCurve, visible.last == 1);
  }

  void CurveTo(XPoint c1, XPoint c2, XPoint end) {
    FlattenBezier(current_, c1, c2, end, FlatnessFor(ctm_), [this](XPoint p) { LineTo(p, true); });
  }

  void ClosePath() { LineTo(start_); }

  bool Finish() {
    stroker_.Flush(pieceCap_, stroke_.endCap);
    edges_.Flush();
    return !IsTooDense();
  }

 private:
  double Entry() const { return stroke_.dashArray[cursor_.index]; }

  void Advance() {
    const size_t next = cursor_.index + 1;
    cursor_ = {next == stroke_.dashArray.size() ? 0 : next, !cursor_.isOn, 0};
  }

  bool IsTooDense() const {
    return steps_ + edges_.SegmentCount() > kMaxDashSegments ||
           edges_.EdgeRows() > kMaxDashEdgeRows;
  }

  /// A dash gets its end cap only here, when it is known what follows it.
  void BeginDash(XPoint p, XLineCap previousEndCap, XLineCap startCap) {
    stroker_.Flush(pieceCap_, previousEndCap);
    pieceCap_ = startCap;
    stroker_.BeginPiece(p);
  }

  void WalkTo(XPoint p, bool fromCurve, bool isVisible) {
    const XPoint from = std::exchange(current_, p);
    const double length = isVisible ? Length(p - from) : std::fmod(Length(p - from), period_);
    double walked = 0;
    for (; !IsTooDense() && length - walked > Entry() - cursor_.used; ++steps_) {
      walked += Entry() - cursor_.used;
      const XPoint boundary = from + (p - from) * (walked / length);
      if (cursor_.isOn) {
        stroker_.LineTo(boundary, fromCurve);
      } else {
        BeginDash(boundary, stroke_.dashCap, stroke_.dashCap);
      }
      Advance();
    }
    if (IsTooDense()) return;
    cursor_.used += length - walked;
    if (cursor_.isOn) stroker_.LineTo(p, fromCurve);
  }

  const XStrokeState& stroke_;
  const XMatrix ctm_;
  XEdgeList& edges_;
  XStroker stroker_;
  const double period_;
  /// A device box beyond which a dash cannot reach into the scissor.
  const XRect visibleArea_;

  XDashCursor atPhase_;
  XDashCursor cursor_;
  XPoint start_;
  XPoint current_;
  /// The cap at the start of the dash that the stroker holds.
  XLineCap pieceCap_;
  int64_t steps_ = 0;
};

}  // namespace

bool FlattenDashedStrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                             XEdgeList& edges) {
  const double sum = std::accumulate(stroke.dashArray.begin(), stroke.dashArray.end(), 0.0);
  if (sum < 0.01f || sum * MatrixMaxExpansion(ctm) < 0.5) return false;
  XDasher dasher(stroke, ctm, edges);
  path.Walk(dasher);
  return dasher.Finish();
}

}  // namespace inkvale
