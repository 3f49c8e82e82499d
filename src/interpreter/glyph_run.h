// Laying out a run of glyphs from the UnicodeString and Indices of a Glyphs element.
#pragma once

#include <string_view>

#include "base/work_budget.h"
#include "graphics/text.h"

namespace inkvale {

/// Appends the glyphs to `run`, whose font (or none), size and direction are set, starting at
/// `origin`, and marks in `run` whether the markup gives their characters.
///
/// `indices` is a list of entries between ";", one for each glyph:
/// [(code units[:glyphs])][glyph id][,[advance][,[u offset][,[v offset]]]], lengths in hundredths
/// of an em. What an entry leaves out comes from the font, by the matching character.
void ParseGlyphIndices(XText& run, XPoint origin, std::string_view indices,
                       std::string_view unicodeString, XWorkBudget& budget);

}  // namespace inkvale
