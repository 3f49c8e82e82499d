#include "output/text/text_line.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>

#include "base/limits.h"

namespace inkvale {
namespace {

using XChars = std::span<XTextChar>;

/// Marks a character for removal.
constexpr char32_t kRemoved = 0xFFFFFFFF;
/// Text in a smaller style is never taken for a first printing.
constexpr double kSmallestDuplicateSize = 5;

/// Diaeresis, acute, grave, circumflex, modifier circumflex and ring.
constexpr std::u32string_view kAccents = U"\u00A8\u00B4`^\u02C6\u02DA";

/// A base letter, and then that letter with each of kAccents; a blank where there is none.
constexpr std::u32string_view kCompositions[] = {U"aäáàââå", U"AÄÁÀÂÂ ", U"eëéèêê ", U"EËÉÈÊÊ ",
                                                 U"iïíìîî ", U"IÏÍÌÎÎ ", U"ıïíìîî ", U"İÏÍÌÎÎ ",
                                                 U"oöóòôô ", U"OÖÓÒÔÔ ", U"uüúùûû ", U"UÜÚÙÛÛ "};

bool IsAccent(char32_t c) {
  return c == '^' || c == '`' || (c > 0x7F && kAccents.find(c) != std::u32string_view::npos);
}

bool IsRightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsLatinLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xFB00 && c <= 0xFB06);
}

/// The character `distance` after the one at `index`, if it is in the same span.
XTextChar* Following(XChars chars, size_t index, size_t distance) {
  const size_t other = index + distance;
  return other < chars.size() && chars[other].span == chars[index].span ? &chars[other] : nullptr;
}

/// Gives 0 when there is no such letter, or the letter does not stand under the accent.
char32_t ComposeAccent(const XTextChar& accent, const XTextChar& base) {
  if (base.box.x0 > (accent.box.x0 + accent.box.x1) * 0.5) return 0;
  for (const std::u32string_view row : kCompositions) {
    const char32_t composed = row[1 + kAccents.find(accent.code)];
    if (row[0] == base.code && composed != ' ') return composed;
  }
  return 0;
}

/// Returns how many characters it has dealt with, starting at the accent.
size_t ComposeAccentAt(XChars chars, size_t index) {
  const XTextChar* next = Following(chars, index, 1);
  const size_t distance = next && next->code == ' ' ? 2 : 1;
  XTextChar* base = Following(chars, index, distance);
  const char32_t composed = base ? ComposeAccent(chars[index], *base) : 0;
  if (composed == 0) return 1;
  for (XTextChar& c : chars.subspan(index, distance)) c.code = kRemoved;
  base->code = composed;
  return distance + 1;
}

/// Reverses the characters from `index` on for as long as they go to the right; returns how many.
size_t ReverseVisualRunAt(XChars chars, size_t index) {
  size_t length = 1;
  while (const XTextChar* next = Following(chars, index, length)) {
    const bool goesLeft = next->box.x0 < chars[index + length - 1].box.x0;
    if (goesLeft || next->continuesRightToLeft || IsLatinLetter(next->code)) break;
    ++length;
  }
  const XChars run = chars.subspan(index, length);
  std::reverse(run.begin(), run.end());
  return length;
}

/// Returns whether it has marked characters for removal.
bool ReorderRightToLeftAndAccents(XChars chars) {
  bool hasComposed = false;
  for (size_t i = 0; i < chars.size();) {
    const char32_t code = chars[i].code;
    if (IsAccent(code)) {
      const size_t handled = ComposeAccentAt(chars, i);
      hasComposed |= handled > 1;
      i += handled;
    } else {
      i += IsRightToLeft(code) ? ReverseVisualRunAt(chars, i) : 1;
    }
  }
  return hasComposed;
}

/// A footnote's number stands small and high at the start of its line.
void SpaceAfterDigitRun(XTextLine& line) {
  if (line.styles.size() < 2 || line.styles[1].size <= line.styles[0].size) return;
  const auto word = std::find_if(line.chars.begin(), line.chars.end(), [](const XTextChar& c) {
    return c.span != 0 || c.code < '0' || c.code > '9';
  });
  if (word == line.chars.begin() || word == line.chars.end() || word->span == 0) return;
  const XRect digit = word[-1].box;
  if (word->code != ' ' && word->box.x0 >= digit.x1 && word->box.y0 > digit.y1) {
    line.chars.insert(word, {{digit.x1, digit.y0, word->box.x0, word->box.y1}, ' ', 0, false});
  }
}

