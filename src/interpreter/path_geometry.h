// Geometry in markup: the abbreviated syntax, and PathGeometry elements.
#pragma once

#include <optional>
#include <string_view>

#include "graphics/path.h"
#include "interpreter/parse_context.h"
#include "interpreter/property.h"

namespace inkvale {

struct XGeometry {
  XPathData path;
  XFillRule fillRule = XFillRule::EvenOdd;
};

/// A PathGeometry can keep figures out of its fill and segments out of its stroke.
enum class XGeometryUse { Fill, Stroke };

/// The geometry of a Data or Clip property, whose text holds over its element. Gives none when a
/// point of it, or its place on the device, is not finite.
std::optional<XGeometry> ParseGeometry(XParseContext& context, const XScope& scope,
                                       const XProperty& property,
                                       XGeometryUse use = XGeometryUse::Fill);

/// Up to two numbers between blanks or a comma; those missing are 0.
XPoint ParsePoint(std::string_view text);

}  // namespace inkvale
