#include "output/text/text_device.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace inkvale {
namespace {

// Distances in ems.
constexpr double kSmallestSpace = 0.2f;
constexpr double kLargestSpace = 15;
constexpr double kSmallestLineBreak = 0.9f;
constexpr double kLargestBaselineShift = 0.5;
/// The cosine of the steepest move that still runs along the baseline.
constexpr double kAlongBaseline = 0.95f;

constexpr int kFirstLigature = 0xFB00;
constexpr std::string_view kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};

/// In ems. Without a font, a glyph reaches to where the next one stands, so that a run placed by
/// its Indices reads as it is spaced.
double GlyphAdvance(const XText& text, std::span<const XTextItem> rest, size_t count) {
  if (text.font) return text.Advance(rest.front().glyphId);
  if (count == rest.size() || text.size == 0) return 0;
  return std::abs(rest[count].origin.x - rest.front().origin.x) / std::abs(text.size);
}

}  // namespace

XTextExtractionContext::Run::Run(const XText& run, const XMatrix& ctm)
    : text(run), glyphMatrix(ConcatMatrix(ScaleMatrix(run.size, -run.size), ctm)) {
  em = TransformVector(glyphMatrix, {1, 0});
  direction = em / Length(em);
  style = {text.font, MatrixExpansion(glyphMatrix), text.sideways};
  adjacentSquared = kSmallestSpace * style.size * kSmallestSpace * style.size;
  const XMatrix& m = glyphMatrix;
  // Text without a font stands on its baseline, an em high.
  const double descender = text.font ? text.font->Descender() : 0;
  const double ascender = text.font ? text.font->Ascender() : 1;
  across = {std::min(m.c * descender, m.c * ascender), std::min(m.d * descender, m.d * ascender),
            std::max(m.c * descender, m.c * ascender), std::max(m.d * descender, m.d * ascender)};
}

void XTextExtractionContext::ExtractText(const XText& text, const XMatrix& ctm) {
  const Run run(text, ctm);
  if (IsPlain(text)) return ExtractPlainText(run, ctm);
  for (std::span<const XTextItem> rest = text.items; !rest.empty();) {
    const XTextItem& item = rest.front();
    size_t count = 1;
    while (count < rest.size() && rest[count].glyphId < 0) ++count;

    // Sideways glyphs are followed along the line of their pen, like any others.
    XPoint pen = item.origin;
    if (text.sideways) pen = pen - text.SidewaysOffset(item.glyphId);
    const double advance = GlyphAdvance(text, rest, count);
    const XPoint start = TransformPoint(ctm, pen);

    // A vowel mark stands anywhere over its letter, and says nothing of the gaps in the line.
    const bool isMark = text.rightToLeft && advance == 0 && &item != text.items.data();
    if (!isMark) SeparateFromPrevious(run, {start, start + run.em * advance});
    AddGlyph(run, rest.first(count), run.Box(start, 0, advance));
    rest = rest.subspan(count);
  }
}

bool XTextExtractionContext::IsPlain(const XText& text) {
  const auto isSimple = [](const XTextItem& item) {
    return item.glyphId >= 0 && item.unicode != kNoCharacter;
  };
  return text.font && !text.sideways && !text.rightToLeft &&
         std::all_of(text.items.begin(), text.items.end(), isSimple);
}

void XTextExtractionContext::ExtractPlainText(const Run& run, const XMatrix& ctm) {
  XFont& font = *run.text.font;
  // Held here for the run, where the line's stores cannot touch them.
  const XMatrix m = ctm;
  const XPoint em = run.em;
  Place previous = previous_;
  bool hasPrevious = hasPrevious_;
  std::optional<uint32_t> span;
  for (const XTextItem& item : run.text.items) {
    const double advance = font.HorizontalAdvance(item.glyphId);
    const XPoint start = TransformPoint(m, item.origin);
    const Place place{start, start + em * advance};
    if (hasPrevious && !Adjoins(run, previous, place)) {
      BreakOrSpace(run, place, previous.end - place.start);
      span.reset();  // The line may be a new one.
    }
    previous = place;
    hasPrevious = true;

    const XRect box = run.Box(start, 0, advance);
    lastCharacter_ = item.unicode;
    const auto ligature = static_cast<size_t>(item.unicode - kFirstLigature);
    if (ligature < std::size(kLigatures)) [[unlikely]] {
      AddLetters(run.style, kLigatures[ligature], box);
      continue;
    }
    if (!span) span = line_.OpenSpan(run.style);
    line_.AppendChar(*span, item.unicode, box);
  }
  previous_ = previous;
  hasPrevious_ = hasPrevious;
}

