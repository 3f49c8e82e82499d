// Document fonts as cairo font faces, each of which the PDF embeds once.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "graphics/fonts/font.h"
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

 private:
  struct Face {
    XCairoFontFace face;
    std::vector<int> guessedCharacters;
  };
  Face& Find(const XFont& font);

  std::unordered_map<const XFont*, Face> faces_;
};

}  // namespace inkvale
