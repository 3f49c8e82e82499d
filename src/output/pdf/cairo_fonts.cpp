#include "output/pdf/cairo_fonts.h"

#include <cairo-ft.h>

#include <tuple>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "base/error.h"

namespace inkvale {
namespace {

/// How many scaled fonts cairo keeps for the process after their last use.
constexpr int kCairoHoldovers = 256;

/// Empty when the font has no such table.
XBytes LoadTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return {};
  XBytes table(length);
  if (FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length) != 0) return {};
  return table;
}

size_t WordAt(const XBytes& table, size_t offset) {
  return size_t{table[offset]} << 8 | table[offset + 1];
}

/// cairo counts glyph 0 anew each time a composite glyph names it, and overruns its list.
bool IsSoundGlyph(const XBytes& glyphs, size_t at, size_t end, size_t glyphCount) {
  constexpr size_t kHeaderSize = 10;
  constexpr size_t kWordArguments = 1, kScale = 8, kMore = 32, kTwoScales = 64, kMatrix = 128;
  if (at == end) return true;
  if (at + kHeaderSize > end) return false;
  const bool isComposite = WordAt(glyphs, at) >= 0x8000;
  if (!isComposite) return true;
  at += kHeaderSize;
  while (at + 6 <= end) {
    const size_t flags = WordAt(glyphs, at);
    const size_t component = WordAt(glyphs, at + 2);
    if (component == 0 || component >= glyphCount) return false;
    if ((flags & kMore) == 0) return true;
    at += (flags & kWordArguments) != 0 ? 8 : 6;
    at += (flags & kScale) != 0 ? 2 : (flags & kTwoScales) != 0 ? 4 : (flags & kMatrix) / 16;
  }
  return false;
}

/// cairo parses a font's outlines itself to subset them, and crashes on some damage. It is trusted
/// with TrueType outlines that we have checked, and never with PostScript ones.
bool CanCairoSubset(FT_Face face) {
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (head == nullptr || !LoadTable(face, TTAG_CFF).empty()) return false;
  const XBytes locations = LoadTable(face, TTAG_loca);
  const XBytes glyphs = LoadTable(face, TTAG_glyf);
  const auto glyphCount = static_cast<size_t>(face->num_glyphs);
  const bool isLong = head->Index_To_Loc_Format != 0;
  if (locations.size() < (glyphCount + 1) * (isLong ? 4 : 2)) return false;
  const auto locate = [&](size_t glyph) {
    return isLong ? WordAt(locations, glyph * 4) << 16 | WordAt(locations, glyph * 4 + 2)
                  : WordAt(locations, glyph * 2) * 2;
  };
  for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
    const size_t end = locate(glyph + 1);
    if (end > glyphs.size() || !IsSoundGlyph(glyphs, locate(glyph), end, glyphCount)) return false;
  }
  return true;
}

/// cairo decides when a face dies, so the face owns all that it reads. Null for a font that is
/// not OpenType.
XCairoFontFace MakeFontFace(const XFont& font) {
  static constexpr cairo_user_data_key_t kOwner{};
  auto owned = std::make_unique<XFreeTypeFace>(font.NewFtFace());
  if (!FT_IS_SFNT(owned->Get())) return nullptr;
  // A face that does not own to having tables is embedded from the outlines FreeType has read.
  if (!CanCairoSubset(owned->Get())) owned->Get()->face_flags &= ~FT_FACE_FLAG_SFNT;
  XCairoFontFace face(cairo_ft_font_face_create_for_ft_face(owned->Get(), 0));
  const auto release = [](void* data) {
    std::default_delete<XFreeTypeFace>()(static_cast<XFreeTypeFace*>(data));
  };
  if (cairo_font_face_set_user_data(face.get(), &kOwner, owned.get(), release) !=
      CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  std::ignore = owned.release();
  return face;
}

/// Each font that cairo holds over keeps a whole font file alive. Empty ones push ours out.
void DisplaceHeldFonts() {
  const XCairoFontFace empty(cairo_user_font_face_create());
  const XHandle<cairo_font_options_t, cairo_font_options_destroy> options(
      cairo_font_options_create());
  const cairo_matrix_t identity = ToCairo({});
  for (int size = 1; size <= kCairoHoldovers; ++size) {
    const cairo_matrix_t matrix = ToCairo(ScaleMatrix(size, size));
    cairo_scaled_font_destroy(
        cairo_scaled_font_create(empty.get(), &matrix, &identity, options.get()));
  }
}

}  // namespace

XCairoFonts::~XCairoFonts() {
  if (HasAny()) DisplaceHeldFonts();
}

cairo_font_face_t* XCairoFonts::GetFontFace(const XFont& font) {
  if (form_ == XPdfTextForm::Outlines) return nullptr;
  const auto [entry, isNew] = faces_.try_emplace(&font);
  XCairoFontFace& face = entry->second;
  if (isNew) CatchError([&] { face = MakeFontFace(font); });
  return face.get();
}

}  // namespace inkvale
