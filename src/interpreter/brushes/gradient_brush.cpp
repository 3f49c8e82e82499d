/*
 * Turns a gradient element into an XShade and hands it to the device. The stops are read in
 * document order, then sorted and fitted to 0..1 as a shade requires. A linear gradient takes its
 * two points as they stand; a radial one is described by circles, and a stretch added to the
 * scope's matrix makes them ellipses again.
 */
#include "interpreter/brushes/gradient_brush.h"

#include <algorithm>

#include "base/numbers.h"
#include "interpreter/color.h"
#include "interpreter/path_geometry.h"
#include "interpreter/property.h"

namespace inkvale {
namespace {

using XStops = std::vector<XGradientStop>;

// Fitting the stops to 0..1 can add one at either end, so a shade has at most 256.
constexpr size_t kMostStops = 254;
constexpr double kSmallestRadius = 0.01f;

XSpreadMethod ParseSpreadMethod(std::optional<std::string_view> text) {
  if (text == "Repeat") return XSpreadMethod::Repeat;
  return text == "Reflect" ? XSpreadMethod::Reflect : XSpreadMethod::Pad;
}

XGradientStop MovedTo(XGradientStop stop, double offset) {
  stop.offset = offset;
  return stop;
}

/// The colour at `offset`, which lies between two stops.
XGradientStop StopAt(const XGradientStop& before, const XGradientStop& after, double offset) {
  // Callers pass one stop strictly outside 0..1 and one that is not beyond that edge, so the
  // divisor is not zero.
  const double t = (offset - before.offset) / (after.offset - before.offset);
  return MixStops(before, after, ClampToUnit(t), offset);
}

/// Sorts the stops, and cuts or extends them to run from offset 0 to offset 1.
XStops NormalizeStops(XStops stops) {
  // Without usable stops the gradient runs from opaque black to opaque white.
  if (stops.empty()) return {{0, 0, 0, 0}, {1, 1, 1, 1}};
  // Stable, so stops that share an offset keep their order in the markup, which decides the
  // colours on either side of a hard edge.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.offset < b.offset; });

  // Of the stops outside 0..1, only the nearest on either side has an effect.
  const auto above = std::find_if(stops.begin(), stops.end(), [](auto& s) { return s.offset > 1; });
  if (above != stops.end()) stops.erase(above + 1, stops.end());
  const auto inside =
      std::find_if(stops.begin(), stops.end(), [](auto& s) { return s.offset >= 0; });
  if (inside != stops.begin()) stops.erase(stops.begin(), inside - 1);
  if (stops.size() == 1) return {MovedTo(stops[0], 0), MovedTo(stops[0], 1)};

  // Red 0 at offset -1 and 0.9 at 2 become 0.3 at 0 and then 0.6 at 1; the second step already
  // works from the first one's result.
  if (stops.front().offset < 0) stops.front() = StopAt(stops[0], stops[1], 0);
  if (stops.back().offset > 1) stops.back() = StopAt(stops[stops.size() - 2], stops.back(), 1);
  if (stops.front().offset > 0) stops.insert(stops.begin(), MovedTo(stops.front(), 0));
  if (stops.back().offset < 1) stops.push_back(MovedTo(stops.back(), 1));
  return stops;
}

XStops ParseGradientStops(XParseContext& context, std::string_view baseUri, const XXmlNode& first) {
  XStops stops;
  for (const XXmlNode& element : XXmlSiblings(&first)) {
    const auto offset = element.FindAttribute("Offset");
    const auto colorText = element.FindAttribute("Color");
    if (element.name != "GradientStop" || !offset || !colorText) continue;
    const XColor color = ParseColor(context, baseUri, *colorText);
    const XColorValues rgb = color.ConvertTo(GetDeviceRgb());
    stops.push_back({ReadReal(*offset), rgb[0], rgb[1], rgb[2], color.alpha});
    if (stops.size() == kMostStops) break;
  }
  return NormalizeStops(std::move(stops));
}

XPoint ReadPoint(const XXmlNode& element, std::string_view attribute, std::string_view fallback) {
  return ParsePoint(element.FindAttribute(attribute).value_or(fallback));
}

double ReadRadius(const XXmlNode& element, std::string_view attribute) {
  // Zero and negative radii are raised too, as the ratios of the two radii divide by them.
  return std::max(ReadReal(element.FindAttribute(attribute).value_or("1")), kSmallestRadius);
}

/// Sets the shade's circles, and returns the stretch that makes them the brush's ellipses.
XMatrix ReadRadialGeometry(const XXmlNode& element, XShade& shade) {
  const double rx = ReadRadius(element, "RadiusX");
  const double ry = ReadRadius(element, "RadiusY");
  shade.start = ReadPoint(element, "GradientOrigin", "0,0");
  shade.end = ReadPoint(element, "Center", "1,1");
  // With radii 20 and 10, a Center at y 5 moves to 10 for a circle of radius 20; the returned
  // matrix halves y and puts it back at 5.
  shade.start.y *= rx / ry;
  shade.end.y *= rx / ry;
  shade.radius = rx;
  return ScaleMatrix(1, ry / rx);
}

}  // namespace

void ParseGradientBrush(XParseContext& context, const XScope& scope, const XBrush& brush,
                        XShadeType type) {
  const XXmlNode& element = brush.element;
  const XXmlNode* firstStop = FindPropertyElement(
      element, {"LinearGradientBrush.GradientStops", "RadialGradientBrush.GradientStops"});
  // A brush without the stops property paints nothing, unlike one whose stop elements are all
  // unusable, which gets the default stops.
  if (!firstStop) return;

  XShade shade{.type = type,
               .spread = ParseSpreadMethod(element.FindAttribute("SpreadMethod")),
               .stops = ParseGradientStops(context, scope.baseUri, *firstStop)};
  XMatrix stretch;
  if (type == XShadeType::Radial) {
    stretch = ReadRadialGeometry(element, shade);
  } else {
    shade.start = ReadPoint(element, "StartPoint", "0,0");
    shade.end = ReadPoint(element, "EndPoint", "1,1");
  }

  const std::optional<XScope> inner = scope.Transformed(stretch);
  // The difference is finite only if both points are, so one test covers them.
  if (!inner || !IsFinite(shade.end - shade.start)) return;
  context.device.FillShade(shade, inner->ctm, scope.opacity.Value(), brush.target);
}

}  // namespace inkvale
