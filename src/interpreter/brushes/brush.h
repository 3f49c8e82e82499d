// Brushes: images, visuals and gradients, painted into the clip or mask that their caller opened.
#pragma once

#include <optional>
#include <string_view>

#include "interpreter/parse_context.h"

namespace inkvale {

/// A brush element and what it is to paint.
struct XBrush {
  const XXmlNode& element;
  /// What relative references inside the element start from.
  std::string_view baseUri;
  /// A device box around what is painted.
  XRect area;
  XBrushTarget target = XBrushTarget::Fill;
};

/// Whether ParseBrush paints this element. A SolidColorBrush is a plain colour and is not painted.
bool IsBrush(const XXmlNode& element);

/// Whether the element is an ImageBrush whose image cannot be read, or has no image at all, where
/// the device would draw one. JPEG XR is read for vector devices alone.
bool IsUnreadableImageBrush(XParseContext& context, const XXmlNode& element,
                            std::string_view baseUri);

/// An image that cannot be read paints nothing, and is no error.
void ParseBrush(XParseContext& context, const XScope& scope, const XBrush& brush);

}  // namespace inkvale
