#include "interpreter/glyph_run.h"

#include <algorithm>
#include <optional>

#include "base/numbers.h"
#include "base/utf8.h"
#include "interpreter/work_costs.h"

namespace inkvale {
namespace {

constexpr double kHundredth = 0.01f;
/// Stands for a glyph whose character the markup does not give.
constexpr char32_t kUnknownCharacter = '?';

/// One entry of Indices.
struct XGlyphEntry {
  /// The size of the cluster that this glyph begins.
  int codeUnitCount = 1;
  int glyphCount = 1;
  std::optional<int> glyphId;
  std::optional<double> advance;
  /// Along the run, and upwards.
  XPoint offset;
};

std::optional<int> TakeDigits(std::string_view& text) {
  SkipWhitespace(text);
  const std::string_view digits = TakeWhile(text, [](char c) { return IsDigit(c); });
  SkipWhitespace(text);
  if (digits.empty()) return std::nullopt;
  return ReadInteger(digits);
}

std::optional<double> TakeOptionalField(std::string_view& text) {
  if (!Consume(text, ',')) return std::nullopt;
  SkipWhitespace(text);
  const std::optional<double> value = ScanRealNumber(text);
  SkipWhitespace(text);
  return value;
}

/// What cannot be read in an entry is passed over, so that the entries after it keep their places.
XGlyphEntry TakeGlyphEntry(std::string_view& indices) {
  XGlyphEntry entry;
  if (indices.empty() || Consume(indices, ';')) return entry;

  SkipWhitespace(indices);
  if (Consume(indices, '(')) {
    entry.codeUnitCount = std::max(TakeDigits(indices).value_or(1), 1);
    if (Consume(indices, ':')) entry.glyphCount = std::max(TakeDigits(indices).value_or(1), 1);
    Consume(indices, ')');
  }
  entry.glyphId = TakeDigits(indices);
  entry.advance = TakeOptionalField(indices);
  entry.offset.x = TakeOptionalField(indices).value_or(0);
  entry.offset.y = TakeOptionalField(indices).value_or(0);
  if (!Consume(indices, ';')) TakeField(indices, ';');
  return entry;
}

class XRunBuilder {
 public:
  XRunBuilder(XText& run, XPoint origin, std::string_view indices, std::string_view characters)
      : run_(run),
        font_(run.font),
        penX_(origin.x),
        baseline_(origin.y),
        indices_(indices),
        characters_(characters) {}

  /// Characters and glyphs pair off in order; those left over of either get items of their own.
  void AddGlyphs() {
    while (!indices_.empty()) AddCluster();
    // Past the Indices, which most runs do not give at all, each character is a glyph of its own.
    if (font_ && !run_.rightToLeft && !run_.sideways) return AddUprightGlyphs(*font_);
    // The pen and the text are held apart from the builder here, where they stay in registers.
    double penX = penX_;
    for (std::string_view rest = characters_; !rest.empty();) {
      const char32_t character = DecodeUtf8Rune(rest);
      penX = AddGlyph(penX, XGlyphEntry{}, character, static_cast<int>(character));
    }
  }

 private:
  void AddCluster() {
    const XGlyphEntry first = TakeGlyphEntry(indices_);
    codeUnitsLeft_ = first.codeUnitCount;
    char32_t character = TakeCharacter().value_or(kUnknownCharacter);
    penX_ = AddGlyph(penX_, first, character, static_cast<int>(character));

    for (int i = 1; i < first.glyphCount && !indices_.empty(); ++i) {
      const std::optional<char32_t> next = TakeCharacter();
      character = next.value_or(character);
      penX_ = AddGlyph(penX_, TakeGlyphEntry(indices_), character,
                       next ? static_cast<int>(*next) : kNoCharacter);
    }
    while (const std::optional<char32_t> extra = TakeCharacter()) {
      run_.items.push_back({run_.items.back().origin, kNoGlyph, static_cast<int>(*extra)});
    }
  }

  /// What AddGlyph does with an empty entry, from left to right and upright, in the same sums but
  /// with none of the tests, and with the size held here, where the items' stores cannot touch it.
  void AddUprightGlyphs(XFont& font) {
    const double em = run_.size;
    // The empty entry's offset, in the size's units: a zero, of the size's sign.
    const double noOffset = 0.0 * kHundredth * em;
    const double y = baseline_ - noOffset;
    double penX = penX_;
    for (std::string_view rest = characters_; !rest.empty();) {
      const char32_t character = DecodeUtf8Rune(rest);
      const int glyphId = font.FindGlyph(character);
      const double width = font.HorizontalAdvance(glyphId);
      run_.items.push_back({{penX + noOffset, y}, glyphId, static_cast<int>(character)});
      penX = penX + 100 * width * kHundredth * em;
    }
  }

  /// The next character of the current cluster, whose length counts UTF-16 code units.
  std::optional<char32_t> TakeCharacter() {
    if (codeUnitsLeft_ <= 0 || characters_.empty()) return std::nullopt;
    const char32_t character = DecodeUtf8Rune(characters_);
    codeUnitsLeft_ -= character > 0xFFFF ? 2 : 1;
    return character;
  }

  /// Places a glyph at `penX` and returns where the pen goes next. Inlined, so that the empty entry
  /// of a glyph past the Indices costs no tests of its fields.
  [[gnu::always_inline]] double AddGlyph(double penX, const XGlyphEntry& entry, char32_t character,
                                         int unicode) {
    // Without a font, only Indices place the glyphs.
    const int glyphId = entry.glyphId ? *entry.glyphId : font_ ? font_->FindGlyph(character) : 0;
    const double width = font_ ? font_->HorizontalAdvance(glyphId) : 0;
    const double em = run_.size;

    // From right to left, the pen stands at the glyph's right side.
    const double along = run_.rightToLeft ? -100 * width - entry.offset.x : entry.offset.x;
    XPoint origin{penX + along * kHundredth * em, baseline_ - entry.offset.y * kHundredth * em};
    if (run_.sideways) origin = origin + run_.SidewaysOffset(glyphId);
    run_.items.push_back({origin, glyphId, unicode});

    const double direction = run_.rightToLeft ? -1 : 1;
    const double advance = entry.advance   ? direction * *entry.advance
                           : run_.sideways ? 100 * run_.Advance(glyphId)
                                           : direction * 100 * width;
    return penX + advance * kHundredth * em;
  }

  XText& run_;
  /// May be null.
  XFont* font_;
  double penX_;
  const double baseline_;
  std::string_view indices_;
  std::string_view characters_;
  int codeUnitsLeft_ = 0;
};

}  // namespace

void ParseGlyphIndices(XText& run, XPoint origin, std::string_view indices,
                       std::string_view unicodeString, XWorkBudget& budget) {
  Consume(unicodeString, "{}");  // Lets a text begin with a brace.
  run.hasCharacters = !unicodeString.empty();
  while (!indices.empty() && IsWhitespace(indices.back())) indices.remove_suffix(1);

  // Charged before it is allocated, by a close guess at the number of items.
  const size_t entries = std::count(indices.begin(), indices.end(), ';') + 1;
  const size_t itemCount = std::max(entries, unicodeString.size());
  budget.Spend(work::kGlyph * static_cast<double>(itemCount));
  run.items.reserve(itemCount);

  XRunBuilder(run, origin, indices, unicodeString).AddGlyphs();
}

}  // namespace inkvale
