#include "output/pdf/cairo_fonts.h"

#include <cairo-ft.h>

#include <tuple>

#include "base/error.h"
#include "output/pdf/truetype_check.h"

namespace inkvale {
namespace {

/// How many scaled fonts cairo keeps for the process after their last use.
constexpr int kCairoHoldovers = 256;

/// cairo decides when a face dies, so the face owns all that it reads. Null for a font that is
/// not OpenType.
XCairoFontFace MakeFontFace(const XFont& font) {
  static constexpr cairo_user_data_key_t kOwner{};
  auto owned = std::make_unique<XFreeTypeFace>(font.NewFtFace());
  if (!FT_IS_SFNT(owned->Get())) return nullptr;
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

cairo_font_face_t* XCairoFonts::GetFontFace(const XFont& font) {
  const auto [entry, isNew] = faces_.try_emplace(&font);
  XCairoFontFace& face = entry->second;
  if (isNew) CatchError([&] { face = MakeFontFace(font); });
  return face.get();
}

}  // namespace inkvale
