#include "output/pdf/cairo_fonts.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "base/limits.h"
#include "base/utf8.h"
#include "graphics/text.h"
#include "output/pdf/truetype_check.h"

namespace inkvale {
namespace {

/// How many scaled fonts cairo keeps for the process after their last use.
constexpr int kCairoHoldovers = 256;

/// cairo reads the chosen map, and the font's Windows Unicode map. A font whose chosen map is not
/// Unicode, such as a symbol font, gets none: cairo writes no character of its own for it.
std::vector<int> GuessCharacters(FT_Face face) {
  constexpr int kSeveral = -2;
  std::vector<int> characters;
  const FT_CharMap chosen = face->charmap;
  if (!chosen || chosen->encoding != FT_ENCODING_UNICODE) return characters;
  characters.resize(static_cast<size_t>(face->num_glyphs), kNoCharacter);
  const auto read = [&](FT_CharMap map) {
    if (FT_Set_Charmap(face, map) != 0) return;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c <= kLastCodePoint;
         c = FT_Get_Next_Char(face, c, &glyph)) {
      if (glyph >= characters.size()) continue;
      // A text carries no surrogate or noncharacter, so a glyph of one always has its cluster.
      const auto code = static_cast<char32_t>(c);
      const int next = IsInterchangeable(code) ? static_cast<int>(code) : kSeveral;
      int& character = characters[glyph];
      character = character == kNoCharacter || character == next ? next : kSeveral;
    }
  };
  read(chosen);
  const std::span maps(face->charmaps, static_cast<size_t>(face->num_charmaps));
  const auto windows = std::find_if(maps.begin(), maps.end(), [](FT_CharMap map) {
    return map->platform_id == TT_PLATFORM_MICROSOFT && map->encoding_id == TT_MS_ID_UNICODE_CS;
  });
  if (windows != maps.end() && *windows != chosen) read(*windows);
  FT_Set_Charmap(face, chosen);
  std::replace(characters.begin(), characters.end(), kSeveral, kNoCharacter);
  return characters;
}

/// cairo decides when a face dies, so the face owns all that it reads. Null for a font that is
/// not OpenType.
XCairoFontFace MakeFontFace(const XFont& font, std::vector<int>& guessedCharacters) {
  static constexpr cairo_user_data_key_t kOwner{};
  auto owned = std::make_unique<XFreeTypeFace>(font.NewFtFace());
  if (!FT_IS_SFNT(owned->Get())) return nullptr;
  guessedCharacters = GuessCharacters(owned->Get());
  // Without this flag cairo reads no table, and embeds the outlines that FreeType gives it.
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
  if (!faces_.empty()) DisplaceHeldFonts();
}

XCairoFonts::Face& XCairoFonts::Find(const XFont& font) {
  const auto [entry, isNew] = faces_.try_emplace(&font);
  Face& face = entry->second;
  if (isNew) CatchError([&] { face.face = MakeFontFace(font, face.guessedCharacters); });
  return face;
}

cairo_font_face_t* XCairoFonts::GetFontFace(const XFont& font) { return Find(font).face.get(); }

std::span<int> XCairoFonts::GetGuessedCharacters(const XFont& font) {
  return Find(font).guessedCharacters;
}

bool XCairoFonts::ChargeGlyphImages(const XText& text, const XMatrix& linear) {
  // The image of a glyph takes a byte a pixel of its box, which the determinant scales from ems.
  const double pixelsPerSquareEm = std::abs(linear.a * linear.d - linear.b * linear.c);
  // Most text is far too small for any of its glyphs to count.
  const XPoint largest = text.font->LargestGlyphSize();
  if (largest.x * largest.y * pixelsPerSquareEm < kLargeGlyphImageBytes) return true;
  for (const XTextItem& item : text.items) {
    if (item.glyphId == kNoGlyph) continue;
    const XRect& box = text.font->GlyphBox(item.glyphId);
    const double bytes = box.Width() * box.Height() * pixelsPerSquareEm;
    if (!(bytes >= kLargeGlyphImageBytes)) continue;
    const GlyphImage image{text.font, {linear.a, linear.b, linear.c, linear.d}, item.glyphId};
    if (chargedImages_.contains(image)) continue;
    if (!(static_cast<double>(imagesCharge_.Bytes()) + bytes <= kMaxPdfGlyphImageBytes) ||
        CatchError([&] { imagesCharge_.Grow(static_cast<int64_t>(bytes)); })) {
      return false;
    }
    chargedImages_.insert(image);
  }
  return true;
}

size_t XCairoFonts::HashGlyphImage::operator()(const GlyphImage& image) const {
  size_t hash = std::hash<const XFont*>()(image.font) ^ std::hash<int>()(image.glyphId);
  for (const double value : image.size) hash = hash * 31 + std::hash<double>()(value);
  return hash;
}

}  // namespace inkvale
