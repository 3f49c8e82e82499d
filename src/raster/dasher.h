// Cutting a stroke into dashes.
#pragma once

#include "graphics/path.h"
#include "raster/edge_list.h"

namespace inkvale {

/// Inserts the outlines of the dashes. Returns false, perhaps with some of them inserted, when the
/// pattern is too fine to be drawn as dashes.
bool FlattenDashedStrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                             XEdgeList& edges);

}  // namespace inkvale
