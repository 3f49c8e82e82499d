// Document fonts as cairo font faces, each of which the PDF embeds once.
#pragma once

#include <unordered_map>

#include "base/memory_budget.h"
#include "graphics/fonts/font.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

/// A face for cairo, and the scale from the document font's em to the face's.
struct XCairoFont {
  cairo_font_face_t* face = nullptr;
  double emScale = 1;
};

/// Destroy it after the surface that used its faces.
class XCairoFonts {
 public:
  XCairoFonts() = default;
  XCairoFonts(const XCairoFonts&) = delete;
  XCairoFonts& operator=(const XCairoFonts&) = delete;
  ~XCairoFonts();

  /// No face when the font is to be drawn as outlines.
  XCairoFont GetFontFace(const XFont& font);

 private:
  struct Entry {
    XCairoFontFace face;
    double emScale = 1;
    /// For a copy of the font file that the face reads.
    XMemoryCharge charge;
  };

  std::unordered_map<const XFont*, Entry> faces_;
};

}  // namespace inkvale
