#include <optional>
#include <utility>

#include "interpreter/element.h"

namespace inkvale {
namespace {

void ParseChildren(XParseContext& context, const XScope& scope, const XXmlNode& canvas) {
  for (const XXmlNode& child : canvas.Children()) ParseElement(context, scope, child);
}

/// The link is added before those of the children, and gets its bounds once they are drawn.
void ParseLinkedChildren(XParseContext& context, XScope& scope, const XXmlNode& canvas,
                         std::string_view uri) {
  const std::optional<size_t> link = context.AddLink({}, scope.baseUri, uri);
  XRect bounds;
  XRect* const outerBounds = std::exchange(scope.linkBounds, &bounds);
  ParseChildren(context, scope, canvas);
  scope.linkBounds = outerBounds;
  if (link) context.Page().links[*link].bounds = bounds;
  if (outerBounds) *outerBounds = UnionRect(*outerBounds, bounds);
}

/// Apart from ParseCanvas, so that the properties take no stack while the children are drawn.
[[gnu::noinline]] std::optional<XEffects> BeginCanvas(XParseContext& context, XScope& scope,
                                                      const XXmlNode& canvas) {
  const XProperty transform =
      ReadProperty(context, scope, canvas, "RenderTransform", {"Canvas.RenderTransform"});
  const std::optional<XScope> transformed = scope.Transformed(ParseTransform(transform));
  if (!transformed) return std::nullopt;
  scope = *transformed;

  const XProperty clip = ReadProperty(context, scope, canvas, "Clip", {"Canvas.Clip"});
  const XProperty mask =
      ReadProperty(context, scope, canvas, "OpacityMask", {"Canvas.OpacityMask"});
  context.SpendOnRepetition(scope, mask.element ? scope.visibleArea : XRect{});
  return XEffects::Begin(context, scope, canvas, clip, mask, scope.visibleArea);
}

}  // namespace

void ParseCanvas(XParseContext& context, const XScope& scope, const XXmlNode& canvas) {
  // The canvas's own attributes can refer to its dictionary too.
  XScope inner = scope;
  XResourceChain resources;
  for (const XXmlNode& child : canvas.Children()) {
    if (child.name == "Canvas.Resources") AddResources(context, child, resources, inner);
  }

  const std::optional<XEffects> effects = BeginCanvas(context, inner, canvas);
  if (!effects) return;
  if (const auto uri = canvas.FindAttribute("FixedPage.NavigateUri")) {
    ParseLinkedChildren(context, inner, canvas, *uri);
  } else {
    ParseChildren(context, inner, canvas);
  }
  effects->End(context);
}

}  // namespace inkvale
