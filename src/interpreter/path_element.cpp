/*
 * Draws one Path element, first its fill and then its stroke, each as a colour, a brush or
 * nothing. ReadShape gathers geometry, paints and pen into an XShape before anything is drawn, so
 * a path that cannot be drawn leaves no partial output. Two boxes then guide the drawing: the
 * plain bounds serve recording and the fill's brush, and the wider painted area serves the effects
 * and the stroke's brush. A brush paints through a clip made from the shape, which is popped
 * straight after.
 */
#include <algorithm>
#include <numbers>

#include "base/numbers.h"
#include "interpreter/brushes/brush.h"
#include "interpreter/color.h"
#include "interpreter/element.h"
#include "interpreter/path_geometry.h"

namespace inkvale {
namespace {

// A missing or unknown value gives a flat cap, because an empty optional equals none of the names.
XLineCap ParseLineCap(std::optional<std::string_view> text) {
  if (text == "Round") return XLineCap::Round;
  if (text == "Square") return XLineCap::Square;
  return text == "Triangle" ? XLineCap::Triangle : XLineCap::Flat;
}

XLineJoin ParseLineJoin(std::optional<std::string_view> text) {
  if (text == "Round") return XLineJoin::Round;
  return text == "Bevel" ? XLineJoin::Bevel : XLineJoin::Miter;
}

/// Markup gives dashes in line widths. A pattern that cannot be walked leaves the line solid.
void ParseDashes(std::string_view lengths, std::string_view offset, XStrokeState& stroke) {
  // With a line width of 3, the lengths "2 1" become dashes of 6 and 3. Empty fields from doubled
  // spaces are passed over.
  std::vector<double>& dashes = stroke.dashArray;
  while (!lengths.empty()) {
    const std::string_view length = TakeField(lengths, ' ');
    if (!length.empty()) dashes.push_back(stroke.lineWidth * ReadReal(length));
  }
  const double period = stroke.DashPeriod();
  // `isnormal` turns away a period that is zero, subnormal, infinite or not a number, any of which
  // would upset the division and `fmod` done with it. The second test is needed because a negative
  // dash can hide in a positive sum, as in 5 and -1.
  if (!std::isnormal(period) || *std::min_element(dashes.begin(), dashes.end()) < 0) {
    return dashes.clear();
  }
  // `fmod` keeps the sign of the offset: for a width of 2, an offset of -1 and a period of 6 it
  // gives -2, which becomes 4.
  double phase = std::fmod(stroke.lineWidth * ReadReal(offset), period);
  if (phase < 0) phase += period;
  // Adding the period to a tiny negative phase can round to the period itself. That, or a phase
  // that is not a number, starts the pattern at 0.
  stroke.dashPhase = phase < period ? phase : 0;
}

XStrokeState ParseStrokeAttributes(const XXmlNode& path) {
  XStrokeState stroke{.startCap = ParseLineCap(path.FindAttribute("StrokeStartLineCap")),
                      .endCap = ParseLineCap(path.FindAttribute("StrokeEndLineCap")),
                      .dashCap = ParseLineCap(path.FindAttribute("StrokeDashCap")),
                      .lineJoin = ParseLineJoin(path.FindAttribute("StrokeLineJoin"))};
  if (const auto width = path.FindAttribute("StrokeThickness")) stroke.lineWidth = ReadReal(*width);
  if (const auto limit = path.FindAttribute("StrokeMiterLimit")) {
    // A limit below 1 is raised to 1, so 0.5 acts as 1.
    stroke.miterLimit = std::max(ReadReal(*limit), 1.0);
  }
  // Dashes are scaled by `lineWidth`, so StrokeThickness has to be read before them.
  if (const auto dashes = path.FindAttribute("StrokeDashArray")) {
    ParseDashes(*dashes, path.FindAttribute("StrokeDashOffset").value_or(""), stroke);
  }
  return stroke;
}

/// A Path element's geometry and paints, read and ready to be drawn.
struct XShape {
  XGeometry geometry;
  XPaint fill;
  XPaint stroke;
  /// None when nothing is stroked.
  std::optional<XStrokeState> strokeState;
  /// None when the stroke follows the filled geometry.
  std::optional<XGeometry> strokeGeometry;

  const XPathData& StrokePath() const { return (strokeGeometry ? *strokeGeometry : geometry).path; }

  // The pen widens both paths when the stroke has a geometry of its own, and the union covers
  // them. Without a stroke, only the fill's outline is measured.
  XRect Bounds(const XMatrix& ctm) const {
    const XStrokeState* pen = strokeState ? &*strokeState : nullptr;
    const XRect bounds = BoundPath(geometry.path, pen, ctm);
    return strokeGeometry ? UnionRect(bounds, BoundPath(StrokePath(), pen, ctm)) : bounds;
  }