double BoxOverlapRatio(const XRect& a, const XRect& b) {
  const double shared = IntersectRect(a, b).Area();
  return shared > 0 ? shared / std::max(a.Area(), b.Area()) : 0;
}

/// Whether the text at `i` is printed again at `j`: the two have one code, and they or one of the
/// next two pairs of equal characters cover each other.
bool IsDuplicateCharRun(XChars chars, size_t i, size_t j, bool isFirst) {
  const auto isSameAt = [&](size_t distance) {
    const XTextChar* a = Following(chars, i, distance);
    const XTextChar* b = Following(chars, j, distance);
    return a && b && a->code == b->code;
  };
  // A single character needs to be covered more closely than one in a run.
  const double threshold = isFirst && !isSameAt(1) ? 0.8f : 0.7f;
  for (size_t distance = 0; distance < 3 && isSameAt(distance); ++distance) {
    if (BoxOverlapRatio(chars[i + distance].box, chars[j + distance].box) > threshold) return true;
  }
  return false;
}

/// True of nearly every line, and then no character can cover another.
bool RunsClearlyToTheRight(XChars chars) {
  double right = -std::numeric_limits<double>::infinity();
  for (const XTextChar& c : chars) {
    if (c.box.x0 + c.box.x1 < 2 * right) return false;
    right = std::max(right, c.box.x1);
  }
  return true;
}

/// For each character, the index of the next with its code, or the size of the line.
std::vector<size_t> LinkEqualChars(XChars chars) {
  std::vector<size_t> next(chars.size());
  std::unordered_map<char32_t, size_t> nearest;
  for (size_t i = chars.size(); i-- > 0;) {
    size_t& found = nearest.try_emplace(chars[i].code, chars.size()).first->second;
    next[i] = found;
    found = i;
  }
  return next;
}

/// The length of the text at `i` that a later printing covers, with a space after it; often 0.
size_t MeasureFirstPrinting(XChars chars, std::span<const size_t> nextEqual, size_t i) {
  size_t j = nextEqual[i];
  for (size_t tried = 1;; ++tried, j = nextEqual[j]) {
    if (j == chars.size() || tried > kMaxDuplicateCandidates) return 0;
    if (IsDuplicateCharRun(chars, i, j, true)) break;
  }
  size_t length = 1;
  while (Following(chars, i, length) && Following(chars, j, length) &&
         IsDuplicateCharRun(chars, i + length, j + length, false)) {
    ++length;
  }
  const XTextChar* after = Following(chars, i, length);
  return after && after->code == ' ' ? length + 1 : length;
}

/// Returns whether it may have marked characters for removal.
bool RemoveDuplicateText(XTextLine& line) {
  const XChars chars = line.chars;
  if (RunsClearlyToTheRight(chars)) return false;
  const std::vector<size_t> nextEqual = LinkEqualChars(chars);
  for (size_t i = 0; i < chars.size();) {
    const bool mayGo =
        chars[i].code != ' ' && line.styles[chars[i].span].size >= kSmallestDuplicateSize;
    const size_t length = mayGo ? MeasureFirstPrinting(chars, nextEqual, i) : 0;
    for (XTextChar& c : chars.subspan(i, length)) c.code = kRemoved;
    // The character after a removal begins no further one in that span.
    i += Following(chars, i, length) ? length + 1 : length;
  }
  return true;
}

void DropRemoved(std::vector<XTextChar>& chars) {
  std::erase_if(chars, [](const XTextChar& c) { return c.code == kRemoved; });
}

}  // namespace

void XTextLine::PostProcess() {
  if (ReorderRightToLeftAndAccents(chars)) DropRemoved(chars);
  SpaceAfterDigitRun(*this);
  if (RemoveDuplicateText(*this)) DropRemoved(chars);
}

}  // namespace inkvale
