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

/// Beyond the end, bytes read as 0.
size_t WordAt(XByteView bytes, size_t offset) {
  return offset + 2 <= bytes.size() ? size_t{bytes[offset]} << 8 | bytes[offset + 1] : 0;
}

size_t LongAt(XByteView bytes, size_t offset) {
  return WordAt(bytes, offset) << 16 | WordAt(bytes, offset + 2);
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

bool HasSoundGlyphs(FT_Face face) {
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  if (!head) return false;

  const XBytes locations = LoadTable(face, TTAG_loca);
  const auto glyphCount = static_cast<size_t>(face->num_glyphs);
  const bool isLong = head->Index_To_Loc_Format != 0;
  if (locations.size() < (glyphCount + 1) * (isLong ? 4 : 2)) return false;
  const auto locate = [&](size_t id) {
    return isLong ? LongAt(locations, id * 4) : WordAt(locations, id * 2) * 2;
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

/// cairo would copy a name from outside the table, and so the host's memory, into the PDF.
bool IsSoundNameTable(XByteView table) {
  constexpr size_t kHeaderBytes = 6, kRecordBytes = 12;
  if (table.empty()) return true;
  const size_t end = kHeaderBytes + kRecordBytes * WordAt(table, 2);
  if (end > table.size()) return false;
  const size_t storage = WordAt(table, 4);
  for (size_t record = kHeaderBytes; record < end; record += kRecordBytes) {
    const size_t length = WordAt(table, record + 8);
    if (storage + WordAt(table, record + 10) + length > table.size()) return false;
  }
  return true;
}

/// A format 4 map: a header, and for its segments arrays of ends, starts, deltas and offsets.
bool IsSoundSegmentMap(XByteView map) {
  const size_t length = WordAt(map, 2);
  const size_t arrayBytes = WordAt(map, 6) / 2 * 2;
  if (length > map.size() || length < 16 + 4 * arrayBytes) return false;
  for (size_t i = 0; i < arrayBytes; i += 2) {
    const size_t last = WordAt(map, 14 + i);
    const size_t first = WordAt(map, 16 + arrayBytes + i);
    const size_t at = 16 + 3 * arrayBytes + i;
    const size_t offset = WordAt(map, at);
    const bool listsGlyphs = offset != 0 && first <= last && first != 0xFFFF;
    if (listsGlyphs && at + offset + 2 * (last - first + 1) > length) return false;
  }
  return true;
}

/// cairo searches each of the Windows Unicode maps for each glyph. A sound font has at most one.
bool IsSoundCharacterMap(XByteView table) {
  constexpr size_t kHeaderBytes = 4, kRecordBytes = 8, kWindowsUnicode = 0x0003'0001;
  const size_t end = kHeaderBytes + kRecordBytes * WordAt(table, 2);
  int unicodeMaps = 0;
  for (size_t record = kHeaderBytes; record < end; record += kRecordBytes) {
    if (record + kRecordBytes > table.size()) return false;
    if (LongAt(table, record) != kWindowsUnicode) continue;
    const size_t offset = LongAt(table, record + 4);
    if (++unicodeMaps > 1 || offset + 4 > table.size()) return false;
    if (WordAt(table, offset) == 4 && !IsSoundSegmentMap(table.subspan(offset))) return false;
  }
  return true;
}

}  // namespace

bool CanCairoSubset(FT_Face face) {
  return LoadTable(face, TTAG_CFF).empty() && HasSoundGlyphs(face) &&
         IsSoundNameTable(LoadTable(face, TTAG_name)) &&
         IsSoundCharacterMap(LoadTable(face, TTAG_cmap));
}

}  // namespace inkvale
