// Document fonts as cairo font faces, each of which the PDF embeds once.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/memory_budget.h"

#include "graphics/fonts/font.h"
#include "graphics/text.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

/// Destroy it after the surface that used its faces.
class XCairoFonts {
 public:
  XCairoFonts() = default;
  XCairoFonts(const XCairoFonts&) = delete;
  XCairoFonts& operator=(const XCairoFonts&) = delete;
  ~XCairoFonts();

  /// Null when the font is to be drawn as outlines.
  cairo_font_face_t* GetFontFace(const XFont& font);
  /// For each glyph of the font's face, the character that cairo writes for it in the PDF when it
  /// is shown without characters: the one character that the font's Unicode maps give it.
  /// kNoCharacter for a glyph with none or several, and for the glyphs beyond. The caller sets
  /// kNoCharacter for a glyph that it shows with other characters, as cairo writes for a glyph
  /// those of its first showing.
  std::span<int> GetGuessedCharacters(const XFont& font);

  /// cairo 1.18 keeps an image of each glyph that a PDF shows, at its size, for as long as the
  /// font lives. Charges the call for those of the run's glyphs that are large, once for each size
  /// (`linear` maps ems to the surface); returns false, having charged none of the rest, when there
  /// is no room left for them, and the run is to be drawn as outlines. The points of the run's
  /// glyphs are counted first.
  bool ChargeGlyphImages(const XText& text, const XMatrix& linear);

 private:
  struct Face {
    XCairoFontFace face;
    std::vector<int> guessedCharacters;
  };
  Face& Find(const XFont& font);

  std::unordered_map<const XFont*, Face> faces_;

  /// A glyph of a font at a size, by the linear part of the matrix from its ems to the surface.
  struct GlyphImage {
    const XFont* font;
    std::array<double, 4> size;
    int glyphId;
    bool operator==(const GlyphImage&) const = default;
  };
  struct HashGlyphImage {
    size_t operator()(const GlyphImage& image) const;
  };
  std::unordered_set<GlyphImage, HashGlyphImage> chargedImages_;
  XMemoryCharge imagesCharge_;
};

}  // namespace inkvale
