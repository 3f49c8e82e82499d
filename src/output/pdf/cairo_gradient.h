// Gradients as cairo patterns.
#pragma once

#include "base/work_budget.h"
#include "graphics/shade.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

/// The shade, mapped to the surface by `matrix`, for painting within `area` of the surface. What is
/// too fine or too far off to be written comes out in the shade's mean colour.
XCairoPattern MakeGradientPattern(const XShade& shade, const XMatrix& matrix, const XRect& area,
                                  double alpha, XWorkBudget& budget);

}  // namespace inkvale
