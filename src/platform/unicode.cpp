#include "platform/unicode.h"

#include "base/utf8.h"

namespace inkvale {
namespace {

template <class Unit>
std::string ConvertUnits(std::basic_string_view<Unit> text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto rune = static_cast<char32_t>(text[i]);
    if (rune < 0x80) {
      utf8.push_back(static_cast<char>(rune));
      continue;
    }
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
