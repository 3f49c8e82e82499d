// LinearGradientBrush and RadialGradientBrush.
#pragma once

#include "graphics/shade.h"
#include "interpreter/brushes/brush.h"

namespace inkvale {

/// `scope` already has the brush's transform and opacity.
void ParseGradientBrush(XParseContext& context, const XScope& scope, const XBrush& brush,
                        XShadeType type);

}  // namespace inkvale
