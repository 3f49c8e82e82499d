// Document fonts as cairo font faces, each of which the PDF embeds once.
#pragma once

#include <unordered_map>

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

 private:
  std::unordered_map<const XFont*, XCairoFontFace> faces_;
};

}  // namespace inkvale
