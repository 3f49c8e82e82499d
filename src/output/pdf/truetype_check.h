// Telling the fonts that cairo can subset from those that would crash it.
#pragma once

#include "graphics/fonts/freetype_face.h"

namespace inkvale {

/// cairo parses a font's outlines itself to subset them, and crashes on some damage. It is trusted
/// with TrueType outlines whose tables hold together, and never with PostScript ones.
bool CanCairoSubset(FT_Face face);

}  // namespace inkvale
