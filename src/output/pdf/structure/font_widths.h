// The advance widths of a TrueType font program that cairo embeds, so that the font's dictionary
// can list them exactly: cairo writes whole thousandths of an em, and a reader that advances by
// those drifts from where cairo put each glyph.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkvale {

class XTrueTypeWidths {
 public:
  /// Knows no glyph when the program is not a TrueType font of the form that we expect.
  explicit XTrueTypeWidths(std::string_view program);

  size_t GlyphCount() const { return widths_.size(); }
  /// In thousandths of an em.
  double ByGlyph(size_t glyph) const { return widths_.at(glyph); }
  /// Of the glyph that a simple font with the standard Windows encoding shows for `code`, through
  /// the program's Unicode character map; none when that shows no glyph.
  std::optional<double> ByWinAnsiCode(size_t code) const;

 private:
  std::optional<size_t> FindGlyph(char32_t character) const;

  std::vector<double> widths_;
  /// The format 4 subtable of the Windows Unicode map; empty if the program has none.
  std::string characterMap_;
};

}  // namespace inkvale
