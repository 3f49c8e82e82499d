// Converting the pixels of a decoded image into the colour space that a device draws in.
#pragma once

#include "graphics/pixmap.h"

namespace inkvale {

/// A copy of `source`, with its position and resolution, in `target`: DeviceRGB or DeviceGray.
/// CMYK goes to RGB through the built-in press profile.
XPixmap ConvertPixmap(const XPixmap& source, const XColorSpace& target);

}  // namespace inkvale
