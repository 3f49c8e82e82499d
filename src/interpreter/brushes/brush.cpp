/*
 * Classifies a brush element, enters a scope with its transform and opacity, and sends it to the
 * painter for its kind. Images and visuals both become content for ParseTilingBrush, while
 * gradients go to ParseGradientBrush. A visual's content can hold brushes of its own, so parsing
 * may come back here; the list of open visuals in the context is what bounds that recursion.
 */
#include "interpreter/brushes/brush.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "interpreter/brushes/gradient_brush.h"
#include "interpreter/brushes/tiling_brush.h"
#include "interpreter/color.h"
#include "interpreter/property.h"
#include "package/uri.h"

namespace inkvale {
namespace {

enum class XBrushKind { None, Image, Visual, LinearGradient, RadialGradient };

XBrushKind ClassifyBrush(const XXmlNode& element) {
  if (element.name == "ImageBrush") return XBrushKind::Image;
  if (element.name == "VisualBrush") return XBrushKind::Visual;
  if (element.name == "LinearGradientBrush") return XBrushKind::LinearGradient;
  if (element.name == "RadialGradientBrush") return XBrushKind::RadialGradient;
  return XBrushKind::None;
}

/// Of "{ColorConvertedBitmap image profile}", only the image is used.
std::optional<std::string_view> ReadImageSource(const XXmlNode& element) {
  std::optional<std::string_view> source = element.FindAttribute("ImageSource");
  if (!source || !source->starts_with("{ColorConvertedBitmap")) return source;
  // Drops the keyword, so that "{ColorConvertedBitmap a.png p.icc}" gives a.png. A keyword with
  // nothing after it names no image.
  TakeField(*source, ' ');
  if (source->empty()) return std::nullopt;
  return TakeField(*source, ' ');
}

/// The image of an ImageBrush, by its name within the package.
std::optional<std::string> ImageName(const XXmlNode& element, std::string_view baseUri) {
  const std::optional<std::string_view> source = ReadImageSource(element);
  if (!source) return std::nullopt;
  return ResolveUri(baseUri, *source);
}

/// Device pixels per 1/96 inch of the image, along its rows and its columns, where the brush maps
/// its Viewbox onto its Viewport. None when they make no sense.
XPoint ScaleOfImage(const XScope& scope, const XBrush& brush) {
  const XRect viewport = ParseRectangle(brush.element.FindAttribute("Viewport").value_or(""));
  const XRect viewbox = ParseRectangle(brush.element.FindAttribute("Viewbox").value_or(""));
  const XMatrix& m = scope.ctm;
  // A Viewbox 96 wide shown in a Viewport 48 wide, under a matrix that enlarges four times, gives
  // 48 / 96 * 4 = 2.
  const XPoint scale = {viewport.Width() / viewbox.Width() * Length({m.a, m.b}),
                        viewport.Height() / viewbox.Height() * Length({m.c, m.d})};
  // A Viewbox without width or height divides by zero. Reversed sides can make a ratio negative,
  // and only its size matters.
  if (!std::isfinite(scale.x) || !std::isfinite(scale.y)) return {};
  return {std::abs(scale.x), std::abs(scale.y)};
}

/// At the size that the device shows it, when `scope` and `brush` say where it is drawn.
std::shared_ptr<const XImage> FindImage(XParseContext& context, const std::string& name,
                                        const XScope* scope = nullptr,
                                        const XBrush* brush = nullptr) {
  const bool allowJpegXr = context.variant == XVariant::Vector;
  XImageRequest request{.maxBytes = context.device.MaxImageBytes(),
                        .inBgrOrder = context.device.WantsBgrImages(),
                        .mayReduce = context.device.TakesReducedImages(),
                        .encodingCost = context.device.ImageEncodingCost()};
  // A caller that only asks whether the image can be read has no place to draw it, so its request
  // carries no scale.
  if (scope && brush && context.device.WantsImagesAtDrawnSize()) {
    request.scale = ScaleOfImage(*scope, *brush);
  }
  return context.resources.FindImage(name, allowJpegXr, request, context.budget, context.errors);
}

void ParseImageBrush(XParseContext& context, const XScope& scope, const XBrush& brush) {
  const std::optional<std::string> name = ImageName(brush.element, scope.baseUri);
  // Asking the device first spares the reading of an image it would not use.
  if (!name || !context.device.WantsImage(PartNameKey(*name))) return;
  // The pointer handed on is a bare one; this shared pointer keeps the image alive until the
  // tiling is done.
  if (const auto image = FindImage(context, *name, &scope, &brush)) {
    ParseTilingBrush(context, scope, brush, {.image = image.get()});
  }
}

void ParseVisualBrush(XParseContext& context, XScope scope, const XBrush& brush) {
  const XProperty visual =
      ReadProperty(context, scope, brush.element, "Visual", {"VisualBrush.Visual"});
  if (!visual.element) return;
  // The scope is taken by value, so it can get the base that belongs to the visual without
  // changing the caller's.
  scope.baseUri = visual.baseUri;

  std::vector<const XXmlNode*>& open = context.openVisuals;
  // Nodes are compared by address. A visual that paints itself would recurse without end, and a
  // long chain of different ones could go too deep, so both are a syntax error.
  const bool paintsItself = std::find(open.begin(), open.end(), visual.element) != open.end();
  if (paintsItself || open.size() == kMaxBrushDepth) throw XErrXmlSyntax;
  // Listed only while its content is parsed, so two brushes side by side may show the same visual.
  open.push_back(visual.element);
  ParseTilingBrush(context, scope, brush, {.visual = visual.element});
  open.pop_back();
}

/// The scope inside the brush's Transform and Opacity.
std::optional<XScope> EnterBrush(XParseContext& context, const XScope& scope, const XBrush& brush,
                                 bool isGradient) {
  const XProperty transform =
      isGradient ? ReadProperty(context, scope, brush.element, "Transform",
                                {"LinearGradientBrush.Transform", "RadialGradientBrush.Transform"})
                 : ReadProperty(context, scope, brush.element, "Transform",
                                {"ImageBrush.Transform", "VisualBrush.Transform"});
  std::optional<XScope> inner = scope.Transformed(ParseTransform(transform));
  if (!inner) return std::nullopt;
  inner->baseUri = brush.baseUri;
  inner->linkBounds = nullptr;
  if (const auto opacity = ReadOpacity(brush.element)) {
    inner->opacity = scope.opacity.Times(*opacity);
  }
  return inner;
}

}  // namespace

bool IsBrush(const XXmlNode& element) { return ClassifyBrush(element) != XBrushKind::None; }

bool IsUnreadableImageBrush(XParseContext& context, const XXmlNode& element,
                            std::string_view baseUri) {
  if (ClassifyBrush(element) != XBrushKind::Image) return false;
  const std::optional<std::string> name = ImageName(element, baseUri);
  // An ImageBrush that names no image counts as unreadable whatever the device wants; a named
  // image that the device declines does not.
  if (!name) return true;
  return context.device.WantsImage(PartNameKey(*name)) && !FindImage(context, *name);
}

void ParseBrush(XParseContext& context, const XScope& scope, const XBrush& brush) {
  const XBrushKind kind = ClassifyBrush(brush.element);
  const bool isGradient = kind == XBrushKind::LinearGradient || kind == XBrushKind::RadialGradient;
  // The painters get this inner scope, so their own Viewport or gradient geometry is applied
  // inside the brush's Transform.
  const std::optional<XScope> inner = EnterBrush(context, scope, brush, isGradient);
  if (!inner) return;
  switch (kind) {
    case XBrushKind::Image:
      return ParseImageBrush(context, *inner, brush);
    case XBrushKind::Visual:
      return ParseVisualBrush(context, *inner, brush);
    case XBrushKind::LinearGradient:
      return ParseGradientBrush(context, *inner, brush, XShadeType::Linear);
    case XBrushKind::RadialGradient:
      return ParseGradientBrush(context, *inner, brush, XShadeType::Radial);
    case XBrushKind::None:
      return;
  }
}

}  // namespace inkvale