  /// Unlike the bounds, this takes in every miter, square cap and hairline.
  XRect PaintedArea(const XRect& bounds, const XMatrix& ctm) const {
    if (!strokeState) return bounds;
    const double halfWidth = VisibleLineWidth(*strokeState, MatrixExpansion(ctm)) / 2;
    const double miter = strokeState->lineJoin == XLineJoin::Miter ? strokeState->miterLimit : 1;
    // For a half width of 1, a miter limit of 10 and a scale of 1, the reach is 1 * 11 * 1.414,
    // about 15.6 device units. With a round join the factor falls to 2 and the reach to about 2.8.
    const double reach = halfWidth * (miter + 1) * MatrixMaxExpansion(ctm) * std::numbers::sqrt2;
    return ExpandRect(bounds, reach);
  }
};

std::optional<XShape> ReadShape(XParseContext& context, const XScope& scope, const XXmlNode& path) {
  const XProperty data = ReadProperty(context, scope, path, "Data", {"Path.Data"});
  std::optional<XGeometry> geometry = data ? ParseGeometry(context, scope, data) : std::nullopt;
  if (!geometry) return std::nullopt;

  XShape shape{std::move(*geometry),
               XPaint(ReadProperty(context, scope, path, "Fill", {"Path.Fill"})),
               XPaint(ReadProperty(context, scope, path, "Stroke", {"Path.Stroke"}))};
  // Leaving `strokeState` empty is what tells Bounds, PaintedArea and StrokeShape that there is no
  // stroke.
  if (!shape.stroke.HasColor() && !shape.stroke.Brush()) return shape;

  // Without a thickness a brush still paints a hairline, and a plain colour paints nothing.
  XStrokeState strokeState = ParseStrokeAttributes(path);
  if (strokeState.lineWidth == 0 && !shape.stroke.Brush()) return shape;
  shape.strokeState = std::move(strokeState);
  // Segments in element form can be filled but not stroked, or the reverse, so the markup is read
  // again for the pen. Abbreviated text has no such flags, and one geometry serves both. If the
  // second reading fails, the whole path is dropped, its fill included.
  if (!data.text) {
    shape.strokeGeometry = ParseGeometry(context, scope, data, XGeometryUse::Stroke);
    if (!shape.strokeGeometry) return std::nullopt;
  }
  return shape;
}

void FillShape(XParseContext& context, const XScope& scope, const XShape& shape,
               const XRect& bounds) {
  const XGeometry& geometry = shape.geometry;
  if (shape.fill.HasColor()) {
    context.device.FillPath(geometry.path, geometry.fillRule, scope.ctm,
                            shape.fill.Color(context, scope));
  }
  if (const XXmlNode* brush = shape.fill.Brush()) {
    context.device.ClipPath(geometry.path, geometry.fillRule, scope.ctm, XRect::Infinite());
    ParseBrush(context, scope, {*brush, shape.fill.BaseUri(), bounds});
    context.device.PopClip();
  }
}

/// About how many dashes a device has to walk. A pattern too fine to show costs it none.
double CountDashes(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm) {
  // The estimate is the length over the period, times the entries in the pattern: 1000 units with
  // a period of 10 and 2 entries count as 200. Distances run between stored points, so curves are
  // measured along their control points and jumps between figures are included. `fmin` also yields
  // the cap if the product is not a number.
  const double period = stroke.DashPeriod();
  if (period * MatrixMaxExpansion(ctm) < 0.1) return 0;
  const std::span<const XPoint> points = path.Points();
  double length = 0;
  for (size_t i = 1; i < points.size(); ++i) length += Length(points[i] - points[i - 1]);
  return std::fmin(length / period * static_cast<double>(stroke.dashArray.size()), kMaxPdfDashes);
}

void StrokeShape(XParseContext& context, const XScope& scope, const XShape& shape,
                 const XRect& area) {
  if (!shape.strokeState) return;
  // Paid before the device gets the path, as walking the dashes is the costly part.
  context.budget.Spend(work::kDash *
                       CountDashes(shape.StrokePath(), *shape.strokeState, scope.ctm));
  // A zero width gets this far only for the sake of a brush, so a colour must not be stroked with
  // it.
  if (shape.stroke.HasColor() && shape.strokeState->lineWidth != 0) {
    context.device.StrokePath(shape.StrokePath(), *shape.strokeState, scope.ctm,
                              shape.stroke.Color(context, scope));
  }
  if (const XXmlNode* brush = shape.stroke.Brush()) {
    context.device.ClipStrokePath(shape.StrokePath(), *shape.strokeState, scope.ctm);
    ParseBrush(context, scope, {*brush, shape.stroke.BaseUri(), area, XBrushTarget::Stroke});
    context.device.PopClip();
  }
}

}  // namespace

void ParsePath(XParseContext& context, const XScope& scope, const XXmlNode& path) {
  XProperty transform =
      ReadProperty(context, scope, path, "RenderTransform", {"Path.RenderTransform"});
  if (transform.text) transform.element = nullptr;  // On a Path, the attribute holds.
  std::optional<XScope> inner = scope.Transformed(ParseTransform(transform));
  if (!inner) return;

  const std::optional<XShape> shape = ReadShape(context, *inner, path);
  if (!shape) return;
  const XRect bounds = shape->Bounds(inner->ctm);
  if (!IsFinite(bounds)) return;
  RecordElement(context, *inner, path, bounds);

  const XRect area = shape->PaintedArea(bounds, inner->ctm);
  // Clip and mask are read in the outer scope, like RenderTransform, but are applied in the inner
  // one.
  const std::optional<XEffects> effects = XEffects::Begin(
      context, *inner, path, ReadProperty(context, scope, path, "Clip", {"Path.Clip"}),
      ReadProperty(context, scope, path, "OpacityMask", {"Path.OpacityMask"}), area);
  if (!effects) return;
  FillShape(context, *inner, *shape, bounds);
  StrokeShape(context, *inner, *shape, area);
  effects->End(context);
}

}  // namespace inkvale
