#include "raster/stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "raster/flatten.h"

namespace inkvale {

using std::numbers::pi;
using std::numbers::sqrt2;

namespace {

/// The cosine and sine of each point between the ends of an arc through `angle` in `count` steps.
std::vector<XPoint> MakeTurns(double angle, int count) {
  std::vector<XPoint> turns;
  for (int i = 1; i < count; ++i) {
    const double step = angle * i / count;
    turns.push_back({std::cos(step), std::sin(step)});
  }
  return turns;
}

}  // namespace

XStroker::XStroker(const XStrokeState& stroke, const XMatrix& ctm, XEdgeList& edges, bool isDashed)
    : stroke_(stroke),
      ctm_(ctm),
      edges_(edges),
      flatness_(FlatnessFor(ctm)),
      halfWidth_(VisibleLineWidth(stroke, MatrixExpansion(ctm)) * 0.5),
      drawsDots_(isDashed || stroke.startCap == XLineCap::Round) {}

double XStroker::Reach() const {
  const double miter = stroke_.lineJoin == XLineJoin::Miter ? stroke_.miterLimit : 1;
  return halfWidth_ * (miter + 1);
}

void XStroker::MoveTo(XPoint p) {
  Flush(stroke_.startCap, stroke_.endCap);
  BeginPiece(p);
}

void XStroker::BeginPiece(XPoint p) {
  current_ = pieceStart_ = last_.to = p;
  hasSegment_ = lastFromCurve_ = isDot_ = false;
}

void XStroker::LineTo(XPoint p, bool fromCurve) {
  current_ = p;
  const XPoint step = p - last_.to;
  if (Dot(step, step) < kEpsilon) {
    isDot_ = drawsDots_;
    return;
  }
  const XPoint side = XPoint{step.y, -step.x} * (halfWidth_ / Length(step));
  const Segment segment = AddSegment(last_.to, p, side);
  if (hasSegment_) {
    AddJoin(last_, segment, lastFromCurve_ && fromCurve);
  } else {
    first_ = segment;
  }
  hasSegment_ = true;
  last_ = segment;
  lastFromCurve_ = fromCurve;
}

void XStroker::CurveTo(XPoint c1, XPoint c2, XPoint end) {
  const int pieces = CountCurvePieces(current_, c1, c2, end, ctm_, TurnStep());
  FlattenBezier(current_, c1, c2, end, pieces, [this](XPoint p) { LineTo(p, true); });
}

void XStroker::ClosePath() {
  if (hasSegment_) {
    LineTo(pieceStart_);
    // If the pen stopped just short of the start, an outline left open there would leak.
    last_.end = AddSegment(last_.to, pieceStart_, last_.side).end;
    AddJoin(last_, first_, false);
  } else if (isDot_) {
    AddDot(pieceStart_);
  }
  BeginPiece(pieceStart_);
}

void XStroker::Flush(XLineCap startCap, XLineCap endCap) {
  if (hasSegment_) {
    AddCap(startCap, first_.from, -first_.side);
    AddCap(endCap, last_.to, last_.side);
  } else if (isDot_) {
    AddDot(pieceStart_);
  }
}

inline XStroker::Segment XStroker::AddSegment(XPoint from, XPoint to, XPoint side) {
  const Across start{ToSample(from + side), ToSample(from - side)};
  const Across end{ToSample(to + side), ToSample(to - side)};
  TraceFrom(start.right);
  TraceTo(end.right);
  TraceFrom(end.left);
  TraceTo(start.left);
  return {from, to, side, start, end};
}

void XStroker::AddJoin(const Segment& in, const Segment& out, bool underCurve) {
  const XPoint corner = out.from;
  const XPoint step0 = in.to - in.from;
  const XPoint step1 = out.to - out.from;
  const double turn = Cross(step1, step0);
  // A turn the other way is this one, walked backwards.
  const XPoint side0 = turn < 0 ? -out.side : in.side;
  const XPoint side1 = turn < 0 ? -in.side : out.side;
  const Across before = turn < 0 ? Across{out.start.right, out.start.left} : in.end;
  const Across after = turn < 0 ? Across{in.end.right, in.end.left} : out.start;

  // Between two pieces of a curve, the inner sides may be joined straight across, which cuts a
  // sliver out of the overlap of the two pieces. The sliver's far corners lie half a pen times the
  // sine of the turn along each piece. Where the pen is wider than the curve is round, they lie
  // beyond the pieces, and the cuts would add up to a hole: the inner side goes by the corner.
  const double lengthSquared0 = Dot(step0, step0), lengthSquared1 = Dot(step1, step1);
  const double reach = halfWidth_ * turn;
  const bool cutsAcross =
      underCurve &&
      reach * reach <= lengthSquared0 * lengthSquared1 * std::min(lengthSquared0, lengthSquared1);
  TraceFrom(after.left);
  if (!cutsAcross) TraceTo(corner);
  TraceTo(before.left);

  TraceFrom(before.right);
  const bool straightOn = turn * turn < kEpsilon && Dot(step0, step1) >= 0;
  if (!straightOn && stroke_.lineJoin == XLineJoin::Round) AddArc(corner, -side0, -side1);
  if (!straightOn && stroke_.lineJoin == XLineJoin::Miter && turn != 0) {
    AddMiter(corner, side0, side1);
  }
  TraceTo(after.right);
}

/// A miter beyond the limit is cut off at the limit, not dropped.
void XStroker::AddMiter(XPoint corner, XPoint side0, XPoint side1) {
  const XPoint middle = (side0 + side1) / 2;
  const double middleSquared = Dot(middle, middle);
  const double halfWidthSquared = halfWidth_ * halfWidth_;
  const double limit = stroke_.miterLimit;
  const double stretch = halfWidthSquared / middleSquared;
  if (!std::isfinite(stretch)) return;

  const XPoint tip = corner - middle * stretch;
  if (middleSquared * limit * limit >= halfWidthSquared) return TraceTo(tip);
  const double t = (stretch - limit * halfWidth_ / std::sqrt(middleSquared)) / (stretch - 1);
  TraceTo(tip + (corner - side0 - tip) * t);
  TraceTo(tip + (corner - side1 - tip) * t);
}

/// The points between the two ends, which the caller traces.
void XStroker::AddArc(XPoint centre, XPoint from, XPoint to) {
  double start = std::atan2(from.y, from.x);
  const double end = std::atan2(to.y, to.x);
  if (end > start) start += 2 * pi;
  const int count = ArcSegments(start - end);
  // Each point is the one before it turned by a step, which is much cheaper than a sine and a
  // cosine; the rounding of a thousand turns stays far below a sample.
  const double step = (end - start) / count;
  const XPoint turn{std::cos(step), std::sin(step)};
  XPoint radius = XPoint{std::cos(start), std::sin(start)} * halfWidth_;
  for (int i = 1; i < count; ++i) {
    radius = {radius.x * turn.x - radius.y * turn.y, radius.x * turn.y + radius.y * turn.x};
    TraceTo(centre + radius);
  }
}

void XStroker::AddCap(XLineCap cap, XPoint end, XPoint side) {
  const XPoint ahead{-side.y, side.x};
  TraceFrom(end - side);
  switch (cap) {
    case XLineCap::Flat:
      break;
    case XLineCap::Round:
      if (capTurns_.empty()) capTurns_ = MakeTurns(pi, ArcSegments(pi));
      for (const XPoint turn : capTurns_) TraceTo(end - side * turn.x + ahead * turn.y);
      break;
    case XLineCap::Square:
      TraceTo(end - side + ahead);
      TraceTo(end + side + ahead);
      break;
    case XLineCap::Triangle:
      TraceTo(end + ahead);
      break;
  }
  TraceTo(end + side);
}

void XStroker::AddDot(XPoint centre) {
  const XPoint start{centre.x - halfWidth_, centre.y};
  TraceFrom(start);
  if (dotTurns_.empty()) dotTurns_ = MakeTurns(2 * pi, ArcSegments(2 * pi));
  for (const XPoint turn : dotTurns_) {
    TraceTo(centre + XPoint{-turn.x, turn.y} * halfWidth_);
  }
  TraceTo(start);
}

double XStroker::TurnStep() const { return 2 * sqrt2 * std::sqrt(flatness_ / halfWidth_); }

int XStroker::ArcSegments(double angle) const {
  return std::min(ClampToInt(std::ceil(angle / TurnStep())), kMaxArcSegments);
}

}  // namespace inkvale
