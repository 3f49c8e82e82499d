// Telling the fonts that cairo can subset from those that would crash it.
#pragma once

#include "graphics/fonts/freetype_face.h"

namespace inkvale {

/// cairo parses a font's outlines, names and character map itself, and reads or writes out of
/// bounds on some damage. It is trusted with a TrueType font whose tables hold together, and never
/// with PostScript outlines.
bool CanCairoSubset(FT_Face face);

}  // namespace inkvale
