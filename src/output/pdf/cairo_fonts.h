// Document fonts as cairo font faces, each of which the PDF embeds once.
#pragma once

#include <unordered_map>

#include "graphics/fonts/font.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

/// Text stays text, unless that has failed: cairo finds some damage in a font only when it embeds
/// the font, and then fails the whole file.
enum class XPdfTextForm { Fonts, Outlines };

/// Destroy it after the surface that used its faces.
class XCairoFonts {
 public:
  explicit XCairoFonts(XPdfTextForm form) : form_(form) {}
  XCairoFonts(const XCairoFonts&) = delete;
  XCairoFonts& operator=(const XCairoFonts&) = delete;
  ~XCairoFonts();

  /// Null when the font is to be drawn as outlines.
  cairo_font_face_t* GetFontFace(const XFont& font);

  bool HasAny() const { return !faces_.empty(); }

 private:
  XPdfTextForm form_;
  std::unordered_map<const XFont*, XCairoFontFace> faces_;
};

}  // namespace inkvale
