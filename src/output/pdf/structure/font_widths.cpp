#include "output/pdf/structure/font_widths.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace inkvale {
namespace {

/// Beyond the end, bytes read as 0.
size_t WordAt(std::string_view bytes, size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
  return size_t{static_cast<uint8_t>(bytes[offset])} << 8 | static_cast<uint8_t>(bytes[offset + 1]);
}

size_t LongAt(std::string_view bytes, size_t offset) {
  return WordAt(bytes, offset) << 16 | WordAt(bytes, offset + 2);
}

/// Empty when the program has no such table, or it runs past the end.
std::string_view FindTable(std::string_view program, std::string_view tag) {
  constexpr size_t kDirectoryBytes = 12, kEntryBytes = 16;
  const size_t count = WordAt(program, 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = kDirectoryBytes + i * kEntryBytes;
    if (entry + kEntryBytes > program.size()) break;
    if (program.substr(entry, 4) != tag) continue;
    const size_t offset = LongAt(program, entry + 8), length = LongAt(program, entry + 12);
    if (offset > program.size() || length > program.size() - offset) return {};
    return program.substr(offset, length);
  }
  return {};
}

/// The characters of the standard Windows encoding from 0x80 to 0x9F; 0 where it has none. The
/// other codes from 0x20 on are those of Latin-1.
constexpr std::array<char16_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t DecodeWinAnsi(size_t code) {
  if (code >= 0x80 && code < 0x80 + kWinAnsiHigh.size()) return kWinAnsiHigh[code - 0x80];
  return code >= 0x20 && code <= 0xFF && code != 0x7F ? static_cast<char32_t>(code) : 0;
}

/// The format 4 subtable of the map for Windows and Unicode's basic plane.
std::string_view FindUnicodeMap(std::string_view cmap) {
  constexpr size_t kWindows = 3, kUnicodeBasic = 1, kSegmentedFormat = 4;
  for (size_t i = 0, count = WordAt(cmap, 2); i < count; ++i) {
    const size_t record = 4 + i * 8;
    if (WordAt(cmap, record) != kWindows || WordAt(cmap, record + 2) != kUnicodeBasic) continue;
    const size_t offset = LongAt(cmap, record + 4);
    if (offset >= cmap.size() || WordAt(cmap, offset) != kSegmentedFormat) continue;
    return cmap.substr(offset, WordAt(cmap, offset + 2));
  }
  return {};
}

}  // namespace

XTrueTypeWidths::XTrueTypeWidths(std::string_view program) {
  const std::string_view head = FindTable(program, "head"), hhea = FindTable(program, "hhea"),
                         hmtx = FindTable(program, "hmtx"), maxp = FindTable(program, "maxp");
  const size_t unitsPerEm = WordAt(head, 18), metricCount = WordAt(hhea, 34);
  const size_t glyphCount = WordAt(maxp, 4);
  // Glyphs past the last metric have its advance.
  if (unitsPerEm == 0 || metricCount == 0 || metricCount > glyphCount ||
      hmtx.size() < metricCount * 4) {
    return;
  }
  widths_.resize(glyphCount);
  for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
    const size_t advance = WordAt(hmtx, std::min(glyph, metricCount - 1) * 4);
    widths_[glyph] = 1000.0 * static_cast<double>(advance) / static_cast<double>(unitsPerEm);
  }
  characterMap_ = std::string(FindUnicodeMap(FindTable(program, "cmap")));
}

std::optional<double> XTrueTypeWidths::ByWinAnsiCode(size_t code) const {
  const char32_t character = DecodeWinAnsi(code);
  if (character == 0) return std::nullopt;
  const std::optional<size_t> glyph = FindGlyph(character);
  if (!glyph || *glyph == 0 || *glyph >= widths_.size()) return std::nullopt;
  return widths_[*glyph];
}

/// As the OpenType "cmap" table's format 4 says: segments of characters, each with a delta or an
/// offset into the glyph array that follows the offsets.
std::optional<size_t> XTrueTypeWidths::FindGlyph(char32_t character) const {
  const std::string_view map = characterMap_;
  const size_t segments = WordAt(map, 6) / 2;
  const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
               rangeOffsets = deltas + 2 * segments;
  for (size_t i = 0; i < segments; ++i) {
    if (WordAt(map, ends + 2 * i) < character) continue;
    const size_t start = WordAt(map, starts + 2 * i);
    if (start > character) return std::nullopt;
    const size_t delta = WordAt(map, deltas + 2 * i);
    const size_t rangeOffset = WordAt(map, rangeOffsets + 2 * i);
    if (rangeOffset == 0) return (character + delta) & 0xFFFF;
    const size_t glyph = WordAt(map, rangeOffsets + 2 * i + rangeOffset + 2 * (character - start));
    return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
  }
  return std::nullopt;
}

}  // namespace inkvale
