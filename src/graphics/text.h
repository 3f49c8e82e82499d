// A run of positioned glyphs in one font.
#pragma once

#include <vector>

#include "graphics/fonts/font.h"
#include "graphics/geometry.h"

namespace inkvale {

/// As a glyph id: a further character of the glyph before it, as in a ligature.
inline constexpr int kNoGlyph = -1;
/// As a Unicode value: a further glyph of the character before it.
inline constexpr int kNoCharacter = -1;

struct XTextItem {
  /// The glyph's origin in user space.
  XPoint origin;
  int glyphId = kNoGlyph;
  int unicode = kNoCharacter;
};

struct XText {
  /// Outlives every device that receives the run. Null in a run whose font cannot be loaded, which
  /// goes only to IgnoreText: its glyphs have no size of their own.
  XFont* font = nullptr;
  /// The em size in user space.
  double size = 0;
  /// The glyphs lie on their left side and advance by their height.
  bool sideways = false;
  bool rightToLeft = false;
  std::vector<XTextItem> items;
  /// The markup gives the characters. Without them, each glyph stands for a '?'.
  bool hasCharacters = false;

  /// From the font's em units, with y up, to user space, for a glyph at `origin`.
  XMatrix GetMatrix(XPoint origin = {}) const {
    return sideways ? XMatrix{0, -size, -size, 0, origin.x, origin.y}
                    : XMatrix{size, 0, 0, -size, origin.x, origin.y};
  }

  /// From the pen, which stands at the middle of a sideways glyph's top, to the glyph's origin.
  XPoint SidewaysOffset(int glyphId) const {
    if (!font) return {};
    return {size * font->Ascender(), font->HorizontalAdvance(glyphId) * 0.5 * size};
  }

  /// In ems, along the run.
  double Advance(int glyphId) const {
    if (!font) return 0;
    return sideways ? font->VerticalAdvance(glyphId) : font->HorizontalAdvance(glyphId);
  }
};

/// The device bounds of the glyphs with a margin of one unit; empty for a run without any.
XRect BoundText(const XText& text, const XMatrix& ctm);

}  // namespace inkvale
