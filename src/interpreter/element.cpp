/*
 * Sends each markup element to its handler by name, and holds the steps that drawing elements
 * share. Each call of a handler gets its own copy of the scope, so what one element changes there
 * does not reach its siblings. XEffects::Begin opens the clip and then the mask on the device, the
 * element draws, and End closes what was opened.
 */
#include "interpreter/element.h"

#include "interpreter/brushes/brush.h"
#include "interpreter/color.h"
#include "interpreter/path_geometry.h"
#include "package/alternate_content.h"

namespace inkvale {
namespace {

// The chosen children go back through ParseElement with this element's scope, so the wrapper
// itself counts as one level of depth.
void ParseAlternateContent(XParseContext& context, const XScope& scope, const XXmlNode& element) {
  for (const XXmlNode& child : XXmlSiblings(ResolveAlternateContent(element))) {
    ParseElement(context, scope, child);
  }
}

/// A mask of one colour is just a further opacity.
double SolidMaskOpacity(XParseContext& context, const XProperty& mask) {
  const auto color = mask.element->FindAttribute("Color");
  // Only the alpha of the colour matters, and a missing Color counts as opaque. Opacity 0.5 with
  // "#80000000" gives 0.5 * 128/255, about 0.25.
  return ReadOpacity(*mask.element).value_or(1) *
         (color ? ParseColor(context, mask.baseUri, *color).alpha : 1);
}

// The scope is taken by value, so the caller's opacity is still there for the content once the
// mask is painted.
void PaintMask(XParseContext& context, XScope scope, const XProperty& mask, const XRect& area) {
  // The opacity in force goes to the content; in the mask too, it would count twice.
  scope.opacity = {};
  context.device.BeginMask(area);
  ParseBrush(context, scope, {*mask.element, mask.baseUri, area});
  context.device.EndMask();
}

}  // namespace

void ParseElement(XParseContext& context, const XScope& scope, const XXmlNode& element) {
  const auto handler = element.name == "Path"              ? ParsePath
                       : element.name == "Glyphs"          ? ParseGlyphs
                       : element.name == "Canvas"          ? ParseCanvas
                       : element.name == kAlternateContent ? ParseAlternateContent
                                                           : nullptr;
  // Property elements such as Canvas.Resources also arrive here among a canvas's children, and are
  // dropped for having no handler. Cancelling ends the walk quietly, without an exception.
  if (!handler || context.IsCancelled()) return;

  XScope inner = scope;
  // Bounds the recursion through nested canvases and alternate content. The count lives in the
  // copy, so it measures nesting and not the number of elements.
  if (++inner.elementDepth > kMaxElementDepth) throw XErrXmlSyntax;
  handler(context, inner, element);
}

void AddResources(XParseContext& context, const XXmlNode& resources, XResourceChain& own,
                  XScope& scope) {
  if (own.dictionary || !resources.firstChild) return;
  // The outer chain is stored in `own` before the scope is pointed at it; the other way round, the
  // chain would link to itself.
  own = {context.dictionaries.ParseResourceDictionary(*resources.firstChild, scope.baseUri),
         scope.resources};
  if (own.dictionary) scope.resources = &own;
}

std::optional<XEffects> XEffects::Begin(XParseContext& context, XScope& scope,
                                        const XXmlNode& element, const XProperty& clip,
                                        const XProperty& mask, const XRect& area) {
  XEffects effects;
  if (clip) {
    const std::optional<XGeometry> geometry = ParseGeometry(context, scope, clip);
    if (!geometry) return std::nullopt;
    context.device.ClipPath(geometry->path, geometry->fillRule, scope.ctm, area);
    effects.clipped_ = true;
  }

  const std::optional<double> opacity = ReadOpacity(element);
  const bool isSolidMask = IsSolidColorBrush(mask.element);
  // A mask that cannot be painted, being no brush or an image that cannot be read, would hide all
  // that it masks; the content shows unmasked.
  const bool isUnpaintable =
      mask.element &&
      (!IsBrush(*mask.element) || IsUnreadableImageBrush(context, *mask.element, mask.baseUri));
  if (mask.element && !isSolidMask && !isUnpaintable) {
    PaintMask(context, scope, mask, IntersectRect(area, scope.visibleArea));
    effects.masked_ = true;
  }
  if (opacity || mask.element) {
    const double maskOpacity = isSolidMask ? SolidMaskOpacity(context, mask) : 1;
    // Opacity 0.5 with a solid mask of 0.4 multiplies the scope's opacity by 0.2. A mask that was
    // painted, or passed over as unpaintable, contributes 1 here.
    scope.opacity = scope.opacity.Times(opacity.value_or(1) * maskOpacity);
  }
  return effects;
}

void XEffects::End(XParseContext& context) const {
  // Closed in the reverse of Begin's order, since the mask was opened inside the clip.
  if (masked_) context.device.EndOpacityMask();
  if (clipped_) context.device.PopClip();
}

bool NeedsRecording(const XScope& scope, const XXmlNode& element) {
  // These conditions mirror the uses in RecordElement, where SpendOnRepetition goes with
  // `repeated`; a new use of the bounds there needs its condition here.
  return scope.linkBounds || scope.repeated || element.FindAttribute("Name") ||
         element.FindAttribute("FixedPage.NavigateUri");
}

void RecordElement(XParseContext& context, const XScope& scope, const XXmlNode& element,
                   const XRect& bounds) {
  context.SpendOnRepetition(scope, bounds);
  // Widens only the innermost linked canvas; ParseLinkedChildren hands the total on to the one
  // around it.
  if (scope.linkBounds) *scope.linkBounds = UnionRect(*scope.linkBounds, bounds);
  if (const auto uri = element.FindAttribute("FixedPage.NavigateUri")) {
    context.AddLink(bounds, scope.baseUri, *uri);
  }
  if (const auto name = element.FindAttribute("Name")) context.AddNamedDestination(*name, bounds);
}

}  // namespace inkvale
