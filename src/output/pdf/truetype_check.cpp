#include "output/pdf/truetype_check.h"

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace inkvale {
namespace {

/// The number of contours, and the box.
constexpr size_t kGlyphHeaderBytes = 10;

/// The flags of a component in a composite glyph, as in the OpenType "glyf" table.
enum XComponentFlag : size_t {
  kWordArguments = 0x01,
  kOneScale = 0x08,
  kMoreComponents = 0x20,
  kTwoScales = 0x40,
  kTwoByTwo = 0x80
};

/// Empty when the font has no such table.
XBytes LoadTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return {};
  XBytes table(length);
  if (FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length) != 0) return {};
  return table;
}

size_t WordAt(XByteView bytes, size_t offset) {
  return size_t{bytes[offset]} << 8 | bytes[offset + 1];
}

/// Its flags, its glyph, two arguments and its transform.
size_t ComponentBytes(size_t flags) {
  const size_t scales = flags & kOneScale ? 1 : flags & kTwoScales ? 2 : flags & kTwoByTwo ? 4 : 0;
  return 4 + (flags & kWordArguments ? 4 : 2) + 2 * scales;
}

bool IsSoundGlyph(XByteView glyph, size_t glyphCount) {
  if (glyph.empty()) return true;
  if (glyph.size() < kGlyphHeaderBytes) return false;
  const bool isComposite = static_cast<int16_t>(WordAt(glyph, 0)) < 0;
  if (!isComposite) return true;

  for (size_t at = kGlyphHeaderBytes; at + ComponentBytes(0) <= glyph.size();) {
    const size_t flags = WordAt(glyph, at);
    const size_t component = WordAt(glyph, at + 2);
    // cairo counts glyph 0 anew each time that it is named, and overruns its list of glyphs.
    if (component == 0 || component >= glyphCount) return false;
    if (!(flags & kMoreComponents)) return true;
    at += ComponentBytes(flags);
  }
  return false;
}

}  // namespace

bool CanCairoSubset(FT_Face face) {
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (!head || !LoadTable(face, TTAG_CFF).empty()) return false;

  const XBytes locations = LoadTable(face, TTAG_loca);
  const auto glyphCount = static_cast<size_t>(face->num_glyphs);
  const bool isLong = head->Index_To_Loc_Format != 0;
  if (locations.size() < (glyphCount + 1) * (isLong ? 4 : 2)) return false;
  const auto locate = [&](size_t id) {
    return isLong ? WordAt(locations, id * 4) << 16 | WordAt(locations, id * 4 + 2)
                  : WordAt(locations, id * 2) * 2;
  };

  const XBytes glyphs = LoadTable(face, TTAG_glyf);
  for (size_t id = 0; id < glyphCount; ++id) {
    const size_t begin = locate(id);
    const size_t end = locate(id + 1);
    if (begin > end || end > glyphs.size() ||
        !IsSoundGlyph(XByteView(glyphs).subspan(begin, end - begin), glyphCount)) {
      return false;
    }
  }
  return true;
}

}  // namespace inkvale
