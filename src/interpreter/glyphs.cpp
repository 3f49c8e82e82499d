/*
 * Draws one Glyphs element as text in a plain colour, or as a clip through which a brush paints.
 * The element's transform first makes an inner scope, and the run is read and tested against that
 * scope, so text that cannot be placed is dropped before the device hears of it. Properties such
 * as Fill and Clip are read in the outer scope but take effect in the inner one. Effects enclose
 * the painting, so what begins successfully is ended after the last fill.
 */
#include <algorithm>
#include <optional>
#include <string_view>

#include "base/numbers.h"
#include "interpreter/brushes/brush.h"
#include "interpreter/color.h"
#include "interpreter/element.h"
#include "interpreter/glyph_run.h"
#include "package/uri.h"

namespace inkvale {
namespace {

// Looks for parts of the value, so "BoldItalicSimulation" sets both flags, and a text with neither
// word sets none.
XFontStyle ParseStyleSimulations(std::string_view text) {
  return {.bold = text.find("Bold") != std::string_view::npos,
          .italic = text.find("Italic") != std::string_view::npos};
}

/// Gives none when an attribute is missing, or the run cannot be placed on the device. A font that
/// cannot be loaded gives a run without one.
std::optional<XText> ReadTextRun(XParseContext& context, const XScope& scope,
                                 const XXmlNode& glyphs) {
  const auto size = glyphs.FindAttribute("FontRenderingEmSize");
  const auto fontUri = glyphs.FindAttribute("FontUri");
  const auto originX = glyphs.FindAttribute("OriginX");
  const auto originY = glyphs.FindAttribute("OriginY");
  const auto indices = glyphs.FindAttribute("Indices");
  const auto characters = glyphs.FindAttribute("UnicodeString");
  if (!size || !fontUri || !originX || !originY || (!indices && !characters)) return std::nullopt;

  const XFontStyle style =
      ParseStyleSimulations(glyphs.FindAttribute("StyleSimulations").value_or(""));
  // An odd BidiLevel means right to left: 1 % 2 is 1, while 2 % 2 is 0.
  XText run{.font = context.resources.FindFont(ResolveUri(scope.baseUri, *fontUri), style,
                                               context.errors),
            .size = ReadReal(*size),
            .sideways = glyphs.FindAttribute("IsSideways") == "true",
            .rightToLeft = ReadInteger(glyphs.FindAttribute("BidiLevel").value_or("")) % 2 != 0};
  // The scope's matrix is invertible by itself, but the run's own matrix can still spoil the
  // product.
  if (!InvertMatrix(ConcatMatrix(run.GetMatrix(), scope.ctm))) return std::nullopt;

  ParseGlyphIndices(run, {ReadReal(*originX), ReadReal(*originY)}, indices.value_or(""),
                    characters.value_or(""), context.budget);
  // A finite origin can overflow once transformed, so each item is tested in device space. One bad
  // item drops the whole run.
  const auto isDrawable = [&](const XTextItem& item) {
    return IsFinite(TransformPoint(scope.ctm, item.origin));
  };
  if (!std::all_of(run.items.begin(), run.items.end(), isDrawable)) return std::nullopt;
  return run;
}

}  // namespace

void ParseGlyphs(XParseContext& context, const XScope& scope, const XXmlNode& glyphs) {
  std::optional<XScope> inner = scope.Transformed(ParseTransform(
      ReadProperty(context, scope, glyphs, "RenderTransform", {"Glyphs.RenderTransform"})));
  // A run exists only where `inner` does, so the one test below also covers each later use of
  // `inner`.
  const std::optional<XText> run = inner ? ReadTextRun(context, *inner, glyphs) : std::nullopt;
  if (!run) return;
  // Its characters are still text, but there is nothing to draw them with.
  if (!run->font) return context.device.IgnoreText(*run, inner->ctm);

  const XPaint fill(ReadProperty(context, scope, glyphs, "Fill", {"Glyphs.Fill"}));
  const XProperty clip = ReadProperty(context, scope, glyphs, "Clip", {"Glyphs.Clip"});
  const XProperty mask =
      ReadProperty(context, scope, glyphs, "OpacityMask", {"Glyphs.OpacityMask"});

  // Plain text needs no bounds, and measuring loads every glyph.
  XRect bounds = XRect::Infinite();
  if (fill.Brush() || mask.element || NeedsRecording(scope, glyphs)) {
    bounds = BoundText(*run, inner->ctm);
    if (!IsFinite(bounds)) return;
    RecordElement(context, *inner, glyphs, bounds);
  }

  const auto effects = XEffects::Begin(context, *inner, glyphs, clip, mask, bounds);
  if (!effects) return;
  if (fill.HasColor()) context.device.FillText(*run, inner->ctm, fill.Color(context, *inner));
  if (fill.Brush()) {
    // The text becomes the clip for the brush. The clip has to be popped before the effects end.
    context.device.ClipText(*run, inner->ctm);
    ParseBrush(context, *inner, {*fill.Brush(), fill.BaseUri(), bounds});
    context.device.PopClip();
  }
  effects->End(context);
}

}  // namespace inkvale
