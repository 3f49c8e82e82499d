// Colours in markup, and the Fill and Stroke properties that hold them.
#pragma once

#include <optional>
#include <string_view>

#include "graphics/colour/color_space.h"
#include "interpreter/parse_context.h"
#include "interpreter/property.h"

namespace inkvale {

/// Reads "#RRGGBB", "#AARRGGBB", "sc#[A,]R,G,B" or "ContextColor profile A,C1,C2,...". Anything
/// else is opaque black. A profile's colour space is valid until the next colour is read; a profile
/// part that cannot be read throws.
XColor ParseColor(XParseContext& context, std::string_view baseUri, std::string_view text);

bool IsSolidColorBrush(const XXmlNode* element);

/// The Opacity attribute of an element or a brush, 0 to 1, if it has one.
std::optional<double> ReadOpacity(const XXmlNode& element);

/// A Fill or a Stroke. Markup can give both a plain colour and a brush; then both are painted.
class XPaint {
 public:
  explicit XPaint(const XProperty& property);

  bool HasColor() const { return colorText_.has_value(); }
  /// The plain colour, under the opacity in force.
  XColor Color(XParseContext& context, const XScope& scope) const;

  /// Null unless the property has an element other than a SolidColorBrush.
  const XXmlNode* Brush() const { return brush_; }
  std::string_view BaseUri() const { return baseUri_; }

 private:
  std::optional<std::string_view> colorText_;
  double colorOpacity_ = 1;
  const XXmlNode* brush_;
  std::string_view baseUri_;
};

}  // namespace inkvale
