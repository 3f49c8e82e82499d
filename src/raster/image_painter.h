// Painting an image under any affine matrix.
#pragma once

#include "graphics/geometry.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// Paints `image`, whose unit square `matrix` maps to the device, over `destination` within
/// `scissor`, with an opacity of 0 to 255. The two have one colour space, or the image is gray and
/// the destination RGB. An enlarged or turned image is interpolated.
void PaintImage(XPixmap& destination, const XIntRect& scissor, const XPixmap& image, XMatrix matrix,
                int alpha);

}  // namespace inkvale
