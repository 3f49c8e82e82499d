// Painting linear and radial gradients.
#pragma once

#include "base/work_budget.h"
#include "graphics/pixmap.h"
#include "graphics/shade.h"

namespace inkvale {

/// Paints the shade over a gray or RGB destination, all over `area`, with an opacity of 0 to 255.
void PaintShade(const XShade& shade, const XMatrix& ctm, XPixmap& destination, const XIntRect& area,
                int alpha, XWorkBudget& budget);

}  // namespace inkvale
