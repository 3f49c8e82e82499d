#include "raster/dasher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "base/limits.h"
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

/// How far below the pen's edge the outline of a closed gap may dip, in pixels.
constexpr double kGapDip = 1.0 / 32;

/// The longest gap that the caps on either side of it close, so that the dashes around it can be
/// one piece. Round caps leave a dip at the pen's edges, which must stay out of sight.
double LongestClosedGap(XLineCap cap, double halfWidth, double expansion) {
  switch (cap) {
    case XLineCap::Square:
      return 2 * halfWidth;
    case XLineCap::Round: {
      const double rest = std::max(halfWidth - kGapDip / expansion, 0.0);
      return 2 * std::sqrt(halfWidth * halfWidth - rest * rest);
    }
    default:
      return -1;
  }
}

/// What follows a piece of dashes before it is drawn.
struct XHeld {
  enum Kind { kGapStart, kDashStart, kCorner } kind;
  XPoint point;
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
        closedGap_(LongestClosedGap(stroke.dashCap, stroker_.HalfWidth(), MatrixExpansion(ctm))),
        pieceCap_(stroke.startCap),
        maxSegments_(GrowLimit(kMaxDashSegmentsAt96Dpi, edges.Resolution())),
        maxEdgeRows_(GrowLimit(kMaxDashEdgeRowsAt96Dpi, edges.Resolution())) {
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
    EndBridge();
    isMerging_ = false;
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
    const int pieces = CountCurvePieces(current_, c1, c2, end, ctm_, stroker_.TurnStep());
    FlattenBezier(current_, c1, c2, end, pieces, [this](XPoint p) { LineTo(p, true); });
  }

  void ClosePath() { LineTo(start_); }

  bool Finish() {
    EndBridge();
    stroker_.Flush(pieceCap_, stroke_.endCap);
    edges_.Flush();
    return !IsTooDense();
  }

 private:
  double Entry() const { return stroke_.dashArray[cursor_.index]; }
  double NextEntry() const {
    const size_t next = cursor_.index + 1;
    return stroke_.dashArray[next == stroke_.dashArray.size() ? 0 : next];
  }

  void Advance() {
    const size_t next = cursor_.index + 1;
    cursor_ = {next == stroke_.dashArray.size() ? 0 : next, !cursor_.isOn, 0};
  }

  bool IsTooDense() const {
    return static_cast<double>(steps_ + edges_.SegmentCount()) > maxSegments_ ||
           static_cast<double>(edges_.EdgeRows()) > maxEdgeRows_;
  }

  /// A subpath ends: what is held is drawn as it stands.
  void EndBridge() {
    ReleaseHeld();
    isMerging_ = false;
  }

  /// A dash ends at `boundary`.
  void EndDash(XPoint boundary, bool fromCurve) {
    const bool isClosedGap = NextEntry() <= closedGap_;
    if (isClosedGap && (isMerging_ || !held_.empty())) return Hold(XHeld::kGapStart, boundary);
    ReleaseHeld();
    stroker_.LineTo(boundary, fromCurve);
    isMerging_ = isClosedGap;
  }

  /// A dash begins at `boundary`.
  void StartDash(XPoint boundary) {
    if (!held_.empty()) return Hold(XHeld::kDashStart, boundary);
    BeginDash(boundary, stroke_.dashCap, stroke_.dashCap);
  }

  /// Once three gaps are held, the first two and what lies between them join the piece.
  void Hold(XHeld::Kind kind, XPoint p) {
    held_.push_back({kind, p});
    if (kind != XHeld::kGapStart || ++heldGaps_ < 3) return;
    auto held = held_.begin() + 1;
    for (; held->kind != XHeld::kGapStart; ++held) {
      if (held->kind == XHeld::kCorner) stroker_.LineTo(held->point, true);
    }
    held_.erase(held_.begin(), held);
    heldGaps_ = 2;
  }

  /// Draws what is held dash by dash.
  void ReleaseHeld() {
    bool isOn = true;
    for (const auto& [kind, p] : held_) {
      if (kind == XHeld::kGapStart) {
        stroker_.LineTo(p);
      } else if (kind == XHeld::kDashStart) {
        BeginDash(p, stroke_.dashCap, stroke_.dashCap);
      } else if (isOn) {
        stroker_.LineTo(p, true);
      }
      isOn = kind == XHeld::kCorner ? isOn : kind == XHeld::kDashStart;
    }
    held_.clear();
    heldGaps_ = 0;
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
      cursor_.isOn ? EndDash(boundary, fromCurve) : StartDash(boundary);
      Advance();
    }
    if (IsTooDense()) return;
    cursor_.used += length - walked;
    if (!held_.empty()) {
      Hold(XHeld::kCorner, p);
    } else if (cursor_.isOn) {
      stroker_.LineTo(p, fromCurve);
    }
    // Around a corner, caps reach out where the pen does not.
    if (!fromCurve) EndBridge();
  }

  const XStrokeState& stroke_;
  const XMatrix ctm_;
  XEdgeList& edges_;
  XStroker stroker_;
  const double period_;
  /// A device box beyond which a dash cannot reach into the scissor.
  const XRect visibleArea_;
  /// Gaps up to this long, in user space, are drawn over, since the dashes' caps would close them.
  const double closedGap_;

  XDashCursor atPhase_;
  XDashCursor cursor_;
  XPoint start_;
  XPoint current_;
  /// The cap at the start of the dash that the stroker holds.
  XLineCap pieceCap_;
  // Dashes whose caps close the gaps between them are drawn as one piece, through the gaps. The
  // first and the last two of a run are pieces of their own, so that the caps that show stay as
  // they are; what follows the piece is held until it is known whether two more dashes follow.
  /// The current piece is a dash after a closed gap.
  bool isMerging_ = false;
  std::vector<XHeld> held_;
  int heldGaps_ = 0;
  int64_t steps_ = 0;
  const double maxSegments_;
  const double maxEdgeRows_;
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
