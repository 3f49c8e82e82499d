// ImageBrush and VisualBrush: mapping the Viewbox onto the Viewport, and repeating it.
#pragma once

#include "interpreter/brushes/brush.h"

namespace inkvale {

/// One of the two. An image lies at (0, 0) in its size in 1/96 inch.
struct XTileContent {
  const XImage* image = nullptr;
  const XXmlNode* visual = nullptr;
};

/// `scope` already has the brush's transform and opacity.
void ParseTilingBrush(XParseContext& context, const XScope& scope, const XBrush& brush,
                      const XTileContent& content);

}  // namespace inkvale
