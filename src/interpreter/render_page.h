// The way into the interpreter: a loaded page becomes calls on a device.
#pragma once

#include <optional>

#include "graphics/drawing_context.h"
#include "graphics/pixmap.h"
#include "interpreter/parse_context.h"
#include "package/page.h"

namespace inkvale {

/// Draws the page, clipped to its edges, and records its links on it. A cancelled page ends early
/// and in good order; an error leaves the device wherever it was.
void RenderPage(XPage& page, XDrawingContext& device, const XRenderSettings& settings);

/// Draws the page onto a white DeviceRGB pixmap of its size, rounded down. `pixmap` is drawn on
/// again when it has that size, so that pages of one size share their memory; else it is replaced.
void RenderPageToPixmap(XPage& page, const XRenderSettings& settings,
                        std::optional<XPixmap>& pixmap);

}  // namespace inkvale
