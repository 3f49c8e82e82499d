#include "output/pdf/cairo_fonts.h"

#include <cairo-ft.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>
#include <vector>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "base/error.h"
#include "output/pdf/truetype_check.h"

namespace inkvale {
namespace {

/// How many scaled fonts cairo keeps for the process after their last use.
constexpr int kCairoHoldovers = 256;

/// A PDF gives each width in whole thousandths of the em. cairo 1.16 cuts a width down to that
/// after a division and a multiplication in floating point, while it places glyphs by the exact
/// advance, so that every glyph of a line falls a little further behind. In a face of this many
/// units, an advance that survives the arithmetic is written exactly, by any rounding.
constexpr int kPdfUnitsPerEm = 1000;

bool IsWrittenExactly(size_t advance) {
  const double width = static_cast<double>(advance) / kPdfUnitsPerEm * kPdfUnitsPerEm;
  return static_cast<size_t>(width) == advance;
}

using XByteSpan = std::span<uint8_t>;

size_t WordAt(XByteSpan bytes, size_t at) {
  return at + 2 <= bytes.size() ? size_t{bytes[at]} << 8 | bytes[at + 1] : 0;
}

void SetWord(XByteSpan bytes, size_t at, size_t value) {
  if (at + 2 > bytes.size()) return;
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

void AppendLong(XBytes& bytes, size_t value) {
  for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void SetLong(XByteSpan bytes, size_t value) {
  SetWord(bytes, 0, value >> 16);
  SetWord(bytes, 2, value & 0xFFFF);
}

/// The face as a font file of its own, scaled to kPdfUnitsPerEm: only the unit changes, and an
/// advance that would not be written exactly grows by a unit or two. Empty when a table is missing.
XBytes RescaleToPdfEm(FT_Face face) {
  FT_ULong count = 0;
  if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0 || count == 0) return {};
  // The table directory, as in the OpenType specification, then each table on four bytes. The
  // tables keep FreeType's order, which is the file's.
  const size_t directoryBytes = 12 + 16 * count;
  size_t size = directoryBytes;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_ULong tag = 0, length = 0;
    if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) return {};
    size += (length + 3) / 4 * 4;
  }
  XBytes file;
  file.reserve(size);
  AppendLong(file, 0x0001'0000);
  const size_t power = std::bit_floor(count);
  AppendLong(file, count << 16 | power * 16);
  const auto log2 = static_cast<size_t>(std::countr_zero(power));
  AppendLong(file, log2 << 16 | (count - power) * 16);
  file.resize(size);

  XByteSpan head, hhea, hmtx;
  for (FT_UInt i = 0, offset = directoryBytes; i < count; ++i) {
    FT_ULong tag = 0, length = 0;
    if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0 ||
        (length > 0 && FT_Load_Sfnt_Table(face, tag, 0, &file[offset], &length) != 0)) {
      return {};
    }
    const XByteSpan table(&file[offset], length);
    if (tag == TTAG_head) head = table;
    if (tag == TTAG_hhea) hhea = table;
    if (tag == TTAG_hmtx) hmtx = table;
    XByteSpan entry(&file[12 + 16 * i], 16);
    for (const size_t value : {tag, FT_ULong{0}, FT_ULong{offset}, length}) {
      // No reader that sees this file checks a sum, the second field.
      SetLong(entry, value);
      entry = entry.subspan(4);
    }
    offset += (length + 3) / 4 * 4;
  }
  if (head.empty() || hhea.empty() || hmtx.empty()) return {};

  constexpr size_t kUnitsPerEmAt = 18, kMetricCountAt = 34, kMetricBytes = 4;
  SetWord(head, kUnitsPerEmAt, kPdfUnitsPerEm);
  for (size_t i = 0; i < WordAt(hhea, kMetricCountAt); ++i) {
    size_t advance = WordAt(hmtx, i * kMetricBytes);
    while (!IsWrittenExactly(advance) && advance < 0xFFFF) ++advance;
    SetWord(hmtx, i * kMetricBytes, advance);
  }
  return file;
}

/// cairo decides when a face dies, so the face owns all that it reads. Null for a font that is
/// not OpenType.
XCairoFontFace MakeFontFace(std::unique_ptr<XFreeTypeFace> owned) {
  static constexpr cairo_user_data_key_t kOwner{};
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

XCairoFont XCairoFonts::GetFontFace(const XFont& font) {
  const auto [at, isNew] = faces_.try_emplace(&font);
  Entry& entry = at->second;
  if (isNew) {
    CatchError([&] {
      auto face = std::make_unique<XFreeTypeFace>(font.NewFtFace());
      if (!FT_IS_SFNT(face->Get())) return;
      if (!CanCairoSubset(face->Get())) {
        // Without this flag cairo reads no table, and embeds the outlines that FreeType gives it.
        face->Get()->face_flags &= ~FT_FACE_FLAG_SFNT;
      } else if (XBytes file = RescaleToPdfEm(face->Get()); !file.empty()) {
        const auto size = static_cast<int64_t>(file.size());
        XFreeTypeFace rescaled =
            face->OpenOther(std::make_shared<const XBytes>(std::move(file)), 0);
        entry.charge.Grow(size);
        entry.emScale = kPdfUnitsPerEm / static_cast<double>(face->Get()->units_per_EM);
        // Swapped, so that the old face goes before the file that it reads.
        std::swap(*face, rescaled);
      }
      entry.face = MakeFontFace(std::move(face));
    });
  }
  return {entry.face.get(), entry.emScale};
}

}  // namespace inkvale