bool XTextExtractionContext::Adjoins(const Run& run, const Place& previous, const Place& place) {
  const auto isAdjacent = [&](XPoint gap) { return Dot(gap, gap) <= run.adjacentSquared; };
  return isAdjacent(previous.end - place.start) || isAdjacent(previous.start - place.end);
}

void XTextExtractionContext::SeparateFromPrevious(const Run& run, const Place& place) {
  const Place previous = std::exchange(previous_, place);
  if (std::exchange(hasPrevious_, true) && !Adjoins(run, previous, place)) {
    BreakOrSpace(run, place, previous.end - place.start);
  }
}

void XTextExtractionContext::BreakOrSpace(const Run& run, const Place& place, XPoint move) {
  const double size = run.style.size;
  const XPoint u = run.direction;
  const double distance = Length(move);
  const bool isFar = distance > kSmallestLineBreak * size;
  const bool leavesBaseline = Length({u.x * move.y, u.y * move.x}) > kLargestBaselineShift * size;
  const bool isGap =
      std::abs(Dot(move / distance, u)) > kAlongBaseline && distance < kLargestSpace * size;
  if (isFar && (leavesBaseline || !isGap)) {
    StartNewLine();
  } else if (isGap && lastCharacter_ != ' ') {
    line_.AppendChar(run.style, ' ', run.Box(place.start, -kSmallestSpace, 0));
    lastCharacter_ = ' ';
  }
}

/// The characters of one glyph share its box, in the direction of the run.
void XTextExtractionContext::AddGlyph(const Run& run, std::span<const XTextItem> items, XRect box) {
  const size_t count = items.size();
  // In a right-to-left run, each glyph but the first follows the one before it in reading order.
  const bool continuesRightToLeft = run.text.rightToLeft && items.data() != run.text.items.data();
  if (count == 1) return AddCharExpandingLigatures(run, items.front(), box, continuesRightToLeft);
  for (size_t i = 0; i < count; ++i) {
    const size_t slice = run.text.rightToLeft ? count - 1 - i : i;
    AddCharExpandingLigatures(run, items[i], SplitRect(box, slice, count),
                              run.text.rightToLeft && &items[i] != run.text.items.data());
  }
}

void XTextExtractionContext::AddCharExpandingLigatures(const Run& run, const XTextItem& item,
                                                       XRect box, bool continuesRightToLeft) {
  if (item.unicode == kNoCharacter) return;
  lastCharacter_ = item.unicode;
  const auto ligature = static_cast<size_t>(item.unicode - kFirstLigature);
  if (ligature < std::size(kLigatures)) [[unlikely]] {
    return AddLetters(run.style, kLigatures[ligature], box);
  }
  line_.AppendChar(run.style, item.unicode, box, continuesRightToLeft);
}

void XTextExtractionContext::AddLetters(const XTextStyle& style, std::string_view letters,
                                        const XRect& box) {
  for (size_t i = 0; i < letters.size(); ++i) {
    line_.AppendChar(style, letters[i], SplitRect(box, i, letters.size()));
  }
}

void XTextExtractionContext::StartNewLine() {
  line_.PostProcess();
  page_.AppendLine(line_);
  line_.chars.clear();
  line_.styles.clear();
  lastCharacter_ = ' ';
}

const XTextPage& XTextExtractionContext::Finish() {
  StartNewLine();
  return page_;
}

}  // namespace inkvale
