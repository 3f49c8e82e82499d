// The one path representation that every device receives, and the attributes of a stroke.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "graphics/geometry.h"

namespace inkvale {

enum class XPathCommand : uint8_t { MoveTo, LineTo, CurveTo, ClosePath };
enum class XFillRule { EvenOdd, NonZero };
enum class XLineCap { Flat, Round, Square, Triangle };
enum class XLineJoin { Round = 1, Bevel, Miter };

/// Lengths are in the path's own units.
struct XStrokeState {
  XLineCap startCap = XLineCap::Flat;
  XLineCap endCap = XLineCap::Flat;
  XLineCap dashCap = XLineCap::Flat;
  XLineJoin lineJoin = XLineJoin::Miter;
  double lineWidth = 1;
  double miterLimit = 10;
  /// At least 0, and less than the length after which the pattern repeats.
  double dashPhase = 0;
  /// Dashes and gaps in turn, none negative and not all 0; empty for a solid line.
  std::vector<double> dashArray;

  /// The length after which the pattern repeats: twice its sum when dashes and gaps change places.
  double DashPeriod() const {
    const double sum = std::accumulate(dashArray.begin(), dashArray.end(), 0.0);
    return dashArray.size() % 2 == 0 ? sum : 2 * sum;
  }
};

/// The width that a device draws: a line thinner than a tenth of a device unit becomes one unit
/// wide, so that it stays visible.
inline double VisibleLineWidth(const XStrokeState& stroke, double expansion) {
  return stroke.lineWidth * expansion < 0.1f ? 1 / expansion : stroke.lineWidth;
}

/// Subpaths of lines and cubic curves. A path that is not empty begins with a MoveTo: drawing
/// without a current point adds nothing, and neither does a segment that goes nowhere, unless it
/// is the first of its subpath. Throws XErrXmlSyntax rather than grow past kMaxPathPoints.
class XPathData {
 public:
  /// A closed rectangle, drawn down its left side first.
  static XPathData Rectangle(const XRect& r);

  /// Replaces a MoveTo that directly precedes it.
  void MoveTo(XPoint p);
  void LineTo(XPoint p);
  void CurveTo(XPoint c1, XPoint c2, XPoint p);
  void QuadraticTo(XPoint control, XPoint p);
  void ClosePath();

  /// (0, 0) in an empty path; after a ClosePath, the start of the closed subpath.
  XPoint CurrentPoint() const { return current_; }
  bool IsEmpty() const { return commands_.empty(); }
  std::span<const XPathCommand> Commands() const { return commands_; }
  /// The points of all commands in order, control points included.
  std::span<const XPoint> Points() const { return points_; }

  void Reserve(size_t pointCount);
  void Transform(const XMatrix& m);

  /// Replays the path into anything that has MoveTo(p), LineTo(p), CurveTo(c1, c2, p) and
  /// ClosePath().
  template <class Sink>
  void Walk(Sink& sink) const {
    const XPoint* p = points_.data();
    for (const XPathCommand command : commands_) {
      switch (command) {
        case XPathCommand::MoveTo:
          sink.MoveTo(*p++);
          break;
        case XPathCommand::LineTo:
          sink.LineTo(*p++);
          break;
        case XPathCommand::CurveTo:
          sink.CurveTo(p[0], p[1], p[2]);
          p += 3;
          break;
        case XPathCommand::ClosePath:
          sink.ClosePath();
          break;
      }
    }
  }

 private:
  bool EndsWith(XPathCommand command) const { return !IsEmpty() && commands_.back() == command; }
  void Append(XPathCommand command, XPoint end);

  std::vector<XPathCommand> commands_;
  std::vector<XPoint> points_;
  XPoint current_;
  XPoint subpathStart_;
};

/// The device bounds of the path's points, control points included. A stroke, when given, widens
/// them by its whole width; a long miter may still reach beyond that.
XRect BoundPath(const XPathData& path, const XStrokeState* stroke, const XMatrix& ctm);

}  // namespace inkvale
