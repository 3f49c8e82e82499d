#include "output/pdf/cairo_path.h"

#include <vector>

#include "base/limits.h"

namespace inkvale {
namespace {

XPoint ToSurface(const XMatrix& matrix, XPoint p) {
  const auto clamp = [](double v) {
    return v < kLargestCairoCoordinate ? std::max(v, -kLargestCairoCoordinate)
                                       : kLargestCairoCoordinate;
  };
  p = TransformPoint(matrix, p);
  return {clamp(p.x), clamp(p.y)};
}

struct XPathEmitter {
  cairo_t* cairo;
  XMatrix matrix;

  void MoveTo(XPoint p) const {
    p = ToSurface(matrix, p);
    cairo_move_to(cairo, p.x, p.y);
  }

  void LineTo(XPoint p) const {
    p = ToSurface(matrix, p);
    cairo_line_to(cairo, p.x, p.y);
  }

  void CurveTo(XPoint c1, XPoint c2, XPoint p) const {
    c1 = ToSurface(matrix, c1);
    c2 = ToSurface(matrix, c2);
    p = ToSurface(matrix, p);
    cairo_curve_to(cairo, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
  }

  void ClosePath() const { cairo_close_path(cairo); }
};

/// An upper bound on the length of a path as cairo gets it, measured in the pen's space.
struct XPathMeasure {
  XMatrix toSurface, toPen;
  XPoint start, current;
  double length = 0;

  XPoint Place(XPoint p) const { return TransformPoint(toPen, ToSurface(toSurface, p)); }
  void Reach(XPoint p) {
    length += Length(p - current);
    current = p;
  }

  void MoveTo(XPoint p) { start = current = Place(p); }
  void LineTo(XPoint p) { Reach(Place(p)); }
  void CurveTo(XPoint c1, XPoint c2, XPoint p) {
    for (const XPoint point : {c1, c2, p}) LineTo(point);
  }
  void ClosePath() { Reach(start); }
};

cairo_line_cap_t ToCairo(XLineCap cap) {
  if (cap == XLineCap::Round) return CAIRO_LINE_CAP_ROUND;
  return cap == XLineCap::Square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t ToCairo(XLineJoin join) {
  if (join == XLineJoin::Round) return CAIRO_LINE_JOIN_ROUND;
  return join == XLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

/// A matrix of the given one's shape, and of about the size 1. cairo measures a stroke with its pen
/// widened until the thin side is a point across, so the pen is never quite flat.
XMatrix ShapePen(const XMatrix& matrix, double scale) {
  constexpr double kFlattest = 1e-4;
  const XMatrix m{matrix.a / scale, matrix.b / scale, matrix.c / scale, matrix.d / scale};
  if (std::abs(Determinant(m)) >= kFlattest) return m;
  const double k = std::copysign(kFlattest, Determinant(m));
  return {m.a + k * m.d, m.b - k * m.c, m.c - k * m.b, m.d + k * m.a};
}

/// The pattern in the pen's space, or nothing when cairo would have too many dashes to walk.
std::vector<double> ScaleDashes(const XStrokeState& stroke, double scale, double pathLength) {
  const double period = stroke.DashPeriod() * scale;
  const auto entries = static_cast<double>(stroke.dashArray.size());
  if (!std::isnormal(period) || !(entries * pathLength / period <= kMaxPdfDashes)) return {};
  std::vector<double> dashes = stroke.dashArray;
  for (double& dash : dashes) dash = std::min(dash * scale, 16 * kLargestCairoCoordinate);
  return dashes;
}

}  // namespace

void EmitPath(cairo_t* cairo, const XPathData& path, const XMatrix& matrix) {
  XPathEmitter emitter{cairo, matrix};
  path.Walk(emitter);
}

void StrokeWithSource(cairo_t* cairo, const XPathData& path, const XStrokeState& stroke,
                      double width, const XMatrix& matrix) {
  const double scale = MatrixMaxExpansion(matrix);
  const XMatrix pen = ShapePen(matrix, scale);
  const std::optional<XMatrix> toPen = InvertMatrix(pen);
  if (!toPen) return;
  width = std::fmin(width * scale, kLargestCairoCoordinate / 2);

  std::vector<double> dashes;
  if (!stroke.dashArray.empty()) {
    XPathMeasure measure{matrix, *toPen};
    path.Walk(measure);
    dashes = ScaleDashes(stroke, scale, measure.length);
  }
  cairo_set_dash(cairo, dashes.data(), static_cast<int>(dashes.size()),
                 dashes.empty() ? 0 : stroke.dashPhase * scale);
  cairo_set_line_width(cairo, width);
  // A PDF has one cap for all the ends of a stroke. Of a dashed one, most ends are those of dashes.
  cairo_set_line_cap(cairo, ToCairo(dashes.empty() ? stroke.endCap : stroke.dashCap));
  cairo_set_line_join(cairo, ToCairo(stroke.lineJoin));
  cairo_set_miter_limit(cairo, std::min(stroke.miterLimit, kLargestCairoCoordinate / (width + 1)));
  // Curves stay curves in the PDF; cairo flattens a stroke only to find its extents.
  cairo_set_tolerance(cairo, std::max({0.1, width / 500, MatrixMaxExpansion(*toPen) / 500}));

  EmitPath(cairo, path, matrix);
  const cairo_matrix_t penMatrix = ToCairo(pen);
  cairo_set_matrix(cairo, &penMatrix);
  cairo_stroke(cairo);
  cairo_identity_matrix(cairo);
}

}  // namespace inkvale
