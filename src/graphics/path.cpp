/*
 * Builds a path as a list of commands and a list of points, which must stay in step for a replay.
 * Each new end point goes through Append, which checks the point limit and makes it the current
 * point; ClosePath adds a command but no point. BoundPath reads the finished lists.
 */
#include "graphics/path.h"

#include "base/error.h"
#include "base/limits.h"

namespace inkvale {

XPathData XPathData::Rectangle(const XRect& r) {
  XPathData path;
  path.Reserve(5);
  path.MoveTo({r.x0, r.y0});
  path.LineTo({r.x0, r.y1});
  path.LineTo({r.x1, r.y1});
  path.LineTo({r.x1, r.y0});
  path.ClosePath();
  return path;
}

void XPathData::MoveTo(XPoint p) {
  if (EndsWith(XPathCommand::MoveTo)) {
    points_.back() = current_ = p;
  } else {
    Append(XPathCommand::MoveTo, p);
  }
  subpathStart_ = p;
}

void XPathData::LineTo(XPoint p) {
  if (IsEmpty() || (p == current_ && !EndsWith(XPathCommand::MoveTo))) return;
  Append(XPathCommand::LineTo, p);
}

void XPathData::CurveTo(XPoint c1, XPoint c2, XPoint p) {
  if (IsEmpty()) return;
  // Controls that coincide with the ends in these ways leave a straight line, which LineTo drops
  // if it goes nowhere.
  const bool straight = c1 == current_ ? c2 == p || c2 == c1 : c1 == c2 && c2 == p;
  if (straight) return LineTo(p);
  points_.push_back(c1);
  points_.push_back(c2);
  Append(XPathCommand::CurveTo, p);
}

void XPathData::QuadraticTo(XPoint control, XPoint p) {
  // The same curve as a cubic: from (0, 0) with control (3, 3) to (6, 0), the controls become (2,
  // 2) and (4, 2).
  CurveTo((current_ + control * 2) / 3, (control * 2 + p) / 3, p);
}

void XPathData::ClosePath() {
  if (IsEmpty() || EndsWith(XPathCommand::ClosePath)) return;
  commands_.push_back(XPathCommand::ClosePath);
  current_ = subpathStart_;
}

void XPathData::Reserve(size_t pointCount) {
  commands_.reserve(pointCount);
  points_.reserve(pointCount);
}

void XPathData::Transform(const XMatrix& m) {
  for (XPoint& p : points_) p = TransformPoint(m, p);
  // LineTo compares with the current point and ClosePath returns to the start, so both must move
  // with the points.
  current_ = TransformPoint(m, current_);
  subpathStart_ = TransformPoint(m, subpathStart_);
}

void XPathData::Append(XPathCommand command, XPoint end) {
  if (points_.size() >= kMaxPathPoints) throw XErrXmlSyntax;
  points_.push_back(end);
  commands_.push_back(command);
  current_ = end;
}

XRect BoundPath(const XPathData& path, const XStrokeState* stroke, const XMatrix& ctm) {
  std::span<const XPoint> points = path.Points();
  // A trailing MoveTo draws nothing, so it must not widen the bounds.
  if (!points.empty() && path.Commands().back() == XPathCommand::MoveTo) {
    points = points.first(points.size() - 1);
  }
  if (points.empty()) return {};

  const XPoint first = TransformPoint(ctm, points.front());
  XRect bounds{first.x, first.y, first.x, first.y};
  for (const XPoint p : points.subspan(1)) bounds = IncludePoint(bounds, TransformPoint(ctm, p));
  if (!stroke) return bounds;
  const double width = stroke->lineWidth == 0 ? 1 : std::abs(stroke->lineWidth);
  // A matrix stretches lengths to at most twice its largest entry, so this margin covers half the
  // line width under any of them: width 2 at scale 3 adds 6 a side.
  return ExpandRect(bounds, MatrixMaxExpansion(ctm) * width);
}

}  // namespace inkvale
