/*
 * Turns UTF-16 or wchar_t text into UTF-8 through one template, which alternates between copying a
 * run of ASCII and encoding the single rune that ends it.
 */
#include "platform/unicode.h"

#include <algorithm>

#include "base/utf8.h"

namespace inkvale {
namespace {

template <class Unit>
std::string ConvertUnits(std::basic_string_view<Unit> text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Most text is ASCII, and its runs are copied whole.
    const size_t asciiEnd =
        std::find_if(text.begin() + i, text.end(),
                     [](Unit unit) { return static_cast<char32_t>(unit) >= 0x80; }) -
        text.begin();
    const size_t written = utf8.size();
    utf8.resize(written + asciiEnd - i);
    std::transform(text.begin() + i, text.begin() + asciiEnd, utf8.begin() + written,
                   [](Unit unit) { return static_cast<char>(unit); });
    i = asciiEnd;
    // Text that ends in ASCII stops here, before text[i] would be read past the end.
    if (i == text.size()) break;

    auto rune = static_cast<char32_t>(text[i]);
    // A pair uses up two units, so D83D DE00 gives the one rune U+1F600; a high surrogate in last
    // place has no partner and is replaced.
    if (IsHighSurrogate(rune) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      rune = CombineSurrogates(rune, text[++i]);
    } else if (IsHighSurrogate(rune) || IsLowSurrogate(rune)) {
      rune = kReplacementCharacter;
    }
    char bytes[kMaxUtf8RuneBytes];
    utf8.append(bytes, EncodeUtf8Rune(bytes, rune));
  }
  return utf8;
}

}  // namespace

std::string ConvertToUtf8(std::u16string_view text) { return ConvertUnits(text); }
std::string ConvertToUtf8(std::wstring_view text) { return ConvertUnits(text); }

}  // namespace inkvale
