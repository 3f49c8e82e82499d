/*
 * Turns colour text into an XColor and combines it with opacity. ParseColor picks a reader by the
 * text's prefix, and the readers consume their string_view from the front, so the fields must be
 * taken in the order they are written. XPaint sorts a property into plain colour and brush when it
 * is built, but reads the colour text only when Color is called, with the opacity then in force.
 */
#include "interpreter/color.h"

#include <algorithm>
#include <string>

#include "base/numbers.h"
#include "package/uri.h"

namespace inkvale {
namespace {

XColor ParseHexColor(std::string_view digits) {
  // Missing digits and characters that are not hexadecimal count as 0, so "12" gives red 18/255
  // with green and blue at 0.
  const auto takeDigit = [&] {
    if (digits.empty()) return 0;
    const int value = HexDigitValue(digits.front());
    digits.remove_prefix(1);
    return std::max(value, 0);
  };
  const auto takeByte = [&] {
    // Taken in a statement of its own: both calls advance the text, and C++ does not fix the order
    // of operands within a sum.
    const int high = takeDigit();
    return (16 * high + takeDigit()) / 255.0;
  };
  XColor color;
  // Alpha is read only from exactly eight digits: "80FF0000" gives alpha 128/255, then red 1.
  if (digits.size() == 8) color.alpha = takeByte();
  for (int i = 0; i < 3; ++i) color.values[i] = takeByte();
  return color;
}

double TakeComponent(std::string_view& text) { return ClampToUnit(ReadReal(TakeField(text, ','))); }

/// The components are taken as they stand, without a conversion from scRGB's linear scale.
XColor ParseScRgbColor(std::string_view text) {
  XColor color;
  const auto commas = std::count(text.begin(), text.end(), ',');
  if (commas != 2 && commas != 3) return color;
  if (commas == 3) color.alpha = TakeComponent(text);
  for (int i = 0; i < 3; ++i) color.values[i] = TakeComponent(text);
  return color;
}

XColor ParseContextColor(XParseContext& context, std::string_view baseUri, std::string_view text) {
  XColor color;
  // With no space there are no components, so the default is returned before a profile is looked
  // up.
  if (text.find(' ') == std::string_view::npos) return color;
  const std::string profile = ResolveUri(baseUri, TakeField(text, ' '));
  color.space = &context.resources.FindColorProfile(profile, context.budget, context.errors);
  color.alpha = TakeComponent(text);
  for (double& value : color.values) value = TakeComponent(text);
  return color;
}

}  // namespace

XColor ParseColor(XParseContext& context, std::string_view baseUri, std::string_view text) {
  if (Consume(text, '#')) return ParseHexColor(text);
  if (Consume(text, "sc#")) return ParseScRgbColor(text);
  if (Consume(text, "ContextColor ")) return ParseContextColor(context, baseUri, text);
  return {};
}

bool IsSolidColorBrush(const XXmlNode* element) {
  return element && element->name == "SolidColorBrush";
}

std::optional<double> ReadOpacity(const XXmlNode& element) {
  const auto text = element.FindAttribute("Opacity");
  if (!text) return std::nullopt;
  return ClampToUnit(ReadReal(*text));
}

XPaint::XPaint(const XProperty& property)
    : colorText_(property.text), brush_(property.element), baseUri_(property.baseUri) {
  // A SolidColorBrush becomes the plain colour: its Color replaces the property's own text, and
  // without one HasColor is false. The pointer is cleared last, since the reads before it need the
  // element.
  if (!IsSolidColorBrush(brush_)) return;
  colorText_ = brush_->FindAttribute("Color");
  colorOpacity_ = ReadOpacity(*brush_).value_or(1);
  brush_ = nullptr;
}

XColor XPaint::Color(XParseContext& context, const XScope& scope) const {
  XColor color = ParseColor(context, baseUri_, colorText_.value_or(""));
  color.alpha = scope.opacity.Value() * (color.alpha * colorOpacity_);
  return color;
}

}  // namespace inkvale
