// Paths and strokes in cairo. The context's own matrix is the identity before and after each call.
#pragma once

#include "graphics/path.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

/// Adds `path`, mapped to the surface by `matrix`, to the context's current path.
void EmitPath(cairo_t* cairo, const XPathData& path, const XMatrix& matrix);

/// Strokes with the context's source, `width` wide in the path's space. The dash cap serves all
/// ends of a dashed stroke and the end cap those of a solid one; a triangular cap is flat.
void StrokeWithSource(cairo_t* cairo, const XPathData& path, const XStrokeState& stroke,
                      double width, const XMatrix& matrix);

}  // namespace inkvale
